/*
 * Turns hand-built drawing records into DXF text and checks the groups that come out, with
 * expected numbers worked out by hand. Small builders make the records, the fixture sends them
 * through WriteElement into a captured string, and that string is split into entities that the
 * tests address by position. A polyline takes one position for its head, one per vertex and one
 * for SEQEND, so the indexes depend on the order of the records. The output, the font tables and
 * the style table are shared state behind free functions, so tests have to set or reset what they
 * rely on. The last test writes a real file and has a separate DXF reader audit it.
 */
#include "dxf/element_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dxf_peer.h"
#include "dxf_test_util.h"
#include "frame/config.h"
#include "geom/geometry.h"
#include "platform/virtual_console.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::DxfEntities;
using test::DxfEntity;
using test::DxfLines;
using test::Element;
using Lines = std::vector<std::string>;

constexpr double Deg = 3.14159265358979323846 / 180.0;

// Angles are whole degrees and the end may lie beyond 360, as in 300 to 420. Radii and width are
// in drawing units, which the writer multiplies by the unit length. The values are narrowed to 16
// bits, so keep them within -32768 to 32767.
DrawingRecord Arc(int start, int end, int rx, int ry, int width = 0, int lineType = 0,
                  bool filled = false) {
    DrawingRecord r = Element(ElementType::Arc);
    r.SetStartAngle(static_cast<int16_t>(start));
    r.SetEndAngle(static_cast<int16_t>(end));
    r.SetRadiusX(static_cast<int16_t>(rx));
    r.SetRadiusY(static_cast<int16_t>(ry));
    r.SetArcPenWidth(static_cast<int16_t>(width));
    r.SetLineType(static_cast<uint8_t>(lineType));
    r.SetArcFilled(filled ? 1 : 0);
    return r;
}

// The text stands at (10, 20); with a unit length of 0.5 its x and its default height of 10 are
// both written as 5.0.
DrawingRecord Text(std::string_view text, uint8_t flags = 0, double height = 10) {
    DrawingRecord r = Element(ElementType::Text, 10, 20);
    r.SetText(text);
    r.SetTextFlags(flags);
    r.SetTextHeight(height);
    return r;
}

class EntityWriterTest : public ::testing::Test {
  protected:
    void SetUp() override { test::StartCapture(out); }
    // Runs even when an ASSERT has ended the test early, so the next test does not inherit this
    // one's output state.
    void TearDown() override { ResetDxfOut(); }
    // Writes the records with unit length u and gives the output.
    std::string Write(std::initializer_list<DrawingRecord> records, double u = 1.0) {
        // Lengths and coordinates are multiplied by this when written: x = 30 with u = 0.1 gives
        // "3.0". It has to be set before the first record goes out.
        context.unitLength = u;
        for (const DrawingRecord& r : records) WriteElement(r, context, test::DxfEntities());
        // The capture is begun once, in SetUp, and ended here, so a test passes its records in a
        // single call.
        return test::FinishCapture(out);
    }
    std::vector<DxfEntity> Entities(std::initializer_list<DrawingRecord> records, double u = 1.0) {
        return DxfEntities(Write(records, u));
    }
    // The (10, 20) points of the VERTEX entities.
    static std::vector<std::pair<double, double>> Vertices(const std::vector<DxfEntity>& es) {
        // Vertices of several polylines would run together in this list, so the tests that use it
        // write a single record.
        std::vector<std::pair<double, double>> v;
        for (const DxfEntity& e : es) {
            if (e.type == "VERTEX") v.emplace_back(e.Real(10), e.Real(20));
        }
        return v;
    }
    std::string out;
    DxfExportContext context;
};

