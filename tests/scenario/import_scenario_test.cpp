// Main menu entry 3: whole imports of small DXF files, checked on the records of the
// drawing file and of the macro files, field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfout/dxf_peer.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "scenario/drawing_records.h"
#include "scenario/dxf_text.h"
#include "scenario/harness.h"
#include "support/test_support.h"
#include "tui/window.h"

namespace hp::test {
namespace {

constexpr uint8_t kScanDown = 0x50, kScanUp = 0x48, kScanEnd = 0x4F, kScanPgDn = 0x51;

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Main menu entry 3 and the DXF file name.
void StartImport(VirtualConsole& vc, const std::string& dxfName) {
    vc.Extended(kScanDown);
    vc.Extended(kScanDown);
    vc.Key(13);
    vc.Text(dxfName);
    vc.Key(13);
}

// Takes the proposals from the base unit on: unit, normalising "N", the drawing name,
// the closing message, and leaves the program.
void AcceptTheRest(VirtualConsole& vc) {
    vc.Key(13);  // base unit
    vc.Key(13);  // normalise the macros' origins: N
    vc.Key(13);  // drawing file name
    vc.Key(' ');
    vc.Key(27);
}

// The first screen from shot number `from` on that shows the text.
const ScreenShot* ShotShowing(const RunResult& r, const std::string& utf8, size_t from = 0) {
    for (size_t i = from; i < r.shots.size(); ++i)
        if (r.shots[i].Text().find(utf8) != std::string::npos) return &r.shots[i];
    return nullptr;
}

int RowShowing(const ScreenShot& s, const std::string& cp437) {
    for (int row = 1; row <= ScreenRows; ++row)
        if (s.RowText(row).find(cp437) != std::string::npos) return row;
    return 0;
}

TEST(ImportScenario, LayersGiveLevelsAndLineTypesAndTheUnitScalesTheLines) {
    Scenario sc;
    const std::string dxf = Dxf()
                                .Layers({{"0", "CONTINUOUS"},
                                         {"ZAUN", "CONTINUOUS"},
                                         {"2-S", "DASHED"},
                                         {"C", "CONTINUOUS"},
                                         {"WAND", "CONTINUOUS"},
                                         {"KLEIN", "dashed"}})
                                .Section("ENTITIES")
                                .Line("0", 0, 0, 1000, 0)
                                .Line("ZAUN", 0, 10, 100, 10)
                                .Line("2-S", 0, 20, 100, 20)
                                .Line("C", 0, 30, 100, 30)
                                .Line("wand", 0, 40, 100, 40)
                                .Line("KLEIN", 0, 50, 100, 50)
                                .Line("NICHTDA", 0, 60, 100, 60)
                                .Text("2-S", 10, 70, 5, "Hallo")
                                .Line("0", 500, 80, 500.1, 80)  // rounds to one point
                                .EndSec()
                                .End();
    WriteText(sc.File("DXF/LAYER.DXF"), dxf);
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/LAYER.DXF");
    vc.Key(27);  // the layer dialog
    AcceptTheRest(vc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);

    const ScreenShot* dialog = ShotShowing(r, " Layer-Zuordnung ");
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->Text().find("Layer ZAUN            : Ebene 8       Linientyp 1 = voll"),
              std::string::npos)
        << dialog->Text();
    EXPECT_NE(
        dialog->Text().find("Layer 2-S             : Ebene 2       Linientyp 2 = gestrichelt"),
        std::string::npos);
    const ScreenShot* unit = ShotShowing(r, "Basis-Einheit ( *  1.00000)        : 0.25");
    EXPECT_NE(unit, nullptr);

