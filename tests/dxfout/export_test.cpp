#include "dxfout/export.h"
#include "dxfout/export_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "dxf_peer.h"
#include "dxf_test_util.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace hp {
namespace {

using test::Element;

constexpr uint8_t kCtrlY = 25;
// Screen rows of the export window's progress lines (the text area starts at row 6).
constexpr int kTitleRow = 10, kNameRow = 11, kRefusedRow = 13, kMacrosRow = 15, kElementsRow = 16,
              kClosingRow = 18;

DrawingRecord Line(int x1, int y1, int x2, int y2, int level, int lineType = 0) {
    DrawingRecord r = Element(ElementType::Line, x1, y1, level);
    r.SetX2(static_cast<int16_t>(x2));
    r.SetY2(static_cast<int16_t>(y2));
    r.SetLineType(static_cast<uint8_t>(lineType));
    return r;
}
DrawingRecord Ref(std::string_view name, int x, int y, int level = 1) {
    DrawingRecord r = Element(ElementType::MacroRef, x, y, level);
    r.SetScale(1.0);
    r.SetMacroName(name);
    return r;
}
DrawingRecord Dimension(int x, int y, int length, std::string_view text, int level) {
    DrawingRecord r = Element(ElementType::Dimension, x, y, level);
    r.SetDimLength(static_cast<int16_t>(length));
    r.SetSymbolScale(1.0);
    r.SetText(text);
    return r;
}

// Text of a screen row from the export window's text area on, blanks trimmed.
std::string AreaText(const ScreenShot& shot, int row) {
    std::string t = Cp437ToUtf8(shot.RowText(row).substr(5, 68));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

bool ShotShows(const ScreenShot& shot, std::string_view utf8) {
    return shot.Text().find(utf8) != std::string::npos;
}

// An installation in a temporary directory: PROLOG.DXF, the drawing directory ZEICHNG
// and the library MAKROS, TARVO unset; the drawing is ZEICHNG/HAUS.
class ExportTest : public test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.MakeDir("ZEICHNG");
        dir.MakeDir("MAKROS");
        dir.Write("PROLOG.DXF", test::ReadFile(std::string(HP_SOURCE_DIR) + "/data/PROLOG.DXF"));
        DrawingDir() = "ZEICHNG";
        DrawingName() = "HAUS";
        LibraryDir() = "MAKROS";
        StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
        StyleFontTable()[1] = StyleFontEntry{"ROMANC", "romanc", 2};
        StyleCount() = 1;
        InstallInfo& info = TheInstallInfo();
        for (size_t i = 0; i < InstallInfoSize; ++i) info.bytes[i] = static_cast<uint8_t>(i * 7);
        for (int level = 0; level < 32; ++level)
            info.SetU8(InstallInfo::LevelColours + static_cast<size_t>(level),
                       static_cast<uint8_t>(level + 1));
        HeaderTemplate().SetUnitLength(1.0);
        HeaderTemplate().SetStandardTextHeight(20);
        InitDxfExport();
    }