// The layer name is the level plus a suffix for the line type: 1 gives "1-S", while 5 gets no
// suffix and lands on the solid layer "1".
TEST_F(EntityWriterTest, LineOrWidePolylineAndLineTypeLayers) {
    DrawingRecord thin = Element(ElementType::Line, 10, 20);
    thin.SetX2(30);
    thin.SetY2(-40);
    thin.SetLineType(1);
    // The copy keeps line type 1, so its layer "1" below shows that a pen width wins over the line
    // type of a line. The width 1 x 0.1 is written as 0.1.
    DrawingRecord wide = thin;
    wide.SetLinePenWidth(1);
    DrawingRecord type5 = thin;
    type5.SetLineType(5);
    // Compares the complete output, which also fixes the order of the groups and the padding:
    // codes are right-aligned to three characters, integer values to six.
    EXPECT_EQ(
        DxfLines(Write({thin, wide, type5}, 0.1)),
        (Lines{"  0", "LINE",   "  8", "1-S",      " 10", "1.0",  " 20", "2.0",    " 11", "3.0",
               " 21", "-4.0",   "  0", "POLYLINE", "  8", "1",    " 66", "     1", " 70", "     0",
               "  0", "VERTEX", "  8", "1",        " 10", "1.0",  " 20", "2.0",    " 40", "0.1",
               " 41", "0.1",    "  0", "VERTEX",   "  8", "1",    " 10", "3.0",    " 20", "-4.0",
               "  0", "SEQEND", "  8", "1",        "  0", "LINE", "  8", "1",      " 10", "1.0",
               " 20", "2.0",    " 11", "3.0",      " 21", "-4.0"}));
}

TEST_F(EntityWriterTest, FullCircleAndFilledCircle) {
    // Scaled by 0.5, the radius is 5. For the filled circle a stroke 5 wide along radius 2.5
    // reaches from 0 to 5 and so covers the whole disc.
    const auto es = Entities({Arc(0, 360, 10, 10), Arc(0, 360, 10, 10, 0, 0, true)}, 0.5);
    ASSERT_EQ(es.size(), 5u);
    EXPECT_EQ(es[0].type, "CIRCLE");
    EXPECT_EQ(es[0].Value(40), "5.0");
    // Filled: a closed polyline of two half circles whose width is the radius, on the
    // circle of half the radius.
    EXPECT_EQ(es[1].type, "POLYLINE");
    EXPECT_EQ(es[1].Value(70), "     1");
    EXPECT_EQ(es[1].Values(40), (Lines{"5.0"}));
    EXPECT_EQ(es[1].Values(41), (Lines{"5.0"}));
    EXPECT_EQ(es[2].Value(10), "2.5");
    // A bulge is the tangent of a quarter of the segment's angle: for a half circle tan(180 / 4) =
    // tan(45) = 1.
    EXPECT_EQ(es[2].Value(42), "1.0");
    EXPECT_EQ(es[3].Value(10), "-2.5");
    EXPECT_EQ(es[3].Value(20), "0.0");
    EXPECT_EQ(es[3].Value(42), "1.0");
    EXPECT_EQ(es[4].type, "SEQEND");
}

// For an arc the line type wins over the width, the reverse of the wide line above: width 5 with
// line type 1 is still an ARC on "1-S".
TEST_F(EntityWriterTest, DashedArcLosesItsWidthAndArcAnglesAddTheRotation) {
    DrawingRecord dashed = Arc(0, 90, 10, 10, 5, 1);
    DrawingRecord turned = Arc(300, 420, 10, 10);
    turned.SetAngle(90);
    const auto es = Entities({dashed, turned});
    ASSERT_EQ(es.size(), 2u);
    EXPECT_EQ(es[0].type, "ARC");
    EXPECT_EQ(es[0].Value(8), "1-S");
    EXPECT_EQ(es[0].Value(50), "0.0");
    EXPECT_EQ(es[0].Value(51), "90.0");
    EXPECT_EQ(es[1].type, "ARC");
    // 300 + 90 and 420 + 90: the sums are written as they are, not brought back below 360.
    EXPECT_EQ(es[1].Value(50), "390.0");
    EXPECT_EQ(es[1].Value(51), "510.0");
}

TEST_F(EntityWriterTest, WideArcOfMoreThan330DegreesIsSplitInTwo) {
    const auto es = Entities({Arc(20, 370, 10, 10, 2)}, 1.0);
    const auto v = Vertices(es);
    ASSERT_EQ(v.size(), 3u);
    // The sweep of 350 degrees is halved into 175 + 175, giving vertices at 20, 195 and 370, the
    // last being the same point as 10.
    const int angles[] = {20, 195, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i].first, 10 * std::cos(angles[i] * Deg), 1e-6) << i;
        EXPECT_NEAR(v[i].second, 10 * std::sin(angles[i] * Deg), 1e-6) << i;
    }
    // 175 / 4 = 43.75. As a single segment the arc would need tan(87.5), about 22.9, and the bulge
    // grows without limit as the sweep nears 360.
    const double bulge = std::tan(43.75 * Deg);
    EXPECT_EQ(es[1].Value(42), DxfRealText(bulge));
    EXPECT_EQ(es[2].Value(42), DxfRealText(bulge));
    // The polyline is open, so no segment follows the last vertex and it carries no bulge.
    EXPECT_EQ(es[3].Value(42), "<none>");
    EXPECT_EQ(es[0].Value(70), "     0");
    EXPECT_EQ(es[0].Values(40), (Lines{"2.0"}));
}

