#include "geom/curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace hp {
namespace {

double DistanceToSegment(const RealPoint& p, const RealPoint& a, const RealPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far the point is from the polyline.
double DistanceToPolyline(const RealPoint& p, const std::vector<RealPoint>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, DistanceToSegment(p, line[i], line[i + 1]));
    return best;
}

void ExpectPoint(const RealPoint& got, const RealPoint& want, double tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

// The points of each spline at the start, the quarters and the end of its knot domain,
// computed with ezdxf 0.18 (ezdxf.math.BSpline(control, order=degree + 1, knots, weights)
// .point(t)). The flattening starts and ends on the curve and passes through them.
TEST(FlattenBSpline, PassesThroughThePointsEzdxfComputes) {
    struct Case {
        const char* what;
        int degree;
        std::vector<RealPoint> control;
        std::vector<double> knots, weights;
        std::array<RealPoint, 5> onCurve;
    };
    const std::vector<Case> cases = {
        {"cubic, clamped",
         3,
         {{0, 0}, {10, 20}, {30, 20}, {40, 0}},
         {0, 0, 0, 0, 1, 1, 1, 1},
         {},
         {{{0, 0}, {9.0625, 11.25}, {20, 15}, {30.9375, 11.25}, {40, 0}}}},
        {"quadratic, two spans",
         2,
         {{0, 0}, {10, 10}, {20, 0}, {30, 10}},
         {0, 0, 0, 1, 2, 2, 2},
         {},
         {{{0, 0}, {8.75, 6.25}, {15, 5}, {21.25, 3.75}, {30, 10}}}},
        {"cubic, uneven knots",
         3,
         {{0, 0}, {5, 15}, {15, -5}, {25, 10}, {35, 0}},
         {0, 0, 0, 0, 0.3, 1, 1, 1, 1},
         {},
         {{{0, 0},
           {9.49074074074, 7.72569444444},
           {17.0699708455, 3.77186588921},
           {25.2970116618, 4.58500364431},
           {35, 0}}}},
        {"rational: a quarter circle",
         2,
         {{10, 0}, {10, 10}, {0, 10}},
         {0, 0, 0, 1, 1, 1},
         {1, 0.7071067811865476, 1},
         {{{10, 0},
           {9.29788301062, 3.68094709562},
           {7.07106781187, 7.07106781187},
           {3.68094709562, 9.29788301062},
           {0, 10}}}},
        {"rational cubic, uneven weights",
         3,
         {{0, 0}, {10, 20}, {30, 20}, {40, 0}},
         {0, 0, 0, 0, 1, 1, 1, 1},
         {1, 3, 0.5, 1},
         {{{0, 0},
           {8.67841409692, 15.0660792952},
           {14, 16.8},
           {25.6204379562, 11.8248175182},
           {40, 0}}}},
    };
    constexpr double Tolerance = 1e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RealPoint> out;
        ASSERT_TRUE(FlattenBSpline(c.degree, c.knots, c.control, c.weights, Tolerance,
                                   MaxCurveSegments, out));
        ASSERT_GE(out.size(), 2u);
        ExpectPoint(out.front(), c.onCurve.front(), 1e-9);
        ExpectPoint(out.back(), c.onCurve.back(), 1e-9);
        for (const RealPoint& p : c.onCurve) EXPECT_LT(DistanceToPolyline(p, out), Tolerance);
    }
}

TEST(FlattenBSpline, DataThatFormNoSplineAppendNothing) {
    struct Case {
        const char* what;
        int degree;
        std::vector<RealPoint> control;
        std::vector<double> knots;
    };
    const std::vector<Case> cases = {
        {"fewer control points than the degree needs",
         3,
         {{0, 0}, {1, 1}, {2, 0}},
         {0, 0, 0, 0, 1, 1, 1}},
        {"a knot too few", 2, {{0, 0}, {1, 1}, {2, 0}}, {0, 0, 0, 1, 1}},
        {"falling knots", 2, {{0, 0}, {1, 1}, {2, 0}}, {0, 0, 1, 0.5, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RealPoint> out{{7, 7}};
        EXPECT_FALSE(FlattenBSpline(c.degree, c.knots, c.control, {}, 0.01, MaxCurveSegments, out));
        EXPECT_EQ(out.size(), 1u);
    }
}

// The natural cubic spline over the chord lengths through (0, 0), (10, 10), (20, 0),
// (35, 5), at the middle of each piece's chord parameter: computed in Python by solving
// the spline's equations for the second derivatives (zero at both ends) directly, apart
// from the program's code.
TEST(FlattenFitPoints, PassesThroughTheFitPointsAndTheNaturalSplineBetweenThem) {
    const std::vector<RealPoint> fit = {{0, 0}, {10, 10}, {10, 10}, {20, 0}, {35, 5}};
    const std::vector<RealPoint> between = {{5.08035192554, 7.33297331006},
                                            {14.7589442234, 5.50108006982},
                                            {27.0982403723, 0.210133449698}};
    constexpr double Tolerance = 1e-3;
    std::vector<RealPoint> out;
    FlattenFitPoints(fit, Tolerance, MaxCurveSegments, out);
    ASSERT_GE(out.size(), 2u);
    ExpectPoint(out.front(), fit.front(), 1e-12);
    ExpectPoint(out.back(), fit.back(), 1e-12);
    for (const RealPoint& p : fit) EXPECT_LT(DistanceToPolyline(p, out), 1e-9);
    for (const RealPoint& p : between) EXPECT_LT(DistanceToPolyline(p, out), Tolerance);

    for (const std::vector<RealPoint>& tooFew :
         {std::vector<RealPoint>{}, {{1, 1}}, {{1, 1}, {1, 1}}}) {
        std::vector<RealPoint> none;
        FlattenFitPoints(tooFew, Tolerance, MaxCurveSegments, none);
        EXPECT_TRUE(none.empty()) << tooFew.size();
    }
}

TEST(FlattenBSpline, ManySpansStayWithinTheSegmentCap) {
    std::vector<RealPoint> control;
    std::vector<double> knots = {0};
    for (int i = 0; i < 5000; ++i) {
        control.push_back({double(i), double(i % 2)});
        knots.push_back(i);
    }
    knots.push_back(4999);  // degree 1, clamped: n + 2 knots
    std::vector<RealPoint> out;
    ASSERT_TRUE(FlattenBSpline(1, knots, control, {}, 1e-6, 100, out));
    EXPECT_LE(out.size(), 101u);
    ExpectPoint(out.back(), control.back(), 1e-9);
}

// An ellipse about (5, -2), semi-axes 8 and 4, its major axis at 30 degrees, from
// parameter 20 to 150 degrees in steps of at most 50: four points, as ezdxf 0.18 gives
// them (ezdxf.math.ConstructionEllipse(center, major_axis = 8 at 30 degrees, ratio 0.5)
// .vertices at 20, 63.33, 106.67 and 150 degrees).
TEST(AppendEllipseArc, PointsAtEqualParameterStepsAsEzdxfComputesThem) {
    std::vector<RealPoint> out;
    AppendEllipseArc({5, -2}, 8, 4, 30, 20, 150, 50, out);
    const std::vector<RealPoint> want = {{10.8263411641, 2.94356301405},
                                         {6.32210664936, 2.89083099349},
                                         {1.09698989205, 0.171360086053},
                                         {-2, -3.73205080757}};
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(out[i], want[i], 1e-9);
    }

    out.clear();
    AppendEllipseArc({0, 0}, 2, 1, 0, 0, 10, 45, out);
    EXPECT_EQ(out.size(), 2u) << "a sweep below one step is one step";
}

// Each polygon becomes n - 2 triangles that cover its area, as ezdxf 0.18 gives it
// (ezdxf.math.area): a rectangle, a concave house with its notch, a concave "W" in the
// other orientation.
TEST(TriangulatePolygon, TrianglesCoverTheAreaEzdxfComputes) {
    struct Case {
        const char* what;
        std::vector<RealPoint> polygon;
        double area;
    };
    const std::vector<Case> cases = {
        {"rectangle", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 12},
        {"notched, counter-clockwise", {{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}, 70},
        {"two notches, clockwise", {{0, 0}, {0, 6}, {3, 3}, {6, 6}, {6, 0}, {3, 1}}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::array<RealPoint, 3>> triangles;
        TriangulatePolygon(c.polygon, triangles);
        EXPECT_EQ(triangles.size(), c.polygon.size() - 2);
        double covered = 0;
        for (const auto& t : triangles) {
            const double cross =
                (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
            covered += std::fabs(cross) / 2;
        }
        EXPECT_NEAR(covered, c.area, 1e-9);
    }
}

}  // namespace
}  // namespace hp
