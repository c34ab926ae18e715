// The layer table of an import: reading it, the proposed levels, the lookup.
#include "dxfin/layer_mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "drawing/level_assignment.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/proposal_answers.h"
#include "dxfin/section_parser.h"
#include "platform/screen.h"
#include "platform/virtual_console.h"

namespace hp {
namespace {

class MappingAnswers final : public ProposalAnswers {
  public:
    bool MapLayers(LayerMapState& layers) override {
        mapped = layers.count;
        return true;
    }
    int mapped = -1;
};

class LayerMappingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDxfImportJob();
        ResetLevelAssignment();
        InitLevelAssignment();
        UseVirtualConsole();
        TheScreen().Reset();
    }
    void TearDown() override {
        DxfReader().reader.Stop();
        ResetDxfImportJob();
    }
    // Reads the groups after "0 SECTION 2 TABLES" as the section parser would.
    void ReadTables(const std::string& groups) {
        text = groups + "0\nENDSEC\n0\nEOF\n";
        source = std::make_unique<MemoryByteSource>(text);
        DxfReader().reader.Start(*source);
        DxfImport().sectionSet = AllSections;
        ReadTablesSection(answers);
    }
    static std::string Layer(const std::string& name, const std::string& type = "CONTINUOUS") {
        return "0\nLAYER\n2\n" + name + "\n70\n0\n62\n7\n6\n" + type + "\n";
    }

    MappingAnswers answers;
    std::string text;
    // Members and not locals, so that both last until TearDown has stopped the reader.
    std::unique_ptr<MemoryByteSource> source;
};

// The two layers ending in -P get different line types, so the type comes from group 6 and not
// from the name: DASHED and PHANTOM give 1, CENTER gives 2.
TEST_F(LayerMappingTest, OtherTablesArePassedOverAndTheFirstLayerGoesToLevelOne) {
    ReadTables("0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n" +
               Layer("3wand") + Layer("8-S", "DASHED") + Layer("X-P", "CENTER") +
               Layer("a-p", "PHANTOM") + Layer("EINSEHRLANGERLAYERNAME") + "0\nENDTAB\n");
    const LayerMapState& map = LayerMap();
    ASSERT_EQ(map.count, 5);
    EXPECT_EQ(answers.mapped, 5);
    EXPECT_TRUE(DxfImport().tablesRead);
    EXPECT_EQ(DxfImport().sectionSet & SectionBit(KwTables), 0);
    EXPECT_EQ(map.entries[0].name, "3WAND");
    EXPECT_EQ(map.entries[0].level, 1);  // the first layer, whatever its name
    EXPECT_EQ(map.entries[1].level, 0);  // "8-S": the dashed layer of level 0
    EXPECT_EQ(map.entries[1].lineType, 1);
    EXPECT_EQ(map.entries[2].level, 31);  // "X-P": the dash-dot layer of level 31
    EXPECT_EQ(map.entries[2].lineType, 2);
    EXPECT_EQ(map.entries[3].level, 8);  // "A-P" upper-cased
    EXPECT_EQ(map.entries[3].lineType, 1);
    EXPECT_EQ(map.entries[4].name, "EINSEHRLANGERLA");  // cut to 15
    EXPECT_EQ(map.entries[4].level, 12);                // by its letter E
}

// The table has 75 entries. L75 to L80 all go into the last one, index 74, and the count stays at
// 75.
TEST_F(LayerMappingTest, SeventySixthAndFurtherLayersOverwriteTheLastEntry) {
    std::string layers;
    for (int i = 1; i <= 79; ++i) layers += Layer("L" + std::to_string(i), "DASHED");
    layers += "0\nLAYER\n2\nL80\n70\n0\n";  // no line type of its own
    ReadTables("0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n");
    EXPECT_EQ(LayerMap().count, MaxLayers);
    EXPECT_EQ(LayerMap().entries[73].name, "L74");
    EXPECT_EQ(LayerMap().entries[74].name, "L80");
    EXPECT_EQ(LayerMap().entries[74].lineType, 0);  // nothing left of L79
}

// By its first letter MAUER would go to level 20; the name given to level 5 goes first. Layer 0 is
// put ahead because the first layer goes to level 1 in any case.
TEST_F(LayerMappingTest, RenamedLevelLayerComesBackToItsLevel) {
    Levels().SetName(5, 1, "MAUER");
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + Layer("MAUER") + "0\nENDTAB\n");
    EXPECT_EQ(LayerMap().entries[1].level, 5);
}

TEST_F(LayerMappingTest, LookupGivesTheFirstEntryOfTheName) {
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + Layer("B", "DASHED") + Layer("B") +
               "0\nENDTAB\n");
    // 99 is no result the lookup should give, so the zeros for unknown and empty names are shown
    // to be written.
    uint8_t level = 99, lineType = 99;
    FindLayer("B", level, lineType);
    // Letter B stands for level 9, as A is 8. Line type 1 below belongs to the first B; the second
    // is continuous.
    EXPECT_EQ(level, 9);
    EXPECT_EQ(lineType, 1);
    FindLayer("NICHTDA", level, lineType);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(lineType, 0);
    level = lineType = 99;
    FindLayer("", level, lineType);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(lineType, 0);
}

