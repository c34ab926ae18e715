// Main menu entry 2: catalogue sheets of the sample library and of small made-up
// libraries, the questions and messages of the run, and every sheet of the sample library
// exported through entry 4 and read by the DXF peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfout/dxf_peer.h"
#include "frame/config.h"
#include "libdoc/catalogue.h"
#include "libdoc/macro_files.h"
#include "platform/cp437.h"
#include "sample_drawings.h"
#include "scenario/harness.h"
#include "support/test_support.h"
#include "tui/window.h"

namespace hp::test {
namespace {

// Plays key scripts through the catalogue run and checks the result twice: on the screen shots
// taken during the run and in the sheet files read back as drawing records. A test first prepares
// the disk through the fixture (the sample library, or macros written to a directory of its own),
// then queues its keys, then calls Run. The keys must match the waits of the run one for one,
// since a missing key ends it with scriptExhausted and a surplus one answers the wrong question.
// Runs on the same fixture object share its installation, so sheets of an earlier run are still
// there in the next.
constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanDown = 0x50;

// Counts from the first entry: entry 4 is three cursor-downs and Enter, entry 1 is Enter alone. It
// can be queued again for a second job of the same run, because the menu then starts at its first
// entry again.
void Entry(VirtualConsole& vc, int entry) {
    for (int i = 1; i < entry; ++i) vc.Extended(kScanDown);
    vc.Key(kEnter);
}

// The first shot whose text holds `text` (UTF-8), or nullptr.
const ScreenShot* ShotWith(const RunResult& r, const std::string& text) {
    // The pointer leads into r.shots, so the RunResult must outlive it. With several matches the
    // earliest shot wins.
    for (const ScreenShot& s : r.shots)
        if (s.Text().find(text) != std::string::npos) return &s;
    return nullptr;
}

std::vector<DrawingRecord> Records(const std::string& path) {
    return RecordsOf(ReadFile(path));
}

// Skips the five records that precede the elements; the A3 test below reads a field of record 0
// and finds the first element, the frame, in record 5. A file with no more than five records gives
// an empty list.
std::vector<DrawingRecord> OfType(const std::vector<DrawingRecord>& records, uint8_t type) {
    std::vector<DrawingRecord> out;
    for (size_t i = 5; i < records.size(); ++i)
        if (records[i].ElementType() == type) out.push_back(records[i]);
    return out;
}

// The texts on level 2 (the cell labels), in order: name, scale, name, scale, ...
std::vector<std::string> Labels(const std::vector<DrawingRecord>& records) {
    std::vector<std::string> out;
    // The level keeps the sheet's other texts out; a sheet carries four besides its cell labels,
    // as the TEXT count of the export test shows.
    for (const DrawingRecord& t : OfType(records, ElementType::Text))
        if (t.Level() == 2) out.push_back(t.Text());
    return out;
}

class LibDocScenario : public ::testing::Test {
  protected:
    // A library of its own in BIB; the sheets go to ZEICHNG.
    void UseOwnLibrary() {
        // The directory has to exist before the first Macro call, as an ofstream creates no
        // directories.
        std::filesystem::create_directories(sc_.File("BIB"));
        sc_.WriteSelection("HAUS", "ZEICHNG", "BIB");
    }
    void Macro(const std::string& name, const std::string& bytes) {
        std::ofstream(sc_.File("BIB/" + name), std::ios::binary) << bytes;
    }
    // The numbers are padded to three digits so that name order is number order, which the tests
    // on the 25th and 26th macro rely on; this holds up to n = 999.
    void Macros(int n) {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "M%03d.BLD", i);
            Macro(name, SquareMacro(0.1, 100));
        }
    }
    std::string Sheet(int n) const { return sc_.File("ZEICHNG/" + SheetName(n) + ".BLD"); }
    // Entry 2, the first format of the menu, "J" to each sheet that exists already, the
    // summary acknowledged, Esc.
    RunResult Catalogue(const std::vector<std::string>& args = {}, int existingSheets = 0) {
        VirtualConsole& vc = sc_.Console();
        Entry(vc, 2);
        vc.Key(kEnter);
        // One 'j' too few would hand the blank meant for the summary to the overwrite question,
        // and every later key would be off by one as well.
        for (int i = 0; i < existingSheets; ++i) vc.Key('j');
        vc.Key(' ');
        vc.Key(kEsc);
        RunResult r = sc_.Run(args);
        // EXPECT and not ASSERT, because an ASSERT needs a function that returns void.
        EXPECT_FALSE(r.scriptExhausted);
        EXPECT_EQ(r.status, 0);
        return r;
    }

