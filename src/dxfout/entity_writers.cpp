/*
 * Turns drawing records into DXF entities. WriteElement sets the current text rotation for the
 * shapes that need it and hands the record to a shape writer, which scales its lengths by the unit
 * length and turns its offsets with Offset. The shape writers build on a few primitives (polyline,
 * vertex, line, text), and what they produce goes either to the EntityOutput that is set or out as
 * DXF groups. The rotation and entityWriterState are shared, so a rotation has to be set before
 * the points that depend on it are made. ElementSequenceWriter stands in front of WriteElement and
 * joins neighbouring pieces of one text, so its Finish has to follow the last record.
 */
#include "dxfout/entity_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dxf/dxf_writer.h"
#include "frame/config.h"
#include "frame/fonts.h"
#include "geom/geometry.h"
#include "tui/window.h"  // UpperCaseText

namespace hp {

namespace {

// A unit octagon with flats at +-0.5, counter-clockwise from the first vertex right of +x.
constexpr double OctagonSide = 0.20710678;  // (sqrt 2 - 1) / 2
constexpr double Octagon[8][2] = {
    {0.5, OctagonSide},   {OctagonSide, 0.5},   {-OctagonSide, 0.5}, {-0.5, OctagonSide},
    {-0.5, -OctagonSide}, {-OctagonSide, -0.5}, {OctagonSide, -0.5}, {0.5, -OctagonSide},
};

// A fraction of the arrow's length: an arrow 30 long is about 4 wide to each side of its axis.
constexpr double ArrowHalfWidth = 0.13333;
// Also a fraction of the arrow length, which for a dimension is the text height.
constexpr double DimensionArrowHalfWidth = 0.3;
constexpr double ItalicObliqueAngle = 12.0;

// P + the offset (u, v) turned by the current text rotation.
inline RealPoint Offset(RealPoint p, double u, double v) {
    // Turns u and v in place by the rotation that SetTextRotation set last; a caller that forgets
    // to set it gets the angle of an earlier element.
    RotatePoint(u, v);
    return RealPoint{p.x + u, p.y + v};
}

// The % of C++ keeps the sign, so -90 stays -90 and needs the added 360 to become 270. A full turn
// becomes 0.
inline int Reduce360(int a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
}

// Entity heads: the 0 group of each entity type as written.
constexpr std::string_view PolylineHead = "  0\r\nPOLYLINE\r\n";
constexpr std::string_view VertexHead = "  0\r\nVERTEX\r\n";
constexpr std::string_view SeqEndHead = "  0\r\nSEQEND\r\n";
constexpr std::string_view LineHead = "  0\r\nLINE\r\n";
constexpr std::string_view CircleHead = "  0\r\nCIRCLE\r\n";
constexpr std::string_view ArcHead = "  0\r\nARC\r\n";
constexpr std::string_view SolidHead = "  0\r\nSOLID\r\n";
constexpr std::string_view InsertHead = "  0\r\nINSERT\r\n";
constexpr std::string_view TextHead = "  0\r\nTEXT\r\n";
// The characters of a TEXT value: those of every DXF value (Windows-1252 or "\U+XXXX")
// with the DXF text codes in place of the caret, the diameter, degree and plus-minus
// signs.
constexpr DxfOutTable MakeTextChars() {
    DxfOutTable t = DxfValueChars;
    // In DXF text a caret starts a control code; caret and blank stand for the caret itself.
    t['^'] = DxfOutBytes("^ ");
    t[237] = DxfOutBytes("%%C");  // the diameter sign
    t[248] = DxfOutBytes("%%D");  // the degree sign
    t[241] = DxfOutBytes("%%P");  // the plus-minus sign
    return t;
}
constexpr DxfOutTable TextChars = MakeTextChars();

// Groups 66 and 70 of a polyline.
constexpr std::string_view OpenPolylineFlags = " 66\r\n     1\r\n 70\r\n     0\r\n";
constexpr std::string_view ClosedPolylineFlags = " 66\r\n     1\r\n 70\r\n     1\r\n";

// The room of a head, its layer and a number of reals.
constexpr size_t EntityRoom(std::string_view head, size_t reals) {
    // The number of reals is an upper limit that includes optional groups: WriteArc asks for 5,
    // though a full circle writes only 3. Raise the count with every real added to an entity.
    return head.size() + DxfLayerRoom + reals * DxfRealRoom;
}

// At namespace scope: the writers reach their state without the guard of a function-local
// static.
EntityWriterState entityWriterState{};

// The output that replaces DXF, when one is set.
inline EntityOutput* Output() {
    return entityWriterState.output;
}

// The integer form of the context's unit length, made anew when the length changes.
const DxfUnit& UnitOf(const DxfExportContext& c) {
    DxfUnit& unit = entityWriterState.unit;
    // The comparison is exact, so a run with one unit length converts it once. The reference
    // points into the shared state and shows the new unit after a call with another length.
    if (unit.length != c.unitLength) unit = MakeDxfUnit(c.unitLength);
    return unit;
}

// The y code is the x code plus 10: 10/20, 11/21, 12/22, 13/23.
inline void WriteXY(DxfGroups& g, RealPoint p, int16_t xCode = 10) {
    g.Real(xCode, p.x);
    g.Real(static_cast<int16_t>(xCode + 10), p.y);
}

void WriteVertexAt(RealPoint p, int level, int lineType) {
    WriteVertex(p.x, p.y, level, lineType);
}

// The ring is a closed polyline of two half circles along the middle of the band, with the band as
// its width. Diameters 60 and 40 give a width of 10 and a radius of 25, so the ink covers radii 20
// to 30. The absolute difference makes the order of the two sizes irrelevant.
void WriteRing(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double d1 = r.Size1() * c.unitLength, d2 = r.Size2() * c.unitLength;
    const double w = std::fabs(d1 - d2) * 0.5;
    const double radius = (d1 + d2) * 0.25;
    const int level = r.Level();
    WritePolylineStart(level, 0, true);
    // Directly after the polyline start, before a vertex, so that the widths belong to the whole
    // polyline.
    WriteWidths(w, w);
    WriteVertex(p.x + radius, p.y, level, 0);
    // A bulge follows its vertex and bends the segment from there to the next one; 1 is a half
    // circle counter-clockwise. The second bulge bends the closing segment.
    WriteBulge(1.0);
    WriteVertex(p.x - radius, p.y, level, 0);
    WriteBulge(1.0);
    WriteSeqEnd(level, 0);
}

// The polyline runs along the middle of the band: sides 60 and 40 give a width of 10 and corners
// at +-25, so the ink lies between 20 and 30 from the centre.
void WriteSquareRing(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double a = r.Size1() * c.unitLength, b = r.Size2() * c.unitLength;
    const double w = std::fabs(a - b) * 0.5;
    const double h = (a + b) * 0.25;
    const int level = r.Level();
    WritePolylineStart(level, 0, true);
    WriteWidths(w, w);
    WriteVertexAt(Offset(p, h, h), level, 0);
    WriteVertexAt(Offset(p, -h, h), level, 0);
    WriteVertexAt(Offset(p, -h, -h), level, 0);
    WriteVertexAt(Offset(p, h, -h), level, 0);
    WriteSeqEnd(level, 0);
}

void WriteOctagonRing(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double a = r.Size1() * c.unitLength, b = r.Size2() * c.unitLength;
    const double w = std::fabs(a - b) * 0.5;
    // Half the sum, where the other rings take a quarter, because the flats of the unit octagon
    // lie at 0.5: sizes 60 and 40 give 50, which puts the flats at 25.
    const double radius = (a + b) * 0.5;
    const int level = r.Level();
    WritePolylineStart(level, 0, true);
    WriteWidths(w, w);
    for (const auto& v : Octagon) WriteVertexAt(Offset(p, radius * v[0], radius * v[1]), level, 0);
    WriteSeqEnd(level, 0);
}

// A closed polyline at a quarter of the width from the axis, drawn half the width thick, fills the
// shape without a gap. Width 40 gives a pen of 20 on lines at +-10, covering 0 to 20 on each side.
// The length is the distance between the centres of the round ends, so length 100 reaches from -70
// to 70 along the axis.
void WriteOblong(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double width = r.Size1() * c.unitLength;
    const double length = r.OblongLength() * c.unitLength;
    const double w = std::fabs(width) * 0.5;
    const double h = 0.25 * width;
    const double m = 0.5 * length;
    const int level = r.Level();
    WritePolylineStart(level, 0, true);
    WriteWidths(w, w);
    WriteVertexAt(Offset(p, h, m), level, 0);
    WriteBulge(1.0);
    WriteVertexAt(Offset(p, -h, m), level, 0);
    // Back to 0 for the long side; the bulges alternate between round end and straight side.
    WriteBulge(0.0);
    WriteVertexAt(Offset(p, -h, -m), level, 0);
    WriteBulge(1.0);
    WriteVertexAt(Offset(p, h, -m), level, 0);
    WriteBulge(0.0);
    WriteSeqEnd(level, 0);
}

void WriteRectangle(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double sx = r.SizeX() * c.unitLength, sy = r.SizeY() * c.unitLength;
    double pw = r.RectPenWidth() * c.unitLength;
    int t = r.LineType();
    const int level = r.Level();
    if (r.RectFilled() != 0) {
        pw = 0.5 * std::min(sx, sy);
        t = 0;
    }
    // Up to a tenth of a drawing unit the pen width is left out and the line type kept; above that
    // the outline is solid with a width.
    if (pw > 0.1 * c.unitLength) {
        t = 0;
        WritePolylineStart(level, 0, true);
        WriteWidths(pw, pw);
    } else {
        WritePolylineStart(level, t, true);
    }
    // The corners move inwards by half the pen, so that the outer edge of the stroke falls on the
    // sides of the rectangle.
    const double h = 0.5 * pw;
    WriteVertexAt(Offset(p, h, h), level, t);
    WriteVertexAt(Offset(p, sx - h, h), level, t);
    WriteVertexAt(Offset(p, sx - h, sy - h), level, t);
    WriteVertexAt(Offset(p, h, sy - h), level, t);
    WriteSeqEnd(level, 0);
}

// Point(a) of an arc: P + rot(R1 cos a, R2 sin a), a in whole degrees.
inline RealPoint ArcPoint(RealPoint p, double r1, double r2, int a) {
    // With unequal radii the angle is the parameter of the ellipse, not the direction seen from
    // the centre.
    const SinCosValue sc = SinCos(a);
    return Offset(p, r1 * sc.cos, r2 * sc.sin);
}

// A DXF bulge is the tangent of a quarter of the arc's angle: 180 degrees give 1, 90 degrees about
// 0.414.
inline double BulgeOf(int degrees) {
    return std::tan(DegToRad(degrees) * 0.25);
}

// Takes one of three ways: a thin unfilled circular arc becomes a CIRCLE or ARC, another circular
// one a polyline with bulges, and an ellipse a polyline of straight segments. Filled arcs are
// drawn with a pen wide enough to reach the centre.
void WriteArc(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double u = c.unitLength;
    double r1 = r.RadiusX() * u, r2 = r.RadiusY() * u;
    double w = r.ArcPenWidth() * u;
    int a1 = r.StartAngle(), a2 = r.EndAngle();
    int t = r.LineType();
    const int level = r.Level();
    // Decided before the angles are reduced: afterwards 0 and 360 are both 0 and a full turn could
    // not be told from an empty one.
    const bool full = a2 - a1 == 360;
    const bool circular = r.RadiusX() == r.RadiusY();
    const bool filled = r.ArcFilled() != 0;

    // A line type other than solid wins over the pen width, while a fill wins over the line type
    // and gets its own width below.
    if (t != 0) w = 0;
    if (filled) t = 0;
    if (circular && !filled && w < u) {
        if (EntityOutput* out = Output()) {
            if (full) {
                out->Circle(p, r1, level, t);
            } else {
                // The angles of an ARC are absolute, so the element's rotation is added here; the
                // polyline ways get it through ArcPoint instead.
                out->Arc(p, r1, a1 + CurrentAngle(), a2 + CurrentAngle(), level, t);
            }
            return;
        }
        const DxfUnit& unit = UnitOf(c);
        DxfGroups g(EntityRoom(CircleHead, 5));
        g.Rendered(full ? CircleHead : ArcHead);
        g.Layer(level, t);
        g.Coord(10, r.X(), unit);
        g.Coord(20, r.Y(), unit);
        g.Coord(40, r.RadiusX(), unit);
        if (!full) {
            g.Real(50, a1 + CurrentAngle());
            g.Real(51, a2 + CurrentAngle());
        }
        return;
    }
    a1 = Reduce360(a1);
    a2 = Reduce360(a2);
    // Only the ellipse loop needs this: it counts upwards, so 300 to 30 runs as 300 to 390, and a
    // full turn from 0 as 0 to 360.
    const int turn = a2 > a1 ? 0 : 360;
    if (filled) {
        // For a circle of radius 20 the pen is 20 wide on a radius of 10, which inks everything
        // from the centre to 20. Both radii shrink by the same amount, so a circular arc stays
        // circular.
        w = std::min(r1, r2);
        r1 -= 0.5 * w;
        r2 -= 0.5 * w;
    }
    if (circular) {
        WritePolylineStart(level, t, full);
        WriteWidths(w, w);
        if (full) {
            WriteVertexAt(ArcPoint(p, r1, r2, 0), level, 0);
            WriteBulge(1.0);
            WriteVertexAt(ArcPoint(p, r1, r2, 180), level, 0);
            WriteBulge(1.0);
        } else {
            const int span = Reduce360(a2 - a1);
            WriteVertexAt(ArcPoint(p, r1, r2, a1), level, 0);
            // The bulge grows without limit towards a full turn, so a long arc is split in two:
            // 345 degrees become 172 and 173.
            if (span > 330) {
                const int half = span / 2;
                WriteBulge(BulgeOf(half));
                WriteVertexAt(ArcPoint(p, r1, r2, a1 + half), level, 0);
                WriteBulge(BulgeOf(span - half));
            } else {
                WriteBulge(BulgeOf(span));
            }
            WriteVertexAt(ArcPoint(p, r1, r2, a2), level, 0);
        }
        WriteSeqEnd(level, t);
        return;
    }
    // Ellipse: straight segments in steps that depend on the larger radius.
    WritePolylineStart(level, t, full);
    if (w > 0.95 * u) WriteWidths(w, w);
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
    const double m = std::max(r1, r2);
    // The radii are already scaled, so the limits are in output units: a larger radius of 12 gives
    // steps of 5 degrees.
    const int step = m > 25 ? 2 : m > 10 ? 5 : m > 5 ? 10 : 15;
    a2 += turn;
    RealPoint last = ArcPoint(p, r1, r2, a1);
    WriteVertexAt(last, level, t);
    int a = a1;
    bool end = false;
    do {
        // The last step is cut short so that the arc ends exactly at its end angle, such as 45 to
        // 47 with a step of 5.
        a = std::min(a + step, a2);
        end = a >= a2;
        const RealPoint q = ArcPoint(p, r1, r2, a);
        // The end of a full ellipse is its start; the closed flag draws that segment, so the point
        // is not written twice.
        if (!(full && end)) {
            // Points within 4 drawing units of the last one written are dropped, which keeps small
            // ellipses short. The end of an open arc is written however near it is.
            if (Distance(last.x, last.y, q.x, q.y) > 4 * u || end) {
                WriteVertexAt(q, level, t);
                last = q;
            }
        }
    } while (!end);
    WriteSeqEnd(level, t);
}

// A line record: its coordinates are written from their integer values.
void WriteLineRecord(const DrawingRecord& r, const DxfExportContext& c) {
    const double u = c.unitLength;
    const double width = r.LinePenWidth() * u;
    // Wide lines become a polyline in WriteLineEntity, which takes reals; only thin ones are
    // written from the integers below.
    if (width > 0.1 * u) {
        WriteLineEntity(r.X() * u, r.Y() * u, r.X2() * u, r.Y2() * u, width, r.Level(),
                        r.LineType(), c);
        return;
    }
    if (EntityOutput* out = Output()) {
        out->Line({r.X() * u, r.Y() * u}, {r.X2() * u, r.Y2() * u}, r.Level(), r.LineType());
        return;
    }
    const DxfUnit& unit = UnitOf(c);
    DxfGroups g(EntityRoom(LineHead, 4));
    g.Rendered(LineHead);
    g.Layer(r.Level(), r.LineType());
    g.Coord(10, r.X(), unit);
    g.Coord(20, r.Y(), unit);
    g.Coord(11, r.X2(), unit);
    g.Coord(21, r.Y2(), unit);
}

void WriteTextRecord(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    WriteTextEntity(p.x, p.y, r.Text(), c.unitLength * r.TextHeight(), r.TextFlags(), r.Level());
}

// The tip is at P and the base lies the arrow's length away. A SOLID has four corners, so the tip
// is given twice to make a triangle.
void WriteArrow(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double len = c.unitLength * r.ArrowLength();
    if (EntityOutput* out = Output()) {
        out->Solid(
            {Offset(p, len, -ArrowHalfWidth * len), Offset(p, len, ArrowHalfWidth * len), p, p},
            r.Level());
        return;
    }
    DxfGroups g(EntityRoom(SolidHead, 8));
    g.Rendered(SolidHead);
    g.Layer(r.Level(), 0);
    WriteXY(g, Offset(p, len, -ArrowHalfWidth * len), 10);
    WriteXY(g, Offset(p, len, ArrowHalfWidth * len), 11);
    WriteXY(g, p, 12);
    WriteXY(g, p, 13);
}

// Writes the INSERT and then, when the record has a designation prefix, the designation as a
// separate text placed relative to the macro.
void WriteMacroRef(const DrawingRecord& r, const DxfExportContext& c) {
    const double u = c.unitLength;
    const int angle = r.Angle();
    const double scale = r.Scale();
    if (EntityOutput* out = Output()) {
        const bool scaled = std::fabs(scale - 1.0) > 0.0001;
        out->Insert(DxfBlockName(r.MacroName()), {r.X() * u, r.Y() * u}, angle,
                    scaled ? scale : 1.0, scaled ? std::fabs(scale) : 1.0);
    } else {
        const DxfUnit& unit = UnitOf(c);
        DxfGroups g(EntityRoom(InsertHead, 5) + DxfTextRoom);
        g.Rendered(InsertHead);
        g.Layer(BlockLevel, 0);
        g.Text(2, DxfBlockName(r.MacroName()), DxfNameChars);
        g.Coord(10, r.X(), unit);
        g.Coord(20, r.Y(), unit);
        if (angle != 0) g.Real(50, angle);
        // A scale of 1 is left out. A negative one mirrors in x only: -2 writes 41 as -2 and 42 as
        // 2.
        if (std::fabs(scale - 1.0) > 0.0001) {
            g.Real(41, scale);
            g.Real(42, std::fabs(scale));
        }
    }

    const std::string prefix = r.DesignationPrefix();
    if (prefix.empty()) return;
    std::string text = prefix + std::to_string(r.DesignationNumber());
    // The cut takes characters from the end, so a long prefix can cost digits of the number.
    if (text.size() > 15) text.resize(15);
    int dx = r.DesignationDx(), dy = r.DesignationDy();
    int textAngle = r.DesignationAngle();
    const int sth = c.standardTextHeight;
    const uint8_t flags = c.designationFlags;
    // The start moves to the other end of the text and is then mirrored in x. With angle 0, an
    // offset of 10 and a text 50 long, 10 becomes 60 and then -60, so the text covers -60 to -10,
    // the mirror image of 10 to 60. The angle changes its sign: 90 becomes 270.
    if (scale < 0) {
        // The mirrored macro shows its designation at the mirror position.
        int16_t nx = RoundToInt(sth * TextWidth(flags, text)), ny = 0;
        SetTextRotation(textAngle);
        RotateIntPoint(nx, ny);
        dx += nx;
        dy += ny;
        textAngle -= 180;
        dx = -dx;
        textAngle = Reduce360(180 - textAngle);
    }
    const double k = std::fabs(scale);
    double ox = dx * k, oy = dy * k;
    // Two rotations in this order: the offset turns with the macro alone, while the text itself
    // runs at the macro's angle plus its own, which WriteTextEntity reads as the current angle.
    SetTextRotation(angle);
    RotatePoint(ox, oy);
    SetTextRotation(angle + textAngle);
    WriteTextEntity((ox + r.X()) * u, (oy + r.Y()) * u, text, sth * k * u, flags, r.Level());
}

// Breaks a dimension up into lines and a text. The layout is worked out along the x axis from P,
// scaled, and then turned by Offset.
void WriteDimension(const DrawingRecord& r, RealPoint p, const DxfExportContext& c) {
    const double u = c.unitLength;
    double h = u * c.standardTextHeight;
    const std::string text = r.Text();
    // An estimate that takes each character as wide as the text is high; it only decides the
    // layout.
    const double tw = static_cast<double>(text.size()) * h;
    double len = std::fabs(r.DimLength() * u);
    double a = h;
    double b = DimensionArrowHalfWidth * a;
    const double f = r.SymbolScale();
    double tx, ty, x1, x2;
    // The text goes between the arrow heads if it fits. At height 10 and unit 1, "100" counts as
    // 30 wide: a length of 60 leaves 40, so it is centred at 15. A length of 40 leaves 20, so the
    // text starts at 51 and the line runs from -20 to 85.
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
        // The negative length turns both heads round, so that they stand outside and point
        // inwards.
        a = -a;
    }
    // Scaled only after the layout is chosen: the symbol scale changes the sizes, not the side on
    // which the text stands.
    tx *= f;
    ty *= f;
    x1 *= f;
    x2 *= f;
    len *= f;
    a *= f;
    b *= f;
    h *= f;
    const int level = r.Level();
    const RealPoint s = Offset(p, x1, 0), e0 = Offset(p, x2, 0);
    WriteLineEntity(s.x, s.y, e0.x, e0.y, 0, level, 0, c);
    const RealPoint e = Offset(p, len, 0);
    auto line = [&](RealPoint from, RealPoint to) {
        WriteLineEntity(from.x, from.y, to.x, to.y, 0, level, 0, c);
    };
    // Each head is an outline of three thin lines with its tip at the end of the measured length.
    line(Offset(p, a, b), p);
    line(p, Offset(p, a, -b));
    line(Offset(p, a, -b), Offset(p, a, b));
    line(Offset(e, -a, b), e);
    line(e, Offset(e, -a, -b));
    line(Offset(e, -a, -b), Offset(e, -a, b));
    const RealPoint t = Offset(p, tx, ty);
    WriteTextEntity(t.x, t.y, text, h, TextFlags::Proportional, level);
}

}  // namespace