    // A drawing or macro file with unit length 0.1 mm; the installation record stays as
    // it was.
    void WriteBld(const std::string& relPath, const std::vector<DrawingRecord>& records) {
        const InstallInfo saved = TheInstallInfo();
        HeaderTemplate().SetUnitLength(0.1);
        DrawingFile f;
        UnattendedFileQuestions files;
        CreateDrawingFile(f, dir.File(relPath), files);
        ASSERT_TRUE(IoOk());
        WriteDrawingPrologue(f);
        for (const DrawingRecord& r : records) WriteRecord(f, r);
        ASSERT_TRUE(FinishNewDrawingFile(f, files));
        TheInstallInfo() = saved;
    }
    void WriteDrawing(const std::vector<DrawingRecord>& records) {
        WriteBld("ZEICHNG/HAUS.BLD", records);
    }
    void WriteMacro(const std::string& name, const std::vector<DrawingRecord>& records) {
        WriteBld("MAKROS/" + name + ".BLD", records);
    }
    std::string Dxf() const { return dir.File("ZEICHNG/HAUS.DXF"); }
    // The export of the drawing ZEICHNG/HAUS with the library MAKROS.
    static ExportRequest HausRequest() {
        ExportRequest r;
        r.drawingDir = "ZEICHNG";
        r.drawingName = "HAUS";
        r.libraryDir = "MAKROS";
        return r;
    }
    // The names in ZEICHNG (no temporary file may stay behind).
    std::vector<std::string> DrawingDirNames() const {
        std::vector<DirEntry> entries;
        ListDirectory(dir.File("ZEICHNG"), "*.*", entries);
        std::vector<std::string> names;
        for (const DirEntry& e : entries)
            if (e.name != "..") names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The keys of an export that takes the proposed name, leaves the layer dialog and
    // closes the final message; `between` are answers after the name (overwrite, macro
    // messages).
    void AnswerExport(const std::string& between = "") {
        vc->Key(key::Enter);
        vc->Text(between);
        vc->Key(key::Esc);
        vc->Key('x');
    }
    void RunExport() {
        ExportDxf();
        EXPECT_TRUE(vc->ScriptDone());
    }

    // The peer reads the file; audit must be clean.
    test::PeerReport Peer(const std::string& path) {
        test::PeerReport r = test::CheckDxfWithPeer(path, 40);
        if (r.available) {
            EXPECT_TRUE(r.readable) << r.output;
            EXPECT_EQ(r.auditErrors, 0) << r.output;
        }
        return r;
    }
    static bool HasLayer(const test::PeerReport& r, const std::string& name) {
        return std::find(r.layers.begin(), r.layers.end(), name) != r.layers.end();
    }
};

TEST_F(ExportTest, DirectMacrosGetOneBlockEachAndNestedOnesNone) {
    // M1 holds a line on level 2 and a reference to M2; M2 (level 5) is reached only
    // through M1.
    WriteMacro("M1", {Line(0, 0, 100, 0, 2), Ref("M2", 0, 0, 2)});
    WriteMacro("M2", {Line(0, 0, 50, 50, 5)});
    std::vector<DrawingRecord> drawing;
    for (int i = 0; i < 20; ++i) drawing.push_back(Ref(i == 7 ? "m1" : "M1", 100 * i, 1000));
    drawing.push_back(Line(100, 200, 300, 700, 1, LineType::Dashed));
    drawing.push_back(Dimension(0, 0, 500, "50", 3));  // the only element of level 3
    WriteDrawing(drawing);
    const InstallInfo before = TheInstallInfo();
    AnswerExport();
    RunExport();

    const std::string text = test::ReadFile(Dxf());
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "EOF\r\n\x1a");
    EXPECT_EQ(TheInstallInfo().bytes, before.bytes) << "the installation record is restored";

    const ScreenShot& last = vc->LastShot();
    EXPECT_EQ(Cp437ToUtf8(last.RowText(5).substr(10, 27)), " Schreiben von DXF_dateien ");
    EXPECT_EQ(AreaText(last, 7), "Zeichnung : ZEICHNG/HAUS.BLD");
    EXPECT_EQ(AreaText(last, 8), "Bibliothek: MAKROS");
    EXPECT_EQ(AreaText(last, kTitleRow), "Ausgabe der Zeichnung als DXF-Datei");
    EXPECT_EQ(AreaText(last, kNameRow), "Dateiname :  ZEICHNG/HAUS.DXF");
    EXPECT_EQ(AreaText(last, 12), "Bestimmung der Layer-Belegung");
    EXPECT_EQ(AreaText(last, 13), "Ausgabe der Tabellen ...");
    EXPECT_EQ(AreaText(last, kMacrosRow), "Ausgabe der MACROS .") << "one block, one dot";
    EXPECT_EQ(AreaText(last, kElementsRow), "Ausgabe der Einzelelemente .");
    EXPECT_EQ(AreaText(last, kClosingRow), "Konversion beendet - Drücke irgendeine Taste");
    EXPECT_EQ(last.AttrAt(6, kClosingRow), 0x71);

    // References without a designation count no level of their own: level 1 is used
    // only dashed; M1's level 2 counts, M2's level 5 does not.
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.blocks, (std::vector<std::string>{"M1"}));
    EXPECT_EQ(peer.blockEntities.at("M1"), (std::map<std::string, int>{{"LINE", 1}}));
    EXPECT_EQ(peer.entities.at("INSERT"), 20);
    // The dashed line, and the dimension's line and its two arrows of three lines each.
    EXPECT_EQ(peer.entities.at("LINE"), 8);
    EXPECT_EQ(peer.entities.at("TEXT"), 1);
    EXPECT_TRUE(HasLayer(peer, "1-S"));
    EXPECT_TRUE(HasLayer(peer, "2"));
    EXPECT_TRUE(HasLayer(peer, "3")) << "the dimension's level is in the layer table";
    EXPECT_FALSE(HasLayer(peer, "5")) << "levels of a nested macro do not count";
    EXPECT_FALSE(HasLayer(peer, "1")) << "nothing on level 1 is solid";
    ASSERT_GE(peer.first.size(), 21u);
    EXPECT_EQ(peer.first[7].type, "INSERT");
    EXPECT_DOUBLE_EQ(peer.first[7].points.at(0).first, 70.0) << "units of the drawing: 0.1 mm";
    EXPECT_DOUBLE_EQ(peer.first[7].points.at(0).second, 100.0);
    EXPECT_EQ(peer.first[20].type, "LINE");
    EXPECT_EQ(peer.first[20].layer, "1-S");
    EXPECT_EQ(peer.first[20].points,
              (std::vector<std::pair<double, double>>{{10.0, 20.0}, {30.0, 70.0}}));
}

