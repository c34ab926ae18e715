/*
 * Breaks curves into chains of points and areas into line pieces or triangles, appending the
 * results to vectors the caller owns. Splines and curves through fit points each supply an
 * evaluator and a list of break parameters to one shared halving routine, while circular and
 * elliptic arcs take equal angle steps. Pattern fills intersect repeated parallel lines with the
 * polygon edges, sort the crossings and lay dashes between pairs of them under a budget. Small
 * helpers map tilted planes, measure extents and test convexity. No state outlives a call, so the
 * functions may be called in any order.
 */
#include "geom/curves.h"

#include <algorithm>
#include <cmath>

namespace hp {

namespace {

// Twice the signed area of the triangle o, a, b: positive when the turn from a to b around o is
// counter-clockwise, zero when the three lie on one line. The convexity and ear tests depend on
// this sign.
double Cross(const RealPoint& o, const RealPoint& a, const RealPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The distance of p from the line through a and b (from a when they coincide).
double DeviationFromChord(const RealPoint& p, const RealPoint& a, const RealPoint& b) {
    // Doubled area divided by base gives the height: for a (0, 0), b (2, 0) and p (1, 1) the cross
    // product is 2, the length 2 and the distance 1.
    const double len = Hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-300) return Hypot(p.x - a.x, p.y - a.y);
    return std::fabs(Cross(a, b, p)) / len;
}

// Parameters of a curve from t0 to t1 refined until the middle of every piece lies within
// tolerance of its chord, or the cap of pieces is reached; points appended to out.
template <typename Eval>
void FlattenCurve(std::vector<double> breaks, double tolerance, size_t maxSegments, Eval eval,
                  std::vector<RealPoint>& out) {
    // Very many spans: every span a segment at most.
    if (breaks.size() - 1 > maxSegments) {
        // Thins the breaks evenly. With 10 spans and a cap of 4, the indices kept are 0, 2, 5 and
        // 7, and the last break is added separately so that the curve still reaches its end.
        std::vector<double> fewer;
        for (size_t i = 0; i < maxSegments; ++i)
            fewer.push_back(breaks[i * (breaks.size() - 1) / maxSegments]);
        fewer.push_back(breaks.back());
        breaks.swap(fewer);
    }
    std::vector<double> params;
    // Every span starts with four pieces, so that a turn inside a span is not missed.
    const size_t spans = breaks.size() - 1;
    // Lowers the four pieces where they would pass the cap: 300 spans under a cap of 1000 get 3
    // each, 900 in all.
    const size_t perSpan = std::max<size_t>(1, std::min<size_t>(4, maxSegments / spans));
    for (size_t s = 0; s < spans; ++s)
        for (size_t k = 0; k < perSpan; ++k)
            params.push_back(breaks[s] + (breaks[s + 1] - breaks[s]) * static_cast<double>(k) /
                                             static_cast<double>(perSpan));
    params.push_back(breaks.back());
    std::vector<double> next;
    // Each pass halves the pieces that are still too far from their chords. Sixteen passes bound
    // the work even where the curve never comes within tolerance.
    for (int pass = 0; pass < 16 && params.size() - 1 < maxSegments; ++pass) {
        next.clear();
        bool refined = false;
        // Counts the pieces as they will be after this pass, including those not yet visited. Each
        // split adds one, so the cap holds in the middle of a pass too; the pieces after that
        // point stay as they are.
        size_t segments = params.size() - 1;
        for (size_t i = 0; i + 1 < params.size(); ++i) {
            next.push_back(params[i]);
            const double mid = 0.5 * (params[i] + params[i + 1]);
            if (segments < maxSegments &&
                DeviationFromChord(eval(mid), eval(params[i]), eval(params[i + 1])) > tolerance) {
                next.push_back(mid);
                ++segments;
                refined = true;
            }
        }
        next.push_back(params.back());
        params.swap(next);
        if (!refined) break;
    }
    // The parameters are in rising order and include the first and last break, so the points run
    // from one end of the curve to the other.
    for (double t : params) out.push_back(eval(t));
}

}  // namespace

// Maps the unit vector of the direction and measures the result. The map has no shift, so a
// direction can be treated like a point. On a plane with normal (0, 0, -1), 30 degrees becomes the
// direction of 150 degrees.
double PlaneMap::MapAngle(double degrees) const {
    const double r = DegToRad(degrees);
    const RealPoint v = Map({std::cos(r), std::sin(r)});
    return RadToDeg(VectorAngle(v.x, v.y));
}

PlaneMap PlaneOfNormal(double nx, double ny, double nz) {
    PlaneMap m;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A normal without length has no direction to divide out; the default map is the identity.
    if (len < 1e-12) return m;
    nx /= len;
    ny /= len;
    nz /= len;
    // Normals along the z axis are handled apart because nothing is foreshortened there: tilted
    // stays false, and the downward one gives x' = -x, y' = y, which Mirrors() reports.
    if (std::fabs(nx) < 1e-12 && std::fabs(ny) < 1e-12) {
        if (nz > 0) return m;
        m.a = -1;  // (0, 0, -1): the x axis turns round
        m.identity = false;
        return m;
    }
    // The arbitrary axis rule: Ax = Wy x N near the z axis, else Wz x N; Ay = N x Ax.
    double ax = 0, ay = 0, az = 0;
    // Near the z axis the product with (0, 0, 1) would be almost zero and its direction
    // unreliable, so the y axis serves as the reference there. Both choices leave a vector long
    // enough to normalise.
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        ax = nz;  // (0, 1, 0) x N
        ay = 0;
        az = -nx;
    } else {
        ax = -ny;  // (0, 0, 1) x N
        ay = nx;
        az = 0;
    }
    const double alen = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= alen;
    ay /= alen;
    az /= alen;
    // The z component of the second axis is not computed, since the view from above drops it.
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
    // The images of the plane's two axes form the columns of the map. A normal of (1, 0, 0) gives
    // a = 0, c = 1, b = d = 0: the plane is seen edge-on and falls onto a line.
    m.a = ax;
    m.b = bx;
    m.c = ay;
    m.d = by;
    m.identity = false;
    m.tilted = true;
    return m;
}