// The values come from the header template and the installation data, not from an open drawing.
DxfExportContext ExportContextFromInstallInfo() {
    const DrawingHeader header = HeaderTemplate();
    DxfExportContext c;
    c.unitLength = header.UnitLength();
    c.standardTextHeight = header.StandardTextHeight();
    c.designationFlags = TheInstallInfo().U8(InstallInfo::DesignationTextFlags);
    return c;
}

// Macro names that differ only in case, or only in characters replaced here, give the same block
// name.
std::string DxfBlockName(std::string_view macroName) {
    std::string name = UpperCaseText(macroName);
    for (char& ch : name)
        if (!InWindows1252(static_cast<uint8_t>(ch))) ch = DxfNameStandIn;
    return name;
}

EntityWriterState& EntityWriters() {
    return entityWriterState;
}

// Drops the set output, the converted unit and the fetched style names, so the next text looks the
// styles up again.
void ResetEntityWriters() {
    EntityWriters() = EntityWriterState{};
}

// Opens a sequence that the caller continues with optional widths, then the vertices, each
// followed by its bulge if it has one, and closes with WriteSeqEnd.
void WritePolylineStart(int level, int lineType, bool closed) {
    if (EntityOutput* out = Output()) return out->PolylineStart(level, lineType, closed);
    DxfGroups g(EntityRoom(PolylineHead, 0) + ClosedPolylineFlags.size());
    g.Rendered(PolylineHead);
    g.Layer(level, lineType);
    g.Rendered(closed ? ClosedPolylineFlags : OpenPolylineFlags);
}