TEST_F(ExportTest, EscAtTheNameWritesNothingAndSaysNothing) {
    WriteDrawing({Line(0, 0, 10, 10, 1)});
    const std::string screenBefore = TheScreen().RowText(10);
    const InstallInfo before = TheInstallInfo();
    vc->Key(key::Esc);
    RunExport();
    EXPECT_EQ(vc->Shots().size(), 1u) << "no closing message waits for a key";
    EXPECT_EQ(DrawingDirNames(), (std::vector<std::string>{"HAUS.BLD"}));
    EXPECT_EQ(TheScreen().RowText(10), screenBefore) << "the window is closed";
    EXPECT_EQ(TheInstallInfo().bytes, before.bytes);
    EXPECT_EQ(InputExitKeys(), DefaultInputExitKeys());
    EXPECT_FALSE(DxfExport().drawingOpen);
}

TEST_F(ExportTest, NamesWithBldAreRefusedAndLowerCaseIsUpperCased) {
    WriteDrawing({Line(0, 0, 10, 10, 1)});
    // Refused, asked again with the upper-cased name, then left with Esc.
    vc->Key(kCtrlY);
    vc->Text("test.bld.dxf");
    vc->Key(key::Enter);
    vc->Key(key::Esc);
    RunExport();
    const ScreenShot& again = vc->LastShot();
    EXPECT_EQ(AreaText(again, kRefusedRow), "Unzulässiger Dateiname");
    EXPECT_EQ(AreaText(again, kNameRow), "Dateiname :  TEST.BLD.DXF" + std::string(38, '_'));
    EXPECT_EQ(DrawingDirNames(), (std::vector<std::string>{"HAUS.BLD"}));
    EXPECT_FALSE(test::Exists(dir.File("TEST.BLD.DXF")));

    // A lower-case name is taken upper-cased.
    NewScript();
    vc->Key(kCtrlY);
    vc->Text("out.dxf");
    AnswerExport();
    RunExport();
    std::vector<DirEntry> entries;
    ListDirectory(dir.Path(), "OUT.DXF", entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "OUT.DXF");
    EXPECT_NE(test::ReadFile(dir.File("OUT.DXF")).find("  2\r\nBLOCKS\r\n  0\r\nENDSEC\r\n"),
              std::string::npos)
        << "no macro references: an empty BLOCKS section";
    const test::PeerReport peer = Peer(dir.File("OUT.DXF"));
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.entities.at("LINE"), 1);
    EXPECT_TRUE(peer.blocks.empty());
}