    const std::vector<DrawingRecord> all = ReadDrawingRecords(sc.File("DXF/LAYER.BLD"));
    ASSERT_EQ(all.size(), 5u + 8u);
    const DrawingHeader header(const_cast<DrawingRecord&>(all[0]));
    EXPECT_DOUBLE_EQ(header.UnitLength(), 0.25);
    EXPECT_EQ(header.FormatMark(), 0x0503);
    // hypot(1000, 80) * 0.002 = 2.006: sqrt * 4 = 5.67 -> 6, doubled.
    EXPECT_EQ(header.StandardTextHeight(), 12);
    const struct {
        int level, lineType, y;
    } lines[] = {{1, 0, 0},    {0, 0, 40},   {2, 1, 80}, {10, 0, 120},
                 {30, 0, 160}, {18, 0, 200}, {0, 0, 240}};
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        const DrawingRecord& e = all[5 + i];
        EXPECT_EQ(e.ElementType(), ElementType::Line);
        EXPECT_EQ(e.Level(), lines[i].level);
        EXPECT_EQ(e.LineType(), lines[i].lineType);
        EXPECT_EQ(e.X(), 0);
        EXPECT_EQ(e.Y(), lines[i].y);
        EXPECT_EQ(e.X2(), i == 0 ? 4000 : 400);
        EXPECT_EQ(e.Y2(), lines[i].y);
    }
    const DrawingRecord& text = all[12];
    EXPECT_EQ(text.ElementType(), ElementType::Text);
    EXPECT_EQ(text.Level(), 2);
    EXPECT_EQ(text.LineType(), 0);  // a text on a dashed layer is solid
    EXPECT_EQ(text.Text(), "Hallo");
    EXPECT_EQ(text.X(), 40);
    EXPECT_EQ(text.Y(), 280);
}

TEST(ImportScenario, TheProposedUnitFollowsTheExtent) {
    const struct {
        double extent;
        const char* field;
        double unit;
    } cases[] = {{1000, ": 0.25", 0.25}, {254, ": 0.0635", 0.0635}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent);
        Scenario sc;
        WriteText(sc.File("DXF/U.DXF"),
                  Dxf().Section("ENTITIES").Line("0", 0, 0, c.extent, 1).EndSec().End());
        StartImport(sc.Console(), "DXF/U.DXF");
        AcceptTheRest(sc.Console());
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_NE(ShotShowing(r, std::string("Basis-Einheit ( *  1.00000)        ") + c.field),
                  nullptr);
        const std::vector<DrawingRecord> all = ReadDrawingRecords(sc.File("DXF/U.BLD"));
        ASSERT_EQ(all.size(), 6u);
        EXPECT_NEAR(DrawingHeader(const_cast<DrawingRecord&>(all[0])).UnitLength(), c.unit, 1e-9);
        EXPECT_EQ(all[5].X2(), static_cast<int>(std::lround(c.extent / c.unit)));
    }
}

TEST(ImportScenario, LayerSetToLevelZeroLeavesItsEntitiesOut) {
    Scenario sc;
    WriteText(sc.File("DXF/LEER.DXF"), Dxf()
                                           .Layers({{"0", "CONTINUOUS"}, {"WEG", "CONTINUOUS"}})
                                           .Section("ENTITIES")
                                           .Line("WEG", 0, 0, 1000, 0)
                                           .Text("WEG", 0, 100, 20, "fort")
                                           .EndSec()
                                           .End());
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/LEER.DXF");
    vc.Extended(kScanDown);  // to WEG
    vc.Key(13);              // edit it
    vc.Key(13);              // line type unchanged
    vc.Key('0');             // level 0: ignored
    vc.Key(13);
    vc.Key(27);  // the list
    AcceptTheRest(vc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* edit = ShotShowing(r, " Ändern Layer WEG ");
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->Text().find("Ebene    :  W    (0..8,A..X)"), std::string::npos);
    EXPECT_NE(ShotShowing(r, "Layer WEG             : Ebene 0       Linientyp 1 = voll"), nullptr);
    EXPECT_EQ(ReadDrawingRecords(sc.File("DXF/LEER.BLD")).size(), 5u);  // the prologue alone
}