void WriteVertex(double x, double y, int level, int lineType) {
    if (EntityOutput* out = Output()) return out->Vertex(x, y, level, lineType);
    DxfGroups g(EntityRoom(VertexHead, 2));
    g.Rendered(VertexHead);
    g.Layer(level, lineType);
    g.Real(10, x);
    g.Real(20, y);
}

// Applies to the vertex written last, so it must follow its WriteVertex directly.
void WriteBulge(double bulge) {
    if (EntityOutput* out = Output()) return out->Bulge(bulge);
    WriteGroupReal(42, bulge);
}

// The place of the call decides the meaning: after WritePolylineStart the widths hold for the
// whole polyline, after WriteVertex for the segment that starts there.
void WriteWidths(double startWidth, double endWidth) {
    if (EntityOutput* out = Output()) return out->Widths(startWidth, endWidth);
    DxfGroups g(2 * DxfRealRoom);
    g.Real(40, startWidth);
    g.Real(41, endWidth);
}

void WriteSeqEnd(int level, int lineType) {
    if (EntityOutput* out = Output()) return out->SeqEnd(level, lineType);
    DxfGroups g(EntityRoom(SeqEndHead, 0));
    g.Rendered(SeqEndHead);
    g.Layer(level, lineType);
}

void WriteLineEntity(double x1, double y1, double x2, double y2, double width, int level,
                     int lineType, const DxfExportContext& context) {
    // A LINE has no width, so a wide line becomes a polyline with two vertices, always solid. The
    // widths follow the first vertex because its segment is the only one.
    if (width > 0.1 * context.unitLength) {
        WritePolylineStart(level, 0, false);
        WriteVertex(x1, y1, level, 0);
        WriteWidths(width, width);
        WriteVertex(x2, y2, level, 0);
        WriteSeqEnd(level, 0);
        return;
    }
    if (EntityOutput* out = Output()) return out->Line({x1, y1}, {x2, y2}, level, lineType);
    DxfGroups g(EntityRoom(LineHead, 4));
    g.Rendered(LineHead);
    g.Layer(level, lineType);  // a line type above 2 counts as solid there
    g.Real(10, x1);
    g.Real(20, y1);
    g.Real(11, x2);
    g.Real(21, y2);
}