void AppendEllipseArc(const RealPoint& c, double rx, double ry, double rotation, double start,
                      double end, double maxStep, std::vector<RealPoint>& out) {
    const double sweep = end - start;
    // Rounding up keeps each step within maxStep unless the cap of 3600 applies: a sweep of 90
    // with maxStep 7 gives 13 steps and so 14 points.
    const int steps = std::clamp(static_cast<int>(std::ceil(sweep / maxStep)), 1, 3600);
    const double cr = std::cos(DegToRad(rotation)), sr = std::sin(DegToRad(rotation));
    for (int i = 0; i <= steps; ++i) {
        // This is the parameter of the ellipse, which differs from the direction seen from the
        // centre when rx and ry differ.
        const double t = DegToRad(start + sweep * i / steps);
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        out.push_back({c.x + x * cr - y * sr, c.y + x * sr + y * cr});
    }
}

void AppendBulgeArc(const RealPoint& p, const RealPoint& q, double b, double maxStep,
                    std::vector<RealPoint>& out) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double chord = Hypot(dx, dy);
    // Both the chord and b are divisors below. Appending nothing leaves a straight segment from p
    // to q.
    if (chord < 1e-12 || std::fabs(b) < 1e-9) return;
    const double theta = 4.0 * std::atan(b);  // included angle, signed
    // For b = 1 this is 0 and the centre is the chord's middle, a half circle. Beyond a half
    // circle the sign changes and the centre moves to the other side of the chord, as it also does
    // for a negative b.
    const double h = (1.0 - b * b) * chord * 0.5 / (2.0 * b);
    // The centre: from the chord's middle, h to its left.
    const RealPoint c{p.x + dx * 0.5 - dy / chord * h, p.y + dy * 0.5 + dx / chord * h};
    const double r = Hypot(p.x - c.x, p.y - c.y);
    const double a0 = std::atan2(p.y - c.y, p.x - c.x);
    const int steps =
        std::clamp(static_cast<int>(std::ceil(std::fabs(RadToDeg(theta)) / maxStep)), 1, 3600);
    // Starts at 1 and stops before steps because the caller holds p and q already; an arc of one
    // step adds nothing.
    for (int i = 1; i < steps; ++i) {
        const double a = a0 + theta * i / steps;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

bool FlattenBSpline(int degree, const std::vector<double>& knots,
                    const std::vector<RealPoint>& control, const std::vector<double>& weights,
                    double tolerance, size_t maxSegments, std::vector<RealPoint>& out) {
    const size_t n = control.size();
    if (degree < 1 || degree > MaxSplineDegree || n < static_cast<size_t>(degree) + 1) return false;
    const size_t p = static_cast<size_t>(degree);
    if (knots.size() != n + p + 1) return false;
    // Written as a negated comparison so that a NaN knot is refused as well as a falling one.
    for (size_t i = 0; i + 1 < knots.size(); ++i)
        if (!(knots[i] <= knots[i + 1])) return false;
    // A weight list whose length differs from the number of control points is ignored, and the
    // spline is treated as unweighted.
    const bool rational = weights.size() == n;
    // The curve exists only between these two knots; the ones outside still shape it near its
    // ends. With degree 3 and 5 points there are 9 knots, and the curve runs from knots[3] to
    // knots[5].
    const double lo = knots[p], hi = knots[n];
    if (!(hi > lo)) return false;
    // de Boor in homogeneous coordinates.
    std::array<double, 11> wx{}, wy{}, ww{};
    // The working arrays are shared by all calls and refilled in each. They hold degree + 1
    // entries, so their size of 11 must grow along with MaxSplineDegree.
    auto eval = [&](double t) -> RealPoint {
        // The span of t: the last knot k (p <= k < n) with knots[k] <= t.
        const auto above = std::upper_bound(knots.begin() + static_cast<std::ptrdiff_t>(p),
                                            knots.begin() + static_cast<std::ptrdiff_t>(n), t);
        size_t k = static_cast<size_t>(above - knots.begin());
        // At the end of the curve the search finds nothing above t and gives n. The clamp turns
        // that into k = n - 1, which keeps the control indices k - p to k within the list.
        k = std::clamp(k, p + 1, n) - 1;
        for (size_t j = 0; j <= p; ++j) {
            const size_t i = k - p + j;
            const double w = rational ? weights[i] : 1.0;
            wx[j] = control[i].x * w;
            wy[j] = control[i].y * w;
            ww[j] = w;
        }
        // The inner loop runs downwards because entry j needs entry j - 1 from the round before;
        // upwards it would read a value already replaced. After p rounds the result stands in
        // entry p.
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const size_t i = k - p + j;
                const double den = knots[i + p + 1 - r] - knots[i];
                // Repeated knots can make the denominator zero; alpha 0 then takes the left
                // neighbour instead of dividing.
                const double alpha = den > 0 ? (t - knots[i]) / den : 0.0;
                wx[j] = (1 - alpha) * wx[j - 1] + alpha * wx[j];
                wy[j] = (1 - alpha) * wy[j - 1] + alpha * wy[j];
                ww[j] = (1 - alpha) * ww[j - 1] + alpha * ww[j];
            }
        const double w = std::fabs(ww[p]) > 1e-300 ? ww[p] : 1.0;
        return {wx[p] / w, wy[p] / w};
    };
    std::vector<double> breaks;
    // Repeated knots are dropped so that each span has a length: degree 2 with knots 0 0 0 1 2 2 2
    // gives the breaks 0, 1, 2.
    for (size_t i = p; i <= n; ++i)
        if (breaks.empty() || knots[i] > breaks.back()) breaks.push_back(knots[i]);
    FlattenCurve(breaks, tolerance, maxSegments, eval, out);
    return true;
}