    Scenario sc_;
};

TEST_F(LibDocScenario, SampleLibraryOnA4AndEverySheetExportsToDxf) {
    const std::vector<demo::SampleFile> macros = demo::SampleMacros();
    // Read before the run, to be compared with the record held in memory after it.
    const std::string before = ReadFile(sc_.File("TRV.INF"));
    const RunResult r = Catalogue();

    const ScreenShot* menu = ShotWith(r, " Format ");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->RowUtf8(8).find("│  │ DIN A4                  │"), std::string::npos)
        << menu->Text();
    const ScreenShot* summary = ShotWith(r, "Weiter : <irgendeine Taste>");
    ASSERT_NE(summary, nullptr);
    const std::string text = summary->Text();
    EXPECT_NE(text.find("Format : A4 ( 297*200 mm )"), std::string::npos) << text;
    EXPECT_NE(text.find("Bibliotheks-Pfad : " + sc_.InstallDir() + "/MAKROS"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Anzahl der erzeugten Dateien LIBDOCxx.BLD : 2"), std::string::npos);
    EXPECT_NE(text.find("Anzahl der dokumentierten Macros : " + std::to_string(macros.size())),
              std::string::npos)
        << text;
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(TheInstallInfo().bytes.data()), InstallInfoSize),
        before)
        << "the installation record is as it was";

    // Every sample macro stands on a sheet, in name order.
    std::vector<std::string> expected;
    for (const demo::SampleFile& m : macros) expected.push_back(m.name);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> shown;
    // Sheet 1 before sheet 2, each in record order, so that the one comparison finds missing and
    // repeated macros as well as a wrong order.
    for (int sheet : {1, 2})
        for (const DrawingRecord& ref : OfType(Records(Sheet(sheet)), ElementType::MacroRef))
            shown.push_back(ref.MacroName());
    EXPECT_EQ(shown, expected);

    for (int sheet : {1, 2}) {
        SCOPED_TRACE(sheet);
        // Makes the sheet the current drawing, so that the name the export proposes is the sheet's
        // own. The "0" put before the number suits single-digit sheets only.
        sc_.WriteSelection("LIBDOC0" + std::to_string(sheet), "ZEICHNG", "MAKROS");
        VirtualConsole& vc = sc_.Console();
        Entry(vc, 4);
        vc.Key(kEnter);  // the proposed name
        vc.Key(kEsc);    // the layer dialog
        vc.Key(' ');
        vc.Key(kEsc);
        const RunResult e = sc_.Run();
        ASSERT_FALSE(e.scriptExhausted);
        const PeerReport peer =
            CheckDxfWithPeer(sc_.File("ZEICHNG/LIBDOC0" + std::to_string(sheet) + ".DXF"), 1);
        HP_SKIP_WITHOUT_DXF_PEER(peer);
        ASSERT_TRUE(peer.readable) << peer.output;
        EXPECT_EQ(peer.auditErrors, 0) << peer.output;
        // Each macro stands on the sheets once, so every reference needs a block of its own and
        // INSERTs and blocks are equal in number. Texts are the sheet's four plus name and scale
        // for each cell: 25 references give 54.
        const size_t refs = OfType(Records(Sheet(sheet)), ElementType::MacroRef).size();
        EXPECT_EQ(peer.entities.at("INSERT"), static_cast<int>(refs));
        EXPECT_EQ(peer.blocks.size(), refs);
        EXPECT_EQ(peer.entities.at("TEXT"), static_cast<int>(4 + 2 * refs));
        ASSERT_FALSE(peer.first.empty());
        EXPECT_EQ(peer.first[0].type, "POLYLINE") << "the frame";
    }
}