TEST_F(EntityWriterTest, FullEllipseStepsTwoDegreesWithoutRepeatingItsStart) {
    // Radii 30 mm and 10 mm; a small unit keeps every 2 degree step.
    const auto es = Entities({Arc(0, 360, 3000, 1000)}, 0.01);
    // The closed flag draws the last segment, from 358 degrees back to 0. That is why 360 / 2 =
    // 180 vertices suffice and a vertex at 360 would repeat the first.
    EXPECT_EQ(es[0].Value(70), "     1");
    EXPECT_EQ(es[0].Value(40), "<none>");  // no width
    const auto v = Vertices(es);
    ASSERT_EQ(v.size(), 180u);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].first, 30 * std::cos(2.0 * static_cast<double>(i) * Deg), 1e-6) << i;
        EXPECT_NEAR(v[i].second, 10 * std::sin(2.0 * static_cast<double>(i) * Deg), 1e-6) << i;
    }
}

TEST_F(EntityWriterTest, EllipticArcSkipsVerticesCloserThanFourUnitsButKeepsItsEnd) {
    // With these radii a 2 degree step is about 0.35 to 1.05 long, far below the limit of 4, so
    // many steps are dropped. The full ellipse above has radii a hundred times as large in drawing
    // units, where its shortest step is about 35.
    const auto es = Entities({Arc(0, 90, 30, 10, 0, 2)}, 1.0);
    EXPECT_EQ(es[0].Value(8), "1-P");
    EXPECT_EQ(es[0].Value(70), "     0");
    const auto v = Vertices(es);
    // Three vertices guarantee that the loop below has at least one inner vertex to check.
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(v.front().first, 30, 1e-9);
    EXPECT_NEAR(v.back().first, 0, 1e-9);
    EXPECT_NEAR(v.back().second, 10, 1e-9);
    // Stops before the last vertex, because the end of the arc is written even when it lies closer
    // than the limit.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        EXPECT_GT(std::hypot(v[i].first - v[i - 1].first, v[i].second - v[i - 1].second), 4.0);
    }
}

TEST_F(EntityWriterTest, TextSubstitutionsStyleAndWidthFactor) {
    StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
    StyleFontTable()[1] = StyleFontEntry{"ROMANC", "romanc", 2};
    // Set to the index of the last entry filled: 1 for the two entries here, 0 where the peer test
    // fills one.
    StyleCount() = 1;
    DrawingRecord turned = Text("45\xF8", TextFlags::Italic | TextFlags::Mirrored);
    turned.SetAngle(-90);
    // "\xED" and "10" are separate literals because a hex escape swallows the hex digits that
    // follow it; joined, they would form one out-of-range character.
    const auto es = Entities(
        {Text("\xED"
              "10"),
         turned,
         Text("a^b", TextFlags::SecondFont | TextFlags::Proportional | TextFlags::Condensed),
         Text(""), Text(Cp("±0,00 Küche ─│"))},
        0.5);
    // Five records give four entities: the empty text writes nothing, so es[3] is the fifth
    // record.
    ASSERT_EQ(es.size(), 4u);
    EXPECT_EQ(es[0].groups.size(), 8u);
    EXPECT_EQ(es[0].Value(1), "%%C10");
    EXPECT_EQ(es[0].Value(10), "5.0");
    EXPECT_EQ(es[0].Value(40), "5.0");
    EXPECT_EQ(es[0].Value(50), "<none>");
    EXPECT_EQ(es[0].Value(41), "1.4");  // fixed pitch without width tables
    EXPECT_EQ(es[0].Value(7), "ROMANS");
    EXPECT_EQ(es[1].Value(1), "45%%D");
    // A negative text angle is turned into its positive equal, -90 + 360 = 270.
    EXPECT_EQ(es[1].Value(50), "270.0");
    EXPECT_EQ(es[1].Value(51), "12.0");
    EXPECT_EQ(es[1].Value(71), "     2");
    // In DXF text a caret starts a control-character code; caret and blank together stand for a
    // plain caret.
    EXPECT_EQ(es[2].Value(1), "a^ b");
    // Proportional text has factor 1.0, which condensing multiplies by 0.75.
    EXPECT_EQ(es[2].Value(41), "0.75");
    EXPECT_EQ(es[2].Value(7), "ROMANC");
    // Windows-1252, the plus-minus sign as its text code, box drawing as escapes.
    EXPECT_EQ(es[3].Value(1), test::Ansi("%%P0,00 Küche ─│"));
}