TEST_F(ExportTest, TargetFileQuestions) {
    WriteDrawing({Line(0, 0, 10, 10, 4)});
    const struct {
        const char* what;
        const char* typed;  // replaces the proposed name when set
        bool oldFile;
        const char* answers;
        const char* message;
        bool replaced;
        bool writeProtected;  // the old file
    } cases[] = {
        {"existing, N", nullptr, true, "n", "Datei schon vorhanden, überschreiben <J/N> ?", false,
         false},
        {"existing, J", nullptr, true, "j", "Datei schon vorhanden, überschreiben <J/N> ?", true,
         false},
        {"existing and write-protected, N", nullptr, true, "n",
         "Datei schon vorhanden, überschreiben <J/N> ?", false, true},
        {"directory missing", "nodir/out.dxf", false, " ",
         "Datei kann nicht erzeugt werden   <Esc>-Taste", false, false},
        {"no name", "", false, " ", "Datei kann nicht erzeugt werden   <Esc>-Taste", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewScript();
        DeleteFile(Dxf());
        if (c.oldFile) dir.Write("ZEICHNG/HAUS.DXF", "old");
        if (c.writeProtected) {
            ASSERT_EQ(chmod(Dxf().c_str(), 0444), 0);
        }
        if (c.typed) {
            vc->Key(kCtrlY);
            vc->Text(c.typed);
        }
        vc->Key(key::Enter);
        vc->Text(c.answers);
        if (c.replaced) {
            vc->Key(key::Esc);
            vc->Key('x');
        }
        RunExport();
        const auto& shots = vc->Shots();
        const size_t box = c.typed ? std::string(c.typed).size() + 2 : 1;
        ASSERT_GT(shots.size(), box);
        EXPECT_TRUE(ShotShows(shots[box], c.message)) << shots[box].Text();
        if (c.replaced) {
            EXPECT_TRUE(ShotShows(shots[box], " Warnung: "));
            EXPECT_TRUE(ShotShows(vc->LastShot(), "Konversion beendet"));
            const test::PeerReport peer = Peer(Dxf());
            if (peer.available) {
                EXPECT_TRUE(HasLayer(peer, "4"));
            }
        } else if (c.oldFile) {
            EXPECT_EQ(test::ReadFile(Dxf()), "old");
        }
        EXPECT_EQ(DrawingDirNames().size(), c.oldFile ? 2u : 1u);
        if (c.writeProtected) chmod(Dxf().c_str(), 0644);
    }
}

// An export that meets a missing macro or a read error writes no file: an older file of
// the name stays as it was, and no temporary file is left.
TEST_F(ExportTest, AbortedExportLeavesNoNewFile) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    dir.Write("M1.BLD", test::ReadFile(dir.File("MAKROS/M1.BLD")));  // beside the library
    dir.Write("MAKROS/M1", test::ReadFile(dir.File("MAKROS/M1.BLD")));
    const struct {
        const char* what;
        std::string macro;  // "" for a damaged drawing
        bool oldFile;
    } cases[] = {
        {"missing macro", "NOPE", false},
        {"missing macro, older file", "NOPE", true},
        {"drawing ends in a part of a record", "", true},
        {"macro name leading out of the library", "../M1", false},
        {"the same with a backslash", "..\\M1", false},
        {"macro name with a NUL byte", std::string("M1\0", 3), false},
        {"macro name ..", "..", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewScript();
        DeleteFile(Dxf());
        if (c.oldFile) dir.Write("ZEICHNG/HAUS.DXF", "old");
        if (c.macro.empty()) {
            WriteDrawing({Line(0, 0, 10, 10, 1)});
            const std::string bld = test::ReadFile(dir.File("ZEICHNG/HAUS.BLD"));
            dir.Write("ZEICHNG/HAUS.BLD", bld + "partial");
        } else {
            WriteDrawing({Line(0, 0, 10, 10, 1), Ref(c.macro, 0, 0), Ref("M1", 5, 5)});
        }
        vc->Key(key::Enter);
        if (c.oldFile) vc->Key('j');
        if (!c.macro.empty()) vc->Key(key::Esc);  // the message about the macro
        vc->Key(key::Esc);                        // the layer dialog
        vc->Key('x');
        RunExport();
        if (!c.macro.empty()) {
            // The folders searched are named for a plain name only: no other is looked for.
            const std::string message =
                "Datei " + Cp437ToUtf8(c.macro) + " nicht gefunden" +
                (IsPlainMacroName(c.macro) ? " (in MAKROS und ZEICHNG/HAUS) <Esc>" : " <Esc>");
            bool shown = false;
            for (const ScreenShot& s : vc->Shots()) shown = shown || ShotShows(s, message);
            EXPECT_TRUE(shown) << message;
        }
        EXPECT_EQ(AreaText(vc->LastShot(), kClosingRow),
                  "Datei-Lesefehler - Drücke irgendeine Taste");
        EXPECT_EQ(AreaText(vc->LastShot(), kMacrosRow), "Ausgabe der MACROS");
        if (c.oldFile)
            EXPECT_EQ(test::ReadFile(Dxf()), "old");
        else
            EXPECT_FALSE(test::Exists(Dxf()));
        EXPECT_EQ(DrawingDirNames().size(), c.oldFile ? 2u : 1u);
        EXPECT_FALSE(DxfOut().open);
    }
}

// A macro that ends in a part of a record is read up to there; the export goes on.
TEST_F(ExportTest, ReadErrorInAMacroEndsOnlyThatMacro) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2), Line(0, 0, 0, 100, 6)});
    dir.Write("MAKROS/M1.BLD", test::ReadFile(dir.File("MAKROS/M1.BLD")) + "partial");
    WriteDrawing({Ref("M1", 0, 0), Line(0, 0, 10, 10, 1)});
    AnswerExport();
    RunExport();
    EXPECT_EQ(AreaText(vc->LastShot(), kClosingRow),
              "Konversion beendet - Drücke irgendeine Taste");
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.blockEntities.at("M1"), (std::map<std::string, int>{{"LINE", 2}}));
    EXPECT_TRUE(HasLayer(peer, "6")) << "the macro's elements before the damage count";
}

TEST_F(ExportTest, OneDotFor128Elements) {
    for (const auto& [count, dots] :
         {std::pair{127, ""}, std::pair{128, "."}, std::pair{256, ".."}}) {
        SCOPED_TRACE(count);
        NewScript();
        DeleteFile(Dxf());
        std::vector<DrawingRecord> lines;
        for (int i = 0; i < count; ++i) lines.push_back(Line(i, 0, i, 100, 1 + i % 3));
        WriteDrawing(lines);
        AnswerExport();
        RunExport();
        EXPECT_EQ(AreaText(vc->LastShot(), kElementsRow),
                  std::string("Ausgabe der Einzelelemente .") + dots);
        const test::PeerReport peer = Peer(Dxf());
        if (peer.available) {
            EXPECT_EQ(peer.entities.at("LINE"), count);
        }
    }
}

