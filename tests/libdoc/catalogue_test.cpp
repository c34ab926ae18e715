/*
 * Runs the library catalogue on temporary directories and reads the sheets it wrote back record by
 * record; the layout, option and scale calculations are also checked alone on tables of cases. A
 * run takes its answers from RecordingQuestions, which notes the order of what it is told, and
 * leaves its counts and the way it ended in a result. The positions expected in the records rest
 * on the A4 layout of the first test. The modules and the installation record are global, so the
 * fixture resets them before a test and clears injected faults after it.
 */
#include "libdoc/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "libdoc/macro_files.h"
#include "platform/files.h"
#include "program/modules.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::MacroFileBytes;
using test::MacroLine;
using test::RecordsOf;
using test::SquareMacro;

TEST(SheetFormats, DerivedValues) {
    struct Case {
        int format;
        SheetLayout layout;
    };
    // The A4 cell of 594 by 394 is the one the record tests below count with: five by five of them
    // make the 2970 by 1970 sheet.
    const std::vector<Case> cases = {
        {4, {394, 594, 25, 33, 346, 23, 2, 39}},
        {3, {388, 575, 29, 38, 335, 23, 3, 38}},
        {2, {438, 651, 35, 46, 379, 26, 3, 43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const SheetLayout l = LayoutOf(FormatOf(c.format));
        EXPECT_EQ(l.cellH, c.layout.cellH);
        EXPECT_EQ(l.cellW, c.layout.cellW);
        EXPECT_EQ(l.textH, c.layout.textH);
        EXPECT_EQ(l.lineH, c.layout.lineH);
        EXPECT_EQ(l.labelX, c.layout.labelX);
        EXPECT_EQ(l.margin, c.layout.margin);
        EXPECT_EQ(l.lineGap, c.layout.lineGap);
        EXPECT_EQ(l.crossSize, c.layout.crossSize);
    }
}

TEST(CatalogueOptions, FormatAndLargestMagnificationFromTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        int format;
        double magnification;
    };
    // A value that is not accepted gives the default, format 4 or magnification 8, and does not
    // let a later option of the same kind step in: /FA1 before /FA2 still ends at 4. Text after
    // the number spoils the option, as in /FA2X and /M2X, and infinity is refused. The smallest
    // magnification tried that is accepted is 0.5; 0.4 falls back to 8. /M1E1 is read as a
    // floating-point number, 10.
    const std::vector<Case> cases = {
        {{}, 4, 8},
        {{"/FA2"}, 2, 8},
        {{"/fa3"}, 3, 8},
        {{"/FA4"}, 4, 8},
        {{"/FA2X"}, 4, 8},
        {{"/FA1", "/FA2"}, 4, 8},  // only the first /FA counts
        {{"ZIEL", "/M2"}, 4, 2},
        {{"/m 3.5"}, 4, 3.5},
        {{"/M0.5"}, 4, 0.5},
        {{"/M0.4"}, 4, 8},
        {{"/M"}, 4, 8},
        {{"/M2X"}, 4, 8},
        {{"/MINF"}, 4, 8},
        {{"/M2", "/M4"}, 4, 2},
        {{"/M1E1", "/FA3"}, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ResetThroughDrawing();
        ResetLibraryDocumentationModules();
        // Set after the resets and before InitLibraryDocumentation, which derives the format, the
        // layout and the magnification limit from it.
        Config().commandLine = c.args;
        InitLibraryDocumentation();
        EXPECT_EQ(LibDoc().currentFormat, c.format);
        EXPECT_EQ(LibDoc().optionFormat, c.format);
        EXPECT_EQ(LibDoc().maxMagnification, c.magnification);
        EXPECT_EQ(LibDoc().layout.cellW, LayoutOf(FormatOf(c.format)).cellW);
    }
    // This test has no fixture to tidy up after it, and Config() is global and outlives the last
    // case.
    ResetThroughDrawing();
}

TEST(CellScaleTest, PowerOfTwoThatFitsTheCell) {
    const SheetLayout a4 = LayoutOf(FormatOf(4));
    // A box as wide as w cells (in 0.1 mm) and low.
    auto box = [&](double cells, double unit) {
        // The width is given in cells and turned into drawing units: 1.5 cells at unit length 0.2
        // are 1.5 * 594 * 0.1 / 0.2 = 445.5 units. The height of one unit stays small, so in the
        // wide cases the width decides.
        ExtentsBox b;
        ExtendBox(b, 0, 0);
        ExtendBox(b, cells * a4.cellW * 0.1 / unit, 1);
        return b;
    };
    struct Case {
        const char* what;
        double unitLength;
        ExtentsBox box;
        double maxMagnification;
        double k, f;
        const char* label;
    };
    // k is the largest power of two at which the box still fits with the margin and which does not
    // pass the limit. Twice a cell is 1188 wide: 1/2 would give 594, the full cell without a
    // margin, so it becomes 1/4. A limit of 3 gives 2, the next power of two below it. f is the
    // unit length over 0.1 and does not enter the label, so unit length 0.2 with k = 1/2 still
    // reads M 1:2. An empty box ends at 1/2048.
    const std::vector<Case> cases = {
        {"1.5 times a cell", 0.1, box(1.5, 0.1), 8, 0.5, 1, "M 1:2"},
        {"twice a cell (3 % margin)", 0.1, box(2, 0.1), 8, 0.25, 1, "M 1:4"},
        {"just fits", 0.1, box(0.95, 0.1), 8, 1, 1, "M 1:1"},
        {"tiny", 0.1, box(0.001, 0.1), 8, 8, 1, "M 8:1"},
        {"tiny with /M2", 0.1, box(0.001, 0.1), 2, 2, 1, "M 2:1"},
        {"tiny with /M3", 0.1, box(0.001, 0.1), 3, 2, 1, "M 2:1"},
        {"tiny, no limit: 16 at most", 0.1, box(0.001, 0.1), 100, 16, 1, "M 16:1"},
        {"unit length 0: as 0.1", 0, box(1.5, 0.1), 8, 0.5, 1, "M : undef."},
        {"unit length 0.2", 0.2, box(1.5, 0.2), 8, 0.5, 2, "M 1:2"},
        {"no countable element", 0.1, ExtentsBox{}, 8, 1.0 / 2048, 1, "M 1:2048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CellScale s = ScaleForCell(c.unitLength, c.box, a4, c.maxMagnification);
        EXPECT_DOUBLE_EQ(s.k, c.k);
        EXPECT_NEAR(s.f, c.f, 1e-12);
        EXPECT_EQ(ScaleLabel(s), c.label);
    }
}

TEST(CatalogueNames, SheetNamesHaveTwoDigits) {
    EXPECT_EQ(SheetName(1), "LIBDOC01");
    EXPECT_EQ(SheetName(9), "LIBDOC09");
    EXPECT_EQ(SheetName(10), "LIBDOC10");
    EXPECT_EQ(SheetName(20), "LIBDOC20");
}

// Questions that note what they are told and answer from their settings.
struct RecordingQuestions : CatalogueQuestions {
    int format = 4;
    bool replace = true;
    std::vector<std::string> events;

    // Notes no event, so a run cancelled here leaves the list empty. Format 0 stands for the
    // cancelled menu; another value replaces the format that the run was started with.
    Go ChooseFormat(int& f) override {
        f = format;
        return format == 0 ? Go::Stop : Go::On;
    }
    void FormatChosen(const SheetFormat& f, const SheetLayout&) override {
        events.push_back("format " + std::to_string(f.number));
    }
    void ReadingLibrary(std::string_view) override { events.push_back("reading"); }
    void SortingNames() override { events.push_back("sorting"); }
    void LibraryEmpty() override { events.push_back("empty"); }
    void SheetStarted(const SheetTarget& sheet) override {
        events.push_back("sheet " + std::filesystem::path(sheet.path).filename().string());
    }
    Go ReplaceSheet(const SheetTarget& sheet) override {
        events.push_back("replace? " + sheet.file);
        return replace ? Go::On : Go::Stop;
    }
    void SheetNotCreated(const SheetTarget& sheet) override {
        events.push_back("not created " + sheet.file);
    }
    void MacroStarted(std::string_view m) override { events.push_back("macro " + std::string(m)); }
    void WriteFailed(const SheetTarget&) override { events.push_back("write failed"); }
};

class CatalogueTest : public ::testing::Test {
  protected:
    // The byte pattern i * 7 + 3 repeats only after 256 bytes, so neighbouring bytes differ and a
    // copy taken from a slightly wrong offset shows up in the comparisons.
    void SetUp() override {
        ResetThroughDrawing();
        ResetLibraryDocumentationModules();
        // An installation record whose header template differs from what a sheet sets.
        for (size_t i = 0; i < InstallInfoSize; ++i)
            TheInstallInfo().bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // A fault injected by one test would otherwise stay armed for the file operations of the next.
    void TearDown() override { ClearFaults(); }

    void Macro(const std::string& name, const std::string& bytes) { lib_.Write(name, bytes); }
    // n square macros M001.BLD ... of 10 units.
    void Macros(int n) {
        // The leading zeros make byte order and number order the same, so M025 is the 25th macro
        // the run tries.
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "M%03d.BLD", i);
            Macro(name, SquareMacro(0.1, 10));
        }
    }
    std::vector<DrawingRecord> Sheet(const std::string& name) {
        return RecordsOf(test::ReadFile(drawings_.File(name)));
    }
    static std::vector<std::string> RefNames(const std::vector<DrawingRecord>& records) {
        std::vector<std::string> names;
        // The first five records are the header and setup records, which are not drawing elements
        // to search for references.
        for (size_t i = 5; i < records.size(); ++i)
            if (records[i].ElementType() == ElementType::MacroRef)
                names.push_back(records[i].MacroName());
        return names;
    }
    void Run() {
        // The 4 is only the preset: ChooseFormat overwrites it with dialog_.format, which is how a
        // test gets an A2 sheet.
        result_ = RunCatalogue({lib_.Path(), drawingDir_, 4, DefaultMaxMagnification}, dialog_);
    }

    test::TempDir lib_, drawings_;
    // Initialised from drawings_, so it must be declared after it. It is a string of its own so
    // that a test can send the run to another directory without touching drawings_.
    std::string drawingDir_ = drawings_.Path();
    RecordingQuestions dialog_;
    CatalogueResult result_;
};

TEST_F(CatalogueTest, LibraryNamesArePlainMacroFilesSortedByteWise) {
    for (const char* name : {"b.BLD", "Z.BLD", "A.BLD", "\xC3\x84X.BLD", "a.bld", "NOTE.TXT",
                             "LANGERNAME.BLD", "a\\b.BLD", "ACHTZEHN.BLD"})
        Macro(name, SquareMacro(0.1, 10));
    lib_.MakeDir("SUB.BLD");
    lib_.MakeDir(".HIDDEN.BLD");
    // Left out are the wrong extension, the name of more than eight characters, the one with a
    // backslash and the two directories; ACHTZEHN has just eight. Capitals sort before small
    // letters, and the UTF-8 letter C3 84 comes back as the single byte 8E, which sorts last
    // because bytes compare unsigned.
    EXPECT_EQ(ReadLibraryNames(lib_.Path(), dialog_),
              (std::vector<std::string>{"A.BLD", "ACHTZEHN.BLD", "Z.BLD", "a.bld", "b.BLD",
                                        "\x8E"
                                        "X.BLD"}));
    EXPECT_EQ(dialog_.events, (std::vector<std::string>{"reading", "sorting"}));
}

TEST_F(CatalogueTest, AtMost500NamesAndNoneInAMissingDirectory) {
    Macros(510);
    const std::vector<std::string> names = ReadLibraryNames(lib_.Path(), dialog_);
    // The ten names over the limit are dropped without an error, and a missing directory below
    // gives an empty list in the same quiet way.
    EXPECT_EQ(names.size(), 500u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    EXPECT_TRUE(ReadLibraryNames(lib_.File("GIBTESNICHT"), dialog_).empty());
}

// Every record of a sheet with two macros, field by field.
TEST_F(CatalogueTest, SheetRecords) {
    // A macro 1.5 cells wide in 0.2 mm units, from (-100, 50); a tiny one at 0.1 mm.
    const SheetLayout l = LayoutOf(FormatOf(4));
    Macro("BREIT.BLD", MacroFileBytes(0.2, {MacroLine(-100, 50, 345, 60)}));
    Macro("KLEIN.BLD", MacroFileBytes(0.1, {MacroLine(0, 0, 2, 1)}));
    const InstallInfo before = TheInstallInfo();
    Run();
    EXPECT_EQ(TheInstallInfo().bytes, before.bytes) << "the installation record is restored";
    EXPECT_EQ(result_.lastSheet.name, "LIBDOC01");
    EXPECT_EQ(result_.sheets, 1);
    EXPECT_EQ(result_.macros, 2);

    const std::vector<DrawingRecord> r = Sheet("LIBDOC01.BLD");
    // Five header and setup records, the frame, four heading texts, eight grid lines, then five
    // records for each macro: file name, scale label, reference and the two lines of the cross. So
    // the headings begin at index 6, the grid at 10 and the cells at 18.
    ASSERT_EQ(r.size(), 5u + 1 + 4 + 8 + 2 * 5);
    // Header: the template with the sheet's fields.
    for (size_t i : {0, 1, 6, 7, 8, 9, 20, 30, 32, 36})
        EXPECT_EQ(r[0].bytes[i], before.bytes[i]) << "header byte " << i;
    // DrawingHeader takes a record it could change, hence the cast; only its getters are called
    // here.
    const DrawingHeader h(const_cast<DrawingRecord&>(r[0]));
    EXPECT_EQ(h.FormatMark(), 0x0503);
    EXPECT_NEAR(h.UnitLength(), 0.1, 1e-12);
    EXPECT_EQ(r[0].U16(2), 75);
    EXPECT_EQ(r[0].U16(16), 75);
    EXPECT_EQ(h.StandardTextHeight(), 18);
    // Setup records from the installation record; record 2 with all levels / none.
    EXPECT_TRUE(std::equal(r[1].bytes.begin(), r[1].bytes.end(), before.bytes.begin() + 980));
    EXPECT_EQ(r[2].U16(11), 0xFFFF);
    EXPECT_EQ(r[2].U16(13), 0xFFFF);
    EXPECT_EQ(r[2].U16(15), 0);
    EXPECT_EQ(r[2].U16(17), 0);
    EXPECT_EQ(r[4].ElementType(), ElementType::DateStamp);

    // The frame.
    EXPECT_EQ(r[5].ElementType(), ElementType::Rectangle);
    EXPECT_EQ(r[5].X(), 0);
    EXPECT_EQ(r[5].Y(), 0);
    // Sizes are in the sheet's unit of 0.1 mm: 2970 is five cells of 594, and 1970 is five cells
    // of 394.
    EXPECT_EQ(r[5].SizeX(), 2970);
    EXPECT_EQ(r[5].SizeY(), 1970);
    EXPECT_EQ(r[5].Level(), 1);
    EXPECT_EQ(r[5].LineType(), LineType::Solid);
    EXPECT_EQ(r[5].RectPenWidth(), 0);

    // The headings, at y = height + lineGap.
    const DateStamp today = StampDateTime();
    // Day and month carry no leading zero, and the sheet must print them the same way.
    const std::string date = std::to_string(today.day) + "." + std::to_string(today.month) + "." +
                             std::to_string(today.year);
    struct Heading {
        int x;
        std::string text;
    };
    const std::vector<Heading> headings = {
        {74, "Datei : "}, {74 + 155, "LIBDOC01.BLD"}, {990, "erzeugt am :"}, {990 + 232, date}};
    // Label and value are separate text records, the value standing to the right of its label.
    // Their common y is 1970 + 2 = 1972, just above the frame.
    for (size_t i = 0; i < headings.size(); ++i) {
        const DrawingRecord& t = r[6 + i];
        SCOPED_TRACE(headings[i].text);
        EXPECT_EQ(t.ElementType(), ElementType::Text);
        EXPECT_EQ(t.X(), headings[i].x);
        EXPECT_EQ(t.Y(), 1972);
        EXPECT_EQ(t.Level(), 0);
        EXPECT_EQ(t.Angle(), 0);
        EXPECT_DOUBLE_EQ(t.TextHeight(), 25);
        EXPECT_EQ(t.TextFlags(), 4);
        EXPECT_EQ(t.Text(), headings[i].text);
    }

    // The grid: four vertical lines, then four horizontal ones.
    for (int i = 1; i <= 4; ++i) {
        // i starts at 1, so the vertical lines are records 10 to 13 and the horizontal ones 14 to
        // 17. Four lines each way are enough for five cells, since the frame draws the outer
        // edges.
        const DrawingRecord& v = r[9 + static_cast<size_t>(i)];
        const DrawingRecord& hz = r[13 + static_cast<size_t>(i)];
        EXPECT_EQ(v.ElementType(), ElementType::Line);
        EXPECT_EQ(v.X(), i * 594);
        EXPECT_EQ(v.Y(), 0);
        EXPECT_EQ(v.X2(), i * 594);
        EXPECT_EQ(v.Y2(), 1970);
        EXPECT_EQ(hz.X(), 0);
        EXPECT_EQ(hz.Y(), i * 394);
        EXPECT_EQ(hz.X2(), 2970);
        EXPECT_EQ(hz.Y2(), i * 394);
        for (const DrawingRecord* g : {&v, &hz}) {
            EXPECT_EQ(g->Level(), 1);
            EXPECT_EQ(g->LineType(), LineType::Solid);
            EXPECT_EQ(g->LinePenWidth(), 0);
        }
    }

    // The cells: top left first, then to the right.
    struct CellCase {
        std::string file, macro, label;
        double scale;
        int x, y;
    };
    // BREIT: f = 2, box 445 x 10 units = 890 x 20 (0.1 mm): k = 1/2, drawn 445 x 10 from
    // x0 = -100, y0 = 50: ox = round(74.5 + 100) = 174, oy = round(175.5 - 50) = 125 (the
    // unit length 0.2 as stored is a little more than 0.2, so 125.5 is a little less).
    // KLEIN: box 2 x 1, k = 8: drawn 16 x 8; ox = 289, oy = 176.5 -> 176 (halves to even).
    const std::vector<CellCase> cells = {
        {"BREIT.BLD", "BREIT", "M 1:2", 1.0, 174, 1576 + 125},
        {"KLEIN.BLD", "KLEIN", "M 8:1", 8.0, 594 + 289, 1576 + 176},
    };
    for (size_t c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE(cells[c].file);
        const size_t at = 18 + 5 * c;
        const int cx = static_cast<int>(c) * 594, cy = 4 * 394;
        // y grows upwards, so the top row of cells begins at 4 * 394 = 1576.
        const DrawingRecord& name = r[at];
        const DrawingRecord& label = r[at + 1];
        EXPECT_EQ(name.ElementType(), ElementType::Text);
        EXPECT_EQ(name.Text(), cells[c].file);
        EXPECT_EQ(name.X(), cx + l.margin);
        // The text line takes the top 33 of the cell: 1576 + 394 - 33 + 2 = 1939. The macro is
        // centred in the 361 left below it, so KLEIN, 8 high, starts at (361 - 8) / 2 = 176.5.
        EXPECT_EQ(name.Y(), cy + 394 - 33 + 2);
        EXPECT_EQ(label.Text(), cells[c].label);
        EXPECT_EQ(label.X(), cx + l.labelX);
        EXPECT_EQ(label.Y(), name.Y());
        for (const DrawingRecord* t : {&name, &label}) {
            EXPECT_EQ(t->Level(), 2);
            EXPECT_DOUBLE_EQ(t->TextHeight(), 25);
            EXPECT_EQ(t->TextFlags(), 4);
        }
        const DrawingRecord& ref = r[at + 2];
        EXPECT_EQ(ref.ElementType(), ElementType::MacroRef);
        EXPECT_EQ(ref.MacroName(), cells[c].macro);
        // The reference stores k * f: BREIT is halved to fit, but its unit is twice the sheet's,
        // so 1/2 * 2 = 1. The label shows k alone and reads M 1:2.
        EXPECT_NEAR(ref.Scale(), cells[c].scale, 1e-9);
        EXPECT_EQ(ref.X(), cells[c].x);
        EXPECT_EQ(ref.Y(), cells[c].y);
        EXPECT_EQ(ref.Level(), 0);
        EXPECT_EQ(ref.Angle(), 0);
        EXPECT_EQ(ref.DesignationPrefix(), "");
        // The cross marks the macro's reference point, its origin, and not the middle of the cell.
        const DrawingRecord& across = r[at + 3];
        const DrawingRecord& up = r[at + 4];
        EXPECT_EQ(across.X(), ref.X() - 39);
        EXPECT_EQ(across.Y(), ref.Y());
        EXPECT_EQ(across.X2(), ref.X() + 39);
        EXPECT_EQ(across.Y2(), ref.Y());
        EXPECT_EQ(up.X(), ref.X());
        EXPECT_EQ(up.Y(), ref.Y() - 39);
        EXPECT_EQ(up.X2(), ref.X());
        EXPECT_EQ(up.Y2(), ref.Y() + 39);
        for (const DrawingRecord* line : {&across, &up}) {
            EXPECT_EQ(line->ElementType(), ElementType::Line);
            EXPECT_EQ(line->Level(), 0);
            EXPECT_EQ(line->LineType(), LineType::DashDot);
            EXPECT_EQ(line->LinePenWidth(), 0);
        }
    }
}

TEST_F(CatalogueTest, CrossStopsAtTheSheetsLowerAndLeftEdge) {
    // A tiny macro far right of its origin: the reference lands left of the sheet's edge.
    Macro("RECHTS.BLD", MacroFileBytes(0.1, {MacroLine(3000, 0, 3001, 1)}));
    Run();
    const std::vector<DrawingRecord> r = Sheet("LIBDOC01.BLD");
    ASSERT_EQ(r.size(), 23u);
    EXPECT_LT(r[20].X(), 0);
    // Drawn at 8:1 the macro is 8 wide, so centring it puts the origin at 293 - 3000 * 8 = -23707.
    // The left end of the cross is held at 0, while the right end stays 39 past the reference.
    EXPECT_EQ(r[21].X(), 0);
    EXPECT_EQ(r[21].X2(), r[20].X() + 39);
}

TEST_F(CatalogueTest, UnreadableMacroAtTheEndOfASheetIsTriedOnTheNext) {
    // 26 macros; the 25th cannot be read: sheet 1 shows 24, sheet 2 tries it again and
    // shows the 26th in its second cell.
    Macros(26);
    Macro("M025.BLD", "kaputt");
    Run();
    EXPECT_EQ(result_.sheets, 2);
    // 24 on the first sheet and M026 on the second; a macro that cannot be read is not counted.
    EXPECT_EQ(result_.macros, 25);
    EXPECT_EQ(RefNames(Sheet("LIBDOC01.BLD")).size(), 24u);
    EXPECT_EQ(RefNames(Sheet("LIBDOC02.BLD")), std::vector<std::string>{"M026"});
    EXPECT_EQ(std::count(dialog_.events.begin(), dialog_.events.end(), "macro M025.BLD"), 2);
    const std::vector<DrawingRecord> second = Sheet("LIBDOC02.BLD");
    // The reference stands in the second cell: 10 units at 8:1 centred in 594.
    EXPECT_EQ(second[20].X(), 594 + 257);
}

TEST_F(CatalogueTest, SheetThatCouldShowNoneOfItsMacrosIsKeptAndTheRunGoesOn) {
    // The 25th to 51st cannot be read: sheet 1 shows 24 macros, sheet 2 tries 25 to 49 and
    // shows none, sheet 3 goes on with the 50th.
    Macros(60);
    for (int i = 25; i <= 51; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%03d.BLD", i);
        Macro(name, MacroFileBytes(0.1, {}).substr(0, RecordSize));  // header only
    }
    Run();
    // The next sheet begins after the last macro shown, which is why M025 is tried twice. A sheet
    // that showed none goes on after the last one tried instead; beginning again at M025 would
    // fail on the same 25 macros every time.
    EXPECT_EQ(result_.sheets, 3);
    // Sheet 3 tries M050 and M051 in vain and shows M052 to M060, which makes nine.
    EXPECT_EQ(result_.macros, 24 + 9);
    EXPECT_TRUE(RefNames(Sheet("LIBDOC02.BLD")).empty());
    EXPECT_EQ(Sheet("LIBDOC02.BLD").size(), 18u) << "frame, headings and grid";
    EXPECT_EQ(RefNames(Sheet("LIBDOC03.BLD")).front(), "M052");
    EXPECT_EQ(std::count(dialog_.events.begin(), dialog_.events.end(), "macro M050.BLD"), 1);
    EXPECT_FALSE(test::Exists(drawings_.File("LIBDOC04.BLD")));

    // The last macro cannot be read: sheet 2 tries it alone and the run ends there.
    std::filesystem::remove_all(lib_.Path());
    // The directories are emptied by removing and recreating them under the same paths, because
    // lib_ and drawings_ keep pointing there.
    std::filesystem::create_directories(lib_.Path());
    std::filesystem::remove_all(drawings_.Path());
    std::filesystem::create_directories(drawings_.Path());
    Macros(26);
    Macro("M026.BLD", "");
    Run();
    // Sheet 2 counts although it holds no macro: it was written before the run found nothing left
    // to try.
    EXPECT_EQ(result_.sheets, 2);
    EXPECT_EQ(result_.macros, 25);
    EXPECT_FALSE(test::Exists(drawings_.File("LIBDOC03.BLD")));
}

TEST_F(CatalogueTest, ExistingSheetIsReplacedOnlyWhenTheUserSaysSo) {
    Macros(2);
    drawings_.Write("LIBDOC01.BLD", "alt");
    dialog_.replace = false;
    Run();
    EXPECT_EQ(test::ReadFile(drawings_.File("LIBDOC01.BLD")), "alt");
    EXPECT_EQ(result_.sheets, 0);
    EXPECT_EQ(dialog_.events.back(), "replace? LIBDOC01.BLD");
    // A refusal ends the whole run; it does not go on to the next sheet number.
    EXPECT_EQ(result_.end, CatalogueEnd::SheetKept);

    dialog_.replace = true;
    Run();
    EXPECT_EQ(RefNames(Sheet("LIBDOC01.BLD")), (std::vector<std::string>{"M001", "M002"}));
    EXPECT_EQ(test::EntryCount(drawings_.Path()), 1u) << "no temporary is left";
}

TEST_F(CatalogueTest, WriteErrorKeepsTheOldSheetAndEndsTheRun) {
    Macros(30);
    drawings_.Write("LIBDOC01.BLD", "alt");
    // Armed after the old sheet has been written, so the fault meets the run and not the test's
    // own preparation.
    InjectFault(FileOp::Write, "LIBDOC01.BLD", 101, -1);
    const InstallInfo before = TheInstallInfo();
    Run();
    // The old content survives a failed write, so a new sheet may take the file's name only once
    // it is complete; the single directory entry below shows that the partial one is removed.
    EXPECT_EQ(test::ReadFile(drawings_.File("LIBDOC01.BLD")), "alt");
    EXPECT_EQ(test::EntryCount(drawings_.Path()), 1u);
    // Thirty macros need a second sheet, so this being the last event also shows that none was
    // begun.
    EXPECT_EQ(dialog_.events.back(), "write failed");
    EXPECT_EQ(result_.end, CatalogueEnd::WriteFailed);
    EXPECT_EQ(result_.sheets, 0);
    // The installation record must be put back when a run fails too, not just when it finishes.
    EXPECT_EQ(TheInstallInfo().bytes, before.bytes);
}

TEST_F(CatalogueTest, SheetThatCannotBeCreatedEndsTheRun) {
    Macros(2);
    // A directory that does not exist; the run must report this and not create it.
    drawingDir_ = drawings_.File("FEHLT");
    Run();
    EXPECT_EQ(dialog_.events.back(), "not created LIBDOC01.BLD");
    EXPECT_EQ(result_.end, CatalogueEnd::SheetNotCreated);
    EXPECT_EQ(result_.sheets, 0);
}

TEST_F(CatalogueTest, CancelledFormatOrEmptyLibraryWritesNothing) {
    dialog_.format = 0;
    Macros(1);
    Run();
    EXPECT_TRUE(dialog_.events.empty());
    EXPECT_EQ(result_.end, CatalogueEnd::FormatCancelled);

    std::filesystem::remove(lib_.File("M001.BLD"));
    dialog_.format = 4;
    Run();
    EXPECT_EQ(dialog_.events,
              (std::vector<std::string>{"format 4", "reading", "sorting", "empty"}));
    EXPECT_EQ(result_.end, CatalogueEnd::LibraryEmpty);
    // With no sheet begun the name stays empty, so a caller can tell that there is no sheet to
    // take as the current drawing.
    EXPECT_TRUE(result_.lastSheet.name.empty());
    EXPECT_EQ(test::EntryCount(drawings_.Path()), 0u);
}

TEST_F(CatalogueTest, AtMostTwentySheets) {
    // 500 macros on A2 fill 7 sheets; on A4 20 sheets hold them all only when every cell
    // is used: the unreadable 25th moves the rest by one, and the 500th is left out.
    Macros(500);
    Macro("M025.BLD", "");
    Run();
    EXPECT_EQ(result_.sheets, 20);
    // Sheet 1 shows M001 to M024. Sheet 2 tries M025 to M049 and shows 24 of them, and from M050
    // on 25 fit on each sheet, so sheet 20 ends at M499. That is 499 macros tried less the
    // unreadable one.
    EXPECT_EQ(result_.macros, 498);
    EXPECT_EQ(result_.lastSheet.name, "LIBDOC20");
    // Reaching the sheet limit counts as a normal end, even with M500 left over.
    EXPECT_EQ(result_.end, CatalogueEnd::Finished);
    EXPECT_TRUE(test::Exists(drawings_.File("LIBDOC09.BLD")));
    EXPECT_TRUE(test::Exists(drawings_.File("LIBDOC10.BLD")));
    EXPECT_FALSE(test::Exists(drawings_.File("LIBDOC21.BLD")));
    EXPECT_EQ(RefNames(Sheet("LIBDOC20.BLD")).back(), "M499");

    dialog_.format = 2;
    dialog_.events.clear();
    // The sheets of the first run are still there, so this run relies on dialog_.replace being
    // true; with false it would stop at LIBDOC01.BLD.
    Run();
    EXPECT_EQ(result_.sheets, 7);
    EXPECT_EQ(RefNames(Sheet("LIBDOC07.BLD")).back(), "M500");
    EXPECT_EQ(Sheet("LIBDOC01.BLD")[5].SizeX(), 5860);
}

}  // namespace
}  // namespace hp