// The factor that makes the DXF font run as wide as the program's own: the program's width of the
// text divided by the width from the font table, both for height 1. If the table gives 3.0 and the
// program 2.4, the factor is 0.8.
double TextWidthFactor(uint8_t flags, std::string_view text) {
    double fallback = (flags & TextFlags::Proportional) != 0 ? 1.0 : 1.4;
    // Without tables a condensed text gets 0.75 if proportional, otherwise 1.4 x 0.75 = 1.05.
    if ((flags & TextFlags::Condensed) != 0) fallback *= 0.75;
    if (!SourceWidthsValid()) return fallback;
    const FontWidthTable& widths = SourceFontWidths()[(flags & TextFlags::SecondFont) ? 2 : 1];
    double sum = 0;
    // The cast keeps characters above 127 from becoming negative indexes.
    for (const char ch : text) sum += widths[static_cast<uint8_t>(ch)];
    const double dxfWidth = sum / widths[0];
    const double factor =
        TextWidth(static_cast<uint8_t>(flags & ~TextFlags::Mirrored), text) / dxfWidth;
    // Characters that add up to width 0 (or a table without its reference size) give no
    // ratio: the factor of a text without width tables stands in.
    if (!std::isfinite(factor) || factor <= 0) return fallback;
    return factor;
}

