/*
 * Turns drawing records into calls on an EntityOutput. WriteElement scales the record's point by
 * the unit length, builds a fresh Writing that holds the record's rotation, and switches to the
 * writer for that element type; the writers compute offsets around the point, which Offset turns.
 * ElementSequenceWriter sits on top: it passes records on in order but holds back texts that may
 * continue in the next record, so Finish has to follow the last one. Polyline calls are
 * order-sensitive, because Widths and Bulge take their meaning from the vertices before them.
 */
#include "dxf/element_writer.h"

#include <algorithm>
#include <cmath>

#include "dxf/dxf_writer.h"  // DxfNameStandIn
#include "frame/config.h"
#include "frame/fonts.h"
#include "geom/geometry.h"
#include "platform/ascii.h"  // UpperCaseText

namespace hp {

namespace {

// A unit octagon with flats at +-0.5, counter-clockwise from the first vertex right of +x.
constexpr double OctagonSide = 0.20710678;  // (sqrt 2 - 1) / 2
// The coordinates are already halves, so a ring scales this table by its full width: a factor of 8
// puts the flats at +-4.
constexpr double Octagon[8][2] = {
    {0.5, OctagonSide},   {OctagonSide, 0.5},   {-OctagonSide, 0.5}, {-0.5, OctagonSide},
    {-0.5, -OctagonSide}, {-OctagonSide, -0.5}, {OctagonSide, -0.5}, {0.5, -OctagonSide},
};

constexpr double ArrowHalfWidth = 0.13333;
constexpr double DimensionArrowHalfWidth = 0.3;

// The % operator keeps the sign of its left operand, hence the correction: -90 becomes 270. Since
// 360 becomes 0, a full turn can no longer be told from an empty one afterwards.
inline int Reduce360(int a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
}

// What one element is written with: the drawing's context, the output, and the rotation
// of the element's shape (a value of its own: the writers share no rotation state).
struct Writing {
    // Context and output are references, so a Writing must not outlive the call that made it.
    const DxfExportContext& context;
    EntityOutput& out;
    TextRotation rotation;
    void Rotate(int angle) { rotation = TextRotationOf(angle); }
};

// P + the offset (u, v) turned by the current rotation.
inline RealPoint Offset(const Writing& writing, RealPoint p, double u, double v) {
    // Rotate changes u and v in place; they are by-value parameters, so the caller's numbers stay
    // as they were.
    Rotate(writing.rotation, u, v);
    return RealPoint{p.x + u, p.y + v};
}

// The angle sent is whatever writing.rotation holds at this moment, so a caller that needs another
// angle than the element's has to call writing.Rotate first, as WriteMacroRef does.
void WriteTextEntity(Writing& writing, double x, double y, std::string_view text, double height,
                     uint8_t flags, int level) {
    // EntityOutput::Text takes only non-empty texts; every text of this file passes through here,
    // so this one test keeps that rule.
    if (text.empty()) return;
    writing.out.Text({x, y, text, height, flags, level, static_cast<double>(writing.rotation.angle),
                      TextWidthFactor(flags, text)});
}

// A LINE, or a polyline with constant width on the solid layer when the width exceeds
// 0.1 x U (the line type is then dropped).
void WriteLineEntity(Writing& writing, double x1, double y1, double x2, double y2, double width,
                     int level, int lineType) {
    if (width > 0.1 * writing.context.unitLength) {
        writing.out.PolylineStart(level, 0, false);
        writing.out.Vertex(x1, y1, level, 0);
        // Placed after the first vertex, the widths belong to the segment that starts there. The
        // ring writers call Widths before any vertex, which sets it for the whole polyline.
        writing.out.Widths(width, width);
        writing.out.Vertex(x2, y2, level, 0);
        writing.out.SeqEnd(level, 0);
        return;
    }
    writing.out.Line({x1, y1}, {x2, y2}, level, lineType);  // a line type above 2 counts as solid
}

void WriteVertexAt(Writing& writing, RealPoint p, int level, int lineType) {
    writing.out.Vertex(p.x, p.y, level, lineType);
}

void WriteRing(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double d1 = r.Size1() * c.unitLength, d2 = r.Size2() * c.unitLength;
    // The ring is drawn as a thick stroke along its middle line, so the order of the two sizes
    // does not matter. Diameters 10 and 6 give a stroke of 2 at radius 4, covering radii 3 to 5.
    const double w = std::fabs(d1 - d2) * 0.5;
    const double radius = (d1 + d2) * 0.25;
    const int level = r.Level();
    writing.out.PolylineStart(level, 0, true);
    writing.out.Widths(w, w);
    writing.out.Vertex(p.x + radius, p.y, level, 0);
    // A bulge is the tangent of a quarter of the segment's angle, so 1.0 is a half circle. Two of
    // them, the second on the closing segment, make the full circle.
    writing.out.Bulge(1.0);
    writing.out.Vertex(p.x - radius, p.y, level, 0);
    writing.out.Bulge(1.0);
    writing.out.SeqEnd(level, 0);
}

void WriteSquareRing(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double a = r.Size1() * c.unitLength, b = r.Size2() * c.unitLength;
    const double w = std::fabs(a - b) * 0.5;
    // Half the side of the middle line: sides 10 and 6 give 4, and the stroke of 2 then reaches
    // from 3 to 5 on each side of the centre.
    const double h = (a + b) * 0.25;
    const int level = r.Level();
    writing.out.PolylineStart(level, 0, true);
    writing.out.Widths(w, w);
    WriteVertexAt(writing, Offset(writing, p, h, h), level, 0);
    WriteVertexAt(writing, Offset(writing, p, -h, h), level, 0);
    WriteVertexAt(writing, Offset(writing, p, -h, -h), level, 0);
    WriteVertexAt(writing, Offset(writing, p, h, -h), level, 0);
    writing.out.SeqEnd(level, 0);
}

void WriteOctagonRing(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double a = r.Size1() * c.unitLength, b = r.Size2() * c.unitLength;
    const double w = std::fabs(a - b) * 0.5;
    // Twice the factor of the square ring, because the octagon table spans 1 from flat to flat:
    // sizes 10 and 6 give 8, with the flats of the middle line at +-4.
    const double radius = (a + b) * 0.5;
    const int level = r.Level();
    writing.out.PolylineStart(level, 0, true);
    writing.out.Widths(w, w);
    for (const auto& v : Octagon)
        WriteVertexAt(writing, Offset(writing, p, radius * v[0], radius * v[1]), level, 0);
    writing.out.SeqEnd(level, 0);
}

void WriteOblong(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double width = r.Size1() * c.unitLength;
    const double length = r.OblongLength() * c.unitLength;
    // The stroke is half the oblong's width and runs a quarter of the width off the axis, so it
    // fills the shape: width 8 gives a stroke of 4 along +-2, covering 0 to 4 on both sides. The
    // length is measured between the centres of the round ends, so the whole shape is length plus
    // width long.
    const double w = std::fabs(width) * 0.5;
    const double h = 0.25 * width;
    const double m = 0.5 * length;
    const int level = r.Level();
    writing.out.PolylineStart(level, 0, true);
    writing.out.Widths(w, w);
    WriteVertexAt(writing, Offset(writing, p, h, m), level, 0);
    writing.out.Bulge(1.0);
    WriteVertexAt(writing, Offset(writing, p, -h, m), level, 0);
    // Each straight side needs its bulge set back to 0 after the half circle of an end; the last
    // one covers the closing segment.
    writing.out.Bulge(0.0);
    WriteVertexAt(writing, Offset(writing, p, -h, -m), level, 0);
    writing.out.Bulge(1.0);
    WriteVertexAt(writing, Offset(writing, p, h, -m), level, 0);
    writing.out.Bulge(0.0);
    writing.out.SeqEnd(level, 0);
}

void WriteRectangle(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double sx = r.SizeX() * c.unitLength, sy = r.SizeY() * c.unitLength;
    double pw = r.RectPenWidth() * c.unitLength;
    int t = r.LineType();
    const int level = r.Level();
    // A filled rectangle is an outline thick enough to meet in the middle. For 10 x 4 the pen is 2
    // and its path runs from (1, 1) to (9, 3), so the stroke covers the whole area.
    if (r.RectFilled() != 0) {
        pw = 0.5 * std::min(sx, sy);
        t = 0;
    }
    if (pw > 0.1 * c.unitLength) {
        t = 0;
        writing.out.PolylineStart(level, 0, true);
        writing.out.Widths(pw, pw);
    } else {
        writing.out.PolylineStart(level, t, true);
    }
    // The path is inset by half the pen, so the outer edge of the stroke falls on the record's
    // size. The record's point is a corner here, not the centre.
    const double h = 0.5 * pw;
    WriteVertexAt(writing, Offset(writing, p, h, h), level, t);
    WriteVertexAt(writing, Offset(writing, p, sx - h, h), level, t);
    WriteVertexAt(writing, Offset(writing, p, sx - h, sy - h), level, t);
    WriteVertexAt(writing, Offset(writing, p, h, sy - h), level, t);
    writing.out.SeqEnd(level, 0);
}

// Point(a) of an arc: P + rot(R1 cos a, R2 sin a), a in whole degrees.
inline RealPoint ArcPoint(const Writing& writing, RealPoint p, double r1, double r2, int a) {
    // The angle is the parameter of the ellipse, not the direction seen from its centre: radii 10
    // and 5 at 45 degrees give about (7.07, 3.54), which lies at about 27 degrees.
    const SinCosValue sc = SinCos(a);
    return Offset(writing, p, r1 * sc.cos, r2 * sc.sin);
}

// For example, 90 degrees give tan(22.5) = 0.414. The value grows without bound towards 360
// degrees, so WriteArc splits long arcs.
inline double BulgeOf(int degrees) {
    return std::tan(DegToRad(degrees) * 0.25);
}

void WriteArc(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double u = c.unitLength;
    double r1 = r.RadiusX() * u, r2 = r.RadiusY() * u;
    double w = r.ArcPenWidth() * u;
    int a1 = r.StartAngle(), a2 = r.EndAngle();
    int t = r.LineType();
    const int level = r.Level();
    // Has to be taken from the raw angles: after Reduce360 the start and end of a full turn are
    // equal.
    const bool full = a2 - a1 == 360;
    const bool circular = r.RadiusX() == r.RadiusY();
    const bool filled = r.ArcFilled() != 0;

    // A line type other than 0 suppresses the pen width. For a filled arc this has no effect,
    // since its width is set anew from the radii below.
    if (t != 0) w = 0;
    if (filled) t = 0;
    // A circle or arc with a pen thinner than one coordinate unit goes out as a true CIRCLE or ARC
    // without width, in whole units. Turning it about its own centre only shifts the angles; a
    // full circle needs no angles at all.
    if (circular && !filled && w < u) {
        const IntPoint centre{r.X(), r.Y()};
        const int angle = writing.rotation.angle;
        if (full) {
            writing.out.GridCircle(centre, r.RadiusX(), u, level, t);
        } else {
            writing.out.GridArc(centre, r.RadiusX(), u, a1 + angle, a2 + angle, level, t);
        }
        return;
    }
    a1 = Reduce360(a1);
    a2 = Reduce360(a2);
    // Lifts the end above the start for an arc that passes 0 degrees: 300 to 30 becomes 300 to
    // 390. Equal angles get a whole turn. Only the ellipse loop uses it.
    const int turn = a2 > a1 ? 0 : 360;
    // The stroke is as wide as the smaller radius and its path moves inwards by half of that: a
    // disc of radius 10 is a stroke of 10 along radius 5, covering 0 to 10.
    if (filled) {
        w = std::min(r1, r2);
        r1 -= 0.5 * w;
        r2 -= 0.5 * w;
    }
    if (circular) {
        writing.out.PolylineStart(level, t, full);
        writing.out.Widths(w, w);
        if (full) {
            WriteVertexAt(writing, ArcPoint(writing, p, r1, r2, 0), level, 0);
            writing.out.Bulge(1.0);
            WriteVertexAt(writing, ArcPoint(writing, p, r1, r2, 180), level, 0);
            writing.out.Bulge(1.0);
        } else {
            const int span = Reduce360(a2 - a1);
            WriteVertexAt(writing, ArcPoint(writing, p, r1, r2, a1), level, 0);
            // Near a full turn a single bulge becomes huge and its end points nearly coincide. A
            // span of 340 is written as two arcs of 170, each with a bulge of about 0.92; an odd
            // span gives its extra degree to the second half.
            if (span > 330) {
                const int half = span / 2;
                writing.out.Bulge(BulgeOf(half));
                WriteVertexAt(writing, ArcPoint(writing, p, r1, r2, a1 + half), level, 0);
                writing.out.Bulge(BulgeOf(span - half));
            } else {
                writing.out.Bulge(BulgeOf(span));
            }
            WriteVertexAt(writing, ArcPoint(writing, p, r1, r2, a2), level, 0);
        }
        writing.out.SeqEnd(level, t);
        return;
    }
    // Ellipse: straight segments in steps that depend on the larger radius.
    writing.out.PolylineStart(level, t, full);
    if (w > 0.95 * u) writing.out.Widths(w, w);
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
    const double m = std::max(r1, r2);
    // Larger ellipses get finer steps: a larger radius of 12 mm is stepped by 5 degrees, one of 3
    // mm by 15.
    const int step = m > 25 ? 2 : m > 10 ? 5 : m > 5 ? 10 : 15;
    // Makes a2 greater than a1, which the loop below needs to cover the arc in the right
    // direction.
    a2 += turn;
    RealPoint last = ArcPoint(writing, p, r1, r2, a1);
    WriteVertexAt(writing, last, level, t);
    int a = a1;
    bool end = false;
    // The step is clamped so that the last point falls exactly on the end angle. Points within 4
    // units of the last one written are skipped, which thins out small ellipses, but the end of an
    // open arc is always written. A full ellipse leaves its end out, because the closed polyline
    // returns to the first vertex itself.
    do {
        a = std::min(a + step, a2);
        end = a >= a2;
        const RealPoint q = ArcPoint(writing, p, r1, r2, a);
        if (!(full && end)) {
            if (Distance(last.x, last.y, q.x, q.y) > 4 * u || end) {
                WriteVertexAt(writing, q, level, t);
                last = q;
            }
        }
    } while (!end);
    writing.out.SeqEnd(level, t);
}

// A line record: its coordinates are written from their integer values.
void WriteLineRecord(Writing& writing, const DrawingRecord& r) {
    const DxfExportContext& c = writing.context;
    const double u = c.unitLength;
    const double width = r.LinePenWidth() * u;
    // The same threshold as in WriteLineEntity, so a line passed on from here always becomes a
    // polyline. Thinner lines keep their whole coordinates through GridLine.
    if (width > 0.1 * u) {
        WriteLineEntity(writing, r.X() * u, r.Y() * u, r.X2() * u, r.Y2() * u, width, r.Level(),
                        r.LineType());
        return;
    }
    writing.out.GridLine({r.X(), r.Y()}, {r.X2(), r.Y2()}, u, r.Level(), r.LineType());
}

void WriteTextRecord(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    WriteTextEntity(writing, p.x, p.y, r.Text(), c.unitLength * r.TextHeight(), r.TextFlags(),
                    r.Level());
}

void WriteArrow(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double len = c.unitLength * r.ArrowLength();
    // The tip is the record's point and the arrow widens along the element's angle. Giving the tip
    // as both third and fourth corner makes the SOLID a triangle.
    writing.out.Solid({Offset(writing, p, len, -ArrowHalfWidth * len),
                       Offset(writing, p, len, ArrowHalfWidth * len), p, p},
                      r.Level());
}

void WriteMacroRef(Writing& writing, const DrawingRecord& r) {
    const DxfExportContext& c = writing.context;
    const double u = c.unitLength;
    const int angle = r.Angle();
    const double scale = r.Scale();
    // A scale within 0.0001 of 1 is written as exactly 1. Otherwise the sign stays in the x scale
    // alone, so a negative scale mirrors the block in x.
    const bool scaled = std::fabs(scale - 1.0) > 0.0001;
    writing.out.GridInsert(DxfBlockName(r.MacroName()), {r.X(), r.Y()}, u, angle,
                           scaled ? scale : 1.0, scaled ? std::fabs(scale) : 1.0);

    const std::string prefix = r.DesignationPrefix();
    if (prefix.empty()) return;
    std::string text = prefix + std::to_string(r.DesignationNumber());
    // The cut falls on the end of the joined text, so a long prefix can lose digits of the number.
    if (text.size() > 15) text.resize(15);
    int dx = r.DesignationDx(), dy = r.DesignationDy();
    int textAngle = r.DesignationAngle();
    const int sth = c.standardTextHeight;
    const uint8_t flags = c.designationFlags;
    if (scale < 0) {
        // The mirrored macro shows its designation at the mirror position.
        int16_t nx = RoundToInt(sth * TextWidth(flags, text)), ny = 0;
        // Moves the start of the text to its end, measured along the text's own angle. Negating dx
        // then mirrors that end into the new start, so the text still reads forwards: one from 10
        // to 40 at angle 0 comes to start at -40 and end at -10.
        RotateInt(TextRotationOf(textAngle), nx, ny);
        dx += nx;
        dy += ny;
        textAngle -= 180;
        dx = -dx;
        // Together with the subtraction of 180 above this negates the angle: 0 stays 0 and 90
        // becomes 270.
        textAngle = Reduce360(180 - textAngle);
    }
    const double k = std::fabs(scale);
    double ox = dx * k, oy = dy * k;
    // The offset turns by the macro's angle alone, while the text itself turns by the macro's
    // angle plus its own. Scaling and turning come before the insertion point is added, and the
    // unit length is applied last.
    Rotate(TextRotationOf(angle), ox, oy);
    writing.Rotate(angle + textAngle);
    WriteTextEntity(writing, (ox + r.X()) * u, (oy + r.Y()) * u, text, sth * k * u, flags,
                    r.Level());
}

void WriteDimension(Writing& writing, const DrawingRecord& r, RealPoint p) {
    const DxfExportContext& c = writing.context;
    const double u = c.unitLength;
    double h = u * c.standardTextHeight;
    const std::string text = r.Text();
    // Counts every character as one text height wide, a plain estimate that decides only where the
    // text is placed.
    const double tw = static_cast<double>(text.size()) * h;
    double len = std::fabs(r.DimLength() * u);
    double a = h;
    double b = DimensionArrowHalfWidth * a;
    const double f = r.SymbolScale();
    double tx, ty, x1, x2;
    // With unit 1, height 10 and a three-character text, tw is 30. A length of 100 leaves 80
    // between the arrows, so the text is centred at 35. A length of 40 leaves only 20, so the text
    // starts outside at 51, the line runs from -20 to 85, and the negated a puts the arrows
    // outside, pointing inwards.
    if (len - 2 * a > tw) {
        tx = (len - tw) * 0.5;
        ty = u;
        x1 = 0;
        x2 = len;
    } else {
        tx = len + a + u;
        ty = u;
        x1 = -2 * a;
        x2 = tx + tw + 4 * u;
        a = -a;
    }
    // The symbol scale is applied after the placement is chosen, so it enlarges the whole figure,
    // measured length included, without changing which layout is used.
    tx *= f;
    ty *= f;
    x1 *= f;
    x2 *= f;
    len *= f;
    a *= f;
    b *= f;
    h *= f;
    const int level = r.Level();
    const RealPoint s = Offset(writing, p, x1, 0), e0 = Offset(writing, p, x2, 0);
    WriteLineEntity(writing, s.x, s.y, e0.x, e0.y, 0, level, 0);
    const RealPoint e = Offset(writing, p, len, 0);
    auto line = [&](RealPoint from, RealPoint to) {
        WriteLineEntity(writing, from.x, from.y, to.x, to.y, 0, level, 0);
    };
    // Each arrowhead is an open outline of three thin lines with its tip on an end of the measured
    // length. The second one uses -a, so the two mirror each other.
    line(Offset(writing, p, a, b), p);
    line(p, Offset(writing, p, a, -b));
    line(Offset(writing, p, a, -b), Offset(writing, p, a, b));
    line(Offset(writing, e, -a, b), e);
    line(e, Offset(writing, e, -a, -b));
    line(Offset(writing, e, -a, -b), Offset(writing, e, -a, b));
    const RealPoint t = Offset(writing, p, tx, ty);
    WriteTextEntity(writing, t.x, t.y, text, h, TextFlags::Proportional, level);
}

}  // namespace

DxfExportContext ExportContextFromInstallInfo() {
    const DrawingHeader header = HeaderTemplate();
    DxfExportContext c;
    c.unitLength = header.UnitLength();
    c.standardTextHeight = header.StandardTextHeight();
    c.designationFlags = TheInstallInfo().U8(InstallInfo::DesignationTextFlags);
    return c;
}

std::string DxfBlockName(std::string_view macroName) {
    std::string name = UpperCaseText(macroName);
    // Runs after the upper-casing, so it is the upper-case character that is tested. One byte
    // replaces one byte, and the name keeps its length.
    for (char& ch : name)
        if (!InWindows1252(static_cast<uint8_t>(ch))) ch = DxfNameStandIn;
    return name;
}

double TextWidthFactor(uint8_t flags, std::string_view text) {
    // Without width tables the factor depends on the flags alone: a text that is condensed and not
    // proportional gets 1.4 x 0.75 = 1.05.
    double fallback = (flags & TextFlags::Proportional) != 0 ? 1.0 : 1.4;
    if ((flags & TextFlags::Condensed) != 0) fallback *= 0.75;
    if (!SourceWidthsValid()) return fallback;
    const FontWidthTable& widths = SourceFontWidths()[(flags & TextFlags::SecondFont) ? 2 : 1];
    double sum = 0;
    for (const char ch : text) sum += widths[static_cast<uint8_t>(ch)];
    const double dxfWidth = sum / widths[0];
    // The wanted width divided by the natural width in the DXF font: a text that should be 3.6
    // heights wide and comes out at 3 gets 1.2. The Mirrored flag is masked out, so it does not
    // influence the factor.
    const double factor =
        TextWidth(static_cast<uint8_t>(flags & ~TextFlags::Mirrored), text) / dxfWidth;
    // Characters that add up to width 0 (or a table without its reference size) give no
    // ratio: the factor of a text without width tables stands in.
    if (!std::isfinite(factor) || factor <= 0) return fallback;
    return factor;
}

void WriteElement(const DrawingRecord& record, const DxfExportContext& context,
                  EntityOutput& output) {
    if (!IsElement(record)) return;
    const RealPoint p{record.X() * context.unitLength, record.Y() * context.unitLength};
    // The shapes turn by the element's angle (round rings and lines have none).
    Writing writing{context, output, TextRotationOf(record.Angle())};
    switch (record.ElementType()) {
        case ElementType::RoundRing:
            return WriteRing(writing, record, p);
        case ElementType::SquareRing:
            return WriteSquareRing(writing, record, p);
        case ElementType::Arc:
        case ElementType::DimensionArc:
            return WriteArc(writing, record, p);
        case ElementType::Line:
        case ElementType::DimensionLine:
            return WriteLineRecord(writing, record);
        case ElementType::Rectangle:
            return WriteRectangle(writing, record, p);
        case ElementType::Text:
        case ElementType::DimensionText:
            return WriteTextRecord(writing, record, p);
        case ElementType::MacroRef:
            return WriteMacroRef(writing, record);
        case ElementType::Dimension:
            return WriteDimension(writing, record, p);
        case ElementType::OctagonRing:
            return WriteOctagonRing(writing, record, p);
        case ElementType::Oblong:
            return WriteOblong(writing, record, p);
        case ElementType::Arrow:
            return WriteArrow(writing, record, p);
        default:  // 10, 15, 16: elements of the CAD system that DXF has no use for
            return;
    }
}

namespace {

// A joined text stays within what a TEXT of a DXF file holds.
constexpr size_t MaxJoinedText = 250;
// How far the next piece may start from the end of the one before, in drawing units: the
// rounding of both points, and a tenth of the height for the widths of the import.
constexpr double JoinSlack = 2.0;
constexpr double JoinSlackOfHeight = 0.1;
// The heights of two pieces of one text differ by the import's fitting of each piece.
constexpr double JoinHeightRatio = 1.15;

}  // namespace

bool ContinuesText(const DrawingRecord& previous, const DrawingRecord& next) {
    if (!IsElement(previous) || !IsElement(next)) return false;
    if (previous.ElementType() != ElementType::Text || next.ElementType() != ElementType::Text)
        return false;
    if (previous.SerialNumber() == 0 || previous.SerialNumber() != next.SerialNumber() ||
        previous.Level() != next.Level() || previous.Angle() != next.Angle() ||
        previous.TextFlags() != next.TextFlags())
        return false;
    // A mirrored text: where its pieces run is not sure enough to join them.
    if ((previous.TextFlags() & TextFlags::Mirrored) != 0) return false;
    const double h1 = previous.TextHeight(), h2 = next.TextHeight();
    // Heights of 100 and 110 may belong together, 100 and 120 may not. A height of zero or less
    // never joins.
    if (!(h1 > 0 && h2 > 0) || std::max(h1, h2) > JoinHeightRatio * std::min(h1, h2)) return false;
    // The end of the previous piece is its start plus its width, turned by its angle; the distance
    // from there to the next start counts in any direction, so an overlap is judged like a gap. At
    // height 40 the limit is 2 + 4 = 6 units: with an end at (200, 50), a piece at (205, 50) joins
    // and one at (207, 50) does not.
    double dx = TextWidth(previous.TextFlags(), previous.Text()) * h1;
    double dy = 0;
    Rotate(RotationOf(previous.Angle()), dx, dy);
    const double ex = previous.X() + dx - next.X(), ey = previous.Y() + dy - next.Y();
    return std::sqrt(ex * ex + ey * ey) <= JoinSlack + JoinSlackOfHeight * h1;
}

void ElementSequenceWriter::Write(const DrawingRecord& record) {
    // The comparison is with the latest piece, not the first. When 240 characters are held and 30
    // more would follow, the 240 are written and the 30 start a new held text.
    if (holding_ && ContinuesText(last_, record) &&
        text_.size() + record.Text().size() <= MaxJoinedText) {
        text_ += record.Text();
        // The next piece is measured from the end of this one; first_ stays, since it supplies the
        // point and height of the output.
        last_ = record;
        return;
    }
    // The held text goes out before the current record is handled, which keeps the output in
    // record order.
    Finish();
    if (IsElement(record) && record.ElementType() == ElementType::Text &&
        record.SerialNumber() != 0) {
        holding_ = true;
        first_ = last_ = record;
        text_ = record.Text();
        return;
    }
    WriteElement(record, context_, *output_);
}

// Must be called once after the last record, because the destructor does not write a text still
// held. A call with nothing held does nothing, so repeating it is harmless.
void ElementSequenceWriter::Finish() {
    if (!holding_) return;
    holding_ = false;
    const double u = context_.unitLength;
    Writing writing{context_, *output_, TextRotationOf(first_.Angle())};
    // The width factor is worked out for the joined text as a whole, with the flags of the first
    // piece.
    WriteTextEntity(writing, first_.X() * u, first_.Y() * u, text_, u * first_.TextHeight(),
                    first_.TextFlags(), first_.Level());
}

}  // namespace hp
