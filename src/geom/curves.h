#pragma once
// Curves and areas taken apart into straight pieces: circular and elliptic arcs, rational
// B-splines (control points, knots, weights) and curves through fit points, each within a
// tolerance and a cap of segments; simple polygons cut into triangles. Plain arithmetic on
// points: nothing here knows a record.
#include <array>
#include <cstddef>
#include <vector>

#include "geom/geometry.h"

namespace hp {

// A plane of a DXF entity seen from above: its extrusion direction (the normal) and the
// map of its object coordinates onto the x-y plane of the drawing (by the arbitrary axis
// rule, the z axis dropped).
struct PlaneMap {
    double a = 1, b = 0, c = 0, d = 1;  // x' = a x + b y, y' = c x + d y
    bool identity = true;
    bool tilted = false;  // neither (0, 0, 1) nor (0, 0, -1): a projection

    RealPoint Map(const RealPoint& p) const { return {a * p.x + b * p.y, c * p.x + d * p.y}; }
    bool Mirrors() const { return a * d - b * c < 0; }
    // The direction (degrees) that the direction `degrees` of the plane becomes.
    double MapAngle(double degrees) const;
};
// The map of the plane with normal (nx, ny, nz); a zero normal counts as (0, 0, 1).
PlaneMap PlaneOfNormal(double nx, double ny, double nz);

// The points of an arc of the ellipse with centre c, semi-axes rx and ry, the major axis
// at `rotation` degrees, from parameter start to end (degrees, end > start) appended to
// out, the first and last included, in steps of at most maxStep degrees and at least
// one step.
void AppendEllipseArc(const RealPoint& c, double rx, double ry, double rotation, double start,
                      double end, double maxStep, std::vector<RealPoint>& out);

// The arc of a polyline segment from p to q with the bulge b (the tangent of a quarter
// of its included angle, positive counter-clockwise): its points between p and q, both
// left out, in steps of at most maxStep degrees, appended to out.
void AppendBulgeArc(const RealPoint& p, const RealPoint& q, double b, double maxStep,
                    std::vector<RealPoint>& out);

// Caps of the flattening.
inline constexpr size_t MaxCurveSegments = 1000;
inline constexpr int MaxSplineDegree = 10;

// A B-spline of the given degree through its control points, knots and weights (weights
// may be empty: all 1), flattened within tolerance into at most maxSegments segments;
// the points are appended to out. False (nothing appended) when the data do not form a
// spline (too few control points, a knot count other than points + degree + 1, knots
// that fall).
bool FlattenBSpline(int degree, const std::vector<double>& knots,
                    const std::vector<RealPoint>& control, const std::vector<double>& weights,
                    double tolerance, size_t maxSegments, std::vector<RealPoint>& out);
// A smooth curve through the fit points (a cubic spline over the chord lengths, free
// ends), flattened as above. Fewer than two points append nothing.
void FlattenFitPoints(const std::vector<RealPoint>& fit, double tolerance, size_t maxSegments,
                      std::vector<RealPoint>& out);
// The diagonal of the box around the points.
double ExtentOf(const std::vector<RealPoint>& points);

// One line of a hatch pattern: through base, at angle degrees, repeated at base + k offset
// for every whole k; dashes > 0 drawn, < 0 gaps, 0 dots (a pattern of no length: solid).
// The dash pattern starts at the repeated line's own base.
struct PatternLine {
    double angle = 0;
    RealPoint base, offset;
    std::vector<double> dashes;
};
struct LinePiece {
    RealPoint from, to;
};
// Bounds of one pattern fill: at most maxPieces pieces, at most maxSteps steps of work
// (edge crossings and dash steps).
struct PatternBudget {
    size_t maxPieces = 0;
    size_t maxSteps = 0;
};
// The dashes of the pattern lines inside the polygons (each closed, no repeated last
// point), holes by the even-odd rule; dots are left out. False (out as it was) when the
// fill needs more than the budget or its lines lie closer than the drawing can tell
// apart. The steps taken are added to *steps.
bool PatternPieces(const std::vector<PatternLine>& lines,
                   const std::vector<std::vector<RealPoint>>& polygons, const PatternBudget& budget,
                   std::vector<LinePiece>& out, size_t* steps);

// True when the polygon (no repeated last point) is convex.
bool IsConvexPolygon(const std::vector<RealPoint>& polygon);
// A simple polygon (either orientation, no repeated last point) cut into triangles by
// clipping ears; a polygon that is not simple still gives triangles for what can be
// clipped. Appended to out.
void TriangulatePolygon(const std::vector<RealPoint>& polygon,
                        std::vector<std::array<RealPoint, 3>>& out);

}  // namespace hp