// Takes its direction from the current text rotation, which the caller has to set first; the
// position and height are already scaled.
void WriteTextEntity(double x, double y, std::string_view text, double height, uint8_t flags,
                     int level) {
    EntityWriterState& state = EntityWriters();
    // The style names are fetched once and kept until ResetEntityWriters, so a later change of the
    // font assignment does not show before that.
    if (!state.stylesFixed) {
        StyleOfFont(1, StyleField::StyleName, state.fontStyle1);
        StyleOfFont(2, StyleField::StyleName, state.fontStyle2);
        state.stylesFixed = true;
    }
    if (text.empty()) return;
    if (EntityOutput* out = Output()) {
        out->Text({x, y, text, height, flags, level, static_cast<double>(CurrentAngle()),
                   TextWidthFactor(flags, text)});
        return;
    }

    DxfGroups g(EntityRoom(TextHead, 6) + 2 * DxfTextRoom + DxfIntRoom);
    g.Rendered(TextHead);
    g.Layer(level, 0);
    g.Real(10, x);
    g.Real(20, y);
    g.Real(40, height);
    g.Text(1, text, TextChars);
    if (CurrentAngle() != 0) g.Real(50, CurrentAngle());
    g.Real(41, TextWidthFactor(flags, text));
    g.Text(7, (flags & TextFlags::SecondFont) ? state.fontStyle2 : state.fontStyle1, DxfNameChars);
    if ((flags & TextFlags::Italic) != 0) g.Real(51, ItalicObliqueAngle);
    // Generation flag 2 of a TEXT: written backwards, mirrored in x.
    if ((flags & TextFlags::Mirrored) != 0) g.Int(71, 2);
}

