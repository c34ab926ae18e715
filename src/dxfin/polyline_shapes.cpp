/*
 * Turns the straight and arc segments of imported polylines into drawing records.
 * ConvertStraightSegment and ConvertArcSegment get a segment already taken from the running queue,
 * try the recognisers on it and the items behind it, and otherwise write it by itself as a line,
 * an arc or a tapered shape. A recogniser just peeks until its tests have passed, then removes the
 * followers it merged, so a false result leaves the queue unchanged for the next attempt.
 * SetRotation changes a rotation shared with the geometry code and must come before the
 * ApplyRotation calls that rely on it.
 */
#include "dxfin/polyline_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dxfin/solid_fill.h"

namespace hp {
namespace {

// A straight segment (kind 31), DXF units.
struct Straight {
    RealPoint start, end;
    double ws, we;
    // Set on the segment that opens a polyline. Shapes of several segments are looked for from
    // there, so that a match cannot begin halfway along a run.
    bool first;
};
// An arc segment (kind 30): counter-clockwise from start to end (degrees).
struct ArcSegment {
    RealPoint centre;
    // ws is the width at the start angle and we the width at the end angle; rotation turns the
    // ellipse axes about centre.
    double rx, ry, rotation, start, end, ws, we;
    bool first;
};

// The item must be of kind 31, as nothing here checks it. The values are given in the order of the
// struct's fields, so the two have to be changed together.
Straight StraightOf(const MetaItem& m) {
    return {m.Point(meta::X), m.Point(meta::SegmentEndX), m.Real(meta::SegmentStartWidth),
            m.Real(meta::SegmentEndWidth), m.Byte(meta::StraightSegmentFirst) != 0};
}

ArcSegment ArcOf(const MetaItem& m) {
    return {m.Point(meta::X),
            m.Real(meta::SegmentRadiusX),
            m.Real(meta::SegmentRadiusY),
            m.Real(meta::SegmentRotation),
            m.Real(meta::SegmentStartAngle),
            m.Real(meta::SegmentEndAngle),
            m.Real(meta::SegmentStartAngleWidth),
            m.Real(meta::SegmentEndAngleWidth),
            m.Byte(meta::ArcSegmentFirst) != 0};
}

// A following item continues the polyline when it is a segment without the first flag.
bool ContinuesStraight(const MetaItem& m) {
    return m.Kind() == MetaItemKind::StraightSegment && m.Byte(meta::StraightSegmentFirst) == 0;
}
bool ContinuesArc(const MetaItem& m) {
    return m.Kind() == MetaItemKind::ArcSegment && m.Byte(meta::ArcSegmentFirst) == 0;
}
bool ContinuesEither(const MetaItem& m) {
    return ContinuesStraight(m) || ContinuesArc(m);
}

// The items queued behind the current one in the running conversion.
class Followers {
  public:
    // Binds to the live queue and copies no items: after Take, the same index gives a later item,
    // here and in any other Followers.
    Followers() : queue_(RunningQueue()) {}
    int Count() const { return queue_.Count(); }
    // The k-th following item, 1 <= k <= Count().
    MetaItem operator[](int k) const { return queue_.Slot(PeekSlot(queue_, k)); }
    // The polyline ends after the k-th following item: the next one does not continue
    // it, or exactly k items are left at the end of the input.
    template <typename Continues>
    bool EndAfter(int k, Continues continues) const {
        // The octagon asks with k = 7 and so reads the eighth follower, the furthest look ahead; a
        // recogniser of more segments would need a deeper queue.
        if (Count() > k) return !continues((*this)[k + 1]);
        // Without the end flag, exactly k items prove nothing, since the next one might still
        // continue the polyline; the answer is then false.
        return Count() == k && queue_.EndFlag();
    }
    // The first k following items continue the polyline as the checks say.
    template <typename... Checks>
    bool Continue(Checks... checks) const {
        int k = 0;
        // The count is tested first so that no slot behind the last item is read. The fold runs
        // from left to right and stops at the first failure, with k = 1 for the first check.
        return Count() >= static_cast<int>(sizeof...(checks)) && ((++k, checks((*this)[k])) && ...);
    }
    // Removes the k front items and drops their contents. The recognisers call it last, after
    // Continue has shown that k items are there.
    void Take(int k) const {
        MetaItem merged;
        for (int i = 0; i < k; ++i) TakeItem(queue_, merged);
    }

