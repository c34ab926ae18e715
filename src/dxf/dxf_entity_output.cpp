/*
 * Turns drawing primitives into DXF entities: a fixed head for the entity type, the layer, then
 * numbered groups. Each writer first gives a DxfGroups the largest room its groups can take and
 * then adds them in file order. Real-valued methods pass coordinates straight on, while the Grid
 * methods pass integer coordinates with a unit that UnitOf keeps between calls. A polyline is
 * spread over several calls: PolylineStart, then each Vertex with its optional Bulge and Widths,
 * then SeqEnd. The font style names for texts sit in one state shared by the whole program, filled
 * by the first Text and renewed by ResetEntityWriters.
 */
#include "dxf/dxf_entity_output.h"

#include "dxf/code_pages.h"
#include "frame/fonts.h"
#include "frame/text_flags.h"

namespace hp {

namespace {

// Degrees of slant, written as group 51 of an italic text.
constexpr double ItalicObliqueAngle = 12.0;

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
    // A bare caret would start a caret code when the file is read: "5^M" would come back as "5"
    // and a line break. Written as "5^ M", it is turned back into "5^M" by DecodeCaretCodes.
    t['^'] = DxfOutBytes("^ ");
    // The letters of the three percent codes must stay upper case, since DecodePercentCodes
    // matches only "C", "D" and "P" and drops a code with another letter.
    t[237] = DxfOutBytes("%%C");  // the diameter sign
    t[248] = DxfOutBytes("%%D");  // the degree sign
    t[241] = DxfOutBytes("%%P");  // the plus-minus sign
    return t;
}
constexpr DxfOutTable TextChars = MakeTextChars();

// Groups 66 and 70 of a polyline.
constexpr std::string_view OpenPolylineFlags = " 66\r\n     1\r\n 70\r\n     0\r\n";
// As long as OpenPolylineFlags, so PolylineStart can size its room by this one for both cases.
constexpr std::string_view ClosedPolylineFlags = " 66\r\n     1\r\n 70\r\n     1\r\n";

// The room of a head, its layer and a number of reals.
constexpr size_t EntityRoom(std::string_view head, size_t reals) {
    // An upper bound, not an exact size. The count of reals must include the optional ones; a new
    // group in a writer needs its room added there too.
    return head.size() + DxfLayerRoom + reals * DxfRealRoom;
}

// At namespace scope: the writers reach their state without the guard of a function-local
// static.
EntityWriterState entityWriterState{};

inline void WriteXY(DxfGroups& g, RealPoint p, int16_t xCode = 10) {
    g.Real(xCode, p.x);
    // The y code lies 10 above the x code: 11 gives 21. The sum is an int, hence the cast back.
    g.Real(static_cast<int16_t>(xCode + 10), p.y);
}

// The scale of a reference is written when it is not 1.
void WriteInsertTail(DxfGroups& g, double rotation, double xScale, double yScale) {
    if (rotation != 0) g.Real(50, rotation);
    // Both factors go out as soon as one differs from 1: a mirrored reference with -1 and 1 gets
    // 41 = -1 and 42 = 1.
    if (xScale != 1.0 || yScale != 1.0) {
        g.Real(41, xScale);
        g.Real(42, yScale);
    }
}

}  // namespace

EntityWriterState& EntityWriters() {
    return entityWriterState;
}

void ResetEntityWriters() {
    // Replaces the whole state, the style names and their stylesFixed flag together.
    EntityWriters() = EntityWriterState{};
}

const DxfUnit& DxfEntityOutput::UnitOf(double unitLength) {
    // Rebuilds the unit only when the length changes, so a run of elements from one drawing shares
    // it. The returned reference is to that single unit, which a call with another length
    // overwrites.
    if (unit_.length != unitLength) unit_ = MakeDxfUnit(unitLength);
    return unit_;
}