TEST(TextWidthFactorTest, FromTheWidthTablesAndFiniteWhenWidthsAddUpToZero) {
    // This test has no fixture to clean up for it, and the width tables are global, so it resets
    // them both before and after.
    ResetFonts();
    SourceWidthsValid() = true;
    // Table 1 serves the first font and table 2 the second. Entry 0 is the text height in the
    // table's own units, so "AA" measures (10 + 10) / 20 = 1.0 heights.
    FontWidthTable& t1 = SourceFontWidths()[1];
    t1[0] = 20;
    t1['A'] = 10;  // the DXF font: "AA" is 1.0 text height wide
    // Fixed pitch: the CAD width of "AA" is 2.0, so the DXF text is stretched by 2.
    EXPECT_DOUBLE_EQ(TextWidthFactor(0, "AA"), 2.0);
    EXPECT_DOUBLE_EQ(TextWidthFactor(TextFlags::Mirrored, "AA"), 2.0);
    // The stretch of 2.0 times 0.75 for condensed text.
    EXPECT_DOUBLE_EQ(TextWidthFactor(TextFlags::Condensed, "AA"), 1.5);
    // The second font measures in its own table: there "AA" is 2.0 wide already.
    FontWidthTable& t2 = SourceFontWidths()[2];
    t2[0] = 10;
    t2['A'] = 10;
    // (10 + 10) / 10 = 2.0 heights in the table against the CAD width of 2.0, so no stretching is
    // needed.
    EXPECT_DOUBLE_EQ(TextWidthFactor(TextFlags::SecondFont, "AA"), 1.0);
    // Characters of width 0 in the table: the factor of a text without tables.
    EXPECT_DOUBLE_EQ(TextWidthFactor(0, "BB"), 1.4);
    EXPECT_DOUBLE_EQ(TextWidthFactor(TextFlags::Proportional, "BB"), 1.0);
    ResetFonts();
}

// Block names are the macro names upper-cased (a-z only) in Windows-1252; a character
// that it lacks becomes "_", so names that differ only there are one block.
TEST_F(EntityWriterTest, BlockNamesInWindows1252WithoutEscapes) {
    // The macro name as stored in the record, the name DxfBlockName gives for it, and the
    // Windows-1252 bytes that reach the file. The last two cases differ in the macro but share the
    // block "A_B".
    const struct {
        std::string macro, block, written;
    } cases[] = {
        {"ventil", "VENTIL", "VENTIL"},
        {Cp("tür"), Cp("TüR"), test::Ansi("TüR")},
        {Cp("Ölfaß"), Cp("ÖLFAß"), test::Ansi("ÖLFAß")},
        {Cp("a┼b"), "A_B", "A_B"},
        {Cp("a│b"), "A_B", "A_B"},
    };
    std::vector<DrawingRecord> refs;
    for (const auto& c : cases) {
        EXPECT_EQ(DxfBlockName(c.macro), c.block);
        refs.push_back(Element(ElementType::MacroRef, 0, 0));
        refs.back().SetMacroName(c.macro);
    }
    // An initializer list cannot be made from a vector, so a new case must be added here by hand
    // too; the size check below catches a forgotten one.
    const auto es = Entities({refs[0], refs[1], refs[2], refs[3], refs[4]});
    ASSERT_EQ(es.size(), std::size(cases));
    for (size_t i = 0; i < es.size(); ++i) EXPECT_EQ(es[i].Value(2), cases[i].written) << i;
}