void FlattenFitPoints(const std::vector<RealPoint>& fit, double tolerance, size_t maxSegments,
                      std::vector<RealPoint>& out) {
    // Fit points that repeat add nothing.
    std::vector<RealPoint> pts;
    // Only neighbours are compared, so a curve may return to an earlier point. The distances
    // between neighbours are divisors further down and must not be zero.
    for (const RealPoint& q : fit)
        if (pts.empty() || Hypot(q.x - pts.back().x, q.y - pts.back().y) > 1e-12) pts.push_back(q);
    const size_t n = pts.size();
    if (n < 2) return;
    std::vector<double> t(n, 0.0);
    for (size_t i = 1; i < n; ++i)
        t[i] = t[i - 1] + Hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    // Second derivatives of the natural cubic spline for x and y (tridiagonal system).
    std::vector<double> mx(n, 0.0), my(n, 0.0);
    // The second derivatives at both ends stay 0, which makes the ends free. Two points alone need
    // no system and give a straight line.
    if (n > 2) {
        std::vector<double> diag(n, 0.0), rx(n, 0.0), ry(n, 0.0);
        for (size_t i = 1; i + 1 < n; ++i) {
            const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
            diag[i] = 2 * (h0 + h1);
            rx[i] = 6 * ((pts[i + 1].x - pts[i].x) / h1 - (pts[i].x - pts[i - 1].x) / h0);
            ry[i] = 6 * ((pts[i + 1].y - pts[i].y) / h1 - (pts[i].y - pts[i - 1].y) / h0);
        }
        // Forward elimination: removes the entry left of the diagonal in each row, using the row
        // above it.
        for (size_t i = 2; i + 1 < n; ++i) {
            const double h = t[i] - t[i - 1];
            const double f = h / diag[i - 1];
            diag[i] -= f * h;
            rx[i] -= f * rx[i - 1];
            ry[i] -= f * ry[i - 1];
        }
        // Back substitution from the last inner point. The index is unsigned, so the loop has to
        // end at 1.
        for (size_t i = n - 2; i >= 1; --i) {
            const double h = t[i + 1] - t[i];
            mx[i] = (rx[i] - h * mx[i + 1]) / diag[i];
            my[i] = (ry[i] - h * my[i + 1]) / diag[i];
        }
    }
    auto eval = [&](double s) -> RealPoint {
        // The piece of s: t[i] <= s <= t[i + 1].
        const auto above = std::lower_bound(t.begin() + 1, t.end(), s);
        size_t i = static_cast<size_t>(above - t.begin());
        i = std::clamp<size_t>(i, 1, n - 1) - 1;
        const double h = t[i + 1] - t[i];
        const double a = (t[i + 1] - s) / h, b = (s - t[i]) / h;
        auto one = [&](double p0, double p1, double m0, double m1) {
            // The cubic terms vanish where a or b is 1, so the curve passes through the fit
            // points. For (0, 0), (3, 4), (6, 0) the pieces are 5 long and the middle second
            // derivative in y is -0.48; halfway along the first piece y is 2 + 0.75 = 2.75.
            return a * p0 + b * p1 + ((a * a * a - a) * m0 + (b * b * b - b) * m1) * h * h / 6;
        };
        return {one(pts[i].x, pts[i + 1].x, mx[i], mx[i + 1]),
                one(pts[i].y, pts[i + 1].y, my[i], my[i + 1])};
    };
    FlattenCurve(t, tolerance, maxSegments, eval, out);
}

