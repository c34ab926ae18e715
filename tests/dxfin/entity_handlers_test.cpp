// The entity handlers on the items they produce: texts cut into pieces and lines,
// polylines into segments, block references kept or expanded.
#include "dxfin/entity_handlers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dxfin/import_fixture.h"
#include "frame/ends.h"

namespace hp::test {
namespace {

// Fixture for whole imports: the tests hand it DXF entities as group text and read back the items
// that ImportTest's q recorded.
class EntityHandlersTest : public ImportTest {
  protected:
    // An ASSERT in a void helper leaves only the helper, not the calling test. So each test that
    // uses it checks the number of items itself, with an ASSERT, before it indexes them. The
    // message is built only on failure, so front() never runs on an empty list.
    void ImportEntities(const std::string& entities, const std::string& blocks = "") {
        Import(DxfFile(blocks, entities));
        ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    }
};

// Reads the text bounded by the field's capacity. A text too long for one item is spread over
// several, so this is the piece of one item and not the whole text of the entity.
std::string TextPiece(const MetaItem& m) {
    return m.Text(meta::TextPiece, meta::TextPieceCapacity);
}

// std::to_string writes six decimals, so a value below about 1e-6 would reach the import as zero;
// the 0.005 used below survives. Bulge and widths belong to the segment that starts at this
// vertex, hence the plain second vertices in the tests.
std::string Vertex(double x, double y, double bulge = 0, double w1 = 0, double w2 = 0) {
    return Groups({{0, "VERTEX"},
                   {10, std::to_string(x)},
                   {20, std::to_string(y)},
                   {40, std::to_string(w1)},
                   {41, std::to_string(w2)},
                   {42, std::to_string(bulge)}});
}
// Group 66 announces that vertices follow, bit 1 of group 70 closes the polyline, and SEQEND ends
// the sequence. The vertices must already be complete group text, as Vertex returns it.
std::string Polyline(const std::string& vertices, bool closed = false) {
    return Groups({{0, "POLYLINE"}, {66, "1"}, {70, closed ? "1" : "0"}}) + vertices +
           Groups({{0, "SEQEND"}});
}
// Flag 1 marks the block as anonymous. No base point is written, so a test that needs one has to
// spell out its own BLOCK groups.
std::string Block(const std::string& name, const std::string& entities, int flags = 0) {
    return Groups({{0, "BLOCK"}, {2, name}, {70, std::to_string(flags)}}) + entities +
           Groups({{0, "ENDBLK"}});
}
// The start point is left out and counts as (0, 0), so the line runs to (1, 1). With an end that
// differs from zero in both axes, a scale in x or in y shows in the result.
const std::string UnitLine = Groups({{0, "LINE"}, {11, "1"}, {21, "1"}});

// 65 characters are cut at 30, which gives 30 + 30 + 5. At height 2 a full piece is 30 * 5 / 10 *
// 2 = 30 units wide, so the pieces start at x = 1, 31 and 61 on the same base line.
TEST_F(EntityHandlersTest, LongTextsArePiecesPlacedOneAfterTheOther) {
    const std::string text(65, 'x');
    ImportEntities(Groups({{0, "TEXT"}, {10, "1"}, {20, "2"}, {40, "2"}, {1, text}}));
    ASSERT_EQ(q.drawingItems.size(), 3u);
    const double advance = 30 * 5.0 / 10.0 * 2.0;  // widths / reference size * height
    const size_t lengths[] = {30, 30, 5};
    for (size_t i = 0; i < 3; ++i) {
        const MetaItem& m = q.drawingItems[i];
        EXPECT_EQ(m.Kind(), MetaItemKind::Text);
        EXPECT_EQ(TextPiece(m).size(), lengths[i]);
        EXPECT_NEAR(m.First().x, 1 + advance * static_cast<double>(i), 1e-9);
        EXPECT_NEAR(m.First().y, 2, 1e-9);
        EXPECT_DOUBLE_EQ(m.Real(meta::WidthFactor), 1.0);
    }
}

// The pair ^M^J counts as one line break, and ^J alone is one too; if the pair counted twice, an
// empty line would push "unten" down to x = 6. Two texts of two lines each make the four items, so
// index 3 is the "b" of the upside-down text.
TEST_F(EntityHandlersTest, CaretCodesBreakTextsIntoLines) {
    ImportEntities(
        Groups({{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "90"}, {1, "oben^M^Junten"}}) +
        Groups({{0, "TEXT"}, {40, "2"}, {71, "4"}, {1, "a^Jb"}}) + Groups({{0, "TEXT"}, {1, ""}}));
    ASSERT_EQ(q.drawingItems.size(), 4u);  // the empty text gives nothing
    EXPECT_EQ(TextPiece(q.drawingItems[0]), "oben");
    EXPECT_EQ(TextPiece(q.drawingItems[1]), "unten");
    // One line lower: the line advance 15 / 10 of the height, turned by 90 degrees.
    EXPECT_NEAR(q.drawingItems[1].First().x, 3.0, 1e-9);
    // Unturned, the second line would lie at (0, -3). A turn by 90 degrees counterclockwise takes
    // that to (3, 0), so all of the line advance appears in x and none in y.
    EXPECT_NEAR(q.drawingItems[1].First().y, 0.0, 1e-9);
    // Upside down, the next line goes up.
    EXPECT_NEAR(q.drawingItems[3].First().y, 3.0, 1e-9);
    EXPECT_EQ(q.drawingItems[3].Byte(meta::UpsideDown), 1);
}

// An ATTRIB outside any INSERT goes through the text handling too, but keeps its own kind. Group
// 71 is a bit field: 2 mirrors the text, 4, used in the test above, turns it upside down. The
// style named in group 7 yields font number 0 here.
TEST_F(EntityHandlersTest, TextGroups) {
    ImportEntities(Groups({{0, "ATTRIB"},
                           {8, "X"},
                           {10, "1"},
                           {20, "2"},
                           {40, "3"},
                           {41, "0.8"},
                           {50, "30"},
                           {51, "15.5"},
                           {71, "2"},
                           {7, "NOSTYLE"},
                           {1, "%%c10"}}));
    ASSERT_EQ(q.drawingItems.size(), 1u);
    const MetaItem& m = q.drawingItems[0];
    EXPECT_EQ(m.Kind(), MetaItemKind::Attrib);
    EXPECT_EQ(TextPiece(m), "10");
    EXPECT_DOUBLE_EQ(m.Real(meta::TextHeight), 3.0);
    EXPECT_DOUBLE_EQ(m.Real(meta::WidthFactor), 0.8);
    EXPECT_DOUBLE_EQ(m.Real(meta::TextRotation), 30.0);
    EXPECT_EQ(m.I16(meta::Oblique), 16);  // rounded, halves to even
    EXPECT_EQ(m.Byte(meta::Mirrored), 1);
    EXPECT_EQ(m.I16(meta::FontNumber), 0);
    EXPECT_EQ(m.LineType(), 0);
}

// The five polylines give 0, 1, 1, 1 and 3 items, six in all. A bulge is the tangent of a quarter
// of the arc's angle, so 1 means 4 * atan(1) = 180 degrees, and its sign gives the direction. The
// bulge of 0.005 is little more than one degree and is drawn as a straight segment.
TEST_F(EntityHandlersTest, PolylinesBecomeSegments) {
    ImportEntities(Polyline(Vertex(0, 0)) +                                      // one vertex
                   Polyline(Vertex(0, 0, 1, 0.5, 0.25) + Vertex(2, 0)) +         // half circle
                   Polyline(Vertex(0, 0, -1, 0.5, 0.25) + Vertex(2, 0)) +        // clockwise
                   Polyline(Vertex(0, 0, 0.005, -1, 2) + Vertex(4, 0)) +         // straight
                   Polyline(Vertex(0, 0) + Vertex(1, 0) + Vertex(1, 1), true));  // closed
    ASSERT_EQ(q.drawingItems.size(), 6u);
    // From (0, 0) to (2, 0) with bulge 1 the centre is (1, 0) and the radius 1. An arc item holds
    // the centre as its first point. Seen from there the start vertex lies at 180 degrees, and the
    // counterclockwise way to the second vertex ends at 360, not 0.
    const MetaItem& arc = q.drawingItems[0];
    EXPECT_EQ(arc.Kind(), MetaItemKind::ArcSegment);
    EXPECT_NEAR(arc.First().x, 1.0, 1e-12);
    EXPECT_NEAR(arc.First().y, 0.0, 1e-12);
    EXPECT_NEAR(arc.Real(meta::SegmentRadiusX), 1.0, 1e-12);
    EXPECT_NEAR(arc.Real(meta::SegmentStartAngle), 180.0, 1e-9);
    EXPECT_NEAR(arc.Real(meta::SegmentEndAngle), 360.0, 1e-9);
    EXPECT_DOUBLE_EQ(arc.Real(meta::SegmentStartAngleWidth), 0.5);
    EXPECT_EQ(arc.Byte(meta::ArcSegmentFirst), 1);
    // Angles are stored counterclockwise whatever the direction of drawing. The clockwise half
    // circle from 180 down to 0 therefore becomes 0 to 180, and the widths have to change ends
    // with the angles: the 0.25 of the second vertex now stands at the start angle.
    const MetaItem& cw = q.drawingItems[1];
    EXPECT_NEAR(cw.Real(meta::SegmentStartAngle), 0.0, 1e-9);
    EXPECT_NEAR(cw.Real(meta::SegmentEndAngle), 180.0, 1e-9);
    EXPECT_DOUBLE_EQ(cw.Real(meta::SegmentStartAngleWidth), 0.25);  // exchanged
    EXPECT_DOUBLE_EQ(cw.Real(meta::SegmentEndAngleWidth), 0.5);
    const MetaItem& straight = q.drawingItems[2];
    EXPECT_EQ(straight.Kind(), MetaItemKind::StraightSegment);
    EXPECT_DOUBLE_EQ(straight.Real(meta::SegmentEndX), 4.0);
    EXPECT_DOUBLE_EQ(straight.Real(meta::SegmentStartWidth), 1.0);  // absolute
    EXPECT_DOUBLE_EQ(straight.Real(meta::SegmentEndWidth), 2.0);
    EXPECT_EQ(straight.Level(), 1);  // a vertex of a polyline without a layer: level 1
    // The closed polyline: three segments, the last back to the first vertex.
    EXPECT_EQ(q.drawingItems[3].Byte(meta::StraightSegmentFirst), 1);
    EXPECT_EQ(q.drawingItems[4].Byte(meta::StraightSegmentFirst), 0);
    // Runs from the last vertex (1, 1) to the first (0, 0), though no vertex in the file repeats
    // the first one.
    const MetaItem& closing = q.drawingItems[5];
    EXPECT_DOUBLE_EQ(closing.First().x, 1.0);
    EXPECT_DOUBLE_EQ(closing.First().y, 1.0);
    EXPECT_DOUBLE_EQ(closing.Real(meta::SegmentEndX), 0.0);
    EXPECT_DOUBLE_EQ(closing.Real(meta::SegmentEndY), 0.0);
}

TEST_F(EntityHandlersTest, ArcsAndSolids) {
    // A trace of two corners is read with no corner count; the solid fill then refuses it
    // and ends the program.
    EXPECT_EQ(
        Ends([&] {
            Import(DxfFile(
                "", Groups({{0, "ARC"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "350"}, {51, "10"}}) +
                        Groups({{0, "SOLID"},
                                {10, "0"},
                                {20, "0"},
                                {11, "1"},
                                {21, "0"},
                                {12, "0"},
                                {22, "1"}}) +
                        Groups({{0, "TRACE"}, {10, "0"}, {11, "1"}})));
        }),
        255);
    // The items were recorded before the program end, the refused trace among them, so they can
    // still be examined here.
    ASSERT_EQ(q.drawingItems.size(), 3u);
    EXPECT_DOUBLE_EQ(q.drawingItems[0].Real(meta::StartAngle), 350.0);
    // An end angle below the start gets a full turn added: 10 + 360 = 370, which leaves the arc
    // its 20 degrees across zero.
    EXPECT_NEAR(q.drawingItems[0].Real(meta::EndAngle), 370.0, 1e-9);
    EXPECT_EQ(q.drawingItems[1].Byte(meta::CornerCount), 3);
    EXPECT_EQ(q.drawingItems[2].Byte(meta::CornerCount), 0);
    RunExitHandlers();
}

// A reference is kept as one item or replaced by the contents of its block, two lines here, so the
// item count tells which happened. Scales 2 and -2 count as equal, since only their size matters.
// The array has 3 columns and 2 rows: expanded, it gives 3 * 2 * 2 = 12 lines. The name "b" finds
// block "B". Undefined and empty blocks give no items and, as ImportEntities checks, no error.
TEST_F(EntityHandlersTest, BlockReferencesKeptOrExpanded) {
    struct Case {
        const char* name;
        std::string insert;
        bool explode;
        size_t items;  // in the drawing
        bool kept;     // the reference itself is one of them
    };
    auto insert = [](const char* block, const char* sx, const char* sy) {
        return Groups({{0, "INSERT"}, {8, "WAND"}, {2, block}, {41, sx}, {42, sy}});
    };
    const std::string array = Groups({{0, "INSERT"}, {2, "B"}, {70, "3"}, {71, "2"}});
    const Case cases[] = {
        {"equal scales", insert("B", "2", "-2"), false, 1, true},
        {"unequal scales", insert("B", "2", "3"), false, 2, false},
        {"name with *", insert("*X", "1", "1"), false, 2, false},
        {"anonymous block", insert("ANON", "1", "1"), false, 2, false},
        {"exploded single insert", insert("b", "1", "1"), true, 2, false},
        {"exploded answer keeps arrays", array, true, 1, true},
        {"array expanded for unequal scales",
         array + Groups({{41, "1"}, {42, "2"}}) /* after 2: taken */, false, 12, false},
        {"undefined block", insert("NONE", "1", "1"), false, 0, false},
        {"empty block", insert("EMPTY", "1", "1"), false, 0, false},
    };
    const std::string blocks = Block("B", UnitLine + UnitLine) + Block("*X", UnitLine + UnitLine) +
                               Block("ANON", UnitLine + UnitLine, 1) + Block("EMPTY", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items and job state would otherwise carry over from the case before and falsify the
        // counts.
        q = RecordingQuestions();
        ResetDxfImportJob();
        // Has to follow the new q, because the assignment above replaces the earlier answer as
        // well.
        q.explode = c.explode;
        ImportEntities(c.insert, blocks);
        ASSERT_EQ(q.drawingItems.size(), c.items);
        if (c.kept) {
            const MetaItem& m = q.drawingItems[0];
            EXPECT_EQ(m.Kind(), MetaItemKind::Insert);
            EXPECT_EQ(m.Level(), 0);  // whatever the layer
            // The block is marked as a macro only when a reference to it is kept; the other branch
            // checks that expanding marks none.
            EXPECT_EQ(q.Block("B")->descriptor.usedAsMacro, 1);
        } else {
            for (const RecordedBlock& b : q.blocks) EXPECT_EQ(b.descriptor.usedAsMacro, 0);
        }
    }
}

// The unequal scales 1 and 2 force the expansion. The rows of one column come first, then the next
// column: (100, 0), (100, 20), then x = 110. The spacings 10 and 20 are taken as written, not
// multiplied by the scales, while the line inside each copy is: its end lies 2 above its start.
TEST_F(EntityHandlersTest, ArrayCopiesColumnByColumn) {
    ImportEntities(Groups({{0, "INSERT"},
                           {2, "B"},
                           {10, "100"},
                           {20, "0"},
                           {41, "1"},
                           {42, "2"},
                           {70, "2"},
                           {71, "2"},
                           {44, "10"},
                           {45, "20"}}),
                   Block("B", UnitLine));
    ASSERT_EQ(q.drawingItems.size(), 4u);
    const RealPoint expected[] = {{100, 0}, {100, 20}, {110, 0}, {110, 20}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(q.drawingItems[i].First().x, expected[i].x);
        EXPECT_DOUBLE_EQ(q.drawingItems[i].First().y, expected[i].y);
        EXPECT_DOUBLE_EQ(q.drawingItems[i].Point(meta::LineEndX).y, expected[i].y + 2);
        EXPECT_EQ(q.drawingItems[i].SerialNumber(), 1);
    }
}

// Group 66 announces the attributes, which run up to SEQEND. The INSERT has no scale groups and is
// kept, so it comes first and the attributes follow in file order.
TEST_F(EntityHandlersTest, AttributesAfterAnInsertAreTexts) {
    ImportEntities(Groups({{0, "INSERT"},
                           {66, "1"},
                           {2, "B"},
                           {10, "0"},
                           {20, "0"},
                           {0, "ATTRIB"},
                           {1, "Wert"},
                           {40, "1"},
                           {0, "ATTRIB"},
                           {1, "Zwei"},
                           {0, "SEQEND"}}),
                   Block("B", UnitLine));
    ASSERT_EQ(q.drawingItems.size(), 3u);
    EXPECT_EQ(q.drawingItems[0].Kind(), MetaItemKind::Insert);
    EXPECT_EQ(TextPiece(q.drawingItems[1]), "Wert");
    EXPECT_EQ(TextPiece(q.drawingItems[2]), "Zwei");
}

TEST_F(EntityHandlersTest, BlockEntitiesAreRelativeToTheBaseAndDimensionsToo) {
    // Calls Import directly, because the Block helper writes no base point.
    Import(DxfFile(Groups({{0, "BLOCK"}, {2, "B"}, {10, "10"}, {20, "20"}}) +
                       Groups({{0, "LINE"}, {10, "10"}, {20, "20"}, {11, "11"}, {21, "22"}}) +
                       Groups({{0, "DIMENSION"}, {2, "*D"}, {70, "2"}, {70, "32"}, {1, "abc"}}) +
                       Groups({{0, "ENDBLK"}}),
                   ""));
    const RecordedBlock* b = q.Block("B");
    ASSERT_EQ(b->items.size(), 2u);
    EXPECT_DOUBLE_EQ(b->items[0].First().x, 0.0);
    EXPECT_DOUBLE_EQ(b->items[0].Point(meta::LineEndX).y, 2.0);
    const MetaItem& d = b->items[1];
    EXPECT_EQ(d.Kind(), MetaItemKind::Dimension);
    // The dimension has no point of its own, so it counts as (0, 0), and less the base x of 10
    // that gives -10.
    EXPECT_DOUBLE_EQ(d.First().x, -10.0);
    // Both groups 70 count: 2 and 32 together make 34, where the last one alone would give 32.
    EXPECT_EQ(d.U16(meta::DimensionFlags), 34);
    EXPECT_EQ(d.Text(meta::DimensionText, meta::DimensionTextCapacity), "abc");
}

}  // namespace
}  // namespace hp::test
