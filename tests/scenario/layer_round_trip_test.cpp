// The layers of a DXF file through an import and an export, in batch use and through the
// dialogs: the drawing's own layer table brings the layer names and colours back, the
// macros are found beside the drawing (also by the picture), distinct levels keep layers
// apart that share a first letter, the export declares millimetres, and a drawing
// without its own table exports as it always did.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dxfout/dxf_peer.h"
#include "scenario/cli_run.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// What tests/scenario/layer_peer.py read from an exported file.
struct LayerFacts {
    int audit = -1, insunits = -1, measurement = -1;
    std::map<std::string, int> layerColours;
    std::map<std::string, int> blockEntities;
    std::multiset<std::string> entities;  // "TYPE LAYER"
};

LayerFacts ReadExport(const std::string& path) {
    const PeerRun run = RunPeerScript("tests/scenario/layer_peer.py", {path});
    LayerFacts f;
    if (!run.available) return f;
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, a, b;
        words >> kind >> a >> b;
        if (kind == "audit") f.audit = std::stoi(a);
        if (kind == "insunits") f.insunits = std::stoi(a);
        if (kind == "measurement") f.measurement = std::stoi(a);
        if (kind == "layer") f.layerColours[a] = std::stoi(b);
        if (kind == "block") f.blockEntities[a] = std::stoi(b);
        if (kind == "entity") f.entities.insert(a + " " + b);
    }
    return f;
}

class LayerRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(std::string(HP_SOURCE_DIR) + "/tests/scenario/fixtures/LAYERS.DXF",
                      sc.File("DXF/LAYERS.DXF"));
    }
    // Imports with the options and exports the drawing to OUT.DXF; what the peer read.
    LayerFacts RoundTrip(std::vector<std::string> importOptions) {
        std::vector<std::string> import{"import"};
        import.insert(import.end(), importOptions.begin(), importOptions.end());
        import.push_back("DXF/LAYERS.DXF");
        const CliResult in = RunCli(sc.InstallDir(), import);
        EXPECT_EQ(in.status, 0) << in.err;
        EXPECT_TRUE(Exists(sc.File("DXF/LAYERS.LAY")));
        // The macros are found beside the drawing, where the import wrote them, without
        // changing the library path.
        const CliResult out =
            RunCli(sc.InstallDir(), {"export", "--force", "DXF/LAYERS.BLD", "OUT.DXF"});
        EXPECT_EQ(out.status, 0) << out.err;
        return ReadExport(sc.File("OUT.DXF"));
    }

    Scenario sc;
};

TEST_F(LayerRoundTrip, LayerNamesColoursAndTheBlockComeBackAndTheUnitIsMillimetres) {
    const LayerFacts f = RoundTrip({});
    if (f.audit < 0) HP_SKIP_MISSING_PEER("python3-ezdxf is not installed");
    EXPECT_EQ(f.audit, 0);
    EXPECT_EQ(f.insunits, 4);
    EXPECT_EQ(f.measurement, 1);
    const std::map<std::string, int> wanted{
        {"WAND", 1}, {"TUEREN", 3}, {"BEMASSUNG", 5}, {"MOEBEL", 4}};
    for (const auto& [name, colour] : wanted) {
        ASSERT_TRUE(f.layerColours.count(name)) << name;
        EXPECT_EQ(f.layerColours.at(name), colour) << name;
    }
    EXPECT_EQ(f.entities.count("LINE WAND"), 2u);
    EXPECT_EQ(f.entities.count("LINE BEMASSUNG"), 1u);
    ASSERT_TRUE(f.blockEntities.count("SCHRANK"));
    EXPECT_GT(f.blockEntities.at("SCHRANK"), 0);
    EXPECT_EQ(f.entities.count("INSERT 0"), 2u);
    // Without distinct levels TEXT shares the level of TUEREN, and its name.
    EXPECT_EQ(f.entities.count("TEXT TUEREN"), 1u);
    EXPECT_FALSE(f.layerColours.count("TEXT"));
}