double ExtentOf(const std::vector<RealPoint>& points) {
    if (points.empty()) return 0.0;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const RealPoint& q : points) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Hypot(x1 - x0, y1 - y0);
}

namespace {

// Pattern lines closer than this part of the area's extent are no pattern a drawing shows.
constexpr double MinPatternSpacing = 1e-6;

// The dashes of the interval [t0, t1] of the line through origin in direction d; false
// when the budget runs out.
bool DashPieces(const RealPoint& origin, const RealPoint& d, double t0, double t1,
                const std::vector<double>& dashes, double patternLength,
                const PatternBudget& budget, size_t& steps, std::vector<LinePiece>& out) {
    // The direction has length 1, so t is a distance along the line.
    auto at = [&](double t) { return RealPoint{origin.x + d.x * t, origin.y + d.y * t}; };
    auto piece = [&](double a, double b) {
        if (out.size() >= budget.maxPieces) return false;
        out.push_back({at(a), at(b)});
        return true;
    };
    if (patternLength <= 0) return piece(t0, t1);
    // Goes back to the last pattern start at or before t0, so dashes keep their phase across
    // separate intervals of a line. With dashes 3, -1 and the interval 5 to 10, pos starts at 4
    // and the pieces are 5 to 7 and 8 to 10.
    double pos = std::floor(t0 / patternLength) * patternLength;
    while (pos < t1) {
        for (double dash : dashes) {
            // Gaps and dots count as steps too, which bounds the loop however short the pattern
            // is.
            if (++steps > budget.maxSteps) return false;
            const double len = std::fabs(dash);
            const double a = std::max(pos, t0), b = std::min(pos + len, t1);
            if (dash > 0 && b > a && !piece(a, b)) return false;
            pos += len;
            if (pos >= t1) break;
        }
    }
    return true;
}

}  // namespace