// Round rings and lines set no rotation: the ring looks the same at every angle and a line stores
// both end points. The others leave their rotation set behind them.
void WriteElement(const DrawingRecord& record, const DxfExportContext& context) {
    if (!IsElement(record)) return;
    const RealPoint p{record.X() * context.unitLength, record.Y() * context.unitLength};
    switch (record.ElementType()) {
        case ElementType::RoundRing:
            WriteRing(record, p, context);
            break;
        case ElementType::SquareRing:
            SetTextRotation(record.Angle());
            WriteSquareRing(record, p, context);
            break;
        case ElementType::Arc:
        case ElementType::DimensionArc:
            SetTextRotation(record.Angle());
            WriteArc(record, p, context);
            break;
        case ElementType::Line:
        case ElementType::DimensionLine:
            WriteLineRecord(record, context);
            break;
        case ElementType::Rectangle:
            SetTextRotation(record.Angle());
            WriteRectangle(record, p, context);
            break;
        case ElementType::Text:
        case ElementType::DimensionText:
            SetTextRotation(record.Angle());
            WriteTextRecord(record, p, context);
            break;
        case ElementType::MacroRef:
            SetTextRotation(record.Angle());
            WriteMacroRef(record, context);
            break;
        case ElementType::Dimension:
            SetTextRotation(record.Angle());
            WriteDimension(record, p, context);
            break;
        case ElementType::OctagonRing:
            SetTextRotation(record.Angle());
            WriteOctagonRing(record, p, context);
            break;
        case ElementType::Oblong:
            SetTextRotation(record.Angle());
            WriteOblong(record, p, context);
            break;
        case ElementType::Arrow:
            SetTextRotation(record.Angle());
            WriteArrow(record, p, context);
            break;
        default:  // 10, 15, 16: elements of the CAD system that DXF has no use for
            break;
    }
}