TEST_F(LibDocScenario, LastSheetIsTheCurrentDrawingOfTheExportAfterwards) {
    UseOwnLibrary();
    // One more than the 25 cells of an A4 sheet, which forces a second sheet with a single macro.
    Macros(26);
    VirtualConsole& vc = sc_.Console();
    Entry(vc, 2);
    vc.Key(kEnter);
    vc.Key(' ');
    // Same run and no new selection: the export has to take its drawing from what the catalogue
    // job left as current.
    Entry(vc, 4);
    vc.Key(kEnter);
    vc.Key(kEsc);
    vc.Key(' ');
    vc.Key(kEsc);
    const RunResult r = sc_.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* summary = ShotWith(r, "Weiter : <irgendeine Taste>");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->Text().find("Anzahl der erzeugten Dateien LIBDOCxx.BLD : 2"),
              std::string::npos);
    EXPECT_NE(summary->Text().find("Anzahl der dokumentierten Macros : 26"), std::string::npos);
    EXPECT_EQ(OfType(Records(Sheet(1)), ElementType::MacroRef).size(), 25u);
    const std::vector<DrawingRecord> refs = OfType(Records(Sheet(2)), ElementType::MacroRef);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].MacroName(), "M026");
    // The DXF file carries the name of the last sheet; one for LIBDOC01 would mean that the export
    // had picked the first.
    EXPECT_TRUE(Exists(sc_.File("ZEICHNG/LIBDOC02.DXF")));
    EXPECT_FALSE(Exists(sc_.File("ZEICHNG/LIBDOC01.DXF")));
}

TEST_F(LibDocScenario, ScaleLabelsAndReferenceScales) {
    UseOwnLibrary();
    // In 0.1 mm a cell is 594 wide; 1.5 and 2 cells, a tiny one, and two with other units.
    Macro("A15.BLD", MacroFileBytes(0.1, {MacroLine(0, 0, 891, 10)}));
    Macro("B20.BLD", MacroFileBytes(0.1, {MacroLine(0, 0, 1188, 10)}));
    Macro("C.BLD", MacroFileBytes(0.1, {MacroLine(0, 0, 3, 3)}));
    Macro("D.BLD", MacroFileBytes(0, {MacroLine(0, 0, 891, 10)}));
    Macro("E.BLD", MacroFileBytes(0.2, {MacroLine(0, 0, 445, 5)}));
    Catalogue();
    const std::vector<DrawingRecord> sheet = Records(Sheet(1));
    // A15 is 891 / 594 = 1.5 cells wide and fits at 1:2. B20 is exactly 2 cells, and filling the
    // cell to its edge at 1:2 is not enough, so it goes to 1:4. C would fit at 16:1 too (48 of
    // 594) but stops at 8:1. D has unit 0, hence no scale to print, though its reference is still
    // reduced by half. E is 445 * 0.2 = 89 mm, or 890 tenths, and behaves like A15.
    EXPECT_EQ(Labels(sheet),
              (std::vector<std::string>{"A15.BLD", "M 1:2", "B20.BLD", "M 1:4", "C.BLD", "M 8:1",
                                        "D.BLD", "M : undef.", "E.BLD", "M 1:2"}));
    const std::vector<DrawingRecord> refs = OfType(sheet, ElementType::MacroRef);
    ASSERT_EQ(refs.size(), 5u);
    const std::vector<double> scales = {0.5, 0.25, 8, 0.5, 1.0};  // f x k; E: f = 2, k = 1/2
    for (size_t i = 0; i < refs.size(); ++i) EXPECT_NEAR(refs[i].Scale(), scales[i], 1e-9) << i;

    // The sheet of the first run is still there, hence one overwrite question. Index 5 is the
    // scale label of the third macro, C, which now stops at 2:1 instead of 8:1.
    Catalogue({"/M2"}, 1);
    EXPECT_EQ(Labels(Records(Sheet(1)))[5], "M 2:1");
}