bool PatternPieces(const std::vector<PatternLine>& lines,
                   const std::vector<std::vector<RealPoint>>& polygons, const PatternBudget& budget,
                   std::vector<LinePiece>& out, size_t* stepsTaken) {
    const size_t before = out.size();
    size_t steps = 0;
    // Each failure goes through here: pieces already appended are removed, but the work done is
    // still added to the caller's total.
    auto fail = [&] {
        *stepsTaken += steps;
        out.resize(before);
        return false;
    };
    std::vector<RealPoint> all;
    size_t edges = 0;
    for (const auto& polygon : polygons) {
        all.insert(all.end(), polygon.begin(), polygon.end());
        if (polygon.size() >= 2) edges += polygon.size();
    }
    const double extent = ExtentOf(all);
    // Nothing to fill counts as success with no pieces.
    if (edges == 0 || !(extent > 0)) return true;
    std::vector<double> crossings;
    for (const PatternLine& line : lines) {
        const double r = DegToRad(line.angle);
        const RealPoint d{std::cos(r), std::sin(r)}, n{-d.y, d.x};
        // The distance from one repeated line to the next, signed along n.
        const double spacing = DotProduct(line.offset, n);
        if (!(std::fabs(spacing) >= MinPatternSpacing * extent)) return fail();  // also NaN
        auto across = [&](const RealPoint& p) {
            return DotProduct({p.x - line.base.x, p.y - line.base.y}, n);
        };
        double lo = across(all[0]), hi = lo;
        for (const RealPoint& p : all) {
            lo = std::min(lo, across(p));
            hi = std::max(hi, across(p));
        }
        // Dividing by a negative spacing reverses the range, hence the swap. A swap also happens
        // when no line falls between lo and hi; the lines then visited miss the polygons and
        // produce nothing.
        double kFrom = std::ceil(lo / spacing), kTo = std::floor(hi / spacing);
        if (kFrom > kTo) std::swap(kFrom, kTo);
        // Every repeated line crosses every edge: the work known before any is done.
        const double work = (kTo - kFrom + 1) * static_cast<double>(edges);
        // Dash steps can carry the count past the budget, so the inner minimum keeps the unsigned
        // subtraction from wrapping. Passing this test also keeps the line count small enough for
        // the conversion to size_t below.
        if (!(work <= static_cast<double>(budget.maxSteps - std::min(steps, budget.maxSteps))))
            return fail();
        double patternLength = 0;
        for (double dash : line.dashes) patternLength += std::fabs(dash);
        const auto count = static_cast<size_t>(kTo - kFrom + 1);
        for (size_t j = 0; j < count; ++j) {
            // Computed afresh from j for each line, so rounding errors do not add up over many
            // lines.
            const double k = kFrom + static_cast<double>(j);
            const RealPoint origin{line.base.x + line.offset.x * k,
                                   line.base.y + line.offset.y * k};
            const double s = spacing * k;
            crossings.clear();
            for (const auto& polygon : polygons) {
                if (polygon.size() < 2) continue;
                for (size_t i = 0; i < polygon.size(); ++i) {
                    ++steps;
                    const RealPoint& p = polygon[i];
                    const RealPoint& q = polygon[(i + 1) % polygon.size()];
                    const double sp = across(p), sq = across(q);
                    // Half-open, so that a line through a corner counts it once.
                    if ((sp < s) == (sq < s)) continue;
                    // The ends lie on different sides of the line, so sq - sp cannot be zero here.
                    const double f = (s - sp) / (sq - sp);
                    const RealPoint x{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
                    crossings.push_back(DotProduct({x.x - origin.x, x.y - origin.y}, d));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings alternate between entering and leaving, over all polygons together.
            // Crossings 0, 2, 5, 9 fill 0 to 2 and 5 to 9 and leave 2 to 5 as a hole.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                if (!DashPieces(origin, d, crossings[i], crossings[i + 1], line.dashes,
                                patternLength, budget, steps, out))
                    return fail();
        }
    }
    *stepsTaken += steps;
    return true;
}

bool IsConvexPolygon(const std::vector<RealPoint>& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = Cross(polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]);
        // Corners on a straight edge have no turn and do not decide; if no corner turns, the
        // result is false.
        if (std::fabs(c) < 1e-12) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return sign != 0;
}