TEST_F(EntityWriterTest, MacroReferenceScalesAndDesignations) {
    context.standardTextHeight = 10;
    DrawingRecord nearOne = Element(ElementType::MacroRef, 100, 50, 3);
    nearOne.SetMacroName("ventil");
    // Close enough to 1 to count as unscaled, so the INSERT carries no scale groups.
    nearOne.SetScale(1.00005);
    DrawingRecord mirrored = nearOne;
    mirrored.SetScale(-1);
    mirrored.SetDesignationPrefix("K");
    mirrored.SetDesignationNumber(1);
    mirrored.SetDesignationOffset(8, 4);
    DrawingRecord turned = mirrored;
    turned.SetScale(2);
    turned.SetAngle(90);
    turned.SetDesignationAngleSteps(2);  // 10 degrees
    DrawingRecord mirroredUp = mirrored;
    mirroredUp.SetDesignationAngleSteps(18);  // 90 degrees
    const auto es = Entities({nearOne, mirrored, turned, mirroredUp}, 0.5);
    // The first reference has no designation and gives one entity; the other three give an INSERT
    // followed by a TEXT.
    ASSERT_EQ(es.size(), 7u);
    EXPECT_EQ(es[0].type, "INSERT");
    // The reference itself goes on layer 0, while its designation below goes on the layer of the
    // record's level, 3.
    EXPECT_EQ(es[0].Value(8), "0");
    EXPECT_EQ(es[0].Value(2), "VENTIL");
    EXPECT_EQ(es[0].Values(41).size() + es[0].Values(42).size() + es[0].Values(50).size(), 0u);
    EXPECT_EQ(es[1].Value(41), "-1.0");
    EXPECT_EQ(es[1].Value(42), "1.0");
    // Mirrored: the designation moves by its own width (2 characters of height 10) to the
    // other side of its offset: (100 - (8 + 20), 50 + 4) x 0.5.
    EXPECT_EQ(es[2].type, "TEXT");
    EXPECT_EQ(es[2].Value(8), "3");
    EXPECT_EQ(es[2].Value(1), "K1");
    EXPECT_EQ(es[2].Value(10), "36.0");
    EXPECT_EQ(es[2].Value(20), "27.0");
    EXPECT_EQ(es[2].Value(40), "5.0");
    EXPECT_EQ(es[2].Value(50), "<none>");
    // Scale 2, macro angle 90: offset (16, 8) turned to (-8, 16); text angle 90 + 10.
    EXPECT_EQ(es[3].Value(50), "90.0");
    EXPECT_EQ(es[3].Value(41), "2.0");
    EXPECT_EQ(es[4].Value(10), "46.0");
    EXPECT_EQ(es[4].Value(20), "33.0");
    EXPECT_EQ(es[4].Value(40), "10.0");
    EXPECT_EQ(es[4].Value(50), "100.0");
    // Mirrored with the designation at 90 degrees: its width (20) is added along its own
    // direction, (8, 4 + 20), x mirrored to -8; the angle is mirrored to 270.
    EXPECT_EQ(es[6].Value(10), "46.0");
    EXPECT_EQ(es[6].Value(20), "37.0");
    // The unmirrored text would run up from 4 to 24. Begun at 24 and running down it covers the
    // same span on the mirrored side.
    EXPECT_EQ(es[6].Value(50), "270.0");
}