// With distinct levels, layers that share a first letter get levels of their own: the
// letter's level while it is free, then the free levels in list order; chosen layers,
// the first layer and names of the level assignment keep theirs and take them first.
TEST_F(LayerMappingTest, DistinctLevelsGiveEveryOtherLayerAFreeLevel) {
    Levels().SetName(5, 1, "MAUER");
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + Layer("TUEREN") + Layer("TEXT") +
               Layer("TREPPE") + Layer("MAUER") + Layer("T2") + Layer("ZAUN") + Layer("ZIEGEL") +
               "0\nENDTAB\n");
    LayerMapState& map = LayerMap();
    map.Entry(6).level = 2;  // T2 chosen for level 2
    std::array<bool, MaxLayers> chosen{};
    chosen[5] = true;
    ProposeDistinctLevels(map, chosen);
    const int expected[] = {
        1,   // 0: the first layer
        27,  // TUEREN: its letter T
        3,   // TEXT: T taken; 1 (the first layer) and 2 (T2) too
        4,   // TREPPE
        5,   // MAUER: named in the level assignment
        2,   // T2: chosen
        0,   // ZAUN: its letter's level is 0 ("8")
        6,   // ZIEGEL: the next free one
    };
    for (int n = 1; n <= map.count; ++n) EXPECT_EQ(map.Entry(n).level, expected[n - 1]) << n;
}

TEST_F(LayerMappingTest, DistinctLevelsRunOutAndTheRestKeepTheirProposal) {
    std::string layers = Layer("0");
    for (int i = 1; i <= 34; ++i) layers += Layer("T" + std::to_string(i));
    ReadTables("0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n");
    ProposeDistinctLevels(LayerMap(), {});
    std::set<int> levels;
    for (int n = 1; n <= 32; ++n) levels.insert(LayerMap().Entry(n).level);
    EXPECT_EQ(levels.size(), 32u);
    EXPECT_EQ(LayerMap().Entry(33).level, 27);  // none free: by its letter
    EXPECT_EQ(LayerMap().Entry(35).level, 27);
}

// The drawing's own layer table: the levels that received elements named and coloured
// after the layer met there (one of the line type first), the others as in LAYERS.DEF.
TEST_F(LayerMappingTest, ImportedTableNamesTheFilledLevelsAfterTheirLayers) {
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + "0\nLAYER\n2\nWAND\n62\n-1\n" +
               "0\nLAYER\n2\nWINDE\n62\n3\n6\nDASHED\n" + "0\nLAYER\n2\nWUNSCH\n62\n4\n" +
               "0\nLAYER\n2\nA<B\n62\n256\n" + "0\nLAYER\n2\nA>B\n62\n5\n" + "0\nENDTAB\n");
    LayerMapState& map = LayerMap();
    map.Entry(5).level = 3;
    map.Entry(6).level = 4;
    uint8_t level = 0, lineType = 0;
    for (const char* name : {"WINDE", "WAND", "A<B", "A>B"}) FindLayer(name, level, lineType);
    LevelUsage usage;
    usage.Add(30, 0);  // WAND's solid lines and WINDE's texts
    usage.Add(30, 1);  // WINDE's dashed lines
    usage.Add(3, 0);
    usage.Add(4, 0);
    usage.Add(6, 0);  // elements of a layer outside the table
    const LevelAssignmentTable before = Levels();
    const LevelAssignmentTable t = ImportedLevelAssignment(usage);
    EXPECT_EQ(t.Name(30, 0), "WAND");
    EXPECT_EQ(t.Colour(30, 0), 1);  // a layer turned off keeps its colour
    EXPECT_EQ(t.Name(30, 1), "WINDE");
    EXPECT_EQ(t.Colour(30, 1), 3);
    EXPECT_EQ(t.Name(3, 0), "A_B");
    EXPECT_EQ(t.Colour(3, 0), before.Colour(3, 0));  // 256 is no layer colour
    EXPECT_EQ(t.Name(4, 0), "A_B_2");                // and two layers stay two
    EXPECT_EQ(t.Name(6, 0), before.Name(6, 0));
    EXPECT_EQ(t.Name(30, 2), before.Name(30, 2));
    EXPECT_TRUE(t.InUse(30, 1));
    EXPECT_FALSE(t.InUse(30, 2));
}

// Level 0 is written as 8, which leaves the character 0 free for an ignored layer. Levels 8 to 31
// take the letters A to X.
TEST(LevelFieldLetter, IgnoredLevelIsZero) {
    EXPECT_EQ(LevelFieldLetter(IgnoredLevel), '0');
    EXPECT_EQ(LevelFieldLetter(0), '8');
    EXPECT_EQ(LevelFieldLetter(7), '7');
    EXPECT_EQ(LevelFieldLetter(8), 'A');
    EXPECT_EQ(LevelFieldLetter(31), 'X');
}

}  // namespace
}  // namespace hp