void TriangulatePolygon(const std::vector<RealPoint>& polygon,
                        std::vector<std::array<RealPoint, 3>>& out) {
    std::vector<RealPoint> v = polygon;
    if (v.size() < 3) return;
    // Sums twice the signed area, negative for a clockwise outline. The ear test below needs
    // counter-clockwise order, where a positive cross product marks a corner pointing outwards.
    double area = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const RealPoint& a = v[i];
        const RealPoint& b = v[(i + 1) % v.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(v.begin(), v.end());  // counter-clockwise from here on
    auto inside = [](const RealPoint& p, const RealPoint& a, const RealPoint& b,
                     const RealPoint& c) {
        // Strict comparisons: a vertex on the triangle's border does not block the ear.
        return Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0;
    };
    size_t guard = 0;
    size_t i = 0;
    // The guard counts corners refused since the last clip. After two full rounds without an ear
    // the loop gives up, and what is left yields no more triangles unless three vertices remain.
    while (v.size() > 3 && guard < 2 * v.size()) {
        const size_t n = v.size();
        const RealPoint& a = v[(i + n - 1) % n];
        const RealPoint& b = v[i % n];
        const RealPoint& c = v[(i + 1) % n];
        bool ear = Cross(a, b, c) > 1e-12;
        for (size_t k = 0; ear && k < n; ++k) {
            if (k == (i + n - 1) % n || k == i % n || k == (i + 1) % n) continue;
            if (inside(v[k], a, b, c)) ear = false;
        }
        if (ear) {
            // The triangle must be stored before the erase, because a, b and c refer to elements
            // of v that the erase moves.
            out.push_back({a, b, c});
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i % n));
            guard = 0;
            if (i >= v.size()) i = 0;
        } else {
            i = (i + 1) % n;
            ++guard;
        }
    }
    // A last triangle without area is dropped.
    if (v.size() == 3 && std::fabs(Cross(v[0], v[1], v[2])) > 1e-12)
        out.push_back({v[0], v[1], v[2]});
}

}  // namespace hp