  private:
    ItemQueue& queue_;
};

// No following item, or one that does not continue the polyline with a straight segment.
bool Lone(const Followers& f) {
    return f.Count() == 0 || !ContinuesStraight(f[1]);
}

// A record of the item: level and serial number set.
DrawingRecord RecordOf(const MetaItem& item, uint8_t type) {
    DrawingRecord r;
    r.SetLevel(item.Level());
    r.SetSerialNumber(item.SerialNumber());
    r.SetElementType(type);
    return r;
}

RealPoint Midpoint(const RealPoint& a, const RealPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// (x, y) := the drawing point of a DXF point.
void SetDrawingPoint(DrawingRecord& r, RealPoint p) {
    // p is a copy, because ToDrawingPoint converts in place and callers go on using their DXF
    // point.
    ToDrawingPoint(p);
    IntPoint q;
    RoundPoint(p, q);
    r.SetX(q.x);
    r.SetY(q.y);
}

int16_t DegreesOf(double angle) {
    // Rounding comes before normalising, so that a value which rounding carries to the limit, such
    // as 359.7 to 360, still passes through NormDegrees.
    int16_t a = RoundToInt(angle);
    NormDegrees(a);
    return a;
}

int16_t Clamped(int16_t v, int16_t lo, int16_t hi) {
    ClampInt(v, lo, hi);
    return v;
}

// The width of a segment in drawing units stays within 2 of w at both ends.
bool NearWidth(double ws, double we, int w) {
    // Whole units are compared, so a difference of 1 passes and 2 does not: for w = 10 the widths
    // 9 to 11 are accepted.
    return std::abs(w - ToDrawingLength(ws)) < 2 && std::abs(w - ToDrawingLength(we)) < 2;
}

bool SamePoint(const RealPoint& a, const RealPoint& b) {
    // The sum of the x and y differences, in DXF units; the tolerance therefore does not follow
    // the drawing scale.
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < GeometryEpsilon;
}

bool Circular(const ArcSegment& a) {
    // Compared after conversion, so radii that differ by less than the drawing can show count as
    // equal.
    return ToDrawingLength(a.ry) == ToDrawingLength(a.rx);
}

// A straight segment whose width changes: the quadrilateral of its edges, hatched along
// the segment.
void TaperedStraight(const MetaItem& item, const Straight& s) {
    const double alpha = DirectionDegrees(s.start, s.end);
    const double scale = CoordinateScale();
    // Half the width at each end, laid across the segment by the rotation. With scale 1, a segment
    // from (0, 0) to (10, 0) with widths 2 and 4 gives a (0, -1), b (10, -2), c (10, 2), d (0, 1),
    // which runs once round the outline.
    RealPoint v{0, -s.ws * scale * 0.5}, v2{0, -s.we * scale * 0.5};
    SetRotation(alpha);
    ApplyRotation(v.x, v.y);
    ApplyRotation(v2.x, v2.y);
    RealPoint p1 = s.start, p2 = s.end;
    ToDrawingPoint(p1);
    ToDrawingPoint(p2);
    const RealPoint a{p1.x + v.x, p1.y + v.y}, d{p1.x - v.x, p1.y - v.y};
    const RealPoint b{p2.x + v2.x, p2.y + v2.y}, c{p2.x - v2.x, p2.y - v2.y};
    HatchPolygon(a, b, c, d, d, 4, RecordOf(item, ElementType::Line), alpha,
                 RecordSink(EmitRecord));
}

}  // namespace

// An arrow head is a last or single segment that tapers to zero with a width of about 0.267 of its
// length: 3 long and 0.8 wide matches. The first flag is not asked for, so the head at the end of
// a longer polyline is found too.
bool MatchArrow(const MetaItem& item) {
    const Straight s = StraightOf(item);
    const bool narrowAtStart = ToDrawingLength(s.ws) == 0;
    const double narrow = narrowAtStart ? s.ws : s.we, wide = narrowAtStart ? s.we : s.ws;
    const double len = PointDistance(s.start, s.end);
    // The test of len stands before the division. If both widths round to zero, the test of wide
    // refuses the segment, and it goes on as a plain line.
    if (!Lone(Followers()) || ToDrawingLength(narrow) != 0 || ToDrawingLength(wide) <= 0 ||
        !(len > 0) || !(std::fabs(wide / len - 0.26666) < 0.08))
        return false;

    DrawingRecord r = RecordOf(item, ElementType::Arrow);
    r.SetArrowDimensionNumber(item.DimensionNumber());
    const double length = CoordinateScale() * len;
    r.SetArrowLength(length);
    int16_t angle = RoundToInt(DirectionDegrees(s.start, s.end));
    // The angle runs from the tip to the broad end, so it is reversed when the tip is the
    // segment's end: a segment drawn at 30 degrees towards its tip gives 210.
    if (!narrowAtStart) angle = static_cast<int16_t>(angle + 180);
    NormDegrees(angle);
    r.SetAngle(angle);
    SetDrawingPoint(r, narrowAtStart ? s.start : s.end);
    // Too short a head is still reported as handled; nothing is written, and the segment does not
    // come back as a line.
    if (length > 0.1) EmitRecord(r);
    return true;
}

bool MatchSquareOrRectangle(const MetaItem& item, int w) {
    const Followers f;
    const Straight s0 = StraightOf(item);
    if (Lone(f)) {
        // A polyline of one segment as long as it is wide: a filled square.
        const int n = ToDrawingLength(PointDistance(s0.start, s0.end));
        // The tolerance is 2 percent plus one unit, in whole numbers: for w = 100 a length from 97
        // to 103 counts as square.
        if (std::abs(n - w) > w / 50 + 1) return false;
        DrawingRecord r = RecordOf(item, ElementType::SquareRing);
        r.SetSize1(0);
        r.SetSize2(static_cast<int16_t>(w));
        r.SetAngle(DegreesOf(DirectionDegrees(s0.start, s0.end)));
        SetDrawingPoint(r, Midpoint(s0.start, s0.end));
        if (w > 0) EmitRecord(r);
        return true;
    }
    if (!f.Continue(ContinuesStraight, ContinuesStraight, ContinuesStraight) ||
        !f.EndAfter(3, ContinuesStraight))
        return false;
    const Straight seg[4] = {s0, StraightOf(f[1]), StraightOf(f[2]), StraightOf(f[3])};
    const RealPoint q[4] = {seg[0].start, seg[1].start, seg[2].start, seg[3].start};
    if (!SamePoint(seg[3].end, q[0]) || !SamePoint(seg[1].end, q[2]) ||
        !SamePoint(seg[2].end, q[3]))
        return false;
    // The first segment is left out because its caller has already compared its two widths and
    // taken w from them.
    for (int k = 1; k < 4; ++k)
        if (!NearWidth(seg[k].ws, seg[k].we, w)) return false;
    if (!IsRectangle(q[0], q[1], q[2], q[3])) return false;

    const double a = PointDistance(q[0], q[1]), b = PointDistance(q[1], q[2]);
    const double ws = s0.ws;
    int16_t angle = DegreesOf(DirectionDegrees(q[0], q[1]));
    // A square of zero width goes to the rectangle branch, where the record can carry the line
    // type.
    if (std::fabs(a - b) * CoordinateScale() < 0.5 && w > 0) {
        DrawingRecord r = RecordOf(item, ElementType::SquareRing);
        r.SetAngle(angle);
        // Vertices lie on the middle of the band, so half a width is added on each side: side 10
        // and width 2 give 12 outside and 8 inside. Here Size2 is the outer size, whereas the
        // octagon, round ring and oblong keep it in Size1.
        r.SetSize2(ToDrawingLength(a + ws));
        r.SetSize1(Clamped(ToDrawingLength(a - ws), 0, 32767));
        SetDrawingPoint(r, Midpoint(q[0], q[2]));
        if (r.Size2() > 0) EmitRecord(r);
    } else {
        DrawingRecord r = RecordOf(item, ElementType::Rectangle);
        int16_t sizeX = ToDrawingLength(a + ws), sizeY = ToDrawingLength(b + ws);
        const RealPoint u{q[1].x - q[0].x, q[1].y - q[0].y}, v{q[3].x - q[0].x, q[3].y - q[0].y};
        // The record's X side must have the Y side to its left. For (0, 0), (0, 5), (3, 5), (3, 0)
        // the cross product is -15, so the angle is taken towards the fourth corner, 0 degrees,
        // and the sizes become 3 and 5 plus the width.
        if (u.x * v.y - u.y * v.x < 0) {  // drawn clockwise
            angle = DegreesOf(DirectionDegrees(q[0], q[3]));
            SwapInts(sizeX, sizeY);
        }
        // Moves the reference corner from the middle of the band to its outer edge, in DXF units
        // and along the rectangle's own axes; the angle has to be final by now.
        RealPoint corner{-ws / 2, -ws / 2};
        SetRotation(angle);
        ApplyRotation(corner.x, corner.y);
        SetDrawingPoint(r, {q[0].x + corner.x, q[0].y + corner.y});
        r.SetAngle(angle);
        r.SetRectPenWidth(static_cast<int16_t>(w));
        if (w == 0) r.SetLineType(item.LineType());
        // The bands of opposite sides meet or leave at most one unit between them: w = 5 with an
        // outer size of 11 is written as a filled rectangle without a pen.
        if (2 * w + 1 >= sizeY || 2 * w + 1 >= sizeX) {
            r.SetRectPenWidth(0);
            r.SetRectFilled(1);
        }
        r.SetSizeX(sizeX);
        r.SetSizeY(sizeY);
        if (sizeX > 0 && sizeY > 0) EmitRecord(r);
    }
    f.Take(3);
    return true;
}

bool MatchOctagon(const MetaItem& item, int w) {
    const Followers f;
    if (!f.Continue(ContinuesStraight, ContinuesStraight, ContinuesStraight, ContinuesStraight,
                    ContinuesStraight, ContinuesStraight, ContinuesStraight) ||
        !f.EndAfter(7, ContinuesStraight))
        return false;
    Straight seg[8];
    seg[0] = StraightOf(item);
    for (int k = 1; k < 8; ++k) seg[k] = StraightOf(f[k]);
    RealPoint dir[8];
    const int side = ToDrawingLength(PointDistance(seg[0].start, seg[0].end));
    for (int k = 0; k < 8; ++k) {
        const double len = PointDistance(seg[k].start, seg[k].end);
        // Keeps a zero length out of the divisions below.
        if (!(len > GeometryEpsilon)) return false;
        dir[k] = {(seg[k].end.x - seg[k].start.x) / len, (seg[k].end.y - seg[k].start.y) / len};
        // A regular octagon: every side as long as the first, to the drawing's rounding
        // (a rectangle with chamfered corners also turns by 45 degrees at each corner).
        if (std::abs(ToDrawingLength(len) - side) > 1) return false;
        if (k == 0) continue;
        // Each segment turns by 45 degrees, all the same way, and keeps the width.
        const double turn = dir[k - 1].x * dir[k].y - dir[k - 1].y * dir[k].x;
        const double firstTurn = dir[0].x * dir[1].y - dir[0].y * dir[1].x;
        // The dot product gives the size of the turn, 45 degrees within about 0.16, but not its
        // side; the sign of the cross product tells left from right, so a zigzag is refused.
        if (!(std::fabs(DotProduct(dir[k], dir[k - 1]) - 0.70710678) < 0.002) ||
            (turn > 0) != (firstTurn > 0) || ToDrawingLength(seg[k].ws) != w ||
            ToDrawingLength(seg[k].we) != w)
            return false;
    }
    if (ToDrawingLength(PointDistance(seg[7].end, seg[0].start)) > 1) return false;

    DrawingRecord r = RecordOf(item, ElementType::OctagonRing);
    int16_t angle =
        static_cast<int16_t>(RoundToInt(DirectionDegrees(seg[0].start, seg[0].end)) - 135);
    NormDegrees(angle);
    r.SetAngle(angle);
    // Corners 0 and 4 are opposite each other. Twice the distance from the centre to the middle of
    // a side is the size across the flats; the width then adds to the outside and takes from the
    // hole.
    const RealPoint centre = Midpoint(seg[0].start, seg[4].start);
    const double across = 2 * PointDistance(centre, Midpoint(seg[0].start, seg[0].end));
    r.SetSize1(ToDrawingLength(across + seg[0].ws));
    r.SetSize2(Clamped(ToDrawingLength(across - seg[0].ws), 0, r.Size1()));
    SetDrawingPoint(r, centre);
    if (r.Size1() > 0) EmitRecord(r);
    f.Take(7);
    return true;
}

void ConvertStraightSegment(const MetaItem& item) {
    const Straight s = StraightOf(item);
    const int w1 = ToDrawingLength(s.ws), w2 = ToDrawingLength(s.we);
    // The arrow is tried on every straight segment, the closed shapes just on a first one of even
    // width.
    bool handled = MatchArrow(item);
    if (!handled && s.first && std::abs(w1 - w2) < 2) {
        const int w = (w1 + w2) / 2;
        handled = MatchSquareOrRectangle(item, w) || MatchOctagon(item, w);
    }
    if (handled) return;
    // Widths that differ by 2 or 3 units still become a line with their mean: 10 and 13 give pen
    // 11, while 10 and 14 give the quadrilateral.
    if (std::abs(w1 - w2) >= 4) {
        TaperedStraight(item, s);
        return;
    }
    DrawingRecord r = RecordOf(item, ElementType::Line);
    const int16_t pen = static_cast<int16_t>((w1 + w2) / 2);
    r.SetLinePenWidth(pen);
    // The line type is passed on for lines without width; a line with a pen width keeps the
    // record's default.
    if (pen == 0) r.SetLineType(item.LineType());
    RealPoint p1 = s.start, p2 = s.end;
    ToDrawingPoint(p1);
    ToDrawingPoint(p2);
    IntPoint q1, q2;
    RoundPoint(p1, q1);
    RoundPoint(p2, q2);
    r.SetX(q1.x);
    r.SetY(q1.y);
    r.SetX2(q2.x);
    r.SetY2(q2.y);
    if (IsDrawableLine(r)) EmitRecord(r);
}

bool MatchFullCircle(const MetaItem& item, int w) {
    const Followers f;
    if (!f.Continue(ContinuesArc) || !f.EndAfter(1, ContinuesArc)) return false;
    const ArcSegment a = ArcOf(item), b = ArcOf(f[1]);
    const int r = ToDrawingLength(a.rx);
    if (!SamePoint(a.centre, b.centre) || !NearWidth(b.ws, b.we, w) || ToDrawingLength(a.ry) != r ||
        !Circular(b) || ToDrawingLength(b.rx) != r)
        return false;
    // Two half circles: b runs from a's end back to a's start.
    const int16_t as = DegreesOf(a.start), ae = DegreesOf(a.end), bs = DegreesOf(b.start),
                  be = DegreesOf(b.end);
    // Example: 90 to 270 followed by 270 to 90. That b starts where a ends needs no test of its
    // own, since it follows from these three.
    if (as != DegreesOf(ae + 180.0) || be != as || bs != DegreesOf(be + 180.0)) return false;

    const int16_t outer = ToDrawingLength(2 * a.rx + a.ws);
    // The limit is on the outer diameter in drawing units: radius 95 and width 10 make 200, a
    // ring; radius 96 makes 202, an arc from 0 to 360.
    if (outer <= 200) {
        DrawingRecord ring = RecordOf(item, ElementType::RoundRing);
        ring.SetSize1(outer);
        ring.SetSize2(Clamped(ToDrawingLength(2 * a.rx - a.ws), 0, outer));
        SetDrawingPoint(ring, a.centre);
        if (outer > 0) EmitRecord(ring);
    } else {
        DrawingRecord arc = RecordOf(item, ElementType::Arc);
        SetDrawingPoint(arc, a.centre);
        arc.SetArcPenWidth(ToDrawingLength(std::fabs(a.ws + a.we) * 0.5));
        arc.SetRadiusX(ToDrawingLength(a.rx));
        if (2 * arc.RadiusX() <= arc.ArcPenWidth()) {
            arc.SetArcPenWidth(0);
            arc.SetArcFilled(1);
            // A filled circle has no pen, so its radius must reach the outer edge: the mean
            // width's half is added. Radius 120 with width 240 gives 240.
            arc.SetRadiusX(ToDrawingLength(std::fabs(a.ws + a.we) * 0.25 + a.rx));
        } else if (ToDrawingLength(a.ws) == 0 && ToDrawingLength(a.we) == 0) {
            arc.SetLineType(item.LineType());
        }
        arc.SetRadiusY(arc.RadiusX());
        arc.SetStartAngle(0);
        arc.SetEndAngle(360);
        if (IsDrawableArc(arc)) EmitRecord(arc);
    }
    f.Take(1);
    return true;
}

bool MatchOblong(const MetaItem& item, int w) {
    const Followers f;
    if (!f.Continue(ContinuesStraight, ContinuesArc, ContinuesStraight) ||
        !f.EndAfter(3, ContinuesEither))
        return false;
    const ArcSegment a = ArcOf(item), a2 = ArcOf(f[2]);
    const Straight s1 = StraightOf(f[1]), s3 = StraightOf(f[3]);
    if (!Circular(a) || !Circular(a2) || !NearWidth(s1.ws, s1.we, w) ||
        !NearWidth(a2.ws, a2.we, w) || !NearWidth(s3.ws, s3.we, w))
        return false;
    // The straight sides of an oblong are as long as its centres are apart. This distance is the
    // record's length, without the round ends: centres 30 apart, radius 5 and width 2 give length
    // 30 and sizes 12 and 8.
    const int16_t d = ToDrawingLength(PointDistance(a.centre, a2.centre));
    if (ToDrawingLength(PointDistance(s1.start, s1.end)) != d ||
        ToDrawingLength(PointDistance(s3.start, s3.end)) != d)
        return false;

    DrawingRecord r = RecordOf(item, ElementType::Oblong);
    SetDrawingPoint(r, Midpoint(a.centre, a2.centre));
    r.SetOblongLength(d);
    // The angle is taken at right angles to the long axis: with the first centre directly to the
    // right of the second it is 90.
    r.SetAngle(DegreesOf(RoundToInt(DirectionDegrees(a2.centre, a.centre)) + 90.0));
    r.SetSize1(ToDrawingLength(2 * a.rx + a.ws));
    r.SetSize2(Clamped(ToDrawingLength(2 * a.rx - a.ws), 0, r.Size1()));
    if (r.Size1() > 0) EmitRecord(r);
    f.Take(3);
    return true;
}

void TaperedArc(const RealPoint& centre, double rx, double ry, double ws, double we,
                int16_t startAngle, int16_t endAngle, DrawingRecord record,
                const RecordSink& emit) {
    NormDegrees(startAngle);
    NormDegrees(endAngle);
    // Drawn once, before the loop, so that the short lines share one serial number.
    if (record.SerialNumber() == 0) record.SetSerialNumber(NextSerialNumber());
    if (startAngle == endAngle) return;
    const int start = startAngle;
    // An arc that passes 0 gets an end above 360: 350 to 10 becomes 350 to 370. This also keeps
    // end - start above zero for the division below.
    const int end = endAngle <= startAngle ? endAngle + 360 : endAngle;

    const double r = std::max(std::fabs(rx), std::fabs(ry));
    // Larger arcs need finer steps to look round: radius 30 goes by 2 degrees, 20 by 5, 8 by 10
    // and 4 by 15.
    const int step = r > 25 ? 2 : r > 10 ? 5 : r > 5 ? 10 : 15;

    // Relative to the centre, and turned by the rotation the caller has set beforehand.
    auto pointAt = [&](int a) {
        RealPoint p;
        EllipsePoint(rx, ry, a, p.x, p.y);
        ApplyRotation(p.x, p.y);
        return p;
    };
    auto drawingPoint = [&](const RealPoint& p) {
        IntPoint q;
        RoundPoint({centre.x + p.x, centre.y + p.y}, q);
        return q;
    };
    RealPoint prev = pointAt(start);
    IntPoint from = drawingPoint(prev);
    record.SetElementType(ElementType::Line);
    record.SetX(from.x);
    record.SetY(from.y);
    int a = start;
    bool last;
    do {
        // The last step is cut short so that the chain ends exactly at the end angle.
        a = std::min(a + step, end);
        last = a >= end;
        const RealPoint p = pointAt(a);
        const int16_t pen =
            RoundToInt(ws + (we - ws) * static_cast<double>(a - start) / (end - start));
        record.SetLinePenWidth(pen);
        // Points closer than the pen width, or 3 units, are passed over; prev stays, so the
        // distance grows until a line is worth drawing. The last point is taken in any case.
        if (PointDistance(p, prev) > std::max<int>(pen, 3) || last) {
            prev = p;
            const IntPoint to = drawingPoint(p);
            record.SetX2(to.x);
            record.SetY2(to.y);
            if (IsDrawableLine(record)) emit(record);
            // The next line starts here even when this one was not drawable, which keeps the chain
            // connected.
            record.SetX(to.x);
            record.SetY(to.y);
        }
    } while (!last);
}

void ConvertArcSegment(const MetaItem& item) {
    const ArcSegment s = ArcOf(item);
    const int w1 = ToDrawingLength(s.ws), w2 = ToDrawingLength(s.we);
    if (s.first && std::abs(w1 - w2) < 2) {
        const int w = (w1 + w2) / 2;
        if (MatchFullCircle(item, w) || MatchOblong(item, w)) return;
    }
    DrawingRecord r = RecordOf(item, ElementType::Arc);
    if (w1 == 0 && w2 == 0) r.SetLineType(item.LineType());
    RealPoint c = s.centre;
    ToDrawingPoint(c);

    // Here the difference itself is converted and 3 units are enough, whereas straight segments
    // compare converted widths and taper from 4.
    if (ToDrawingLength(std::fabs(s.ws - s.we)) >= 3) {
        const double scale = CoordinateScale();
        SetRotation(s.rotation);
        // TaperedArc expects drawing units and the rotation already set; c was converted above, so
        // the radii and widths are scaled here.
        TaperedArc(c, scale * s.rx, scale * s.ry, scale * s.ws, scale * s.we, RoundToInt(s.start),
                   RoundToInt(s.end), r, RecordSink(EmitRecord));
        return;
    }
    IntPoint q;
    RoundPoint(c, q);
    r.SetX(q.x);
    r.SetY(q.y);
    r.SetArcPenWidth(ToDrawingLength(std::fabs(s.ws + s.we) * 0.5));
    int16_t angle = RoundToInt(s.rotation);
    r.SetRadiusX(ToDrawingLength(s.rx));
    r.SetRadiusY(ToDrawingLength(s.ry));
    if (2 * std::min(r.RadiusX(), r.RadiusY()) <= r.ArcPenWidth()) {
        // The band covers the centre.
        r.SetArcPenWidth(0);
        r.SetArcFilled(1);
        // Both radii grow by half the mean width to the outer edge: radius 10 and width 20 give a
        // filled arc of radius 20.
        r.SetRadiusX(ToDrawingLength(std::fabs(s.ws + s.we) * 0.25 + s.rx));
        r.SetRadiusY(ToDrawingLength(std::fabs(s.ws + s.we) * 0.25 + s.ry));
    }
    NormDegrees(angle);
    r.SetAngle(angle);
    int16_t start = RoundToInt(s.start), end = RoundToInt(s.end);
    NormDegreePair(start, end);
    r.SetStartAngle(start);
    r.SetEndAngle(end);
    if (IsDrawableArc(r)) EmitRecord(r);
}

}  // namespace hp