TEST_F(LibDocScenario, FormatFromTheCommandLineComesFirst) {
    const RunResult r = Catalogue({"/fa3"});
    const ScreenShot* menu = ShotWith(r, " Format ");
    ASSERT_NE(menu, nullptr);
    // A3 moves to the top and the others follow in their usual order, so the plain Enter in
    // Catalogue picks it.
    EXPECT_NE(menu->RowUtf8(8).find("│ DIN A3  "), std::string::npos) << menu->Text();
    EXPECT_NE(menu->RowUtf8(9).find("│ DIN A4  "), std::string::npos);
    EXPECT_NE(menu->RowUtf8(10).find("│ DIN A2  "), std::string::npos);
    const ScreenShot* summary = ShotWith(r, "Weiter : <irgendeine Taste>");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->Text().find("Format : A3 ( 403*276 mm )"), std::string::npos);
    const std::vector<DrawingRecord> sheet = Records(Sheet(1));
    // 403 mm in units of 0.1 mm.
    EXPECT_EQ(sheet[5].SizeX(), 4030);
    EXPECT_EQ(sheet[0].U16(16), 52);
    // The sample library needs two A4 sheets but only one in A3, so it must keep between 26 and 49
    // macros for this test and the A4 test to hold.
    EXPECT_FALSE(Exists(Sheet(2))) << "49 cells hold the sample library";
}

TEST_F(LibDocScenario, EscInTheFormatMenuWritesNothing) {
    VirtualConsole& vc = sc_.Console();
    Entry(vc, 2);
    // The first Esc closes the format menu, the second leaves the main menu.
    vc.Key(kEsc);
    vc.Key(kEsc);
    const RunResult r = sc_.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    // The next key wait is the main menu's, with the job's window gone.
    const std::string shown = r.shots.back().Text();
    // The border stroke in the search text ties it to a window title, so the same word elsewhere
    // on the screen does not count.
    EXPECT_EQ(shown.find("Bibliotheksdokumentation ─"), std::string::npos) << shown;
    EXPECT_FALSE(Exists(Sheet(1)));
}

TEST_F(LibDocScenario, EmptyLibraryIsReported) {
    UseOwnLibrary();
    // The directory is not empty, but the only file in it is no macro.
    Macro("NOTIZ.TXT", "x");
    VirtualConsole& vc = sc_.Console();
    Entry(vc, 2);
    vc.Key(kEnter);
    vc.Key(kEsc);  // the message
    vc.Key(kEsc);
    const RunResult r = sc_.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_NE(ShotWith(r, "Bibliothek enhält keine Dateien -  <ESC>"), nullptr);
    EXPECT_EQ(EntryCount(sc_.File("ZEICHNG")), 2u) << "only HAUS and PLATTE";
}

TEST_F(LibDocScenario, ExistingSheetIsKeptWhenTheUserSaysNo) {
    // Not a valid drawing, so the comparison at the end shows that not a byte was touched.
    std::ofstream(sc_.File("ZEICHNG/LIBDOC01.BLD")) << "alt";
    VirtualConsole& vc = sc_.Console();
    Entry(vc, 2);
    vc.Key(kEnter);
    // A refusal ends the job without a summary, so the next key already belongs to the main menu.
    // No second sheet is tried either.
    vc.Key('n');
    vc.Key(kEsc);
    const RunResult r = sc_.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* question =
        ShotWith(r, "LIBDOC01.BLD schon vorhanden ! Überschreiben (J/N) ?");
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->Text().find("Warnung:"), std::string::npos);
    EXPECT_NE(r.shots.back().Text().find("Hilfsprogramme"), std::string::npos);
    EXPECT_EQ(ReadFile(Sheet(1)), "alt");
    EXPECT_FALSE(Exists(Sheet(2)));
}

