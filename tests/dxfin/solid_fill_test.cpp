/*
 * Checks how a filled solid becomes drawing records, at two levels. The SolidTest cases push an
 * item through the fixture's queue and look at the outcome: one rectangle, one arrow, an outline
 * followed by hatch lines, or a fatal end. The later cases call the geometry steps directly, with
 * records gathered by a local sink where records are written. Those steps are the rectangle test,
 * the crossing of a scan position with an edge, the sorting of crossings, and the pairing of
 * crossings into lines. Expected values are whole drawing units, so several checks allow for
 * rounding.
 */
#include "dxfin/solid_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "dxfin/shape_fixture.h"
#include "frame/ends.h"
#include "platform/cp437.h"
#include "platform/program_end.h"

namespace hp {
namespace {

using test::ShapeLevel;
using test::ShapeSerial;
using test::SolidItem;

// Gathers records for tests that call a writer directly instead of going through Convert. The sink
// holds a pointer to this object, so the object must stay in place and outlive each sink taken
// from it.
struct Collected {
    std::vector<DrawingRecord> records;
    RecordSink Sink() {
        return [this](const DrawingRecord& r) { records.push_back(r); };
    }
};

class SolidTest : public test::ShapeTest {};

TEST_F(SolidTest, RectangleInEitherCornerOrderIsOneFilledRectangle) {
    struct Case {
        RealPoint c1, c2, c3, c4;
        int16_t x, y, angle;
    };
    // The first edge gives the angle: in the second case it runs from (100, 0) to (0, 0), hence
    // 180. Width and height stay positive, so the anchor moves to the third corner (100, 50), from
    // which a 100 by 50 rectangle turned by 180 degrees covers the same area.
    const Case cases[] = {
        {{0, 0}, {100, 0}, {0, 50}, {100, 50}, 0, 0, 0},
        {{100, 0}, {0, 0}, {100, 50}, {0, 50}, 100, 50, 180},
    };
    for (const Case& c : cases) {
        const DrawingRecord r = ConvertOne({SolidItem({c.c1, c.c2, c.c3, c.c4}, 4)});
        EXPECT_EQ(r.ElementType(), ElementType::Rectangle);
        EXPECT_EQ(r.X(), c.x);
        EXPECT_EQ(r.Y(), c.y);
        EXPECT_EQ(r.Angle(), c.angle);
        EXPECT_EQ(r.SizeX(), 100);
        EXPECT_EQ(r.SizeY(), 50);
        EXPECT_EQ(r.RectFilled(), 1);
        EXPECT_EQ(r.RectPenWidth(), 0);
        // The item itself is dashed (ShapeLineType), but its filled rectangle is expected with a
        // solid line type. Level and serial number do carry over.
        EXPECT_EQ(r.LineType(), LineType::Solid);
        EXPECT_EQ(r.Level(), ShapeLevel);
        EXPECT_EQ(r.SerialNumber(), ShapeSerial);
    }
}

TEST_F(SolidTest, RectangleIsPlacedRelativeToTheOriginAndScaled) {
    // Scaling applies after the origin is subtracted: corner (10, 10) lands on 0, and the 50 by 25
    // solid becomes 100 by 50.
    CoordinateScale() = 2;
    std::vector<DrawingRecord> out =
        Convert({SolidItem({{10, 10}, {60, 10}, {10, 35}, {60, 35}}, 4)}, {10, 10});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].X(), 0);
    EXPECT_EQ(out[0].SizeX(), 100);
    EXPECT_EQ(out[0].SizeY(), 50);
}

TEST_F(SolidTest, SlenderTriangleIsAnArrowFromItsApexTowardsTheBase) {
    // Height of an isosceles triangle with legs of 15 and a base of 4, about 14.87. The base is
    // short enough against the legs for an arrow; the wide triangle further down has the same legs
    // over a base of 10.
    const double h = std::sqrt(15.0 * 15.0 - 2.0 * 2.0);
    struct Case {
        double turn;  // the whole triangle turned about the origin
        int16_t angle;
        uint8_t count;  // a fourth corner equal to the third is a triangle too
    };
    // Unturned, the apex is on top and the arrow points down at 270. Turning adds to that: 30
    // gives 300, and 90 gives 360, which is written as 0.
    const Case cases[] = {{0, 270, 3}, {30, 300, 3}, {90, 0, 4}};
    for (const Case& c : cases) {
        SetRotation(c.turn);
        RealPoint p1{-2, 0}, p2{2, 0}, apex{0, h};
        for (RealPoint* p : {&p1, &p2, &apex}) ApplyRotation(p->x, p->y);
        MetaItem item = SolidItem({p1, p2, apex, apex}, c.count);
        item.SetDimensionNumber(5);
        const DrawingRecord r = ConvertOne({item});
        EXPECT_EQ(r.ElementType(), ElementType::Arrow);
        EXPECT_NEAR(r.ArrowLength(), h, 1e-9);
        EXPECT_EQ(r.X(), RoundToInt(apex.x));
        EXPECT_EQ(r.Y(), RoundToInt(apex.y));
        EXPECT_EQ(r.Angle(), c.angle) << c.turn;
        EXPECT_EQ(r.ArrowDimensionNumber(), 5);
        EXPECT_EQ(r.SerialNumber(), ShapeSerial);
    }
}