namespace {

// A joined text stays within what a TEXT of a DXF file holds.
constexpr size_t MaxJoinedText = 250;
// How far the next piece may start from the end of the one before, in drawing units: the
// rounding of both points, and a tenth of the height for the widths of the import.
constexpr double JoinSlack = 2.0;
// At height 50 the gap may be 2 + 5 = 7 drawing units.
constexpr double JoinSlackOfHeight = 0.1;
// The heights of two pieces of one text differ by the import's fitting of each piece.
constexpr double JoinHeightRatio = 1.15;

}  // namespace

// True when next starts where previous ends and both share serial number, level, angle and flags.
// Serial number 0 marks no common origin, so such texts are never joined.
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
    if (!(h1 > 0 && h2 > 0) || std::max(h1, h2) > JoinHeightRatio * std::min(h1, h2)) return false;
    // The width for height 1 times the height, turned by the text's angle, leads from the start of
    // the piece to its end.
    double dx = TextWidth(previous.TextFlags(), previous.Text()) * h1;
    double dy = 0;
    SetRotation(previous.Angle());
    ApplyRotation(dx, dy);
    const double ex = previous.X() + dx - next.X(), ey = previous.Y() + dy - next.Y();
    return std::sqrt(ex * ex + ey * ey) <= JoinSlack + JoinSlackOfHeight * h1;
}