// Opens a sequence that SeqEnd must end. Group 70 = 1 makes readers join the last vertex to the
// first, so a closed outline need not repeat its first point.
void DxfEntityOutput::PolylineStart(int level, int lineType, bool closed) {
    DxfGroups g(EntityRoom(PolylineHead, 0) + ClosedPolylineFlags.size());
    g.Rendered(PolylineHead);
    g.Layer(level, lineType);
    g.Rendered(closed ? ClosedPolylineFlags : OpenPolylineFlags);
}

void DxfEntityOutput::Vertex(double x, double y, int level, int lineType) {
    DxfGroups g(EntityRoom(VertexHead, 2));
    g.Rendered(VertexHead);
    g.Layer(level, lineType);
    g.Real(10, x);
    g.Real(20, y);
}

void DxfEntityOutput::Bulge(double bulge) {
    // Adds a group to the entity written last, so it must follow its Vertex before any other head.
    // The value is the tangent of a quarter of the arc's angle: a half circle has 1, a straight
    // segment 0.
    WriteGroupReal(42, bulge);
}

// Has no head of its own either: the widths belong to whichever polyline head or vertex was
// written just before.
void DxfEntityOutput::Widths(double startWidth, double endWidth) {
    DxfGroups g(2 * DxfRealRoom);
    g.Real(40, startWidth);
    g.Real(41, endWidth);
}

void DxfEntityOutput::SeqEnd(int level, int lineType) {
    DxfGroups g(EntityRoom(SeqEndHead, 0));
    g.Rendered(SeqEndHead);
    g.Layer(level, lineType);
}

void DxfEntityOutput::Line(RealPoint from, RealPoint to, int level, int lineType) {
    DxfGroups g(EntityRoom(LineHead, 4));
    g.Rendered(LineHead);
    g.Layer(level, lineType);  // a line type above 2 counts as solid there
    WriteXY(g, from, 10);
    WriteXY(g, to, 11);
}

void DxfEntityOutput::Circle(RealPoint centre, double radius, int level, int lineType) {
    DxfGroups g(EntityRoom(CircleHead, 3));
    g.Rendered(CircleHead);
    g.Layer(level, lineType);
    WriteXY(g, centre, 10);
    g.Real(40, radius);
}

// Readers draw counterclockwise from startAngle to endAngle, in degrees: 350 to 10 is an arc of 20
// degrees, 10 to 350 one of 340.
void DxfEntityOutput::Arc(RealPoint centre, double radius, double startAngle, double endAngle,
                          int level, int lineType) {
    DxfGroups g(EntityRoom(ArcHead, 5));
    g.Rendered(ArcHead);
    g.Layer(level, lineType);
    WriteXY(g, centre, 10);
    g.Real(40, radius);
    g.Real(50, startAngle);
    g.Real(51, endAngle);
}

void DxfEntityOutput::Solid(const std::array<RealPoint, 4>& corners, int level) {
    DxfGroups g(EntityRoom(SolidHead, 8));
    g.Rendered(SolidHead);
    g.Layer(level, 0);
    // Corners go out in the order given, but DXF joins them as 1, 2, 4, 3. A 10 by 10 square
    // therefore comes as (0,0), (10,0), (0,10), (10,10); listed around its edge it would show as a
    // bow tie.
    WriteXY(g, corners[0], 10);
    WriteXY(g, corners[1], 11);
    WriteXY(g, corners[2], 12);
    WriteXY(g, corners[3], 13);
}

