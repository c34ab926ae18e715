// Block expansion and extents, through imports of small DXF texts: dimensions and their
// texts, mirrored and unequally scaled inserts, nested and self-referencing blocks, and
// the drawing's extents with the origin rule.
#include "dxfin/block_expansion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dxfin/import_fixture.h"

namespace hp::test {
namespace {

class BlockExpansionTest : public ImportTest {};

// The base point is 0,0, so an insert moves the block's items by its own insertion point alone.
std::string Block(const std::string& name, const std::string& entities) {
    return Groups({{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + entities +
           Groups({{0, "ENDBLK"}});
}
// The height is fixed at 2.5; the expected text width in the extents test is worked out from it.
std::string Text(const std::string& text, double x = 0, double y = 0) {
    return Groups(
        {{0, "TEXT"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {40, "2.5"}, {1, text}});
}
// Writes neither rotation nor array counts; the extents test spells out its own INSERT for those.
std::string Insert(const std::string& name, double x, double y, double sx, double sy) {
    return Groups({{0, "INSERT"},
                   {2, name},
                   {10, std::to_string(x)},
                   {20, std::to_string(y)},
                   {41, std::to_string(sx)},
                   {42, std::to_string(sy)}});
}

std::string TextOf(const MetaItem& m) {
    return m.Text(meta::TextPiece, meta::TextPieceCapacity);
}

TEST_F(BlockExpansionTest, DimensionTextsGoToTheFirstTextOfTheBlock) {
    struct Case {
        const char* dimensionText;
        const char* first;
    };
    // "<>" stands for the text the block already has, so "<> mm" gives "125 mm". Any other text
    // replaces it, and an empty one leaves "125" alone.
    for (const Case& c : {Case{"<> mm", "125 mm"}, Case{"R5", "R5"}, Case{"", "125"}}) {
        SCOPED_TRACE(c.dimensionText);
        // Each pass is an import of its own: without both resets, recorded items and job state of
        // the previous case would carry over into the counts and numbers below.
        q = RecordingQuestions();
        ResetDxfImportJob();
        std::string dimension = Groups({{0, "DIMENSION"}, {8, "BEM"}, {2, "*D1"}});
        if (*c.dimensionText) dimension += Groups({{1, c.dimensionText}});
        // The block holds two texts and a line, and the dimension is given twice: 2 x 3 items,
        // with the second reference starting at index 3.
        Import(DxfFile(Block("*D1", Text("125", 1, 1) + Text("X", 2, 2) +
                                        Groups({{0, "LINE"}, {11, "3"}, {21, "3"}})),
                       dimension + dimension));
        ASSERT_EQ(q.drawingItems.size(), 6u);
        EXPECT_EQ(TextOf(q.drawingItems[0]), c.first);
        EXPECT_EQ(TextOf(q.drawingItems[1]), "X");  // a second text keeps its own
        // Every item of a dimension carries its number and the reference's serial number.
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(q.drawingItems[i].DimensionNumber(), i < 3 ? 1 : 2);
            EXPECT_EQ(q.drawingItems[i].SerialNumber(), i < 3 ? 1 : 2);
        }
    }
}

TEST_F(BlockExpansionTest, AMirroredInsertTogglesTextsAndTurnsArcsAround) {
    q.explode = true;  // single inserts become their block's items
    Import(DxfFile(
        Block("B",
              Text("AB", 1, 0) +
                  Groups({{0, "ARC"}, {10, "2"}, {20, "0"}, {40, "1"}, {50, "10"}, {51, "80"}})),
        Insert("B", 10, 0, -1, 1)));
    ASSERT_EQ(q.drawingItems.size(), 2u);
    const MetaItem& text = q.drawingItems[0];
    // Mirroring in x sends the writing direction 1,0 to -1,0. That is expressed as a rotation of
    // 180 degrees together with the Mirrored flag, while UpsideDown stays off.
    EXPECT_EQ(text.Byte(meta::Mirrored), 1);
    EXPECT_EQ(text.Byte(meta::UpsideDown), 0);
    // 10 + (-1) * 1: the insertion point plus the mirrored x of the text.
    EXPECT_DOUBLE_EQ(text.First().x, 9.0);
    EXPECT_NEAR(text.Real(meta::TextRotation), 180.0, 1e-9);
    const MetaItem& arc = q.drawingItems[1];
    // Both angles change sign and swap places, so the start stays below the end: 10 to 80 becomes
    // -80 to -10.
    EXPECT_DOUBLE_EQ(arc.Real(meta::StartAngle), -80.0);
    EXPECT_DOUBLE_EQ(arc.Real(meta::EndAngle), -10.0);
    // The centre moves like a point: 10 - 2.
    EXPECT_DOUBLE_EQ(arc.First().x, 8.0);
}

// This test leaves q.explode untouched, and still the drawing receives the circle itself, not a
// reference to its block.
TEST_F(BlockExpansionTest, ACircleScaledUnequallyBecomesAnEllipse) {
    Import(DxfFile(Block("C", Groups({{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "1"}})),
                   Insert("C", 10, 20, 2, 1)));
    ASSERT_EQ(q.drawingItems.size(), 1u);
    const MetaItem& c = q.drawingItems[0];
    // There is no kind of its own for the ellipse: it remains a Circle whose two radii differ.
    EXPECT_EQ(c.Kind(), MetaItemKind::Circle);
    EXPECT_DOUBLE_EQ(c.Real(meta::RadiusX), 2.0);
    EXPECT_DOUBLE_EQ(c.Real(meta::RadiusY), 1.0);
    // The centre 1,1 is scaled before it is moved: 10 + 2 * 1 = 12 and 20 + 1 * 1 = 21.
    EXPECT_DOUBLE_EQ(c.First().x, 12.0);
    EXPECT_DOUBLE_EQ(c.First().y, 21.0);
    EXPECT_DOUBLE_EQ(c.Real(meta::StartAngle), 0.0);
    EXPECT_DOUBLE_EQ(c.Real(meta::EndAngle), 360.0);
}

TEST_F(BlockExpansionTest, NestedBlocksAreExpandedInsideBlocksAndSelfReferenceEnds) {
    // Three things at once: OUTER refers to INNER, OUTER also refers to a block that does not
    // exist, and SELF refers to itself.
    Import(DxfFile(
        Block("INNER", Groups({{0, "LINE"}, {8, "A"}, {11, "1"}, {21, "0"}})) +
            Block("OUTER", Insert("INNER", 5, 0, 2, 2) + Insert("NONE", 0, 0, 1, 1)) +
            Block("SELF", Groups({{0, "LINE"}, {11, "1"}, {21, "1"}}) + Insert("SELF", 1, 1, 1, 1)),
        Insert("OUTER", 0, 0, 1, 1) + Insert("SELF", 0, 0, 1, 1)));
    // Neither the missing block nor the self-reference counts as an error, and the import runs to
    // its end.
    EXPECT_TRUE(q.errors.empty());
    EXPECT_TRUE(q.finished);
    const RecordedBlock* outer = q.Block("OUTER");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->descriptor.nestingLevel, 2);
    ASSERT_EQ(outer->items.size(), 2u);  // the copy of INNER's line, the missing block
    EXPECT_EQ(outer->items[0].Kind(), MetaItemKind::Line);
    // INNER's line from 0 to 1, scaled by 2 and moved by 5, runs from 5 to 7.
    EXPECT_DOUBLE_EQ(outer->items[0].First().x, 5.0);
    EXPECT_DOUBLE_EQ(outer->items[0].Point(meta::LineEndX).x, 7.0);
    EXPECT_EQ(outer->items[0].SerialNumber(), 0);  // no numbers inside blocks
    EXPECT_EQ(outer->items[1].Kind(), MetaItemKind::Insert);
    // The right edge is the end of the copied line, so a block's extents include what was expanded
    // into it.
    EXPECT_DOUBLE_EQ(outer->descriptor.extentsMax.x, 7.0);
    const RecordedBlock* self = q.Block("SELF");
    // A self-reference could be expanded without end; the level shows that it stops at 5. The
    // number of items is not fixed here, only that the descriptor agrees with the recorded list.
    EXPECT_EQ(self->descriptor.nestingLevel, 5);
    EXPECT_EQ(self->descriptor.itemCount, self->items.size());
    // Kept as macro references.
    EXPECT_EQ(q.drawingItems.size(), 2u);
    EXPECT_EQ(outer->descriptor.usedAsMacro, 1);
}

TEST_F(BlockExpansionTest, NestedExpansionKeepsTheOrderOfTheCopies) {
    // The start points 1, 2 and 3 mark the lines, so a reversed or mixed order among the copies
    // shows at once.
    const std::string lines = Groups({{0, "LINE"}, {10, "1"}, {11, "2"}}) +
                              Groups({{0, "LINE"}, {10, "2"}, {11, "3"}}) +
                              Groups({{0, "LINE"}, {10, "3"}, {11, "4"}});
    // The drawing itself is empty: Q is expanded even though no entity refers to it.
    Import(DxfFile(Block("P", lines) + Block("Q", Insert("P", 0, 0, 1, 1)), ""));
    const RecordedBlock* b = q.Block("Q");
    ASSERT_EQ(b->items.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(b->items[i].First().x, 1.0 + static_cast<double>(i));
}

TEST_F(BlockExpansionTest, DrawingExtentsKeepTheOriginForDrawingsNearIt) {
    struct Case {
        double x1, y1, x2, y2;
        RealPoint min;
    };
    // The minimum is drawn to 0,0 only as a pair. In the second case 60 is too far out, so y stays
    // at 10 too; in the last two a negative x keeps y at 1, near as that is.
    const Case cases[] = {
        {1, 1, 100, 50, {0, 0}},
        {60, 10, 100, 50, {60, 10}},
        {-5, 1, 100, 50, {-5, 1}},
        {1, 1, -100, 50, {-100, 1}},
    };
    for (const Case& c : cases) {
        q = RecordingQuestions();
        ResetDxfImportJob();
        Import(DxfFile("", Groups({{0, "LINE"},
                                   {10, std::to_string(c.x1)},
                                   {20, std::to_string(c.y1)},
                                   {11, std::to_string(c.x2)},
                                   {21, std::to_string(c.y2)}})));
        ASSERT_TRUE(q.limitsShown);
        EXPECT_DOUBLE_EQ(q.min.x, c.min.x);
        EXPECT_DOUBLE_EQ(q.min.y, c.min.y);
        EXPECT_DOUBLE_EQ(q.max.y, 50.0);
    }
}

TEST_F(BlockExpansionTest, ExtentsOfReferencesTextsAndArrays) {
    // A 2 x 3 array of a unit square block with spacing 10, rotated by 90 degrees.
    Import(DxfFile(Block("SQ", Groups({{0, "LINE"}, {11, "1"}, {21, "1"}})),
                   Groups({{0, "INSERT"},
                           {2, "SQ"},
                           {10, "100"},
                           {20, "100"},
                           {50, "90"},
                           {70, "2"},
                           {71, "3"},
                           {44, "10"},
                           {45, "10"}}) +
                       Text("ABCD", 200, 200)));
    ASSERT_TRUE(q.limitsShown);
    // Groups 70 and 71 give 2 columns and 3 rows, so before rotation the array covers x 0 to 11
    // and y 0 to 21. A turn by 90 degrees takes x,y to -y,x: the 21 goes to the left of 100, and
    // the columns go up from 100.
    EXPECT_NEAR(q.min.x, 100 - 20 - 1, 1e-9);  // rows go along -x after the rotation
    EXPECT_NEAR(q.min.y, 100, 1e-9);
    // The text: 4 characters of 5 / 10 of the height 2.5, times 1.1.
    EXPECT_NEAR(q.max.x, 200 + 4 * 0.5 * 2.5 * 1.1, 1e-9);
    // The array ends at y 111, so the top is the text's own y; its height of 2.5 is not added.
    EXPECT_NEAR(q.max.y, 200, 1e-9);
}

TEST(TransformItem, VertexAndDimensionItemsCannotBeTransformed) {
    // Clears what an earlier program end may have left, so that the code and text read below come
    // from this test.
    ResetProgramEnd();
    for (MetaItemKind kind : {MetaItemKind::Vertex, MetaItemKind::Dimension}) {
        MetaItem m;
        m.SetKind(kind);
        try {
            TransformItem(m, BlockTransform{});
            // Reached only if TransformItem returns instead of ending the program.
            ADD_FAILURE();
        } catch (const ProgramEnd&) {
        }
        EXPECT_EQ(FatalErrorCode(), 1000);
    }
    // Belongs to the last kind of the loop, so Dimension has to stay at the end of the list. The
    // trailing blank is part of the text.
    EXPECT_EQ(FatalErrorText(), "DIMENSION muss zerlegt werden ");
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

// A block's references to missing blocks stay in its list; copying the block passes
// them over (a DIMENSION among them no longer ends the program).
TEST_F(BlockExpansionTest, ReferencesToMissingBlocksAreNotCopied) {
    // Exploding makes the drawing take copies of B's items, which is the step where the missing
    // references are passed over.
    q.explode = true;
    Import(DxfFile(Block("B", Groups({{0, "DIMENSION"}, {2, "*D9"}, {0, "LINE"}, {11, "1"}}) +
                                  Insert("GONE", 0, 0, 1, 1)),
                   Insert("B", 5, 5, 1, 1)));
    EXPECT_TRUE(q.errors.empty());
    // The dimension, the line and the insert of GONE all stay in the block; only the line reaches
    // the drawing.
    ASSERT_EQ(q.Block("B")->items.size(), 3u);
    ASSERT_EQ(q.drawingItems.size(), 1u);
    EXPECT_EQ(q.drawingItems[0].Kind(), MetaItemKind::Line);
}

// A BLOCK without a name takes nothing from the block before it.
TEST_F(BlockExpansionTest, ANamelessBlockLeavesThePreviousOneAlone) {
    // The nameless block brings a flag of 1 and a line. If they were credited to the block read
    // before it, A would show two items and flags of 1.
    Import(DxfFile(Block("A", Groups({{0, "LINE"}, {11, "1"}})) +
                       Groups({{0, "BLOCK"}, {70, "1"}, {0, "LINE"}, {11, "2"}, {0, "ENDBLK"}}),
                   ""));
    const RecordedBlock* a = q.Block("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->items.size(), 1u);
    EXPECT_EQ(a->descriptor.flags, 0);
}

}  // namespace
}  // namespace hp::test