// The records of a hatched solid: outline first, then the hatch lines.
struct Hatch {
    std::vector<DrawingRecord> outline, lines;
};
// Splits purely by position, so it relies on the outline being written before the hatch, one
// record for each corner. If fewer records arrive, lines stays empty.
Hatch SplitHatch(const std::vector<DrawingRecord>& out, size_t corners) {
    Hatch h;
    for (size_t i = 0; i < out.size(); ++i) (i < corners ? h.outline : h.lines).push_back(out[i]);
    return h;
}

TEST_F(SolidTest, WideTriangleIsOutlinedAndHatchedAlongTheMedianToItsShortestSide) {
    const double h = std::sqrt(15.0 * 15.0 - 5.0 * 5.0);
    const Hatch hatch = SplitHatch(Convert({SolidItem({{-5, 0}, {5, 0}, {0, h}, {0, h}}, 3)}), 3);
    ASSERT_EQ(hatch.outline.size(), 3u);
    ASSERT_FALSE(hatch.lines.empty());
    // Shortest edge 10: spacing 2, hatch pen 2, outline pen 1; one new serial number.
    for (const DrawingRecord& r : hatch.outline) {
        EXPECT_EQ(r.ElementType(), ElementType::Line);
        EXPECT_EQ(r.LinePenWidth(), 1);
        EXPECT_EQ(r.SerialNumber(), 1);
        EXPECT_EQ(r.Level(), ShapeLevel);
    }
    // A set, because the sweep order and the number of lines at one x are not fixed here; what
    // counts is which positions are hatched. With spacing 2 between -5 and 5 these are -4 to 4,
    // symmetric about the median.
    std::set<int> xs;
    for (const DrawingRecord& r : hatch.lines) {
        EXPECT_EQ(r.LinePenWidth(), 2);
        EXPECT_EQ(r.SerialNumber(), 1);
        EXPECT_EQ(r.X(), r.X2()) << "parallel to the median, which is vertical";
        EXPECT_LE(std::abs(r.X()), 5);
        EXPECT_GE(std::min(r.Y(), r.Y2()), 0);
        EXPECT_LE(std::max(r.Y(), r.Y2()), RoundToInt(h));
        xs.insert(r.X());
    }
    EXPECT_EQ(xs, (std::set<int>{-4, -2, 0, 2, 4}));
}

TEST_F(SolidTest, SpacingAndPenWidthsFollowTheShortestEdge) {
    struct Case {
        double top;  // the top edge of a trapezoid over a base of 100 is its shortest
        int16_t spacing, pen, outlinePen;
    };
    // For a top of 40 the slanted sides are 50 long, for a top of 10 about 60, so the top edge is
    // the shortest in both cases and decides spacing and pens.
    const Case cases[] = {{40, 4, 5, 2}, {10, 2, 2, 1}};
    for (const Case& c : cases) {
        const double left = 50 - c.top / 2, right = 50 + c.top / 2;
        const Hatch hatch =
            SplitHatch(Convert({SolidItem({{0, 0}, {100, 0}, {left, 40}, {right, 40}}, 4)}), 4);
        ASSERT_EQ(hatch.outline.size(), 4u);
        for (const DrawingRecord& r : hatch.outline) EXPECT_EQ(r.LinePenWidth(), c.outlinePen);
        ASSERT_GE(hatch.lines.size(), 2u);
        for (size_t i = 0; i < hatch.lines.size(); ++i) {
            const DrawingRecord& r = hatch.lines[i];
            EXPECT_EQ(r.LinePenWidth(), c.pen);
            EXPECT_EQ(r.Y(), r.Y2()) << "along the base";
            if (i > 0) {
                // The absolute difference accepts a sweep in either direction, but neighbouring
                // records must be neighbouring hatch lines.
                EXPECT_EQ(std::abs(r.Y() - hatch.lines[i - 1].Y()), c.spacing);
            }
        }
    }
}