void DxfEntityOutput::Text(const TextPrimitive& t) {
    EntityWriterState& state = EntityWriters();
    // The styles are looked up once and reused by later texts, so a change of font style shows
    // only after the state is reset.
    if (!state.stylesFixed) {
        StyleOfFont(1, StyleField::StyleName, state.fontStyle1);
        StyleOfFont(2, StyleField::StyleName, state.fontStyle2);
        state.stylesFixed = true;
    }
    // Six reals (10, 20, 40, 50, 41, 51), two strings (1 and 7) and one integer (71), counted as
    // if every optional group were present.
    DxfGroups g(EntityRoom(TextHead, 6) + 2 * DxfTextRoom + DxfIntRoom);
    g.Rendered(TextHead);
    g.Layer(t.level, 0);
    g.Real(10, t.x);
    g.Real(20, t.y);
    g.Real(40, t.height);
    g.Text(1, t.text, TextChars);
    if (t.rotation != 0) g.Real(50, t.rotation);
    g.Real(41, t.widthFactor);
    g.Text(7, (t.flags & TextFlags::SecondFont) ? state.fontStyle2 : state.fontStyle1,
           DxfNameChars);
    if ((t.flags & TextFlags::Italic) != 0) g.Real(51, ItalicObliqueAngle);
    // Value 2 marks text that runs backwards, mirrored left to right.
    if ((t.flags & TextFlags::Mirrored) != 0) g.Int(71, 2);
}

void DxfEntityOutput::Insert(std::string_view blockName, RealPoint at, double rotation,
                             double xScale, double yScale) {
    // The five reals are the two coordinates, the rotation and both scale factors.
    DxfGroups g(EntityRoom(InsertHead, 5) + DxfTextRoom);
    g.Rendered(InsertHead);
    g.Layer(BlockLevel, 0);
    g.Text(2, blockName, DxfNameChars);
    WriteXY(g, at, 10);
    WriteInsertTail(g, rotation, xScale, yScale);
}

void DxfEntityOutput::GridLine(IntPoint from, IntPoint to, double unitLength, int level,
                               int lineType) {
    const DxfUnit& unit = UnitOf(unitLength);
    DxfGroups g(EntityRoom(LineHead, 4));
    g.Rendered(LineHead);
    g.Layer(level, lineType);
    g.Coord(10, from.x, unit);
    g.Coord(20, from.y, unit);
    g.Coord(11, to.x, unit);
    g.Coord(21, to.y, unit);
}

void DxfEntityOutput::CircleOrArc(IntPoint centre, int radius, double unitLength,
                                  const double* angles, int level, int lineType) {
    const DxfUnit& unit = UnitOf(unitLength);
    // CircleHead is the longer of the two heads and the five reals include both angles, so the
    // room suits either entity.
    DxfGroups g(EntityRoom(CircleHead, 5));
    g.Rendered(angles == nullptr ? CircleHead : ArcHead);
    g.Layer(level, lineType);
    g.Coord(10, centre.x, unit);
    g.Coord(20, centre.y, unit);
    // The radius goes through the same unit as the centre, which keeps the two in proportion.
    g.Coord(40, radius, unit);
    if (angles != nullptr) {
        g.Real(50, angles[0]);
        g.Real(51, angles[1]);
    }
}

void DxfEntityOutput::GridCircle(IntPoint centre, int radius, double unitLength, int level,
                                 int lineType) {
    CircleOrArc(centre, radius, unitLength, nullptr, level, lineType);
}

void DxfEntityOutput::GridArc(IntPoint centre, int radius, double unitLength, double startAngle,
                              double endAngle, int level, int lineType) {
    // The order matters: CircleOrArc writes element 0 as the start angle and element 1 as the end
    // angle.
    const double angles[2] = {startAngle, endAngle};
    CircleOrArc(centre, radius, unitLength, angles, level, lineType);
}

void DxfEntityOutput::GridInsert(std::string_view blockName, IntPoint at, double unitLength,
                                 double rotation, double xScale, double yScale) {
    const DxfUnit& unit = UnitOf(unitLength);
    // Must match the groups of Insert; only the two coordinates are written differently, through
    // the unit.
    DxfGroups g(EntityRoom(InsertHead, 5) + DxfTextRoom);
    g.Rendered(InsertHead);
    g.Layer(BlockLevel, 0);
    g.Text(2, blockName, DxfNameChars);
    g.Coord(10, at.x, unit);
    g.Coord(20, at.y, unit);
    WriteInsertTail(g, rotation, xScale, yScale);
}

}  // namespace hp