TEST(ImportScenario, EscInTheEditKeepsTheLayerAsItWas) {
    Scenario sc;
    WriteText(sc.File("DXF/ESC.DXF"), Dxf()
                                          .Layers({{"0", "CONTINUOUS"}, {"WAND", "CONTINUOUS"}})
                                          .Section("ENTITIES")
                                          .Line("WAND", 0, 0, 1000, 0)
                                          .EndSec()
                                          .End());
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/ESC.DXF");
    vc.Extended(kScanDown);
    vc.Key(13);
    vc.Key('3');  // dash-dot ...
    vc.Key(13);
    vc.Key('0');  // ... and ignored, then Esc
    vc.Key(27);
    vc.Key(27);
    AcceptTheRest(vc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const std::vector<DrawingRecord> e = ElementRecords(sc.File("DXF/ESC.BLD"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Level(), 30);
    EXPECT_EQ(e[0].LineType(), 0);
}

TEST(ImportScenario, TablesWithoutLayersShowAnEmptyList) {
    Scenario sc;
    WriteText(sc.File("DXF/KEINE.DXF"),
              Dxf().Layers({}).Section("ENTITIES").Line("WAND", 0, 0, 1000, 0).EndSec().End());
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/KEINE.DXF");
    vc.Key(13);  // nothing to edit
    vc.Key(27);
    AcceptTheRest(vc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_NE(ShotShowing(r, "Keine Einträge gefunden"), nullptr);
    EXPECT_EQ(ShotShowing(r, "Ändern Layer"), nullptr);
    const std::vector<DrawingRecord> e = ElementRecords(sc.File("DXF/KEINE.BLD"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Level(), 0);  // a layer missing from the table
}

TEST(ImportScenario, PagingOfTwentyFiveLayers) {
    Scenario sc;
    std::vector<std::pair<std::string, std::string>> layers;
    for (int i = 1; i <= 25; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "L%02d", i);
        layers.emplace_back(name, "CONTINUOUS");
    }
    WriteText(sc.File("DXF/VIELE.DXF"),
              Dxf().Layers(layers).Section("ENTITIES").Line("L25", 0, 0, 10, 0).EndSec().End());
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/VIELE.DXF");
    vc.Extended(kScanPgDn);
    vc.Extended(kScanEnd);
    vc.Extended(kScanUp);
    vc.Key(27);
    AcceptTheRest(vc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    // The shots before PgDn, End, Up and Esc.
    const ScreenShot* first = ShotShowing(r, "Layer L01 ");
    ASSERT_NE(first, nullptr);
    size_t at = static_cast<size_t>(first - r.shots.data());
    ASSERT_LT(at + 3, r.shots.size());
    const uint8_t bar = Colours().listBarAttr, plain = Colours().listDirAttr;
    const auto barRow = [&](const ScreenShot& s, const char* layer) {
        const int row = RowShowing(s, std::string("Layer ") + layer);
        return row > 0 ? s.AttrAt(5, row) : 0;
    };
    EXPECT_EQ(barRow(r.shots[at], "L01"), bar);
    EXPECT_EQ(barRow(r.shots[at + 1], "L10"), bar);  // PgDn: nine rows on
    EXPECT_EQ(barRow(r.shots[at + 1], "L01"), plain);
    EXPECT_EQ(RowShowing(r.shots[at + 2], "Layer L16"), 9);  // End: 16...25 shown
    EXPECT_EQ(RowShowing(r.shots[at + 2], "Layer L15"), 0);
    EXPECT_EQ(barRow(r.shots[at + 2], "L25"), bar);
    EXPECT_EQ(barRow(r.shots[at + 3], "L24"), bar);
    EXPECT_EQ(RowShowing(r.shots[at + 3], "Layer L16"), 9);  // Up: the page stays
}

TEST(ImportScenario, EscAtTheDrawingNameOrNoToOverwritingWritesNothing) {
    Scenario sc;
    WriteText(sc.File("EIN/N.DXF"),
              Dxf().Section("ENTITIES").Line("0", 0, 0, 1000, 0).EndSec().End());
    WriteText(sc.File("EIN/N.BLD"), "OLD");
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "EIN/N.DXF");
    vc.Key(13);  // base unit
    vc.Key(13);  // normalise
    vc.Key(27);  // the drawing name
    StartImport(vc, "EIN/N.DXF");
    vc.Key(13);
    vc.Key(13);
    vc.Key(13);   // the proposed name exists ...
    vc.Key('N');  // ... and stays
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_NE(ShotShowing(r, "Datei existiert schon, überschreiben <J/N> ?"), nullptr);
    EXPECT_EQ(ShotShowing(r, "Konversion beendet"), nullptr);
    EXPECT_EQ(ReadFile(sc.File("EIN/N.BLD")), "OLD");
    EXPECT_EQ(EntryCount(sc.File("EIN")), 2u);  // no temporary left
}

TEST(ImportScenario, TextPiecesLineBreaksAndPolylineSegments) {
    Scenario sc;
    const std::string long65 = std::string(30, 'A') + std::string(30, 'B') + "CCCCC";
    Dxf d;
    d.Section("ENTITIES").Line("0", 0, 0, 1000, 0);
    d.Text("0", 0, 500, 10, long65).Text("0", 0, 300, 10, "oben^M^Junten");
    // One vertex: nothing. Bulge 0.005: straight. Bulge -1: a clockwise half circle.
    d.G(0, "POLYLINE").G(8, "0").G(66, "1").G(0, "VERTEX").G(8, "0").R(10, 5).R(20, 5);
    d.G(0, "SEQEND");
    d.G(0, "POLYLINE").G(8, "0").G(66, "1");
    d.G(0, "VERTEX").G(8, "0").R(10, 0).R(20, 100).R(42, 0.005);
    d.G(0, "VERTEX").G(8, "0").R(10, 200).R(20, 100).G(0, "SEQEND");
    d.G(0, "POLYLINE").G(8, "0").G(66, "1");
    d.G(0, "VERTEX").G(8, "0").R(10, 0).R(20, 200).R(42, -1);
    d.G(0, "VERTEX").G(8, "0").R(10, 200).R(20, 200).G(0, "SEQEND");
    WriteText(sc.File("DXF/T.DXF"), d.EndSec().End());
    StartImport(sc.Console(), "DXF/T.DXF");
    AcceptTheRest(sc.Console());
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const std::vector<DrawingRecord> e = ElementRecords(sc.File("DXF/T.BLD"));
    ASSERT_EQ(e.size(), 1u + 5u + 2u + 1u + 1u);
    // 30 + 30 + 5 characters, each item in records of 15: placed end to end.
    const char* pieces[] = {"AAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBB",
                            "BBBBBBBBBBBBBBB", "CCCCC"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e[1 + i].Text(), pieces[i]) << i;
        EXPECT_EQ(e[1 + i].Y(), 2000) << i;
        if (i > 0) {
            EXPECT_GT(e[1 + i].X(), e[i].X() + 20) << i;
        }
    }
    // The caret codes M and J: one line break, the second line lower.
    EXPECT_EQ(e[6].Text(), "oben");
    EXPECT_EQ(e[7].Text(), "unten");
    EXPECT_EQ(e[7].X(), e[6].X());
    EXPECT_LT(e[7].Y(), e[6].Y());
    EXPECT_EQ(e[8].ElementType(), ElementType::Line);
    EXPECT_EQ(e[8].Y(), 400);
    EXPECT_EQ(e[8].X2(), 800);
    EXPECT_EQ(e[9].ElementType(), ElementType::Arc);
    EXPECT_EQ(e[9].X(), 400);
    EXPECT_EQ(e[9].Y(), 800);
    EXPECT_EQ(e[9].RadiusX(), 400);
    EXPECT_EQ(e[9].StartAngle(), 0);
    EXPECT_EQ(e[9].EndAngle(), 180);
}

// A block TUER kept as a macro: the drawing beside the DXF file, the macro in the
// folder of the DXF file's base name.
std::string HouseDxf(bool withArray = true) {
    Dxf d;
    d.Section("BLOCKS")
        .G(0, "BLOCK")
        .G(8, "0")
        .G(2, "tuer")
        .G(70, "0")
        .R(10, 100)
        .R(20, 50)
        .Line("WAND", 100, 50, 200, 50)
        .Line("WAND", 100, 50, 100, 150)
        .G(0, "ENDBLK")
        .EndSec()
        .Section("ENTITIES")
        .Line("0", 0, 0, 1000, 0)
        .Insert("WAND", "TUER", 100, 200)
        .Insert("0", "TUER", 300, 200, 2, -2)
        .Insert("0", "TUER", 500, 200, 2, 3);  // unequal scales: expanded
    if (withArray)
        d.G(0, "INSERT")
            .G(8, "0")
            .G(2, "TUER")
            .R(10, 600)
            .R(20, 300)
            .G(70, "3")
            .G(71, "2")
            .R(44, 100)
            .R(45, 50);
    return d.EndSec().End();
}

TEST(ImportScenario, KeptBlockBecomesAMacroBesideTheDrawing) {
    TempDir tmp;
    const std::string dir = tmp.MakeDir("x");
    WriteText(dir + "/HAUS.DXF", HouseDxf());
    Scenario sc;
    VirtualConsole& vc = sc.Console();
    StartImport(vc, dir + "/HAUS.DXF");
    vc.Key(13);  // explode blocks: N
    AcceptTheRest(vc);
    RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);

    const std::vector<DrawingRecord> macro = ElementRecords(dir + "/HAUS/TUER.BLD");
    ASSERT_EQ(macro.size(), 2u);
    // Relative to the block's base point, at scale 4 (unit 0.25).
    EXPECT_EQ(macro[0].ElementType(), ElementType::Line);
    EXPECT_EQ(macro[0].X(), 0);
    EXPECT_EQ(macro[0].X2(), 400);
    EXPECT_EQ(macro[1].Y2(), 400);
    EXPECT_EQ(macro[0].Level(), 0);  // the layer WAND is unknown without a table

    const std::vector<DrawingRecord> e = ElementRecords(dir + "/HAUS.BLD");
    ASSERT_EQ(e.size(), 1u + 1u + 1u + 2u + 6u);
    EXPECT_EQ(e[1].ElementType(), ElementType::MacroRef);
    EXPECT_EQ(e[1].MacroName(), "TUER");
    EXPECT_EQ(e[1].Level(), 7);
    EXPECT_EQ(e[1].X(), 400);
    EXPECT_EQ(e[1].Y(), 800);
    EXPECT_DOUBLE_EQ(e[1].Scale(), 1);
    EXPECT_EQ(e[2].ElementType(), ElementType::MacroRef);
    EXPECT_DOUBLE_EQ(e[2].Scale(), -2);
    EXPECT_EQ(e[2].Angle(), -180);
    // The expanded one: the block's two lines, scaled (2, 3), with one serial number.
    EXPECT_EQ(e[3].ElementType(), ElementType::Line);
    EXPECT_EQ(e[3].X(), 2000);
    EXPECT_EQ(e[3].X2(), 2800);
    EXPECT_EQ(e[4].Y2(), 800 + 1200);
    EXPECT_NE(e[3].SerialNumber(), 0);
    EXPECT_EQ(e[3].SerialNumber(), e[4].SerialNumber());
    // The array: 3 columns of 2 rows, column by column.
    const int cells[6][2] = {{2400, 1200}, {2400, 1400}, {2800, 1200},
                             {2800, 1400}, {3200, 1200}, {3200, 1400}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(e[5 + k].ElementType(), ElementType::MacroRef) << k;
        EXPECT_EQ(e[5 + k].X(), cells[k][0]) << k;
        EXPECT_EQ(e[5 + k].Y(), cells[k][1]) << k;
    }

    // A second import asks about the folder; "N" leaves everything as it was.
    const std::string drawingBefore = ReadFile(dir + "/HAUS.BLD");
    const std::string macroBefore = ReadFile(dir + "/HAUS/TUER.BLD");
    const size_t firstRun = r.shots.size();
    StartImport(vc, dir + "/HAUS.DXF");
    vc.Key(13);   // explode: N
    vc.Key(13);   // base unit
    vc.Key(13);   // normalise: N
    vc.Key('n');  // the folder exists: do not overwrite
    vc.Key(27);
    r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_NE(ShotShowing(r, "Pfad HAUS existiert schon, Dateien überschreiben <J/N> ?", firstRun),
              nullptr);
    EXPECT_EQ(ShotShowing(r, "Erzeugung der Zeichnungs-Datei", firstRun), nullptr);
    EXPECT_EQ(ReadFile(dir + "/HAUS.BLD"), drawingBefore);
    EXPECT_EQ(ReadFile(dir + "/HAUS/TUER.BLD"), macroBefore);
}

TEST(ImportScenario, WithoutKeptBlocksNoFolderIsMadeAndNothingAsked) {
    TempDir tmp;
    const std::string dir = tmp.MakeDir("x");
    WriteText(dir + "/HAUS.DXF", HouseDxf(false));
    Scenario sc;
    VirtualConsole& vc = sc.Console();
    StartImport(vc, dir + "/HAUS.DXF");
    vc.Key('j');  // explode single inserts: J
    vc.Key(13);
    vc.Key(13);  // base unit
    vc.Key(13);  // drawing file name (no normalising question)
    vc.Key(' ');
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(ShotShowing(r, "normieren"), nullptr);
    EXPECT_EQ(ShotShowing(r, "Erzeugung der Bibliothek"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir + "/HAUS"));
    // Every reference became the block's lines: 1 + 3 x 2.
    const std::vector<DrawingRecord> e = ElementRecords(dir + "/HAUS.BLD");
    ASSERT_EQ(e.size(), 7u);
    for (const DrawingRecord& line : e) EXPECT_EQ(line.ElementType(), ElementType::Line);
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// The sample floor plan of the demo: imported, made the current drawing with its macro
// folder as the library, and exported again, it is a DXF file that the peer reads and
// audits clean, with every kept block and reference.
TEST(ImportScenario, SampleFloorPlanImportsAndExportsAgain) {
    Scenario sc;
    VirtualConsole& vc = sc.Console();
    StartImport(vc, "DXF/GRUNDRIS.DXF");
    vc.Key(27);  // the layers as proposed
    vc.Key(13);  // explode blocks: N
    AcceptTheRest(vc);
    RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const std::vector<DrawingRecord> e = ElementRecords(sc.File("DXF/GRUNDRIS.BLD"));
    int references = 0;
    for (const DrawingRecord& rec : e) references += rec.ElementType() == ElementType::MacroRef;
    // 4 windows, 3 doors, the table, 3 x 2 chairs, 3 room labels; the chair with
    // unequal scales became lines.
    EXPECT_EQ(references, 17);

    sc.WriteSelection("GRUNDRIS", "DXF", "DXF/GRUNDRIS");
    for (int i = 0; i < 3; ++i) vc.Extended(kScanDown);  // entry 4
    vc.Key(13);
    vc.Key(13);   // DXF/GRUNDRIS.DXF ...
    vc.Key('J');  // ... replaced
    vc.Key(27);   // the layer assignment
    vc.Key(' ');
    vc.Key(27);
    r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const PeerReport peer = CheckDxfWithPeer(sc.File("DXF/GRUNDRIS.DXF"), 1);
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    ASSERT_TRUE(peer.readable) << peer.output;
    EXPECT_EQ(peer.auditErrors, 0) << peer.output;
    EXPECT_EQ(peer.entities.at("INSERT"), 17);
    for (const char* block : {"FENSTER", "TUER", "TISCH", "STUHL", "RAUMNAME"})
        EXPECT_NE(std::find(peer.blocks.begin(), peer.blocks.end(), block), peer.blocks.end())
            << block;
}

}  // namespace
}  // namespace hp::test