TEST_F(LibDocScenario, SheetThatCannotBeWrittenLeavesTheOldOneAndEndsTheRun) {
    struct Case {
        FileOp op;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {FileOp::Write, 101, "Schreibfehler bei der Zeichnungsgenerierung - <ESC>"},
        {FileOp::Create, 3, "LIBDOC02.BLD konnte nicht angelegt werden - <ESC>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The second case would otherwise find the first one's LIBDOC01, which would bring a
        // further question and list the sheet as changed instead of created. On the first pass
        // there is nothing to remove, which is no error.
        std::filesystem::remove(Sheet(1));
        std::ofstream(sc_.File("ZEICHNG/LIBDOC02.BLD")) << "alt";
        // The fault is bound to the name of the second sheet, so the first is written normally and
        // the failure comes in the middle of the run.
        sc_.InjectFault(c.op, "LIBDOC02.BLD", c.code);
        VirtualConsole& vc = sc_.Console();
        Entry(vc, 2);
        vc.Key(kEnter);
        vc.Key('j');  // LIBDOC02 exists
        vc.Key(' ');  // the message
        vc.Key(' ');  // the summary
        vc.Key(kEsc);
        const RunResult r = sc_.Run();
        ASSERT_FALSE(r.scriptExhausted);
        const ScreenShot* shown = ShotWith(r, c.message);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown->Text().find("═ Fehler: ═"), std::string::npos);
        EXPECT_EQ(ReadFile(Sheet(2)), "alt");
        // Only the first sheet is new, which also means that the failed one left no partial or
        // temporary file behind.
        EXPECT_EQ(r.files.created, std::vector<std::string>{"ZEICHNG/LIBDOC01.BLD"});
        EXPECT_TRUE(r.files.changed.empty());
        const ScreenShot* summary = ShotWith(r, "Weiter : <irgendeine Taste>");
        ASSERT_NE(summary, nullptr);
        EXPECT_NE(summary->Text().find("Anzahl der erzeugten Dateien LIBDOCxx.BLD : 1"),
                  std::string::npos);
        // The macros of the failed sheet are not counted, only the 25 of the sheet that was
        // written.
        EXPECT_NE(summary->Text().find("Anzahl der dokumentierten Macros : 25"), std::string::npos);
    }
}

TEST_F(LibDocScenario, TwentySheetsAtMostAndUnreadableMacrosTriedAgain) {
    UseOwnLibrary();
    Macros(500);
    // Has to follow Macros, since it replaces the valid M025 written there.
    Macro("M025.BLD", "kurz");  // shorter than a header
    const RunResult r = Catalogue();
    const ScreenShot* summary = ShotWith(r, "Weiter : <irgendeine Taste>");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(summary->Text().find("Anzahl der erzeugten Dateien LIBDOCxx.BLD : 20"),
              std::string::npos)
        << summary->Text();
    // Sheet 1 takes M001 to M025 and places 24. Sheet 2 starts with M025 again and places M026 to
    // M049, another 24. The other 18 sheets hold 25 each, 450 in all, up to M499. That makes 498,
    // and M500 finds no room because no 21st sheet is begun.
    EXPECT_NE(summary->Text().find("Anzahl der dokumentierten Macros : 498"), std::string::npos);
    EXPECT_NE(summary->Text().find("ZEICHNG/LIBDOC20.BLD"), std::string::npos);
    EXPECT_EQ(OfType(Records(Sheet(1)), ElementType::MacroRef).size(), 24u);
    // Sheet 2 tries M025 again in its first cell, which stays empty.
    const std::vector<DrawingRecord> second = OfType(Records(Sheet(2)), ElementType::MacroRef);
    ASSERT_EQ(second.size(), 24u);
    EXPECT_EQ(second[0].MacroName(), "M026");
    // One cell is 594 units wide, so M026 lies beyond the first column and the cell of M025 was
    // not closed up.
    EXPECT_GT(second[0].X(), 594);
    for (const char* name : {"LIBDOC09.BLD", "LIBDOC10.BLD", "LIBDOC20.BLD"})
        EXPECT_TRUE(Exists(sc_.File(std::string("ZEICHNG/") + name))) << name;
    EXPECT_FALSE(Exists(sc_.File("ZEICHNG/LIBDOC21.BLD")));
    // The 20 sheets plus HAUS and PLATTE, which were there before.
    EXPECT_EQ(EntryCount(sc_.File("ZEICHNG")), 22u);
}

}  // namespace
}  // namespace hp::test