TEST_F(EntityWriterTest, DimensionWithArrowsOutside) {
    context.standardTextHeight = 2;
    DrawingRecord d = Element(ElementType::Dimension, 0, 0, 4);
    d.SetDimLength(5);
    d.SetSymbolScale(1.0);
    d.SetText("ABC");  // 6 wide: does not fit between arrows 2 long over 5
    // Eight entities: the dimension line, three lines for either arrow, and the text last.
    const auto es = Entities({d});
    ASSERT_EQ(es.size(), 8u);
    auto line = [](const DxfEntity& e) {
        return Lines{e.type, e.Value(8), e.Value(10), e.Value(20), e.Value(11), e.Value(21)};
    };
    // The line runs on past both ends of the measured span 0 to 5. The arrows stand outside it
    // with their tips at 0 and 5 and their bases at -2 and 7; the text starts at 8, beyond the
    // right base.
    EXPECT_EQ(line(es[0]), (Lines{"LINE", "4", "-4.0", "0.0", "18.0", "0.0"}));
    EXPECT_EQ(line(es[1]), (Lines{"LINE", "4", "-2.0", "0.6", "0.0", "0.0"}));
    EXPECT_EQ(line(es[2]), (Lines{"LINE", "4", "0.0", "0.0", "-2.0", "-0.6"}));
    EXPECT_EQ(line(es[3]), (Lines{"LINE", "4", "-2.0", "-0.6", "-2.0", "0.6"}));
    EXPECT_EQ(line(es[4]), (Lines{"LINE", "4", "7.0", "0.6", "5.0", "0.0"}));
    EXPECT_EQ(line(es[5]), (Lines{"LINE", "4", "5.0", "0.0", "7.0", "-0.6"}));
    EXPECT_EQ(line(es[6]), (Lines{"LINE", "4", "7.0", "-0.6", "7.0", "0.6"}));
    EXPECT_EQ(es[7].type, "TEXT");
    EXPECT_EQ(es[7].Value(10), "8.0");
    EXPECT_EQ(es[7].Value(20), "1.0");
    EXPECT_EQ(es[7].Value(40), "2.0");
    EXPECT_EQ(es[7].Value(41), "1.0");  // proportional
}

TEST_F(EntityWriterTest, DimensionInsideIsScaledBySymbolScale) {
    context.standardTextHeight = 2;
    DrawingRecord d = Element(ElementType::Dimension, 10, 0, 4);
    // The sign does not turn the dimension round: with angle 90 the line still runs up, from (10,
    // 0) to (10, 10).
    d.SetDimLength(-20);
    d.SetSymbolScale(0.5);
    d.SetText("AB");
    d.SetAngle(90);
    const auto es = Entities({d});
    ASSERT_EQ(es.size(), 8u);
    // Length 20 scaled to 10, upwards from (10, 0); text centred: ((20 - 4) / 2, 1) x 0.5.
    EXPECT_EQ(es[0].Value(10), "10.0");
    EXPECT_EQ(es[0].Value(21), "10.0");
    // The scaled text offset (4, 0.5) turned by 90 degrees is (-0.5, 4); added to (10, 0) it gives
    // (9.5, 4).
    EXPECT_EQ(es[7].Value(10), "9.5");
    EXPECT_EQ(es[7].Value(20), "4.0");
    EXPECT_EQ(es[7].Value(40), "1.0");
    EXPECT_EQ(es[7].Value(50), "90.0");
}