TEST_F(ExportTest, WriteErrorEndsWithFatalError101AndKeepsTheOldFile) {
    std::vector<DrawingRecord> lines(3000, Line(0, 0, 100, 100, 1));
    WriteDrawing(lines);
    dir.Write("ZEICHNG/HAUS.DXF", "old");
    InjectFault(FileOp::Write, "HAUS.DXF", 101);
    vc->Key(key::Enter);
    vc->Key('j');
    vc->Key(key::Esc);
    EXPECT_THROW(ExportDxf(), ProgramEnd);
    EXPECT_EQ(FatalErrorCode(), 101);
    ClearFaults();
    RunExitHandlers();
    EXPECT_FALSE(DxfExport().drawingOpen);
    EXPECT_FALSE(DxfExport().drawing.file.IsOpen());
    EXPECT_EQ(test::ReadFile(Dxf()), "old");
    EXPECT_EQ(DrawingDirNames().size(), 2u);
}

// The program ends while the export runs (here: the script runs out in the layer
// dialog): the exit handler closes the drawing and throws the unfinished file away.
TEST_F(ExportTest, ProgramEndDuringTheExportLeavesTheOldFile) {
    WriteDrawing({Line(0, 0, 10, 10, 1)});
    dir.Write("ZEICHNG/HAUS.DXF", "old");
    vc->Key(key::Enter);
    vc->Key('j');
    EXPECT_THROW(ExportDxf(), ScriptExhausted);
    EXPECT_TRUE(DxfExport().drawingOpen);
    EXPECT_TRUE(DxfOut().open);
    RunExitHandlers();
    EXPECT_FALSE(DxfExport().drawingOpen);
    EXPECT_FALSE(DxfExport().drawing.file.IsOpen());
    EXPECT_FALSE(DxfOut().open);
    EXPECT_EQ(test::ReadFile(Dxf()), "old");
    EXPECT_EQ(DrawingDirNames().size(), 2u);
}

TEST_F(ExportTest, MissingOrHeaderlessDrawingIsNotExported) {
    // No drawing: the message stands for one second, no key is asked for.
    const uint64_t start = Backend().NowMs();
    RunExport();
    EXPECT_TRUE(vc->Shots().empty());
    EXPECT_GE(Backend().NowMs() - start, 1000u);
    EXPECT_TRUE(DrawingDirNames().empty());

    // A drawing shorter than its header.
    dir.Write("ZEICHNG/HAUS.BLD", "short");
    vc->Key(key::Esc);
    RunExport();
    ASSERT_EQ(vc->Shots().size(), 1u);
    EXPECT_TRUE(ShotShows(vc->Shots()[0], "Datei-Header  konnte nicht gelese werden ! - <Esc>"));
    EXPECT_EQ(DrawingDirNames(), (std::vector<std::string>{"HAUS.BLD"}));
    EXPECT_FALSE(DxfExport().drawingOpen);
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// Damaged drawings: records of random bytes with every element type. The export must end
// normally, and the file must still be DXF that a reader takes without an error (no NaN,
// no broken group, no layer outside the table's reach).
TEST_F(ExportTest, RandomRecordsStillGiveReadableDxf) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    std::vector<DrawingRecord> drawing;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int i = 0; i < 3000; ++i) {
        DrawingRecord r;
        for (uint8_t& b : r.bytes) b = next();
        r.SetStatus(0);
        r.SetElementType(static_cast<uint8_t>(i % 17));
        if (r.ElementType() == ElementType::MacroRef) r.SetMacroName("M1");
        drawing.push_back(r);
    }
    WriteDrawing(drawing);
    AnswerExport();
    RunExport();
    EXPECT_TRUE(ShotShows(vc->LastShot(), "Konversion beendet")) << vc->LastShot().Text();
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_GE(peer.entities.size(), 5u);  // lines, polylines, texts, inserts, solids
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

DrawingRecord TextAt(int x, int y, std::string_view text, int level) {
    DrawingRecord r = Element(ElementType::Text, x, y, level);
    r.SetTextHeight(25.0);
    r.SetText(text);
    return r;
}