TEST_F(SolidTest, QuadrilateralIsHatchedAlongItsLongerSideAtTheSecondCorner) {
    // Edge c1 c2 is 20 long, edge c2 c4 about 100: hatch lines run along the latter.
    const Hatch hatch =
        SplitHatch(Convert({SolidItem({{0, 0}, {20, 0}, {10, 100}, {25, 100}}, 4)}), 4);
    ASSERT_FALSE(hatch.lines.empty());
    // The direction from c2 (20, 0) to c4 (25, 100).
    const RealPoint along{5, 100};
    for (const DrawingRecord& r : hatch.lines) {
        const RealPoint v{double(r.X2() - r.X()), double(r.Y2() - r.Y())};
        const double length = Hypot(v.x, v.y);
        if (length < 10) continue;  // short lines at the ends say little after rounding
        // The cross product divided by both lengths is the sine of the angle between the line and
        // the edge; 0.05 allows nearly 3 degrees for rounded end points.
        EXPECT_LT(std::fabs(v.x * along.y - v.y * along.x) / Hypot(along.x, along.y) / length,
                  0.05);
    }
}

// The corner count decides, not the coordinates: a count of 0 ends the program with exit code 255
// and fatal error 1000. The expected text goes through Cp because messages are held in code page
// 437.
TEST_F(SolidTest, SolidWithTwoCornersEndsTheImport) {
    const MetaItem item = SolidItem({{0, 0}, {10, 0}}, 0);
    EXPECT_EQ(test::Ends([&] { Convert({item}); }), 255);
    EXPECT_EQ(FatalErrorCode(), 1000);
    EXPECT_EQ(FatalErrorText(), Cp("SOLID muss 3 oder 4 Kanten haben"));
}

// Corners are passed in ring order here, unlike in a SOLID item, which is why the last case fails.
// Right angles at three corners force the fourth. The tolerance lies between a shift of 0.1 and
// one of 1 on a side of 50.
TEST(IsRectangle, RightAnglesAtTheLastThreeCorners) {
    struct Case {
        RealPoint p1, p2, p3, p4;
        bool rectangle;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, {100, 50}, {0, 50}, true},
        {{0, 0}, {0, 50}, {100, 50}, {100, 0}, true},    // clockwise
        {{0, 0}, {3, 4}, {-1, 7}, {-4, 3}, true},        // turned
        {{0, 0}, {100, 0}, {100.1, 50}, {0, 50}, true},  // within the tolerance
        {{0, 0}, {100, 0}, {101, 50}, {0, 50}, false},
        {{0, 0}, {100, 0}, {70, 40}, {30, 40}, false},  // trapezoid
        {{0, 0}, {100, 0}, {0, 50}, {100, 50}, false},  // corners in DXF order
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRectangle(c.p1, c.p2, c.p3, c.p4), c.rectangle) << c.p3.x << "," << c.p3.y;
}

// An edge covers x from its lower end up to, but not including, its upper end. A vertex where two
// edges meet in passing is thus crossed once, not twice, which keeps the crossings paired. For the
// nearly vertical edge, plain interpolation at x = 3 would give 0 instead of the mean 10.
TEST(ScanEdge, HalfOpenInXWithTheMeanForASteepEdge) {
    struct Case {
        HatchEdge edge;
        double x;
        bool hit;
        double y;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 20}}, 5, true, 10},
        {{{10, 20}, {0, 0}}, 5, true, 10},       // either direction
        {{{0, 0}, {10, 20}}, 0, true, 0},        // the lower end belongs to the edge
        {{{0, 0}, {10, 20}}, 10, false, 0},      // the upper end does not
        {{{3, 0}, {3, 20}}, 3, false, 0},        // vertical: never crossed
        {{{3, 0}, {3.00005, 20}}, 3, true, 10},  // nearly vertical: the mean of the ends
    };
    for (const Case& c : cases) {
        double y = -1;
        EXPECT_EQ(ScanEdge(c.edge, c.x, y), c.hit) << c.edge.from.x << " " << c.x;
        if (c.hit) {
            EXPECT_DOUBLE_EQ(y, c.y);
        }
    }
}

