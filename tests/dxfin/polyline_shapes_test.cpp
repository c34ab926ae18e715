/*
 * Checks how polyline segments, given as meta items, become drawing records: closed runs of
 * segments turn into one rectangle, ring, circle or oblong, and what matches no shape comes out as
 * lines, arcs, arrows or hatching. The tests build items with the fixture's helpers, pass them
 * through Convert or ConvertOne and compare the records field by field. The last argument of
 * StraightItem and ArcItem is true for the item that opens a polyline and false for one that
 * continues it, so it decides which segments belong together. TaperedArc is also called directly,
 * with a callback that collects its records.
 */
#include "dxfin/polyline_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dxfin/shape_fixture.h"

namespace hp {
namespace {

using test::ArcItem;
using test::LineItem;
using test::PolylineItems;
using test::ShapeLevel;
using test::ShapeLineType;
using test::ShapeSerial;
using test::StraightItem;

class PolylineTest : public test::ShapeTest {};

// Takes the first list by value and extends that copy, so calls can be nested and the shared lists
// of a test stay unchanged for its later cases.
std::vector<MetaItem> Joined(std::vector<MetaItem> a, const std::vector<MetaItem>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The closed polylines of four straight segments.
TEST_F(PolylineTest, FourSegmentsBecomeARectangleOrASquareRing) {
    // The same rectangle in both directions of travel. Both must give the same record, with its
    // origin at the lower left corner and angle 0, although the first segment of cw runs upwards.
    const std::vector<RealPoint> ccw = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    const std::vector<RealPoint> cw = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    struct Case {
        std::string name;
        std::vector<RealPoint> vertices;
        double width;
        uint8_t type;
        // What size1 and size2 mean depends on the type: for a rectangle they are its two sides,
        // for a square ring the inner and the outer side. The check loop below picks the accessors
        // to match.
        int16_t x, y, angle, size1, size2;  // Rectangle: sizeX, sizeY
        int16_t pen;
        uint8_t filled, lineType;
    };
    // The pen runs along the middle of the segments, so a width moves the outline out by half on
    // each side: width 10 puts the corner at 0 - 5 = -5 and makes the sides 100 + 10 and 50 + 10.
    // Width 50 leaves no opening in the short side (50 - 50 = 0), so the record is filled with pen
    // 0 and sides of 150 and 100. The square of side 20 and width 2 has its centre as position and
    // the sides 20 - 2 = 18 and 20 + 2 = 22. The line type is expected only where the width is 0.
    const Case cases[] = {
        {"counter-clockwise", ccw, 0, ElementType::Rectangle, 0, 0, 0, 100, 50, 0, 0,
         ShapeLineType},
        {"clockwise", cw, 0, ElementType::Rectangle, 0, 0, 0, 100, 50, 0, 0, ShapeLineType},
        {"width 10", ccw, 10, ElementType::Rectangle, -5, -5, 0, 110, 60, 10, 0, 0},
        {"width 10 clockwise", cw, 10, ElementType::Rectangle, -5, -5, 0, 110, 60, 10, 0, 0},
        {"width 50", ccw, 50, ElementType::Rectangle, -25, -25, 0, 150, 100, 0, 1, 0},
        {"turned by 90",
         {{0, 0}, {0, 100}, {-50, 100}, {-50, 0}},
         0,
         ElementType::Rectangle,
         0,
         0,
         90,
         100,
         50,
         0,
         0,
         ShapeLineType},
        {"square ring",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
         2,
         ElementType::SquareRing,
         10,
         10,
         0,
         18,
         22,
         0,
         0,
         0},
        {"square of width 0",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
         0,
         ElementType::Rectangle,
         0,
         0,
         0,
         20,
         20,
         0,
         0,
         ShapeLineType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingRecord r = ConvertOne(PolylineItems(c.vertices, c.width));
        EXPECT_EQ(r.ElementType(), c.type);
        EXPECT_EQ(r.X(), c.x);
        EXPECT_EQ(r.Y(), c.y);
        EXPECT_EQ(r.Angle(), c.angle);
        EXPECT_EQ(r.Level(), ShapeLevel);
        EXPECT_EQ(r.SerialNumber(), ShapeSerial);
        // Pen, fill and line type are compared for rectangles only. For the square ring the width
        // is already contained in its two sizes.
        if (c.type == ElementType::Rectangle) {
            EXPECT_EQ(r.SizeX(), c.size1);
            EXPECT_EQ(r.SizeY(), c.size2);
            EXPECT_EQ(r.RectPenWidth(), c.pen);
            EXPECT_EQ(r.RectFilled(), c.filled);
            EXPECT_EQ(r.LineType(), c.lineType);
        } else {
            EXPECT_EQ(r.Size1(), c.size1);
            EXPECT_EQ(r.Size2(), c.size2);
        }
    }
}

TEST_F(PolylineTest, FourSegmentsThatAreNoClosedRectangleStayLines) {
    const std::vector<std::vector<RealPoint>> shapes = {
        {{0, 0}, {100, 0}, {90, 50}, {0, 50}},  // no right angles
    };
    // Four records mean that each segment was converted by itself and nothing was merged.
    for (const auto& v : shapes) EXPECT_EQ(Convert(PolylineItems(v, 0)).size(), 4u);
    // Open: the last segment ends away from the start.
    std::vector<MetaItem> open = PolylineItems({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 0);
    // Moves the end of the last segment from (0, 0) to (0, 1). A gap of one unit is enough to
    // leave the outline open.
    open[3].SetPoint(meta::SegmentEndX, {0, 1});
    EXPECT_EQ(Convert(open).size(), 4u);
    // A following segment of another width.
    std::vector<MetaItem> widths = PolylineItems({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 2);
    // The third segment now runs from width 2 to 6 while the others keep 2. One rectangle record
    // has a single pen width and could not show this.
    widths[2].SetReal(meta::SegmentEndWidth, 6);
    for (const DrawingRecord& r : Convert(widths)) EXPECT_EQ(r.ElementType(), ElementType::Line);
}

TEST_F(PolylineTest, SingleSegmentAsLongAsItIsWideIsAFilledSquare) {
    // Length and width are both 10, so the stroke covers a square of side 10. Its centre is the
    // middle of the segment, (0, 5), the inner size is 0 because nothing is left open, and the
    // angle of 90 is the direction of the segment.
    const DrawingRecord r = ConvertOne({StraightItem({0, 0}, {0, 10}, 10, 10, true)});
    EXPECT_EQ(r.ElementType(), ElementType::SquareRing);
    EXPECT_EQ(r.Size1(), 0);
    EXPECT_EQ(r.Size2(), 10);
    EXPECT_EQ(r.X(), 0);
    EXPECT_EQ(r.Y(), 5);
    EXPECT_EQ(r.Angle(), 90);
    // Longer than wide: a line with that pen width.
    const DrawingRecord line = ConvertOne({StraightItem({0, 0}, {0, 20}, 10, 10, true)});
    EXPECT_EQ(line.ElementType(), ElementType::Line);
    // At length 20 the same pen covers more than a square, so the segment stays a line and passes
    // its width on as the pen.
    EXPECT_EQ(line.LinePenWidth(), 10);
}

TEST_F(PolylineTest, TaperFromNothingIsAnArrowWithItsTipAtTheNarrowEnd) {
    struct Case {
        std::vector<MetaItem> items;
        // Index of the record that must be the arrow. It can be counted in items because each item
        // gives exactly one record here, which the size check in the loop ensures.
        size_t arrowAt;
    };
    // Both arrows have their tip at (0, 0) and are 15 long. The first is drawn from the tip to the
    // wide end, the second from the wide end to the tip.
    const Case cases[] = {
        // The last segment of a polyline, widening from its start.
        {{StraightItem({-20, 0}, {0, 0}, 0, 0, true), StraightItem({0, 0}, {15, 0}, 0, 4, false)},
         1},
        // One segment narrowing towards its end.
        {{StraightItem({15, 0}, {0, 0}, 4, 0, true)}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<DrawingRecord> out = Convert(c.items);
        ASSERT_EQ(out.size(), c.items.size());
        const DrawingRecord& r = out[c.arrowAt];
        EXPECT_EQ(r.ElementType(), ElementType::Arrow);
        EXPECT_NEAR(r.ArrowLength(), 15, 1e-9);
        EXPECT_EQ(r.X(), 0);
        EXPECT_EQ(r.Y(), 0);
        // The angle points from the tip to the wide end and does not follow the drawing direction:
        // the second case is drawn towards 180 degrees and still gives 0.
        EXPECT_EQ(r.Angle(), 0);
    }
    // Followed by a further segment it is no arrow head.
    const std::vector<DrawingRecord> middle = Convert(
        {StraightItem({0, 0}, {15, 0}, 0, 4, true), StraightItem({15, 0}, {30, 0}, 4, 4, false)});
    // The widening segment is now the first of two in one polyline, so the same taper from 0 to 4
    // must not become an arrow.
    for (const DrawingRecord& r : middle) EXPECT_NE(r.ElementType(), ElementType::Arrow);
}

TEST_F(PolylineTest, SegmentOfConstantWidthIsALineWithThatPen) {
    struct Case {
        double ws, we;
        int16_t pen;
        uint8_t lineType;
    };
    // A small change of width still counts as constant. The expected pens fit the mean width cut
    // to a whole number: 2 to 5 has the mean 3.5 and gives 3, 0 to 1.4 has 0.7 and gives 0. The
    // line type follows the resulting pen, so the last case keeps it although its end width is not
    // 0.
    const Case cases[] = {
        {0, 0, 0, ShapeLineType}, {3, 3, 3, 0}, {2, 5, 3, 0}, {0, 1.4, 0, ShapeLineType}};
    for (const Case& c : cases) {
        const DrawingRecord r = ConvertOne({StraightItem({0, 0}, {100, 0}, c.ws, c.we, true)});
        EXPECT_EQ(r.ElementType(), ElementType::Line) << c.ws << "-" << c.we;
        EXPECT_EQ(r.LinePenWidth(), c.pen) << c.ws << "-" << c.we;
        EXPECT_EQ(r.LineType(), c.lineType) << c.ws << "-" << c.we;
        EXPECT_EQ(r.X2(), 100);
    }
}

TEST_F(PolylineTest, SegmentWideningFrom2To10IsHatchedNotALine) {
    const std::vector<DrawingRecord> out = Convert({StraightItem({0, 0}, {100, 0}, 2, 10, true)});
    // The outline takes the records 0 to 3 and the hatch starts at 4. The test stops here if there
    // are fewer, before the fixed indexes are read.
    ASSERT_GT(out.size(), 4u);
    // The outline: the quadrilateral of the segment's edges (shortest edge 2: outline pen
    // 1, hatch pen 2, spacing 2).
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i].LinePenWidth(), 1);
    // The first outline line is the edge on the right of the drawing direction. It lies half the
    // width off the axis: 2 / 2 = 1 at the start and 10 / 2 = 5 at the end.
    EXPECT_EQ(out[0].Y(), -1);
    EXPECT_EQ(out[0].Y2(), -5);
    std::vector<int> ys;
    for (size_t i = 4; i < out.size(); ++i) {
        const DrawingRecord& r = out[i];
        EXPECT_EQ(r.ElementType(), ElementType::Line);
        EXPECT_EQ(r.LinePenWidth(), 2);
        EXPECT_EQ(r.LineType(), 0);
        EXPECT_EQ(r.SerialNumber(), ShapeSerial);
        EXPECT_EQ(r.Y(), r.Y2()) << "along the segment";
        // The hatch lines share only the wide end. The half width at x is 1 + 4x / 100, so a
        // height of 4 lies inside the outline only from about x = 75 on.
        EXPECT_EQ(r.X2(), 100);
        ys.push_back(r.Y());
    }
    // Five lines with pen 2 at a spacing of 2 fill the wide end from -5 to 5 without a gap: the
    // line at 4 covers 3 to 5, the next one 1 to 3.
    EXPECT_EQ(ys, (std::vector<int>{4, 2, 0, -2, -4}));

    // Drawn upwards the quadrilateral and its hatch turn with the segment.
    const std::vector<DrawingRecord> up = Convert({StraightItem({0, 0}, {0, 100}, 2, 10, true)});
    ASSERT_GT(up.size(), 4u);
    // A turn by 90 degrees takes (x, y) to (-y, x), so the edge from (0, -1) to (100, -5) becomes
    // (1, 0) to (5, 100).
    EXPECT_EQ(up[0].X(), 1);
    EXPECT_EQ(up[0].Y(), 0);
    EXPECT_EQ(up[0].X2(), 5);
    EXPECT_EQ(up[0].Y2(), 100);
    std::vector<int> xs;
    for (size_t i = 4; i < up.size(); ++i) {
        EXPECT_EQ(up[i].X(), up[i].X2());
        EXPECT_EQ(up[i].Y2(), 100);
        xs.push_back(up[i].X());
    }
    // The order of the hatch turns with the segment as well: the line at height 4 becomes the one
    // at x = -4, so the list now rises.
    EXPECT_EQ(xs, (std::vector<int>{-4, -2, 0, 2, 4}));
}

TEST_F(PolylineTest, EightSegmentsTurningBy45DegreesAreAnOctagonRing) {
    // The distance across the flats is 40, which puts the corners at 20 / cos(22.5) = 21.65 from
    // the centre.
    const double across = 40, circum = across / 2 / std::cos(DegToRad(22.5));
    std::vector<RealPoint> v;
    for (int k = 0; k < 8; ++k) {
        double s, c;
        // Corners at 22.5, 67.5 and so on make the flats face 0, 45 and 90 degrees. The sine comes
        // back before the cosine.
        SinCosDeg(22.5 + 45 * k, s, c);
        v.push_back({100 + circum * c, 100 + circum * s});
    }
    const DrawingRecord r = ConvertOne(PolylineItems(v, 2));
    EXPECT_EQ(r.ElementType(), ElementType::OctagonRing);
    EXPECT_EQ(r.X(), 100);
    EXPECT_EQ(r.Y(), 100);
    EXPECT_EQ(r.Angle(), 0);
    // The width of 2 adds half on each of two opposite sides: 40 + 2 outside and 40 - 2 inside.
    // The outer size comes first here, while the square ring has the inner one first.
    EXPECT_EQ(r.Size1(), 42);
    EXPECT_EQ(r.Size2(), 38);
    EXPECT_EQ(r.SerialNumber(), ShapeSerial);
    // Started at another vertex the octagon turns with its first segment.
    std::rotate(v.begin(), v.begin() + 1, v.end());
    // The outline covers the same area as before, since an octagon repeats every 45 degrees. Only
    // the starting corner has changed, and the angle must show it.
    EXPECT_EQ(ConvertOne(PolylineItems(v, 2)).Angle(), 45);
}

TEST_F(PolylineTest, TwoHalfCirclesAreARoundRingOrAFullCircle) {
    struct Case {
        double radius, width, start;
        uint8_t type;
        int16_t size1, size2;  // Arc: radius, pen width
    };
    // Ring sizes are diameters: radius 5 and width 2 give 10 + 2 = 12 and 10 - 2 = 8. With width
    // 12 the inner one would be 10 - 12 = -2 and becomes 0. The circles of radius 150 are expected
    // as arcs, which store the radius and the pen width themselves.
    const Case cases[] = {
        {5, 2, 0, ElementType::RoundRing, 12, 8},
        {5, 2, 270, ElementType::RoundRing, 12, 8},  // the second half ends beyond 360
        {5, 12, 0, ElementType::RoundRing, 22, 0},   // inner size clamped to 0
        {150, 2, 0, ElementType::Arc, 150, 2},
        {150, 0, 90, ElementType::Arc, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const DrawingRecord r = ConvertOne(
            {ArcItem({50, 60}, c.radius, c.start, c.start + 180, c.width, c.width, true),
             ArcItem({50, 60}, c.radius, c.start + 180, c.start + 360, c.width, c.width, false)});
        EXPECT_EQ(r.ElementType(), c.type);
        EXPECT_EQ(r.X(), 50);
        EXPECT_EQ(r.Y(), 60);
        if (c.type == ElementType::RoundRing) {
            EXPECT_EQ(r.Size1(), c.size1);
            EXPECT_EQ(r.Size2(), c.size2);
        } else {
            EXPECT_EQ(r.RadiusX(), c.size1);
            EXPECT_EQ(r.RadiusY(), c.size1);
            EXPECT_EQ(r.ArcPenWidth(), c.size2);
            // A full circle is written from 0 to 360 wherever its halves began. The last case
            // starts at 90 and must give the same angles.
            EXPECT_EQ(r.StartAngle(), 0);
            EXPECT_EQ(r.EndAngle(), 360);
            EXPECT_EQ(r.ArcFilled(), 0);
            // A circle of width 0 keeps the line type of its polyline.
            EXPECT_EQ(r.LineType(), c.width == 0 ? ShapeLineType : 0);
        }
    }
    // Two halves about different centres are two arcs.
    EXPECT_EQ(
        Convert({ArcItem({0, 0}, 5, 0, 180, 2, 2, true), ArcItem({1, 0}, 5, 180, 360, 2, 2, false)})
            .size(),
        2u);
}

TEST_F(PolylineTest, ArcStraightArcStraightIsAnOblong) {
    // Two half circles of radius 10 around (0, 0) and (30, 0), joined by two sides of 30. The
    // second arc ends at 450 and not at 90, so its end angle stays above its start angle.
    const std::vector<MetaItem> items = {
        ArcItem({0, 0}, 10, 90, 270, 2, 2, true),
        StraightItem({0, -10}, {30, -10}, 2, 2, false),
        ArcItem({30, 0}, 10, 270, 450, 2, 2, false),
        StraightItem({30, 10}, {0, 10}, 2, 2, false),
    };
    const DrawingRecord r = ConvertOne(items);
    EXPECT_EQ(r.ElementType(), ElementType::Oblong);
    // The position is the middle between the two arc centres, and the length is their distance of
    // 30, without the round ends.
    EXPECT_EQ(r.X(), 15);
    EXPECT_EQ(r.Y(), 0);
    EXPECT_EQ(r.OblongLength(), 30);
    // The sides run along the X axis and the angle is still 270, so it must not be read as the
    // direction of the sides.
    EXPECT_EQ(r.Angle(), 270);
    // Outer and inner size across the oblong: twice the radius of 10, plus and minus the width of
    // 2.
    EXPECT_EQ(r.Size1(), 22);
    EXPECT_EQ(r.Size2(), 18);
    // Straight sides shorter than the distance of the centres: no oblong.
    std::vector<MetaItem> bad = items;
    // The fourth item now ends at (5, 10), 25 long instead of 30, and no longer meets the start of
    // the first arc at (0, 10).
    bad[3].SetPoint(meta::SegmentEndX, {5, 10});
    EXPECT_EQ(Convert(bad).size(), 4u);
}

TEST_F(PolylineTest, ArcOfConstantWidthIsAnArcWithThatPen) {
    struct Case {
        double radius, width;
        int16_t pen, radiusOut;
        uint8_t filled, lineType;
    };
    // In the third case the band reaches from 1 - 2 = -1 to 1 + 2 = 3. With no hole left, it
    // becomes a filled arc of radius 3 with pen 0. Its line type is still 0, because the polyline
    // had a width.
    const Case cases[] = {
        {10, 2, 2, 10, 0, 0},
        {10, 0, 0, 10, 0, ShapeLineType},
        {1, 4, 0, 3, 1, 0},  // the band covers the centre
    };
    for (const Case& c : cases) {
        const DrawingRecord r =
            ConvertOne({ArcItem({5, 5}, c.radius, 350, 370, c.width, c.width, true)});
        EXPECT_EQ(r.ElementType(), ElementType::Arc) << c.radius;
        EXPECT_EQ(r.ArcPenWidth(), c.pen);
        EXPECT_EQ(r.RadiusX(), c.radiusOut);
        EXPECT_EQ(r.RadiusY(), c.radiusOut);
        EXPECT_EQ(r.ArcFilled(), c.filled);
        EXPECT_EQ(r.LineType(), c.lineType);
        EXPECT_EQ(r.StartAngle(), 350);
        // Angles beyond 360 are kept as they are. Reduced to 10, the end would lie below the start
        // of 350.
        EXPECT_EQ(r.EndAngle(), 370);
    }
}

TEST_F(PolylineTest, ArcWideningFrom0To10IsAChainOfLinesInTwoDegreeSteps) {
    const std::vector<DrawingRecord> out = Convert({ArcItem({0, 0}, 300, 0, 90, 0, 10, true)});
    // 90 degrees in steps of 2 make 45 lines. At radius 300 a step is about 10.5 units long, more
    // than the widest pen of 10, so no steps are joined.
    ASSERT_EQ(out.size(), 45u);
    IntPoint prev{300, 0};
    for (size_t i = 0; i < out.size(); ++i) {
        const DrawingRecord& r = out[i];
        const double a = 2.0 * static_cast<double>(i + 1);
        EXPECT_EQ(r.ElementType(), ElementType::Line);
        // The pen is that of the end of the step: 10 * 2 / 90 = 0.2 gives 0 for the first line,
        // and the last one reaches the full 10.
        EXPECT_EQ(r.LinePenWidth(), RoundToInt(10 * a / 90));
        // Each line must start at the rounded end of the one before, so that rounding opens no
        // gaps in the chain.
        EXPECT_EQ(r.X(), prev.x);
        EXPECT_EQ(r.Y(), prev.y);
        EXPECT_EQ(r.X2(), RoundToInt(300 * std::cos(DegToRad(a))));
        EXPECT_EQ(r.Y2(), RoundToInt(300 * std::sin(DegToRad(a))));
        EXPECT_EQ(r.SerialNumber(), ShapeSerial);
        prev = {r.X2(), r.Y2()};
    }
    EXPECT_EQ(out.back().LinePenWidth(), 10);
}

TEST(TaperedArc, ShortStepsAreJoinedUntilTheyOutgrowThePen) {
    // This test runs without the fixture, so it sets the shared geometry state and the rotation
    // itself before it calls TaperedArc.
    ResetGeometry();
    SetRotation(0);
    std::vector<DrawingRecord> out;
    DrawingRecord tmpl;
    tmpl.SetSerialNumber(7);
    // Radius 30: 2-degree steps of about 1 unit, a line only every 3 units and at the end.
    TaperedArc({0, 0}, 30, 30, 0, 2, 0, 90, tmpl,
               [&](const DrawingRecord& r) { out.push_back(r); });
    // The arc is 30 * pi / 2 = 47 units long, so a line every 3 units makes about 15. The bounds
    // only have to tell this from the 45 single steps.
    ASSERT_GT(out.size(), 10u);
    ASSERT_LT(out.size(), 45u);
    EXPECT_EQ(out.back().X2(), 0);
    EXPECT_EQ(out.back().Y2(), 30);
    for (const DrawingRecord& r : out) EXPECT_EQ(r.SerialNumber(), 7);
    // Equal angles draw nothing; the other radii take coarser steps.
    out.clear();
    // 45 and 405 are a full turn apart and count as equal angles, so this call does not draw a
    // full ring.
    TaperedArc({0, 0}, 30, 30, 0, 2, 45, 405, tmpl,
               [&](const DrawingRecord& r) { out.push_back(r); });
    EXPECT_TRUE(out.empty());
    // Radius 8 takes 10-degree steps: a line once the chord exceeds 3, at 30, 60 and 90.
    out.clear();
    TaperedArc({0, 0}, 8, 8, 0, 0, 0, 90, tmpl, [&](const DrawingRecord& r) { out.push_back(r); });
    // The chord over 20 degrees is 2 * 8 * sin(10) = 2.8 and still too short, the one over 30
    // degrees is 4.1. Three steps therefore go into each line, and 90 / 30 = 3 lines remain.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].X2(), RoundToInt(8 * std::cos(DegToRad(30))));
    EXPECT_EQ(out[0].Y2(), 4);
}

// A shape is recognised when its segments are the last items of the input, when one more
// item follows, and while more input follows; a further segment of its polyline spoils it.
TEST_F(PolylineTest, ShapesAreRecognisedOnlyWithExactlyTheirSegments) {
    const std::vector<MetaItem> rectangle =
        PolylineItems({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 0);
    const std::vector<MetaItem> circle = {ArcItem({0, 0}, 5, 0, 180, 2, 2, true),
                                          ArcItem({0, 0}, 5, 180, 360, 2, 2, false)};
    std::vector<MetaItem> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(LineItem({0, double(i)}, {10, double(i)}));
    const MetaItem nextPolyline = StraightItem({0, 0}, {100, 0}, 0, 0, true);
    // Starts at (0, 0), where the rectangle closes, and continues its polyline because the last
    // argument is false. nextPolyline starts at the same point but opens a new polyline, which
    // leaves the rectangle intact.
    const MetaItem further = StraightItem({0, 0}, {0, -10}, 0, 0, false);

    struct Case {
        std::string name;
        std::vector<MetaItem> items;
        uint8_t first;
        size_t records;
    };
    // A recognised shape counts as one record and each plain line as one more: the rectangle and
    // eight lines give 9, and eight lines on both sides of it give 17. With the fifth segment, the
    // rectangle falls apart into five lines.
    const Case cases[] = {
        {"rectangle at the end", rectangle, ElementType::Rectangle, 1},
        {"rectangle, one line", Joined(rectangle, {lines[0]}), ElementType::Rectangle, 2},
        {"rectangle, more input", Joined(rectangle, lines), ElementType::Rectangle, 9},
        {"rectangle, next polyline", Joined(rectangle, {nextPolyline}), ElementType::Rectangle, 2},
        {"rectangle and a fifth segment", Joined(rectangle, {further}), ElementType::Line, 5},
        {"circle at the end", circle, ElementType::RoundRing, 1},
        {"circle, one line", Joined(circle, {lines[0]}), ElementType::RoundRing, 2},
        {"circle, more input", Joined(circle, lines), ElementType::RoundRing, 9},
        {"lines, then rectangle, lines", Joined(Joined(lines, rectangle), lines), ElementType::Line,
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DrawingRecord> out = Convert(c.items);
        ASSERT_EQ(out.size(), c.records);
        EXPECT_EQ(out[0].ElementType(), c.first);
    }
    // The rectangle between the lines is recognised too.
    const std::vector<DrawingRecord> between = Convert(Joined(Joined(lines, rectangle), lines));
    // The eight lines before it take the records 0 to 7, so the rectangle is record 8.
    EXPECT_EQ(between[8].ElementType(), ElementType::Rectangle);
}

// Values that are no numbers, infinite or far beyond the drawing's coordinates end in
// a bounded number of records, never in a hang or a crash.
TEST_F(PolylineTest, ExtremeValuesGiveABoundedOutput) {
    // The 0 makes parts of the items collapse: the rectangle below then has no extent in X, and
    // one of the arcs has radius 0.
    const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e9, 0};
    for (double v : odd) {
        SCOPED_TRACE(v);
        // The odd value is used in turn as an end point, width, centre, radius, start angle and
        // corner, so that the straight, arc and solid conversions all meet it.
        std::vector<MetaItem> items = {
            StraightItem({0, 0}, {v, 10}, 2, 10, true),
            StraightItem({v, 10}, {v, v}, v, 0, false),
            ArcItem({v, 0}, 30, 0, 90, 0, v, true),
            ArcItem({0, 0}, v, v, 90, 0, 10, true),
            test::SolidItem({{0, 0}, {v, 0}, {0, 5}, {v, v}}, 4),
            test::SolidItem({{0, 0}, {1e6, 0}, {0, v}}, 3),
        };
        const std::vector<MetaItem> shape = PolylineItems({{0, 0}, {v, 0}, {v, 50}, {0, 50}}, 2);
        items.insert(items.end(), shape.begin(), shape.end());
        // Only the number of records is limited. What they contain for such values is left open.
        EXPECT_LT(Convert(items).size(), 100000u);
    }
}

}  // namespace
}  // namespace hp