TEST_F(EntityWriterTest, RingsOblongRectangleAndArrow) {
    DrawingRecord ring = Element(ElementType::RoundRing, 10, 10);
    ring.SetSize1(8);
    ring.SetSize2(4);
    DrawingRecord octagon = Element(ElementType::OctagonRing);
    octagon.SetSize1(2);
    octagon.SetSize2(2);
    DrawingRecord square = Element(ElementType::SquareRing);
    square.SetSize1(4);
    square.SetSize2(0);
    square.SetAngle(90);
    DrawingRecord oblong = Element(ElementType::Oblong);
    oblong.SetSize1(4);
    oblong.SetOblongLength(10);
    DrawingRecord rect = Element(ElementType::Rectangle);
    rect.SetSizeX(10);
    rect.SetSizeY(4);
    rect.SetRectFilled(1);
    rect.SetLineType(2);
    DrawingRecord dashedRect = rect;
    dashedRect.SetRectFilled(0);
    DrawingRecord arrow = Element(ElementType::Arrow);
    arrow.SetArrowLength(10);
    // Positions taken, in this order: ring 4, octagon 10, square 6, oblong 6, both rectangles 6
    // each, arrow 1. The steps of i below follow these sizes, so a new or moved record shifts the
    // checks after it.
    const auto es = Entities({ring, octagon, square, oblong, rect, dashedRect, arrow});

    // Ring: width 2 on the circle of radius 3.
    EXPECT_EQ(es[0].Values(40), (Lines{"2.0"}));
    EXPECT_EQ(es[1].Value(10), "13.0");
    EXPECT_EQ(es[2].Value(10), "7.0");
    // Octagon of zero width, flats at +-1.
    size_t i = 4;
    EXPECT_EQ(es[i].type, "POLYLINE");
    EXPECT_EQ(es[i].Values(40), (Lines{"0.0"}));
    EXPECT_EQ(es[i + 1].Value(10), "1.0");
    // With the flats at distance 1 a corner lies tan(22.5 degrees) = 0.4142136 off the axis.
    EXPECT_EQ(es[i + 1].Value(20), "0.4142136");
    EXPECT_EQ(es[i + 8].Value(20), "-0.4142136");
    EXPECT_EQ(es[i + 9].type, "SEQEND");
    // Square ring turned by 90: first corner (1, 1) goes to (-1, 1).
    i += 10;
    EXPECT_EQ(es[i].Values(40), (Lines{"2.0"}));
    EXPECT_EQ(es[i + 1].Value(10), "-1.0");
    EXPECT_EQ(es[i + 1].Value(20), "1.0");
    // Oblong: bulges 1, 0, 1, 0 round the two ends.
    i += 6;
    EXPECT_EQ(es[i].Values(40), (Lines{"2.0"}));
    EXPECT_EQ(
        (Lines{es[i + 1].Value(42), es[i + 2].Value(42), es[i + 3].Value(42), es[i + 4].Value(42)}),
        (Lines{"1.0", "0.0", "1.0", "0.0"}));
    EXPECT_EQ(es[i + 1].Value(10), "1.0");
    EXPECT_EQ(es[i + 1].Value(20), "5.0");
    // Filled rectangle: solid, width half the smaller side, corners inset by half that.
    i += 6;
    EXPECT_EQ(es[i].Value(8), "1");
    // For 10 by 4 the width is 4 / 2 = 2. Strokes centred on y = 1 and y = 3 cover 0 to 2 and 2 to
    // 4, which leaves no gap.
    EXPECT_EQ(es[i].Values(40), (Lines{"2.0"}));
    EXPECT_EQ(es[i + 1].Value(10), "1.0");
    EXPECT_EQ(es[i + 3].Value(10), "9.0");
    EXPECT_EQ(es[i + 3].Value(20), "3.0");
    EXPECT_EQ(es[i + 5].Value(8), "1");
    // Thin rectangle keeps its line type but its end sits on the solid layer.
    i += 6;
    EXPECT_EQ(es[i].Value(8), "1-P");
    EXPECT_EQ(es[i].Value(40), "<none>");
    EXPECT_EQ(es[i + 1].Value(8), "1-P");
    EXPECT_EQ(es[i + 3].Value(10), "10.0");
    EXPECT_EQ(es[i + 5].Value(8), "1");
    // Arrow: a SOLID from the tip.
    i += 6;
    EXPECT_EQ(es[i].type, "SOLID");
    // Corners 12 and 13 both have x = 0, the tip; the other two form the base at x = 10.
    EXPECT_EQ((Lines{es[i].Value(10), es[i].Value(20), es[i].Value(11), es[i].Value(21),
                     es[i].Value(12), es[i].Value(13)}),
              (Lines{"10.0", "-1.3333", "10.0", "1.3333", "0.0", "0.0"}));
    EXPECT_EQ(es.size(), i + 1);
}

TEST_F(EntityWriterTest, TypesWithoutDxfFormAndNonElementsWriteNothing) {
    DrawingRecord deleted = Element(ElementType::Line);
    // Gives the line a length, so that the empty output is due to its status and not to a line
    // without extent.
    deleted.SetX2(5);
    deleted.SetStatus(1);
    EXPECT_EQ(Write({Element(ElementType::Type10), Element(ElementType::Type15),
                     Element(ElementType::Type16), Element(ElementType::DateStamp), deleted}),
              "");
}

