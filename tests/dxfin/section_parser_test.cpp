// The section parser on small DXF texts: each syntax error with its message and line,
// nothing left behind; the sections that may come, and what is read from them.
#include "dxfin/section_parser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dxfin/import_fixture.h"
#include "platform/cp437.h"

namespace hp::test {
namespace {

// Nothing is added to the base fixture: q, work and out come from ImportTest, and the class serves
// to group the tests. GoogleTest builds a new fixture object for each TEST_F, so q and the import
// job are reset by hand only where one test compares several imports.
class SectionParserTest : public ImportTest {};

// The groups of one LINE on layer 0: 10/20 hold the start, 11/21 the end. Six groups make 12 lines
// of text, which counts wherever a test expects an error at a given line after it. std::to_string
// writes six decimals ("1.000000"), so small whole coordinates are read back exactly and can be
// compared with EXPECT_EQ.
std::string Line(double x1, double y1, double x2, double y2) {
    return Groups({{0, "LINE"},
                   {8, "0"},
                   {10, std::to_string(x1)},
                   {20, std::to_string(y1)},
                   {11, std::to_string(x2)},
                   {21, std::to_string(y2)}});
}

// Covers errors of structure (sections missing, repeated or cut off) and of content (names and
// entities in the wrong place). The expected text includes the line, so a change to how the reader
// counts lines shows here as well as a change of wording.
TEST_F(SectionParserTest, SyntaxErrorsStopWithTheirMessageAndLine) {
    struct Case {
        const char* name;
        std::string dxf;
        std::string message;  // UTF-8
    };
    const std::string header = Section("HEADER", Groups({{9, "$ACADVER"}, {1, "AC1009"}}));
    const Case cases[] = {
        {"first group not SECTION", Groups({{0, "LINE"}}), "SECTION erwartet in Zeile 2"},
        {"lower-case section", Groups({{0, "section"}}), "SECTION erwartet in Zeile 2"},
        {"no name after SECTION", Groups({{0, "SECTION"}, {8, "HEADER"}}),
         "String erwartet in Zeile 4"},
        {"two HEADER sections", header + header, "SECTION ungültig in Zeile 14"},
        {"a CLASSES section is passed over, ENTITIES still needed",
         Section("CLASSES", Groups({{0, "CLASS"}, {1, "ACDBPLACEHOLDER"}})) + EndOfFile(),
         "SECTION erwartet in Zeile 12"},
        {"binary DXF cut in its second group code",
         std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02", 33),
         "Group-Code erwartet in Zeile 3"},
        {"VERTEX in ENTITIES", Section("ENTITIES", Groups({{0, "VERTEX"}})),
         "POLYLINE vor VERTEX erwartet in Zeile 6"},
        {"BLOCK in ENTITIES", Section("ENTITIES", Groups({{0, "BLOCK"}})),
         "BLOCK-Sektion bereits abgeschlossen in Zeile 6"},
        {"ENDBLK in ENTITIES", Section("ENTITIES", Groups({{0, "ENDBLK"}})),
         "BLOCK-Sektion bereits abgeschlossen in Zeile 6"},
        {"real block name", Section("BLOCKS", Groups({{0, "BLOCK"}, {2, "1.5"}})),
         "unzulässiger BLOCK-Name in Zeile 8"},
        {"duplicate block name",
         Section("BLOCKS",
                 Groups({{0, "BLOCK"}, {2, "TUER"}, {0, "ENDBLK"}, {0, "BLOCK"}, {2, "tuer"}})),
         "Doppelter BLOCK-Name in Zeile 14"},
        {"VERTEX in a block", Section("BLOCKS", Groups({{0, "BLOCK"}, {2, "B"}, {0, "VERTEX"}})),
         "POLYLINE vor VERTEX erwartet in Zeile 10"},
        {"numeric entity name", Section("ENTITIES", Groups({{0, "7"}})),
         "FELD-Bezeichner erwartet in Zeile 6"},
        {"numeric name ending an entity",
         Section("ENTITIES", Groups({{0, "LINE"}, {10, "1"}, {0, "1.5"}})),
         "FELD-Bezeichner erwartet in Zeile 10"},
        {"file ends inside ENTITIES", Groups({{0, "SECTION"}, {2, "ENTITIES"}}) + Line(0, 0, 1, 1),
         "Group-Code erwartet in Zeile 17"},
        {"no ENTITIES section", Section("HEADER", "") + EndOfFile(), "SECTION erwartet in Zeile 8"},
    };
    // The cases share one fixture object, so the recorded answers and the import job are set back
    // before each import; otherwise the error of one case would be counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q = RecordingQuestions();
        ResetDxfImportJob();
        Import(c.dxf);
        // Exactly one message: the parser must stop at the first error and not report others that
        // follow from it. The check also guards the index below, and as an ASSERT it ends the
        // whole test, so later cases do not run after a failure here.
        ASSERT_EQ(q.errors.size(), 1u);
        // Messages are recorded in code page 437, so the UTF-8 text of the table is converted
        // before the comparison; this matters for the umlauts. The two blanks and <Esc> belong to
        // the recorded message.
        EXPECT_EQ(q.errors[0], Cp(c.message) + "  <Esc>");
        EXPECT_TRUE(ImportAborted());
        EXPECT_FALSE(q.finished);  // no end message, nothing generated
        EXPECT_EQ(EntryCount(work), 0u);
        EXPECT_EQ(EntryCount(out), 0u);  // no drawing, no macro
    }
}

// The smallest useful file: HEADER, TABLES and BLOCKS may be absent without an error, while
// ENTITIES may not, as the syntax cases show.
TEST_F(SectionParserTest, AFileWithOnlyEntitiesIsRead) {
    Import(DxfFile("", Line(1, 2, 3, 4)));
    EXPECT_TRUE(q.errors.empty());
    EXPECT_TRUE(q.finished);
    ASSERT_EQ(q.drawingItems.size(), 1u);
    const MetaItem& m = q.drawingItems[0];
    EXPECT_EQ(m.Kind(), MetaItemKind::Line);
    EXPECT_EQ(m.First().x, 1.0);
    // LineEndX names the place of the x value, and Point() gives the pair that starts there, here
    // (3, 4).
    EXPECT_EQ(m.Point(meta::LineEndX).y, 4.0);
    EXPECT_EQ(EntryCount(work), 0u);  // the meta file is gone after the import
    EXPECT_TRUE(Exists(out + "/TEST.BLD"));
}

// TABLES, BLOCKS and HEADER come in an unusual order, with ENTITIES last. Both the progress lines
// and the flags of the job are checked, so a section that is merely skipped without being noted is
// caught.
TEST_F(SectionParserTest, AllFourSectionsInAnyOrder) {
    const std::string tables =
        Section("TABLES", Groups({{0, "TABLE"}, {2, "LAYER"}, {0, "ENDTAB"}}));
    const std::string blocks = Section(
        "BLOCKS", Groups({{0, "BLOCK"}, {2, "B"}}) + Line(0, 0, 1, 0) + Groups({{0, "ENDBLK"}}));
    const std::string header = Section("HEADER", Groups({{9, "$EXTMIN"}, {10, "0.0"}}));
    Import(tables + blocks + header +
           Section("ENTITIES", Groups({{0, "INSERT"}, {2, "B"}, {10, "5"}, {20, "5"}})) +
           EndOfFile());
    EXPECT_TRUE(q.errors.empty());
    // The sections in the order of the file.
    const auto at = [&](const std::string& line) {
        // Gives the index of the first equal progress line, or size() if there is none. As size()
        // is larger than any index, a line missing on the left of a comparison makes EXPECT_LT
        // fail.
        return std::find(q.progress.begin(), q.progress.end(), line) - q.progress.begin();
    };
    EXPECT_LT(at("LAYER-Tabellen werden analysiert"), at("BLOCK-Definitionen werden gelesen"));
    EXPECT_LT(at("BLOCK-Definitionen werden gelesen"), at(Cp("HEADER wird übergangen")));
    // The blank at the end of the ENTITIES text is part of the progress line; std::find compares
    // whole strings and would not find it without the blank.
    EXPECT_LT(at(Cp("HEADER wird übergangen")), at("ENTITIES werden gelesen "));
    ASSERT_EQ(q.drawingItems.size(), 1u);
    // An INSERT without scale factors stays a reference. Compare LevelsOfExpandedReferences, where
    // unequal factors in x and y make the import replace it with copies of the block's items.
    EXPECT_EQ(q.drawingItems[0].Kind(), MetaItemKind::Insert);
    EXPECT_TRUE(DxfImport().tablesRead && DxfImport().blocksRead && DxfImport().headerRead);
}

// The groups of the skipped entity must reach neither neighbour: its 10 and 20 hold 7, a value
// that occurs in neither the LINE nor the CIRCLE.
TEST_F(SectionParserTest, AnUnknownEntityBetweenTwoKnownOnesIsSkipped) {
    Import(DxfFile("", Line(0, 0, 5, 5) + Groups({{0, "IMAGE"},
                                                  {10, "7"},
                                                  {20, "7"},
                                                  {0, "CIRCLE"},
                                                  {10, "1"},
                                                  {20, "1"},
                                                  {40, "2"}})));
    ASSERT_EQ(q.drawingItems.size(), 2u);
    EXPECT_EQ(q.drawingItems[0].Kind(), MetaItemKind::Line);
    EXPECT_EQ(q.drawingItems[0].Point(meta::LineEndX).x, 5.0);  // not 7
    EXPECT_EQ(q.drawingItems[1].Kind(), MetaItemKind::Circle);
    EXPECT_EQ(q.drawingItems[1].Real(meta::RadiusX), 2.0);
    // What is skipped is still counted by entity name and reported to the user, so the loss is not
    // silent.
    EXPECT_EQ(q.notTakenOver, Cp("nicht übernommen: 1 IMAGE"));
}

TEST_F(SectionParserTest, BlockHeaders) {
    // A numeric block name, a base point written as integers, flags; a group 2 after an
    // ignored entity is no block name.
    Import(DxfFile(Groups({{0, "BLOCK"}, {2, "123"}, {70, "0"}, {10, "5"}, {20, "7"}}) +
                       Line(6, 8, 7, 9) +
                       Groups({{0, "ATTDEF"},
                               {2, "TAG"},
                               {0, "ENDBLK"},
                               {0, "BLOCK"},
                               {2, "*U1"},
                               {70, "1"},
                               {0, "ENDBLK"}}),
                   ""));
    EXPECT_TRUE(q.errors.empty());
    ASSERT_EQ(q.blocks.size(), 2u);
    const RecordedBlock* b = q.Block("123");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->items.size(), 1u);
    // The start (6, 8) less the base point (5, 7) gives (1, 1).
    EXPECT_EQ(b->items[0].First().x, 1.0);  // relative to the base point (5, 7)
    EXPECT_EQ(b->items[0].First().y, 1.0);
    EXPECT_EQ(q.Block("*U1")->descriptor.flags, 1);
    // TAG is the group 2 of the ATTDEF. Taking it for a block name would add a block or rename
    // block 123.
    EXPECT_EQ(q.Block("TAG"), nullptr);
    // No entity: no limits, and the end says that no drawing was made.
    EXPECT_FALSE(q.limitsShown);
    // A file with blocks but no entities is no error: the import runs to its end and reports
    // through nothingKept that there was nothing to draw.
    EXPECT_TRUE(q.finished);
    EXPECT_TRUE(q.nothingKept);
}