// A damaged LAYERS.DEF: entries whose name or colour no DXF layer can hold are replaced by
// their defaults when the table is loaded, so the file stays readable.
TEST_F(ExportTest, DamagedLayersDefStillGivesLayersEveryReaderTakes) {
    const struct {
        int level;
        std::string name;
        uint16_t colour;
        std::string layer;  // what the LAYER table then holds (Windows-1252)
        int layerColour;
        const char* peerLayer;  // the name as ezdxf reads it
    } cases[] = {
        {1, "WAND", 300, "1", 2, "1"},
        {2, "A/B", 7, "2", 3, "2"},
        {3, "T\x1a", 7, "3", 4, "3"},
        {4, Cp("A│B"), 7, "4", 5, "4"},  // box drawing: it would need an escape
        {5, "", 7, "5", 6, "5"},
        {6, "A,B", 0, "6", 7, "6"},
        {7, "X\"Y", 7, "7", 8, "7"},
        {8, "DECKE", 9, "DECKE", 9, "DECKE"},
        {9, Cp("MÜLL"), 7, test::Ansi("MÜLL"), 7, "MÜLL"},  // a CP437 umlaut is taken
    };
    std::vector<DrawingRecord> drawing;
    LevelAssignmentTable saved = Levels();
    for (const auto& c : cases) {
        saved.SetName(c.level, 0, c.name);
        saved.SetColour(c.level, 0, c.colour);
        drawing.push_back(Line(0, 0, 100, 10 * c.level, c.level));
    }
    dir.Write("LAYERS.DEF",
              std::string(reinterpret_cast<const char*>(saved.bytes.data()), LevelAssignmentSize));
    InitLevelAssignment();
    WriteDrawing(drawing);
    AnswerExport();
    RunExport();

    std::map<std::string, int> layers;
    for (const test::DxfEntity& e : test::DxfEntities(test::ReadFile(Dxf())))
        if (e.type == "LAYER") layers[e.Value(2)] = std::stoi(e.Value(62));
    std::map<std::string, int> expected{{"0", 7}};  // the template's own layer
    for (const auto& c : cases) expected[c.layer] = c.layerColour;
    EXPECT_EQ(layers, expected);
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    for (const auto& c : cases) EXPECT_TRUE(HasLayer(peer, c.peerLayer)) << c.peerLayer;
}

// A text holding control bytes is written with blanks for them: the only Ctrl-Z of the
// file is its end mark.
TEST_F(ExportTest, ControlBytesOfATextAreWrittenAsBlanks) {
    WriteDrawing({TextAt(0, 0,
                         "EG\x1a"
                         "K\x01\tX",
                         1),
                  Line(0, 0, 10, 10, 1)});
    AnswerExport();
    RunExport();
    const std::string text = test::ReadFile(Dxf());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\x1a'), 1);
    EXPECT_EQ(text.back(), '\x1a');
    EXPECT_NE(text.find("\r\nEG K  X\r\n"), std::string::npos);
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.entities.at("LINE"), 1) << "the line after the text is read too";
    ASSERT_FALSE(peer.first.empty());
    EXPECT_EQ(peer.first[0].text, "EG K  X");
}

// Many dots: the progress output scrolls inside the frame, whose lines stay.
TEST_F(ExportTest, ProgressScrollsInsideTheFrame) {
    // 45 000 elements: 351 dots after "Ausgabe der Einzelelemente .", on six lines.
    WriteDrawing(std::vector<DrawingRecord>(45000, Line(0, 0, 100, 100, 1)));
    AnswerExport();
    RunExport();
    const ScreenShot& last = vc->LastShot();
    std::string frameBottom = "└";
    for (int i = 0; i < 68; ++i) frameBottom += "─";
    EXPECT_EQ(Cp437ToUtf8(last.RowText(21).substr(4, 70)), frameBottom + "┘");
    EXPECT_EQ(Cp437ToUtf8(last.RowText(5).substr(10, 27)), " Schreiben von DXF_dateien ");
    EXPECT_EQ(AreaText(last, 19), "Konversion beendet - Drücke irgendeine Taste");
    EXPECT_EQ(AreaText(last, 20), "");
    EXPECT_EQ(AreaText(last, 12), "Ausgabe der Einzelelemente ." + std::string(40, '.'));
    for (int row = 13; row <= 16; ++row) EXPECT_EQ(AreaText(last, row), std::string(68, '.'));
    EXPECT_EQ(AreaText(last, 17), std::string(39, '.'));
    EXPECT_EQ(Cp437ToUtf8(last.RowText(17).substr(4, 1)), "│");
}

// The export only reads the drawing and its macros: write-protected files export.
TEST_F(ExportTest, WriteProtectedDrawingAndMacroExport) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    WriteDrawing({Ref("M1", 0, 0), Line(0, 0, 10, 10, 1)});
    ASSERT_EQ(chmod(dir.File("ZEICHNG/HAUS.BLD").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.File("MAKROS/M1.BLD").c_str(), 0444), 0);
    AnswerExport();
    RunExport();
    EXPECT_EQ(AreaText(vc->LastShot(), kClosingRow),
              "Konversion beendet - Drücke irgendeine Taste");
    EXPECT_EQ(AreaText(vc->LastShot(), kMacrosRow), "Ausgabe der MACROS .");
    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.blocks, (std::vector<std::string>{"M1"}));
    EXPECT_EQ(peer.entities.at("LINE"), 1);
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// The work without the screen: every question and progress report reaches the caller's
// implementation, in order, and the answers steer the export.
class RecordedQuestions final : public ExportQuestions {
  public:
    std::vector<std::string> names;  // the answers to AskTargetName, in turn
    bool replace = true;
    std::vector<std::string> events;