// A whole small file through the real template, read back by the DXF peer.
TEST(DxfPeerTest, SmallFileThroughThePrologIsAuditClean) {
    test::TempDir dir;
    test::ResetWriters();
    StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
    StyleCount() = 0;
    const std::string prolog = test::ReadFile(std::string(HP_SOURCE_DIR) + "/data/PROLOG.DXF");
    ASSERT_FALSE(prolog.empty());
    // WriteProlog is given no path, so the template is copied into a directory that then becomes
    // the working one.
    dir.Write("PROLOG.DXF", prolog);
    test::ScopedCwd cwd(dir.Path());

    DxfExportContext c;
    c.unitLength = 0.1;
    c.standardTextHeight = 25;
    LevelUsage usage;
    // Level and line type pairs that the records below use: (1, 0) for those on the default level,
    // (1, 1) for the dashed line, (9, 2) for the ellipse and (0, 0) for the line in the block.
    // They are marked before WriteProlog runs.
    usage.Add(1, 0);
    usage.Add(1, 1);
    usage.Add(9, 2);
    usage.Add(0, 0);
    const std::string path = dir.File("TEST.DXF");
    ASSERT_EQ(OpenDxfOut(path), 0);
    WriteHeaderSection();
    MarkLevelsInUse(usage);
    WriteProlog();
    BeginBlocks();
    WriteGroup(0, "BLOCK");
    WriteLayer(BlockLevel, 0);
    WriteGroup(2, "M1");
    WriteGroupInt(70, 64);
    WriteGroupReal(10, 0);
    WriteGroupReal(20, 0);
    DrawingRecord l = Element(ElementType::Line, 0, 0, 0);
    l.SetX2(100);
    WriteElement(l, c, test::DxfEntities());
    WriteGroup(0, "ENDBLK");
    WriteLayer(BlockLevel, 0);
    EndSection();
    BeginEntities();
    DrawingRecord m = Element(ElementType::MacroRef, 500, 500);
    // The lower-case name has to find the block written above as "M1"; it does so because block
    // names are upper-cased.
    m.SetMacroName("m1");
    m.SetScale(-1);
    m.SetDesignationPrefix("K");
    m.SetDesignationNumber(7);
    DrawingRecord dashedLine = l;
    dashedLine.SetLevel(1);
    dashedLine.SetLineType(1);
    DrawingRecord d = Element(ElementType::Dimension, 0, 100);
    d.SetDimLength(300);
    d.SetSymbolScale(1);
    d.SetText("30");
    DrawingRecord ellipse = Arc(0, 360, 300, 100, 0, 2);
    ellipse.SetLevel(9);
    DrawingRecord ring = Element(ElementType::RoundRing, 50, 50);
    ring.SetSize1(20);
    DrawingRecord arrow = Element(ElementType::Arrow, 10, 10);
    arrow.SetArrowLength(30);
    for (const DrawingRecord& r : {m, dashedLine, d, ellipse, ring, arrow,
                                   Text("\xED"
                                        "10^2")}) {
        WriteElement(r, c, test::DxfEntities());
    }
    WriteFileEnd();
    // The end mark comes after the EOF group, and the file is closed before the peer opens it.
    WriteDxfByte(DxfEndOfFileMark);
    CloseDxfOut();

    const test::PeerReport peer = test::CheckDxfWithPeer(path, 3);
    // Without the peer program the test ends here as skipped, after the writing steps have run.
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    ASSERT_TRUE(peer.readable) << peer.output;
    EXPECT_EQ(peer.auditErrors, 0) << peer.output;
    EXPECT_EQ(peer.auditFixes, 0) << peer.output;
    EXPECT_EQ(peer.entities.at("INSERT"), 1);
    // The designation K7, the dimension's text and the record of type Text.
    EXPECT_EQ(peer.entities.at("TEXT"), 3);
    // The dashed line plus seven from the dimension, one for its line and six for its arrows. The
    // line inside M1 is counted with the block instead.
    EXPECT_EQ(peer.entities.at("LINE"), 8);
    EXPECT_EQ(peer.entities.at("POLYLINE"), 2);
    EXPECT_EQ(peer.entities.at("SOLID"), 1);
    EXPECT_EQ(peer.blocks, (std::vector<std::string>{"M1"}));
    EXPECT_EQ(peer.blockEntities.at("M1").at("LINE"), 1);
    for (const char* layer : {"0", "1", "1-S", "B-P", "8"}) {
        EXPECT_NE(std::find(peer.layers.begin(), peer.layers.end(), layer), peer.layers.end())
            << layer;
    }
    ASSERT_GE(peer.first.size(), 1u);
    EXPECT_EQ(peer.first[0].type, "INSERT");
    // 500 drawing units x 0.1.
    EXPECT_DOUBLE_EQ(peer.first[0].points.at(0).first, 50.0);
}

}  // namespace
}  // namespace hp