void ElementSequenceWriter::Write(const DrawingRecord& record) {
    // A piece that would pass the length limit is not cut; it starts a new text at its own
    // position.
    if (holding_ && ContinuesText(last_, record) &&
        text_.size() + record.Text().size() <= MaxJoinedText) {
        text_ += record.Text();
        // The next piece is compared with this one, while first_ keeps the position, height and
        // flags of the whole text.
        last_ = record;
        return;
    }
    // The held text goes out before the current record, so the entities keep the order of the
    // records.
    Finish();
    if (IsElement(record) && record.ElementType() == ElementType::Text &&
        record.SerialNumber() != 0) {
        holding_ = true;
        first_ = last_ = record;
        text_ = record.Text();
        return;
    }
    WriteElement(record, context_);
}

// Has to be called after the last record, or a text still held is not written. Without a held text
// it does nothing.
void ElementSequenceWriter::Finish() {
    if (!holding_) return;
    holding_ = false;
    const double u = context_.unitLength;
    // Set here anew, because other calls may have changed the rotation since the first piece
    // arrived.
    SetTextRotation(first_.Angle());
    WriteTextEntity(first_.X() * u, first_.Y() * u, text_, u * first_.TextHeight(),
                    first_.TextFlags(), first_.Level());
}

}  // namespace hp
