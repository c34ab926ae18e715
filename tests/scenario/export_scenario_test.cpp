// Main menu entry 4: the sample drawings of the demo installation written as DXF files,
// read back by the DXF peer; a layer name changed in the dialog, saved, and found again
// by the next program run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfout/dxf_peer.h"
#include "platform/cp437.h"
#include "sample_drawings.h"
#include "scenario/harness.h"
#include "support/test_support.h"
#include "tui/window.h"

namespace hp::test {
namespace {

constexpr uint8_t kCtrlY = 25;

const demo::SampleFile& Sample(const std::string& name) {
    static const std::vector<demo::SampleFile> drawings = demo::SampleDrawings();
    for (const demo::SampleFile& d : drawings)
        if (d.name == name) return d;
    throw std::logic_error("no sample " + name);
}

// The macros that the drawing references itself, upper-cased, in the order met.
std::vector<std::string> DirectMacros(const demo::SampleFile& sample, int* references) {
    std::vector<std::string> names;
    *references = 0;
    for (const DrawingRecord& r : demo::ElementsOf(sample)) {
        if (r.ElementType() != ElementType::MacroRef) continue;
        ++*references;
        const std::string name = UpperCaseText(r.MacroName());
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool HasLayer(const PeerReport& r, const std::string& name) {
    return std::find(r.layers.begin(), r.layers.end(), name) != r.layers.end();
}

TEST(ExportScenario, SampleDrawingsAreWrittenAsDxf) {
    for (const char* name : {"HAUS", "PLATTE"}) {
        SCOPED_TRACE(name);
        Scenario sc;
        sc.WriteSelection(name, "ZEICHNG", "MAKROS");
        KeyScript& keys = sc.Keys();
        keys.Entry(4);
        keys.Key(13);   // the proposed name ZEICHNG/<name>.DXF
        keys.Key(27);   // the layer dialog
        keys.Key(' ');  // the closing message
        keys.Key(27);   // leaves the program
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_EQ(r.status, 0);
        ASSERT_GE(r.shots.size(), 2u);
        const std::string closing = r.shots[r.shots.size() - 2].Text();
        EXPECT_NE(closing.find("Konversion beendet - Drücke irgendeine Taste"), std::string::npos)
            << closing;

        const std::string dxf = sc.File(std::string("ZEICHNG/") + name + ".DXF");
        const PeerReport peer = CheckDxfWithPeer(dxf, 5);
        HP_SKIP_WITHOUT_DXF_PEER(peer);
        ASSERT_TRUE(peer.readable) << peer.output;
        EXPECT_EQ(peer.auditErrors, 0) << peer.output;
        int references = 0;
        const std::vector<std::string> macros = DirectMacros(Sample(name), &references);
        EXPECT_EQ(peer.blocks, macros);
        EXPECT_EQ(peer.entities.at("INSERT"), references);
        EXPECT_TRUE(HasLayer(peer, "1"));
        if (std::string(name) == "HAUS") {
            // The first wall: a filled rectangle 0,0 - 12000,300, a polyline of width 150
            // units whose first vertex lies a quarter of the wall's thickness inside.
            ASSERT_FALSE(peer.first.empty());
            const double u = Sample(name).unitLength;
            EXPECT_EQ(peer.first[0].type, "POLYLINE");
            EXPECT_EQ(peer.first[0].layer, "1");
            ASSERT_FALSE(peer.first[0].points.empty());
            EXPECT_NEAR(peer.first[0].points[0].first, 75 * u, 1e-6);
            EXPECT_NEAR(peer.first[0].points[0].second, 75 * u, 1e-6);
        } else {
            EXPECT_TRUE(HasLayer(peer, "4")) << "the level of the dimensions";
        }
    }
}

TEST(ExportScenario, SavedLayerNameIsUsedByTheNextRun) {
    Scenario sc;
    sc.WriteSelection("HAUS", "ZEICHNG", "MAKROS");
    KeyScript& keys = sc.Keys();
    keys.Entry(4);
    keys.Key(13);  // the proposed name
    keys.Key(13);  // edit the first row: level 1, solid
    keys.Key(kCtrlY);
    keys.Text("wand");
    keys.Key(13);   // to the colour
    keys.Key(13);   // done
    keys.Key(27);   // leave the list
    keys.Key('j');  // save
    keys.Key(' ');  // the closing message
    keys.Key(27);
    RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_TRUE(Exists(sc.File("LAYERS.DEF")));
    EXPECT_EQ(ReadFile(sc.File("LAYERS.DEF")).size(), 1824u);

    // The next run loads LAYERS.DEF at start-up; the export replaces the first file.
    keys.Entry(4);
    keys.Key(13);
    keys.Key('j');  // overwrite
    keys.Key(27);
    keys.Key(' ');
    keys.Key(27);
    r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const PeerReport peer = CheckDxfWithPeer(sc.File("ZEICHNG/HAUS.DXF"), 1);
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    EXPECT_EQ(peer.auditErrors, 0) << peer.output;
    EXPECT_TRUE(HasLayer(peer, "WAND"));
    EXPECT_FALSE(HasLayer(peer, "1"));
    ASSERT_FALSE(peer.first.empty());
    EXPECT_EQ(peer.first[0].layer, "WAND");
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// Files that are not regular files are never opened for reading or writing, so nothing
// waits for a writer that never comes: a FIFO as the DXF target is a file that cannot be
// created, a FIFO as PROLOG.DXF one that cannot be read.
TEST(ExportScenario, FifosGiveTheirMessageAtOnce) {
    {
        Scenario sc;
        ASSERT_EQ(mkfifo(sc.File("ZEICHNG/HAUS.DXF").c_str(), 0644), 0);
        KeyScript& keys = sc.Keys();
        keys.Entry(4);
        keys.Key(13);  // the proposed name, the FIFO
        keys.Mark("refused");
        keys.Key(27);  // the message
        keys.Key(27);  // leaves the program
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_NE(r.Shot("refused").Text().find("Datei kann nicht erzeugt werden   <Esc>-Taste"),
                  std::string::npos)
            << r.Shot("refused").Text();
    }
    {
        Scenario sc;
        std::filesystem::remove(sc.File("PROLOG.DXF"));
        ASSERT_EQ(mkfifo(sc.File("PROLOG.DXF").c_str(), 0644), 0);
        KeyScript& keys = sc.Keys();
        keys.Entry(4);
        keys.Key(13);
        keys.Key(27);  // the layer dialog
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_EQ(r.status, 100);
        EXPECT_FALSE(Exists(sc.File("ZEICHNG/HAUS.DXF")));
    }
}

// Paths are cut to 64 characters only where they are stored or shown: a macro deep in a
// long library path is found.
TEST(ExportScenario, MacroBeyondSixtyFourCharactersIsFound) {
    Scenario sc;
    std::string library = sc.InstallDir() + "/";
    while (library.size() < 56) library += "L";
    library.resize(56);
    std::filesystem::create_directories(library);
    for (const auto& entry : std::filesystem::directory_iterator(sc.File("MAKROS")))
        std::filesystem::copy_file(entry.path(), library + "/" + entry.path().filename().string());
    ASSERT_EQ((library + "/TUER90.BLD").size(), 67u);
    sc.WriteSelection("HAUS", "ZEICHNG", library);
    KeyScript& keys = sc.Keys();
    keys.Entry(4);
    keys.Key(13);
    keys.Key(27);  // the layer dialog
    keys.Mark("closing");
    keys.Key(' ');
    keys.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    const std::string closing = r.Shot("closing").Text();
    EXPECT_NE(closing.find("Konversion beendet"), std::string::npos) << closing;
    EXPECT_EQ(closing.find("nicht gefunden"), std::string::npos) << closing;
    EXPECT_TRUE(Exists(sc.File("ZEICHNG/HAUS.DXF")));
}

// A template of 100 MB without a line end (what a crash can leave) is read in bounded
// memory: the line is cut as it streams by.
TEST(ExportScenario, HugePrologLineStaysInBoundedMemory) {
    Scenario sc;
    std::filesystem::remove(sc.File("PROLOG.DXF"));
    WriteZeroFile(sc.File("PROLOG.DXF"), size_t{100} << 20);
    KeyScript& keys = sc.Keys();
    keys.Entry(4);
    keys.Key(13);
    keys.Key(27);   // the layer dialog
    keys.Key(' ');  // the closing message
    keys.Key(27);
    const size_t before = PeakMemoryBytes();
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    if (MemoryFiguresMeaningful()) {
        EXPECT_LT(PeakMemoryBytes() - before, size_t{8} << 20);
    }
    // The one template line, written cut to 80 blanks (NUL is no text), is in the file.
    EXPECT_NE(ReadFile(sc.File("ZEICHNG/HAUS.DXF")).find("\n" + std::string(80, ' ') + "\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace hp::test
