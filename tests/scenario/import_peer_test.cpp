// DXF files written by a real DXF library (ezdxf) imported through main menu entry 3:
// every element lands where the library says its entity is, after the unit's scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfin/item_queue.h"
#include "dxfout/dxf_peer.h"
#include "platform/cp437.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

// Runs whole imports of DXF files that a peer script writes on the spot, then compares the
// resulting records with what the same script printed about its entities. ScriptImport queues the
// keystrokes before the run starts, and ParseFacts turns the printed lines into Facts. The first
// test pairs facts with records by level and order, after scaling them to drawing units. The
// second compares texts as unordered sets, since only the character conversion matters there.
// Where the peer is not available, the tests are skipped rather than failed.
constexpr uint8_t kScanDown = 0x50;

// One printed line of the script: the kind word, its numbers in DXF units (angles for arcs as
// well), then the rest of the line as text, empty for kinds that have none.
struct Fact {
    std::string kind;
    std::vector<double> v;
    std::string text;
};

// Main menu entry 3 for the file, every question answered with its proposal (layers as
// proposed, blocks kept, the unit, the drawing name), then the end of the program.
void ScriptImport(Scenario& sc, const std::string& file) {
    // The keys are only queued here and are used up by the later Run. They fit a file with a layer
    // table and at least one block; without these the matching questions do not come, and each
    // later key would answer the wrong one.
    VirtualConsole& vc = sc.Console();
    vc.Extended(kScanDown);
    vc.Extended(kScanDown);
    vc.Key(13);
    vc.Text(file);
    vc.Key(13);
    vc.Key(27);   // layers as proposed
    vc.Key(13);   // explode blocks: N
    vc.Key(13);   // base unit
    vc.Key(13);   // normalise: N
    vc.Key(13);   // drawing file
    vc.Key(' ');  // the end
    vc.Key(27);
}

std::vector<Fact> ParseFacts(const std::string& output) {
    std::vector<Fact> facts;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Fact fact;
        f >> fact.kind;
        // The count must match what the script prints for the kind, because the text starts right
        // after the last number. A missing number puts the stream in its failed state and leaves
        // the text empty. Kinds not named here, such as insert, attrib and dimtext, carry two.
        const int numbers = fact.kind == "line"      ? 4
                            : fact.kind == "arc"     ? 5
                            : fact.kind == "text"    ? 3
                            : fact.kind == "polyarc" ? 4
                                                     : 2;
        for (int i = 0; i < numbers; ++i) {
            double d = 0;
            f >> d;
            fact.v.push_back(d);
        }
        // Skips the blank after the last number, then takes the whole rest, so a text may itself
        // contain spaces.
        std::getline(f >> std::ws, fact.text);
        facts.push_back(fact);
    }
    return facts;
}