    void DrawingMissing(const std::string& drawingName) override {
        events.push_back("drawing missing " + drawingName);
    }
    void HeaderUnreadable() override { events.push_back("header unreadable"); }
    bool AskTargetName(std::string& name) override {
        events.push_back("name? " + name);
        if (asked_ == names.size()) return false;
        name = names[asked_++];
        return true;
    }
    void TargetNameRefused() override { events.push_back("refused"); }
    bool ConfirmOverwrite(const std::string& name) override {
        events.push_back("replace? " + name);
        return replace;
    }
    void TargetNotCreated(const std::string& name) override {
        events.push_back("not created " + name);
    }
    bool AbortAfterOpenError(int code) override {
        events.push_back("open error " + std::to_string(code));
        return true;
    }
    int ReportDiskError(const DiskError& error) override {
        events.push_back("disk error " + std::to_string(error.code));
        return 1;
    }
    void TargetAppeared(const std::string& name) override { events.push_back("appeared " + name); }
    void EditLayers(const LevelUsage& usage) override {
        events.push_back("layers " + std::to_string(usage.sets[0]) + " in use " +
                         (Levels().InUse(2, 0) ? "2" : "-"));
        Levels().SetName(2, 0, "EDITED");
    }
    void MacroMissing(const std::string& macroName, const MacroFolders&) override {
        events.push_back("macro missing " + macroName);
    }
    void Progress(ExportStep step) override {
        events.push_back("step " + std::to_string(static_cast<int>(step)));
    }
    void ProgressDot() override { events.push_back("."); }
    void Finished(bool aborted) override { events.push_back(aborted ? "aborted" : "done"); }

  private:
    size_t asked_ = 0;
};

TEST_F(ExportTest, TheWorkAsksAndReportsThroughItsQuestions) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    WriteDrawing({Ref("M1", 0, 0), Ref("m1", 5, 5), Line(0, 0, 10, 10, 1)});
    const std::vector<std::string> screen = [] {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row) rows.push_back(TheScreen().RowText(row));
        return rows;
    }();
    RecordedQuestions q;
    q.names = {"zeichng/haus.bld.dxf", "zeichng/out.dxf"};
    EXPECT_EQ(hp::RunExport(HausRequest(), q).outcome, ExportOutcome::Written);
    EXPECT_EQ(q.events,
              (std::vector<std::string>{"name? ZEICHNG/HAUS.DXF", "refused",
                                        "name? zeichng/haus.bld.dxf", "step 0", "step 1",
                                        "layers 6 in use 2", "step 2", ".", "step 3", "done"}));
    const std::vector<test::DxfEntity> dxf =
        test::DxfEntities(test::ReadFile(dir.File("ZEICHNG/out.dxf")));
    EXPECT_TRUE(std::any_of(dxf.begin(), dxf.end(), [](const test::DxfEntity& e) {
        return e.type == "LAYER" && e.Value(2) == "EDITED";
    })) << "the layer edit is written, to the file as named";
    EXPECT_TRUE(vc->Shots().empty()) << "no key was waited for";
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(TheScreen().RowText(row), screen[static_cast<size_t>(row - 1)]) << row;

    // The answers end the export: no replacing, a missing macro, no drawing.
    const struct {
        const char* what;
        bool replace;
        std::string macro;  // a reference to it is added
        bool noDrawing;
        ExportOutcome result;
        std::vector<std::string> lastEvents;
    } cases[] = {
        {"not replaced",
         false,
         "",
         false,
         ExportOutcome::Cancelled,
         {"name? ZEICHNG/HAUS.DXF", "replace? zeichng/out.dxf"}},
        {"macro missing",
         true,
         "NOPE",
         false,
         ExportOutcome::Aborted,
         // the usage pass stops at the missing macro: level 1 behind it is not counted
         {"macro missing NOPE", "step 1", "layers 4 in use 2", "step 2", "step 3", "aborted"}},
        {"no drawing", true, "", true, ExportOutcome::DrawingMissing, {"drawing missing HAUS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.macro.empty())
            WriteDrawing({Ref("M1", 0, 0), Ref(c.macro, 5, 5), Line(0, 0, 1, 1, 1)});
        if (c.noDrawing) DeleteFile(dir.File("ZEICHNG/HAUS.BLD"));
        RecordedQuestions again;
        again.names = {"zeichng/out.dxf"};
        again.replace = c.replace;
        EXPECT_EQ(hp::RunExport(HausRequest(), again).outcome, c.result);
        ASSERT_GE(again.events.size(), c.lastEvents.size());
        EXPECT_EQ(std::vector<std::string>(
                      again.events.end() - static_cast<std::ptrdiff_t>(c.lastEvents.size()),
                      again.events.end()),
                  c.lastEvents);
        EXPECT_EQ(DrawingDirNames().size(), c.noDrawing ? 1u : 2u) << "out.dxf stays as it was";
    }
}

// The request names the target and the answer to an existing file; the result says how
// the export ended and why, as the command line reports it.
TEST_F(ExportTest, AMacroMissingFromTheLibraryIsTakenFromTheFolderBesideTheDrawing) {
    // M1 is in the library (level 2) and beside the drawing (level 6): the library's is
    // taken. M2 is only beside it, in a folder and file of lower-case names.
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    dir.MakeDir("ZEICHNG/haus");
    WriteBld("ZEICHNG/haus/M1.BLD", {Line(0, 0, 100, 0, 6)});
    WriteBld("ZEICHNG/haus/m2.bld", {Line(0, 0, 50, 50, 4), Line(0, 0, 50, 0, 4)});
    WriteDrawing({Ref("M1", 0, 0), Ref("M2", 5, 5), Line(0, 0, 10, 10, 1)});
    ExportProposals answers;
    const ExportResult result = hp::RunExport(HausRequest(), answers);
    ASSERT_EQ(result.outcome, ExportOutcome::Written);

    const test::PeerReport peer = Peer(Dxf());
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.blocks, (std::vector<std::string>{"M1", "M2"}));
    EXPECT_EQ(peer.blockEntities.at("M2"), (std::map<std::string, int>{{"LINE", 2}}));
    EXPECT_TRUE(HasLayer(peer, "2"));
    EXPECT_TRUE(HasLayer(peer, "4"));
    EXPECT_FALSE(HasLayer(peer, "6")) << "the copy beside the drawing is not read";
}