TEST(SortCrossings, AscendingInYAndStableOnEqualY) {
    // Here x merely tags the input position, so the expected order 4, 2, 5, 1, 3 shows that equal
    // y values keep their sequence.
    Crossing list[] = {{1, 5}, {2, 3}, {3, 5}, {4, -1}, {5, 3}};
    SortCrossings(list, 5);
    const double xs[] = {4, 2, 5, 1, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].x, xs[i]) << i;
}

TEST(WriteHatchLines, PairsForAnEvenCountFirstToLastForAnOdd) {
    ResetGeometry();
    SetRotation(0);
    DrawingRecord tmpl;
    tmpl.SetElementType(ElementType::Line);
    const Crossing list[] = {{1, 0}, {1, 2}, {1, 4}, {1, 7}, {1, 9}};
    struct Case {
        int count;
        std::vector<std::pair<int, int>> lines;  // y, y2
    };
    // Four crossings give 0 to 2 and 4 to 7, leaving the gap between them open. An odd count
    // cannot be paired, so one line spans from the first to the last crossing counted: 0 to 9 for
    // five, 0 to 4 for three. Entries beyond the count are ignored.
    const Case cases[] = {{4, {{0, 2}, {4, 7}}}, {5, {{0, 9}}}, {3, {{0, 4}}}};
    for (const Case& c : cases) {
        Collected out;
        WriteHatchLines(list, c.count, tmpl, out.Sink());
        ASSERT_EQ(out.records.size(), c.lines.size()) << c.count;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(out.records[i].Y(), c.lines[i].first);
            EXPECT_EQ(out.records[i].Y2(), c.lines[i].second);
        }
    }
}

class HatchPolygonTest : public test::ShapeTest {};

TEST_F(HatchPolygonTest, CornersBeyondTheCountTakeNoPart) {
    DrawingRecord tmpl;
    tmpl.SetSerialNumber(9);
    Collected out;
    // Five corners given, three used: the outline is the triangle A B C.
    HatchPolygon({0, 0}, {40, 0}, {0, 40}, {900, 900}, {-900, 900}, 3, tmpl, 90, out.Sink());
    ASSERT_GE(out.records.size(), 3u);
    // The third record closes the outline from C (0, 40) back to A (0, 0), instead of going on to
    // the fourth corner.
    EXPECT_EQ(out.records[2].X(), 0);
    EXPECT_EQ(out.records[2].Y(), 40);
    EXPECT_EQ(out.records[2].X2(), 0);
    EXPECT_EQ(out.records[2].Y2(), 0);
    for (const DrawingRecord& r : out.records) {
        EXPECT_EQ(r.SerialNumber(), 9) << "a serial number given is kept";
        EXPECT_LE(std::max({r.X(), r.X2(), r.Y(), r.Y2()}), 40);
    }
}

TEST_F(HatchPolygonTest, CornerThatIsNoNumberGivesTheOutlineAndStops) {
    Collected out;
    HatchPolygon({0, 0}, {40, 0}, {NAN, 40}, {0, 40}, {}, 4, DrawingRecord{}, 0, out.Sink());
    // Four records are the outline of four corners, so a single hatch line on top of a full
    // outline would fail. Fewer are accepted.
    EXPECT_LE(out.records.size(), 4u);
}

TEST_F(HatchPolygonTest, CornerFarOutsideTheDrawingIsHatchedOnlyAsFarAsTheDrawingReaches) {
    // A band 20 wide and far longer than the coordinates reach, hatched across: spacing
    // 2 along x as far as x = 32767, not along the whole band.
    Collected out;
    HatchPolygon({0, 0}, {1e12, 0}, {1e12, 20}, {0, 20}, {}, 4, DrawingRecord{}, 90, out.Sink());
    // 32767 / 2 is about 16384 hatch lines, plus 4 for the outline. Hatching the whole band would
    // take some 5e11.
    ASSERT_GT(out.records.size(), 16000u);
    EXPECT_LT(out.records.size(), 16500u);
    int atBorder = 0;  // hatch lines cut to the border of the coordinates
    for (size_t i = 4; i < out.records.size(); ++i)
        atBorder += out.records[i].X() == 32767 && out.records[i].X2() == 32767;
    // Positions beyond the border, if clamped rather than skipped, would pile up as lines at x =
    // 32767.
    EXPECT_LE(atBorder, 2);
}

}  // namespace
}  // namespace hp