TEST(ImportPeer, EntitiesOfAnEzdxfFileLandWhereEzdxfSaysTheyAre) {
    Scenario sc;
    const std::string dxf = sc.File("PEER.DXF");
    const PeerRun run = RunPeerScript("tests/dxfin/write_peer_dxf.py", {dxf});
    if (!run.available) HP_SKIP_MISSING_PEER(run.skipReason);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Fact> facts = ParseFacts(run.output);

    ScriptImport(sc, "PEER.DXF");  // layers as proposed: 1...7 on their levels
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    // Guards the index below: size() is unsigned, so size() - 2 would wrap around with fewer than
    // two shots. The last two keys are the blank that leaves the closing message and the Esc that
    // leaves the menu, hence the message is on the last shot but one.
    ASSERT_GE(r.shots.size(), 2u);
    EXPECT_NE(r.shots[r.shots.size() - 2].Text().find("Konversion beendet"), std::string::npos);

    // Must be read after the run, since the import dialog sets it. At unit 0.25 the scale is 4, so
    // 12.3 becomes 49.2 and at() gives 49; the comparisons allow 1 either way for rounding.
    const double s = CoordinateScale();  // 1 / (unit x factor), as the dialog set it
    const auto at = [s](double v) { return static_cast<int>(std::lround(v * s)); };
    const std::vector<DrawingRecord> all = ElementRecords(sc.File("PEER.BLD"));
    // The lists hold pointers into all, which must stay unchanged while they are in use. Macro
    // references are kept apart, so they do not count among the elements of a level.
    std::vector<const DrawingRecord*> byLevel[8], refs, texts, lineRecords;
    for (const DrawingRecord& e : all) {
        if (e.ElementType() == ElementType::MacroRef) {
            refs.push_back(&e);
        } else {
            if (e.ElementType() == ElementType::Text) texts.push_back(&e);
            if (e.ElementType() == ElementType::Line && e.Level() == 1) lineRecords.push_back(&e);
            // Levels can go beyond 7, the last index of the array.
            if (e.Level() < 8) byLevel[e.Level()].push_back(&e);
        }
    }
    size_t lines = 0, arcs = 0, textCount = 0, inserts = 0;
    std::string dimensionText;
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.kind + " " + f.text);
        if (f.kind == "line") {
            // The n-th line fact belongs to the n-th line record, so the script has to print its
            // facts in the order in which the import writes the elements.
            ASSERT_LT(lines, lineRecords.size());
            const DrawingRecord& e = *lineRecords[lines++];
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
            EXPECT_NEAR(e.X2(), at(f.v[2]), 1);
            EXPECT_NEAR(e.Y2(), at(f.v[3]), 1);
        } else if (f.kind == "arc") {
            ASSERT_LT(arcs, byLevel[2].size());
            const DrawingRecord& e = *byLevel[2][arcs++];
            EXPECT_EQ(e.ElementType(), ElementType::Arc);
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
            EXPECT_NEAR(e.RadiusX(), at(f.v[2]), 1);
            // Angles do not depend on the unit, so they are compared without scaling or tolerance.
            EXPECT_EQ(e.StartAngle(), f.v[3]);
            EXPECT_EQ(e.EndAngle(), f.v[4]);
        } else if (f.kind == "text") {
            ASSERT_LT(textCount, byLevel[3].size());
            const DrawingRecord& e = *byLevel[3][textCount++];
            EXPECT_EQ(e.Text(), f.text);
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
        } else if (f.kind == "polyarc") {
            ASSERT_EQ(byLevel[4].size(), 1u);
            const DrawingRecord& e = *byLevel[4][0];
            EXPECT_EQ(e.ElementType(), ElementType::Arc);
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
            EXPECT_NEAR(e.RadiusX(), at(f.v[2]), 1);
            EXPECT_NEAR(e.ArcPenWidth(), at(f.v[3]), 1);
        } else if (f.kind == "solid") {
            ASSERT_EQ(byLevel[5].size(), 1u);
            const DrawingRecord& e = *byLevel[5][0];
            EXPECT_EQ(e.ElementType(), ElementType::Rectangle);
            EXPECT_EQ(e.RectFilled(), 1);
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
            // The fact gives only the corner; the size of 100 by 60 is fixed here and must agree
            // with the script.
            EXPECT_NEAR(e.SizeX(), at(100), 1);
            EXPECT_NEAR(e.SizeY(), at(60), 1);
        } else if (f.kind == "insert") {
            ASSERT_LT(inserts, refs.size());
            const DrawingRecord& e = *refs[inserts++];
            EXPECT_EQ(e.MacroName(), "SCHILD");
            EXPECT_NEAR(e.X(), at(f.v[0]), 1);
            EXPECT_NEAR(e.Y(), at(f.v[1]), 1);
        } else if (f.kind == "dimtext") {
            // Only remembered here; the dimension's records are checked after the loop.
            dimensionText = f.text;
        } else if (f.kind == "attrib") {
            // Attribute texts are searched by content and position among the texts of all levels,
            // so their order and level do not matter.
            bool found = false;
            for (const DrawingRecord* t : texts)
                if (t->Text() == f.text && std::abs(t->X() - at(f.v[0])) <= 1 &&
                    std::abs(t->Y() - at(f.v[1])) <= 1)
                    found = true;
            EXPECT_TRUE(found);
        }
    }
    // The loop fails when records run short; these counts catch the opposite, records that no fact
    // accounts for.
    EXPECT_EQ(lines, lineRecords.size());
    EXPECT_EQ(arcs, byLevel[2].size());
    EXPECT_EQ(textCount, byLevel[3].size());
    EXPECT_EQ(inserts, refs.size());
    // The dimension: its block's lines and text, numbered as one dimension.
    int dimensionParts = 0;
    for (const DrawingRecord* e : byLevel[7]) {
        const bool line = e->ElementType() == ElementType::DimensionLine;
        const bool text = e->ElementType() == ElementType::DimensionText;
        if (line) {
            EXPECT_NE(e->LineDimensionNumber(), 0);
        }
        if (text) {
            EXPECT_EQ(e->Text(), dimensionText);
        }
        dimensionParts += line || text;
    }
    EXPECT_GE(dimensionParts, 4);
    // The macro: the block's two lines (the attribute definition is left out).
    EXPECT_EQ(ElementRecords(sc.File("PEER/SCHILD.BLD")).size(), 2u);
}

// An R12 file of ezdxf declares ANSI_1252: its umlauts, signs and escapes become the
// CP437 characters, in the drawing, in a block and in the layer name the dialog shows.
TEST(ImportPeer, UmlautsOfAnAnsi1252FileBecomeCodePage437) {
    Scenario sc;
    const PeerRun run = RunPeerScript("tests/dxfin/write_umlaut_dxf.py", {sc.File("UML.DXF")});
    if (!run.available) HP_SKIP_MISSING_PEER(run.skipReason);
    ASSERT_EQ(run.status, 0) << run.output;
    std::multiset<std::string> drawingTexts, blockTexts;
    std::string layer;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a test for the prefix, and substr drops exactly its length: 7,
        // 13 and 6 characters. The texts are converted to CP437 like those in the records, but the
        // layer name stays UTF-8, as it is looked up in the screen text.
        if (line.rfind("text * ", 0) == 0) drawingTexts.insert(Cp(line.substr(7)));
        if (line.rfind("text SCHRIFT ", 0) == 0) blockTexts.insert(Cp(line.substr(13)));
        if (line.rfind("layer ", 0) == 0) layer = line.substr(6);
    }
    // Keeps the later comparison from succeeding on two empty sets.
    ASSERT_EQ(drawingTexts.size(), 7u);

    ScriptImport(sc, "UML.DXF");
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    bool layerShown = false;
    for (const auto& shot : r.shots)
        layerShown = layerShown || shot.Text().find(layer) != std::string::npos;
    EXPECT_TRUE(layerShown) << layer;

    // A multiset ignores the order of the records but still notices a text that is missing or
    // doubled.
    const auto textsOf = [](const std::string& file) {
        std::multiset<std::string> texts;
        for (const DrawingRecord& e : ElementRecords(file))
            if (e.ElementType() == ElementType::Text) texts.insert(e.Text());
        return texts;
    };
    EXPECT_EQ(textsOf(sc.File("UML.BLD")), drawingTexts);
    EXPECT_EQ(textsOf(sc.File("UML/SCHRIFT.BLD")), blockTexts);
}

}  // namespace
}  // namespace hp::test