TEST_F(ExportTest, TheRequestSteersTheTargetAndTheResultSaysWhy) {
    WriteMacro("M1", {Line(0, 0, 100, 0, 2)});
    WriteDrawing({Ref("M1", 0, 0), Line(0, 0, 10, 10, 1)});
    dir.Write("ZEICHNG/OLD.DXF", "old");
    const struct {
        const char* what;
        std::string target;
        bool replaceExisting;
        bool answerReplace;
        std::string macro;  // a reference to it is added
        ExportOutcome outcome;
        ExportStop stop;
        std::string missingMacro;
        std::vector<std::string> events;  // the first ones
    } cases[] = {
        {"proposal declined",
         "",
         false,
         true,
         "",
         ExportOutcome::Cancelled,
         ExportStop::NoName,
         "",
         {"name? ZEICHNG/HAUS.DXF"}},
        {"a drawing named",
         "ZEICHNG/X.BLD.DXF",
         false,
         true,
         "",
         ExportOutcome::Cancelled,
         ExportStop::NameRefused,
         "",
         {}},
        {"existing kept",
         "ZEICHNG/OLD.DXF",
         false,
         false,
         "",
         ExportOutcome::Cancelled,
         ExportStop::NotReplaced,
         "",
         {"replace? ZEICHNG/OLD.DXF"}},
        {"existing replaced unasked",
         "ZEICHNG/OLD.DXF",
         true,
         false,
         "",
         ExportOutcome::Written,
         ExportStop::None,
         "",
         {"step 0"}},
        {"macro missing",
         "ZEICHNG/NEW.DXF",
         false,
         true,
         "NOPE",
         ExportOutcome::Aborted,
         ExportStop::MacroMissing,
         "NOPE",
         {"step 0", "macro missing NOPE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.macro.empty()) WriteDrawing({Ref("M1", 0, 0), Ref(c.macro, 5, 5)});
        ExportRequest request = HausRequest();
        request.target = c.target;
        request.replaceExisting = c.replaceExisting;
        RecordedQuestions q;
        q.replace = c.answerReplace;
        const ExportResult result = hp::RunExport(request, q);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.stop, c.stop);
        EXPECT_EQ(result.target, c.target);
        EXPECT_EQ(result.missingMacro, c.missingMacro);
        EXPECT_EQ(std::vector<std::string>(
                      q.events.begin(), q.events.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               q.events.size(), c.events.size()))),
                  c.events);
        if (c.stop == ExportStop::NotReplaced) {
            EXPECT_EQ(test::ReadFile(dir.File("ZEICHNG/OLD.DXF")), "old");
        }
    }
}

}  // namespace
}  // namespace hp
