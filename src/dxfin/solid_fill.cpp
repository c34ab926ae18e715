/*
 * Turns a three- or four-cornered filled item into drawing records. ConvertSolid scales the
 * corners, then tests for a rectangle and an arrow head; what remains goes to HatchPolygon. That
 * draws the outline, turns its own copy of the edges until the hatch direction is vertical, and
 * steps a vertical scan line across them; ScanEdge finds the crossings, SortCrossings orders them
 * and WriteHatchLines turns them back. Both turns go through the shared current rotation, so the
 * order of the SetRotation calls matters, and the inverse rotation is still set when HatchPolygon
 * returns after scanning.
 */
#include "dxfin/solid_fill.h"

#include <algorithm>
#include <cmath>

#include "dxfin/group_reader.h"  // FatalImportError
#include "platform/cp437.h"

namespace hp {
namespace {

// Hatch lines overlap by about a quarter of their width, so the area is covered.
constexpr double HatchPenFactor = 1.245;
// In drawing units. It also keeps the step of the scan loop above zero when an edge has no length.
constexpr double MinHatchSpacing = 2.0;
// The largest coordinate of a drawing.
constexpr double DrawingLimit = 32767.0;

RealPoint Sub(const RealPoint& a, const RealPoint& b) {
    RealPoint r;
    SubPoints(a, b, r);
    return r;
}

double Length(const RealPoint& v) {
    return Hypot(v.x, v.y);
}

double Cross(const RealPoint& u, const RealPoint& v) {
    return u.x * v.y - u.y * v.x;
}

void SetPoint(DrawingRecord& r, const RealPoint& p) {
    IntPoint q;
    RoundPoint(p, q);
    r.SetX(q.x);
    r.SetY(q.y);
}

void SetEndPoint(DrawingRecord& r, const RealPoint& p) {
    IntPoint q;
    RoundPoint(p, q);
    r.SetX2(q.x);
    r.SetY2(q.y);
}

void EmitLine(const DrawingRecord& r, const RecordSink& emit) {
    if (IsDrawableLine(r)) emit(r);
}

// The hatch direction of a triangle c1 c2 c3: along the median to its shortest side
// (on equal lengths the earlier side of a = c1c2, b = c2c3, c = c3c1).
double TriangleHatchDirection(const RealPoint& c1, const RealPoint& c2, const RealPoint& c3,
                              double a, double b, double c) {
    // Each case yields twice the vector from the opposite corner to the middle of the shortest
    // side; the factor does not change the direction. With c1 = (0,0), c2 = (2,0), c3 = (1,10) the
    // result is (0,-20).
    RealPoint median;
    if (a <= b && a <= c)
        median = Sub(Sub(c1, c3), Sub(c3, c2));
    else if (b <= c)
        median = Sub(Sub(c2, c1), Sub(c1, c3));
    else
        median = Sub(Sub(c3, c2), Sub(c2, c1));
    return DirectionDegrees(median);
}

}  // namespace

double DirectionDegrees(const RealPoint& v) {
    return RadToDeg(VectorAngle(v.x, v.y));
}

double DirectionDegrees(const RealPoint& a, const RealPoint& b) {
    return DirectionDegrees(Sub(b, a));
}

bool IsRectangle(const RealPoint& p1, const RealPoint& p2, const RealPoint& p3,
                 const RealPoint& p4) {
    const RealPoint corners[] = {p1, p2, p3, p4};
    // Three right angles force the fourth, so P1 is not tested.
    for (int k = 1; k <= 3; ++k) {
        const RealPoint u = Sub(corners[(k + 1) % 4], corners[k]);
        const RealPoint v = Sub(corners[k], corners[k - 1]);
        // The quotient is the cosine of the corner, so about 0.23 degrees off square is accepted.
        // The epsilon avoids dividing by zero; an edge without length therefore counts as square.
        if (std::fabs(DotProduct(u, v)) / (Length(u) * Length(v) + GeometryEpsilon) >= 0.004)
            return false;
    }
    return true;
}

double OutlinePolygon(const std::array<HatchEdge, MaxHatchCorners>& edges, int n,
                      DrawingRecord& tmpl, const RecordSink& emit) {
    double shortest = 1e6;
    for (int k = 0; k < n; ++k)
        shortest = std::min(shortest, PointDistance(edges[k].from, edges[k].to));
    // A shortest edge of 100 gives spacing 10, hatch pen 12 and outline pen 6; one of 5 gives the
    // minimum spacing 2, with pens 2 and 1.
    const double spacing = std::max(0.1 * shortest, MinHatchSpacing);

    tmpl.SetElementType(ElementType::Line);
    tmpl.SetLinePenWidth(RoundToInt(HatchPenFactor * spacing));
    // Set in the caller's record before the copy below, so that outline and hatch lines share one
    // serial number.
    if (tmpl.SerialNumber() == 0) tmpl.SetSerialNumber(NextSerialNumber());

    DrawingRecord edge = tmpl;
    edge.SetLinePenWidth(static_cast<int16_t>(tmpl.LinePenWidth() / 2));
    for (int k = 0; k < n; ++k) {
        SetPoint(edge, edges[k].from);
        SetEndPoint(edge, edges[k].to);
        EmitLine(edge, emit);
    }
    return spacing;
}

bool ScanEdge(const HatchEdge& edge, double x, double& y) {
    const double x1 = edge.from.x, y1 = edge.from.y, x2 = edge.to.x, y2 = edge.to.y;
    const double lo = std::min(x1, x2), hi = std::max(x1, x2);
    // The half-open range counts a corner once where the outline passes through it: for edges over
    // 0..10 and 10..20, x = 10 hits only the second. An exactly vertical edge is never hit.
    if (!(lo <= x && x < hi)) return false;
    if (std::fabs(x2 - x1) > 0.0001)
        y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    else
        y = (y1 + y2) / 2;
    return true;
}

void SortCrossings(Crossing* list, int count) {
    for (int i = 1; i < count; ++i) {
        const Crossing c = list[i];
        int j = i;
        // The strict comparison is what keeps crossings with equal y in their order.
        for (; j > 0 && list[j - 1].y > c.y; --j) list[j] = list[j - 1];
        list[j] = c;
    }
}

void WriteHatchLines(const Crossing* list, int count, const DrawingRecord& tmpl,
                     const RecordSink& emit) {
    // Relies on the caller having already set the inverse rotation.
    auto back = [&](int i) {
        RealPoint p{list[i].x, list[i].y};
        ApplyRotation(p.x, p.y);
        return p;
    };
    DrawingRecord line = tmpl;
    if (count % 2 == 1) {
        SetPoint(line, back(0));
        SetEndPoint(line, back(count - 1));
        EmitLine(line, emit);
        return;
    }
    for (int i = 0; i + 1 < count; i += 2) {
        SetPoint(line, back(i));
        SetEndPoint(line, back(i + 1));
        EmitLine(line, emit);
    }
}

void HatchPolygon(const RealPoint& a, const RealPoint& b, const RealPoint& c, const RealPoint& d,
                  const RealPoint& e, int n, const DrawingRecord& tmpl, double alpha,
                  const RecordSink& emit) {
    n = std::clamp(n, 1, static_cast<int>(MaxHatchCorners));
    const RealPoint corners[MaxHatchCorners] = {a, b, c, d, e};
    std::array<HatchEdge, MaxHatchCorners> edges;
    for (size_t k = 0; k < MaxHatchCorners; ++k)
        edges[k] = {corners[k], corners[(k + 1) % MaxHatchCorners]};
    // Closes the outline after n corners: for n = 3 the third edge, built as c to d, becomes c to
    // a. Later edges are ignored.
    edges[n - 1].to = a;

    DrawingRecord record = tmpl;
    // Must precede the rotation below, since the outline is written in unrotated coordinates.
    const double spacing = OutlinePolygon(edges, n, record, emit);

    // In the frame turned by theta the hatch direction is vertical.
    const double theta = 90 - alpha;
    SetRotation(theta);
    double minX = INFINITY, maxX = -INFINITY;
    bool finite = true;
    for (int k = 0; k < n; ++k) {
        // Every edge holds its own copies of its ends, so each is turned exactly once.
        for (RealPoint* p : {&edges[k].from, &edges[k].to}) {
            ApplyRotation(p->x, p->y);
            finite = finite && std::isfinite(p->x) && std::isfinite(p->y);
            minX = std::min(minX, p->x);
            maxX = std::max(maxX, p->x);
        }
    }
    // A corner that is not a number leaves nothing to scan; one far outside the drawing's
    // coordinates is scanned only as far as the drawing reaches in this frame (further
    // lines would all be cut to its border).
    if (!finite) return;
    const Rotation& turn = CurrentRotation();
    // The largest |x| that a point within the limits can have after the turn; at 45 degrees about
    // 46340.
    const double reach = DrawingLimit * (std::fabs(turn.m11) + std::fabs(turn.m21));
    minX = std::max(minX, -reach - spacing);
    maxX = std::min(maxX, reach + spacing);
    SetRotation(-theta);

    Crossing crossings[MaxCrossings];
    // The first line lies half a spacing inside. For a width of 25 and spacing 10 the scan visits
    // 5, 15 and 25 from the left edge; the last crosses nothing.
    double x = minX - 0.5 * spacing;
    do {
        x += spacing;
        int k = 0;
        for (int i = 0; i < n; ++i) {
            double y;
            if (!ScanEdge(edges[i], x, y)) continue;
            if (++k > MaxCrossings) return;
            crossings[k - 1] = {x, y};
        }
        if (k > 1) {
            SortCrossings(crossings, k);
            WriteHatchLines(crossings, k, record, emit);
        }
    } while (x < maxX);
}

void ConvertSolid(const MetaItem& item) {
    RealPoint c1 = item.Point(meta::X), c2 = item.Point(meta::Corner2X),
              c3 = item.Point(meta::Corner3X), c4 = item.Point(meta::Corner4X);
    ToDrawingPoint(c1);
    ToDrawingPoint(c2);
    ToDrawingPoint(c3);
    ToDrawingPoint(c4);

    int count = item.Byte(meta::CornerCount);
    if (count == 3) {
        // Lets the side lengths and the outline below use c4 as the last corner of a triangle too.
        c4 = c3;
    } else if (count != 4) {
        FatalImportError(Cp("SOLID muss 3 oder 4 Kanten haben"));
    } else if (PointDistance(c3, c4) < GeometryEpsilon) {
        count = 3;
    }

    double alpha = DirectionDegrees(c1, c2);
    // The outline runs c1, c2, c4, c3, as SOLID stores its last two corners crosswise. For four
    // corners c is a diagonal and goes unused.
    const double a = PointDistance(c1, c2), b = PointDistance(c2, c4), c = PointDistance(c4, c1);
    const bool rectangle = count == 4 && IsRectangle(c1, c2, c4, c3);
    // The tip is c3, with legs equal to within 0.5 and a base of roughly 0.18 to 0.34 of a leg:
    // base 26 and legs 100 qualify.
    const bool arrow = count == 3 && std::fabs(b - c) < 0.5 && b > GeometryEpsilon &&
                       std::fabs(a / b - 0.2645) < 0.08;

    DrawingRecord r;
    r.SetLevel(item.Level());
    r.SetLineType(LineType::Solid);

    if (rectangle) {
        r.SetElementType(ElementType::Rectangle);
        // Picks the corner from which the area lies to the left of direction alpha. With c1 =
        // (0,0), c2 = (10,0), c3 = (0,-5) the product is -50, so c3 is taken.
        SetPoint(r, Cross(Sub(c2, c1), Sub(c3, c1)) >= 0 ? c1 : c3);
        // Rounding can turn 359.6 into 360, hence the normalising afterwards.
        int16_t angle = RoundToInt(alpha);
        NormDegrees(angle);
        r.SetAngle(angle);
        r.SetRectFilled(1);
        r.SetSizeX(RoundToInt(a));
        r.SetSizeY(RoundToInt(b));
        r.SetSerialNumber(item.SerialNumber());
        if (r.SizeX() > 0 && r.SizeY() > 0) EmitRecord(r);
        return;
    }
    if (arrow) {
        r.SetElementType(ElementType::Arrow);
        r.SetArrowDimensionNumber(item.DimensionNumber());
        const double length = std::sqrt(std::fabs(b * b - (a / 2) * (a / 2)));
        r.SetArrowLength(length);
        SetPoint(r, c3);
        const RealPoint baseMiddle{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
        int16_t angle = RoundToInt(DirectionDegrees(c3, baseMiddle));
        NormDegrees(angle);
        r.SetAngle(angle);
        r.SetSerialNumber(item.SerialNumber());
        if (length > 0.1) EmitRecord(r);
        return;
    }
    // Hatched: the outline gets a serial number of its own.
    r.SetElementType(ElementType::Line);
    // Hatching lengthwise needs fewer lines: a triangle follows its median, a quadrilateral the
    // longer of c1c2 and c2c4.
    if (count == 3)
        alpha = TriangleHatchDirection(c1, c2, c4, a, b, c);
    else if (b > a)
        alpha = DirectionDegrees(c2, c4);
    // The fifth corner only fills the parameter; count is at most 4 here.
    HatchPolygon(c1, c2, c4, c3, c3, count, r, alpha, RecordSink(EmitRecord));
}

}  // namespace hp