TEST_F(SectionParserTest, BlockNamesThatAgreeInTheirFirst15CharactersAreBlocksOfTheirOwn) {
    // OUTER references a block defined after it; a name of exactly 15 characters equals
    // the cut of a longer one; the same name twice is still refused.
    auto block = [](const std::string& name, const std::string& body) {
        // Flags and base point are zero, so the items of the body keep their coordinates. The
        // frame adds 12 lines of text around the body.
        return Groups({{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + body +
               Groups({{0, "ENDBLK"}});
    };
    auto insert = [](const std::string& name) {
        return Groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, "0"}, {20, "0"}});
    };
    // The three similar blocks hold lines of 1, 2 and 3 units, so the length of an expanded line
    // tells which block a reference was resolved to. The INSERT in OUTER is in lower case, so the
    // match must also ignore case.
    const std::string blocks =
        block("OUTER", insert("t-section-marker2")) + block("T-SECTION-MARKER", Line(0, 0, 1, 0)) +
        block("T-SECTION-MARKER2", Line(0, 0, 2, 0)) + block("T-SECTION-MARKE", Line(0, 0, 3, 0));
    Import(DxfFile(blocks, insert("OUTER")));
    ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    ASSERT_EQ(q.blocks.size(), 4u);
    std::vector<std::string> keys;
    for (const RecordedBlock& b : q.blocks) keys.push_back(b.descriptor.name);
    // Keys have at most 15 characters and are given out at the first mention of a name, not at its
    // definition. OUTER's INSERT mentions t-section-marker2 first, so that name gets the plain cut
    // T-SECTION-MARKE. T-SECTION-MARKER finds the cut taken and becomes T-SECTION-MAR~1; the block
    // really called T-SECTION-MARKE comes last and becomes T-SECTION-MAR~2. The list itself is in
    // the order of the definitions.
    EXPECT_EQ(keys, (std::vector<std::string>{"OUTER", "T-SECTION-MAR~1", "T-SECTION-MARKE",
                                              "T-SECTION-MAR~2"}));
    // OUTER's reference, read before its block, is expanded with the 2-unit line.
    const RecordedBlock* outer = q.Block("OUTER");
    ASSERT_EQ(outer->items.size(), 1u);
    EXPECT_EQ(outer->items[0].Kind(), MetaItemKind::Line);
    EXPECT_EQ(outer->items[0].Point(meta::LineEndX).x, 2.0);

    Import(DxfFile(block("T-SECTION-MARKER2", "") + block("T-SECTION-MARKER2", ""), ""));
    EXPECT_EQ(Error(), "Doppelter BLOCK-Name in Zeile 20  <Esc>");
}