TEST_F(LayerRoundTrip, ThePictureOfTheImportedDrawingDrawsTheBlock) {
    RoundTrip({});
    const CliResult r = RunCli(sc.InstallDir(), {"svg", "DXF/LAYERS.BLD", "OUT.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("nicht gefunden"), std::string::npos) << r.err;
    const std::string svg = ReadFile(sc.File("OUT.svg"));
    const size_t symbol = svg.find("<symbol id=");
    ASSERT_NE(symbol, std::string::npos) << "the block SCHRANK is drawn";
    const std::string block = svg.substr(symbol, svg.find("</symbol>", symbol) - symbol);
    EXPECT_NE(block.find("<path"), std::string::npos) << block;
}

TEST_F(LayerRoundTrip, DistinctLevelsKeepTuerenAndTextApart) {
    LayerFacts f = RoundTrip({"--distinct-levels"});
    if (f.audit < 0) HP_SKIP_MISSING_PEER("python3-ezdxf is not installed");
    EXPECT_EQ(f.entities.count("LINE TUEREN"), 1u);
    EXPECT_EQ(f.entities.count("TEXT TEXT"), 1u);
    EXPECT_EQ(f.layerColours["TUEREN"], 3);
    EXPECT_EQ(f.layerColours["TEXT"], 6);
}

// The same round trip through the dialogs as a new user makes it: entry 3 imports the
// file, entry 5 makes the new drawing the current one, entry 4 exports it; the library
// path stays as it was.
TEST_F(LayerRoundTrip, ThroughTheDialogsWithoutChangingTheLibraryPath) {
    constexpr uint8_t kEnter = 13, kEsc = 27, kCtrlY = 25;
    KeyScript& keys = sc.Keys();
    keys.Entry(3);
    keys.Field("DXF/LAYERS.DXF");
    keys.Key(kEsc);    // the layer mapping as proposed
    keys.Key(kEnter);  // BLOCKS zu Gruppen zerlegen: N
    keys.Key(kEnter);  // the base unit
    keys.Key(kEnter);  // the macros' origins as they are
    keys.Key(kEnter);  // the drawing's name
    keys.Key(' ');     // Konversion beendet
    keys.Entry(5);
    keys.Field("DXF/LAYERS.BLD");
    keys.Entry(4);
    keys.Text("DXF/ZURUECK.DXF");  // over the proposal, and the rest of it cleared
    keys.Key(kCtrlY);
    keys.Key(kEnter);
    keys.Key(kEsc);  // the layer dialog
    keys.Mark("closing");
    keys.Key(' ');
    keys.Key(kEsc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    const std::string closing = r.Shot("closing").Text();
    EXPECT_NE(closing.find("Konversion beendet"), std::string::npos) << closing;
    EXPECT_NE(closing.find("Bibliothek: " + sc.InstallDir() + "/MAKROS "), std::string::npos)
        << closing;

    const LayerFacts f = ReadExport(sc.File("DXF/ZURUECK.DXF"));
    if (f.audit < 0) HP_SKIP_MISSING_PEER("python3-ezdxf is not installed");
    EXPECT_EQ(f.audit, 0);
    const std::map<std::string, int> wanted{
        {"WAND", 1}, {"TUEREN", 3}, {"BEMASSUNG", 5}, {"MOEBEL", 4}};
    for (const auto& [name, colour] : wanted) {
        ASSERT_TRUE(f.layerColours.count(name)) << name;
        EXPECT_EQ(f.layerColours.at(name), colour) << name;
    }
    ASSERT_TRUE(f.blockEntities.count("SCHRANK"));
    EXPECT_GT(f.blockEntities.at("SCHRANK"), 0);
    EXPECT_EQ(f.entities.count("INSERT 0"), 2u);
}

// The sample drawing has no layer table of its own: its export is byte for byte the file
// of the fixture (the export as it was, with the unit in its header). A change of the
// demo's sample drawing needs the fixture written again.
TEST(LayerTableAbsent, DrawingWithoutItsOwnTableExportsAsBefore) {
    Scenario sc;
    ASSERT_FALSE(Exists(sc.File("ZEICHNG/PLATTE.LAY")));
    const CliResult r = RunCli(sc.InstallDir(), {"export", "ZEICHNG/PLATTE.BLD", "PLATTE.DXF"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(sc.File("PLATTE.DXF")) ==
                ReadFile(std::string(HP_SOURCE_DIR) + "/tests/scenario/fixtures/PLATTE.DXF"))
        << "the export differs from tests/scenario/fixtures/PLATTE.DXF";
}

}  // namespace
}  // namespace hp::test
