// The layer table of an import: reading it, the proposed levels, the lookup.
#include "dxfin/layer_mapping.h"

#include <gtest/gtest.h>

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
    std::unique_ptr<MemoryByteSource> source;
};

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

TEST_F(LayerMappingTest, RenamedLevelLayerComesBackToItsLevel) {
    Levels().SetName(5, 1, "MAUER");
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + Layer("MAUER") + "0\nENDTAB\n");
    EXPECT_EQ(LayerMap().entries[1].level, 5);
}

TEST_F(LayerMappingTest, LookupGivesTheFirstEntryOfTheName) {
    ReadTables("0\nTABLE\n2\nLAYER\n" + Layer("0") + Layer("B", "DASHED") + Layer("B") +
               "0\nENDTAB\n");
    uint8_t level = 99, lineType = 99;
    FindLayer("B", level, lineType);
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

TEST(LevelFieldLetter, IgnoredLevelIsZero) {
    EXPECT_EQ(LevelFieldLetter(IgnoredLevel), '0');
    EXPECT_EQ(LevelFieldLetter(0), '8');
    EXPECT_EQ(LevelFieldLetter(7), '7');
    EXPECT_EQ(LevelFieldLetter(8), 'A');
    EXPECT_EQ(LevelFieldLetter(31), 'X');
}

}  // namespace
}  // namespace hp