TEST_F(SectionParserTest, ZCoordinatesAreNotedAndDropped) {
    // Only the start point has a z value (group 30), which is enough to set threeD; the LINE
    // itself is kept.
    Import(
        DxfFile("", Groups({{0, "LINE"}, {10, "1"}, {20, "1"}, {30, "9"}, {11, "2"}, {21, "2"}})));
    EXPECT_TRUE(q.threeD);
    ASSERT_EQ(q.drawingItems.size(), 1u);
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// The same file read with plenty of memory and with so little that every block node goes
// to $$DXF$$.BLK: the same items, in the same order, in the drawing and in the blocks.
TEST_F(SectionParserTest, BlockNodesInTheBlockFileGiveTheSameImport) {
    // B2 refers to B1 and B1 to B0, so expanding B2 has to follow references through blocks that
    // are themselves stored in the block file. Group 41 without 42 stretches the inner copies in x
    // only.
    std::string blocks;
    for (int b = 0; b < 3; ++b) {
        blocks += Groups({{0, "BLOCK"}, {2, "B" + std::to_string(b)}, {10, "1"}, {20, "2"}});
        for (int i = 0; i < 20; ++i) blocks += Line(i, b, i + 1, b + 1);
        if (b > 0) blocks += Groups({{0, "INSERT"}, {2, "B" + std::to_string(b - 1)}, {41, "2"}});
        blocks += Groups({{0, "ENDBLK"}});
    }
    // One reference with unequal factors and one that is merely moved, so both ways of treating an
    // INSERT are compared.
    const std::string entities = Groups({{0, "INSERT"}, {2, "B2"}, {41, "1"}, {42, "3"}}) +
                                 Groups({{0, "INSERT"}, {2, "B1"}, {10, "50"}});
    const std::string dxf = DxfFile(blocks, entities);
    Import(dxf);
    // A copy, because q is replaced before the second import.
    const RecordingQuestions inMemory = q;
    // Without items in the first result, the comparison below would hold for two empty drawings.
    EXPECT_FALSE(inMemory.drawingItems.empty());

    q = RecordingQuestions();
    ResetDxfImportJob();
    SetMemoryBudget(NodeMemoryNeed);
    Import(dxf);
    EXPECT_TRUE(q.errors.empty());
    // The counts must agree before the loop uses one index for both lists.
    ASSERT_EQ(q.drawingItems.size(), inMemory.drawingItems.size());
    for (size_t i = 0; i < q.drawingItems.size(); ++i)
        EXPECT_EQ(q.drawingItems[i].bytes, inMemory.drawingItems[i].bytes) << i;
    ASSERT_EQ(q.blocks.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        // Proves that the small budget really sent the nodes to the file; otherwise the test would
        // compare two imports from memory.
        EXPECT_EQ(q.blocks[b].descriptor.firstItem.place, ItemLink::InBlockFile);
        ASSERT_EQ(q.blocks[b].items.size(), inMemory.blocks[b].items.size());
        for (size_t i = 0; i < q.blocks[b].items.size(); ++i)
            EXPECT_EQ(q.blocks[b].items[i].bytes, inMemory.blocks[b].items[i].bytes);
    }
    EXPECT_EQ(EntryCount(work), 0u);
}

// Copies of an exploded INSERT keep their own level; those of a DIMENSION take its level.
// A DIMENSION is expanded also when its block is a named one: the drawing cannot keep it.
TEST_F(SectionParserTest, LevelsOfExpandedReferences) {
    // Layers 0 and 3 name no line type, and C is DASHED, so the level and the line type of a copy
    // both show which layer it was taken from.
    const std::string tables = Section("TABLES", Groups({{0, "TABLE"},
                                                         {2, "LAYER"},
                                                         {0, "LAYER"},
                                                         {2, "0"},
                                                         {0, "LAYER"},
                                                         {2, "3"},
                                                         {0, "LAYER"},
                                                         {2, "C"},
                                                         {6, "DASHED"},
                                                         {0, "ENDTAB"}}));
    const std::string blocks =
        Section("BLOCKS",
                Groups({{0, "BLOCK"}, {2, "B"}, {0, "LINE"}, {8, "3"}, {11, "1"}, {0, "ENDBLK"}}));
    // The INSERT is expanded because its factors 1 and 2 differ; the DIMENSION has no factors and
    // is expanded all the same. Both are on layer C and use block B, whose one LINE is on layer 3,
    // so any difference between the copies comes from the kind of reference.
    Import(tables + blocks +
           Section("ENTITIES", Groups({{0, "INSERT"},
                                       {8, "C"},
                                       {2, "B"},
                                       {41, "1"},
                                       {42, "2"},
                                       {0, "DIMENSION"},
                                       {8, "C"},
                                       {2, "B"}})) +
           EndOfFile());
    ASSERT_EQ(q.drawingItems.size(), 2u);
    // The INSERT's copy keeps layer 3 of the LINE, with level 3 and line type 0, although the
    // INSERT is on C.
    EXPECT_EQ(q.drawingItems[0].Level(), 3);
    EXPECT_EQ(q.drawingItems[0].LineType(), 0);
    EXPECT_EQ(q.drawingItems[1].Level(), 10);  // layer C: level of the letter C
    // The line type follows the level: the DIMENSION's copy takes DASHED from layer C, not the
    // type of the LINE's own layer.
    EXPECT_EQ(q.drawingItems[1].LineType(), 1);
}

}  // namespace
}  // namespace hp::test
