/*
 * Group handlers turn the values of each DXF entity into fields of the item being built, while
 * values that outlive one item (polyline defaults, first vertex, text string, alignment point)
 * wait in the ParseContext. A code-0 group starts the next entity, so it is also what finishes the
 * current one. A finished vertex goes through MakePolylineSegment, which joins it to its
 * predecessor as a straight or arc segment. EmitParsedEntity passes items on to the item sink,
 * cutting long texts on the way. The sinks scale to millimetres, then store the item, expand its
 * block or append it to the current block.
 */
#include "dxfin/entity_handlers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "drawing/records.h"
#include "dxfin/block_expansion.h"
#include "dxfin/layer_mapping.h"
#include "frame/fonts.h"
#include "geom/geometry.h"
#include "platform/ascii.h"

namespace hp {

namespace {

// The real value of the current group minus the block base.
double BaseX(const ParseContext& c) {
    return c.value.real - c.blockBase.x;
}
double BaseY(const ParseContext& c) {
    return c.value.real - c.blockBase.y;
}

void LayerLookup(const ParseContext& c, uint8_t& level, uint8_t& lineType) {
    // Upper-casing first makes differently cased spellings of a layer name give the same lookup.
    FindLayer(UpperCaseText(c.value.Text()), level, lineType);
}

// The groups of a point: 10/20 (or 11/21, ...) into the field at offset.
bool PointGroup(ParseContext& c, int xCode, size_t offset) {
    if (c.code == xCode) {
        c.item.SetReal(offset, BaseX(c));
        return true;
    }
    // DXF numbers the Y of a point ten above its X, so xCode 11 takes 11 and 21. The Z another ten
    // higher is not taken and reaches the caller's switch.
    if (c.code == xCode + 10) {
        // Y lies 8 bytes behind X, so an offset passed in must name an X field directly followed
        // by its Y.
        c.item.SetReal(offset + 8, BaseY(c));
        return true;
    }
    return false;
}

std::string UpperBlockName(const ParseContext& c) {
    // INSERT and DIMENSION both store their block name in this form, and StoreEntityItem later
    // hands it to FindBlock.
    return BlockKey(UpperCaseText(c.value.Text()));
}

}  // namespace

void NoteZValue(const ParseContext& c) {
    // The Z value itself is not kept. The flag is only ever set here, so a single nonzero Z is
    // enough for the whole drawing.
    if (c.value.real != 0.0) DxfImport().threeDSeen = true;
}

void SetItemLayer(ParseContext& c) {
    uint8_t level = 0, lineType = 0;
    LayerLookup(c, level, lineType);
    c.item.SetLevel(level);
    // The layer's line type is written too, so a group 6 must come after group 8 to override it;
    // the later of the two groups wins.
    c.item.SetLineType(lineType);
}

void SetItemLineType(ParseContext& c) {
    c.item.SetLineType(LineTypeOfName(UpperCaseText(c.value.Text())));
}

void HandleLineGroup(ParseContext& c) {
    if (PointGroup(c, 10, meta::X) || PointGroup(c, 11, meta::LineEndX)) return;
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 8:
            SetItemLayer(c);
            break;
        case 6:
            SetItemLineType(c);
            break;
        case 30:
            NoteZValue(c);
            break;
        default:
            break;
    }
}

void HandleArcGroup(ParseContext& c) {
    if (PointGroup(c, 10, meta::X)) return;
    switch (c.code) {
        case 0: {
            // The angles are normalised as a pair, which has to wait until both 50 and 51 have
            // been read, and has to happen before EndEntity passes the item on.
            double start = DegToRad(c.item.Real(meta::StartAngle));
            double end = DegToRad(c.item.Real(meta::EndAngle));
            NormRadianPair(start, end);
            c.item.SetReal(meta::StartAngle, RadToDeg(start));
            c.item.SetReal(meta::EndAngle, RadToDeg(end));
            EndEntity(c);
            break;
        }
        case 8:
            SetItemLayer(c);
            break;
        case 6:
            SetItemLineType(c);
            break;
        case 30:
            NoteZValue(c);
            break;
        case 40:
            // The item has two radii and a rotation, as an ellipse would; equal radii with
            // rotation 0 make it a circle.
            c.item.SetReal(meta::RadiusX, c.value.real);
            c.item.SetReal(meta::RadiusY, c.value.real);
            c.item.SetReal(meta::ArcRotation, 0.0);
            break;
        case 50:
            c.item.SetReal(meta::StartAngle, c.value.real);
            break;
        case 51:
            c.item.SetReal(meta::EndAngle, c.value.real);
            break;
        default:
            break;
    }
}

void HandlePolylineGroup(ParseContext& c) {
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 8:
            // The layer goes to the context and not to the item, because it has to hold for the
            // vertices that follow; HandleVertexGroup tests polylineLevel.
            LayerLookup(c, c.polylineLevel, c.polylineLineType);
            break;
        case 6:
            c.polylineLineType = LineTypeOfName(UpperCaseText(c.value.Text()));
            break;
        case 40:
            // Widths given at the polyline are defaults; the widths of a single vertex arrive as
            // its own groups 40 and 41 and go into its item.
            c.defaultStartWidth = c.value.real;
            break;
        case 41:
            c.defaultEndWidth = c.value.real;
            break;
        case 70:
            c.closed = (c.value.integer & 1) != 0;
            // Other kinds that come through this handler use only the closed bit; the mesh bits
            // and sizes belong to POLYLINE.
            if (c.kind == KwPolyline) {
                const int flags = c.value.integer;
                GatheredMesh& mesh = c.mesh;
                // Polyface is tested first and wins if both bits are set. Flags 49 (32 + 16 + 1)
                // give a polygon mesh closed in both directions, flags 1 a plain closed polyline
                // with kind None.
                mesh.kind = (flags & 64) != 0   ? MeshKind::Polyface
                            : (flags & 16) != 0 ? MeshKind::Polygon
                                                : MeshKind::None;
                mesh.closedM = (flags & 1) != 0;
                mesh.closedN = (flags & 32) != 0;
            }
            break;
        case 71:
            if (c.kind == KwPolyline) c.mesh.m = c.value.integer;
            break;
        case 72:
            if (c.kind == KwPolyline) c.mesh.n = c.value.integer;
            break;
        default:
            break;
    }
}

void HandleVertexGroup(ParseContext& c) {
    // Only mesh vertices use groups 70 to 74; for a plain polyline they fall through to the switch
    // and are ignored.
    if (c.mesh.kind != MeshKind::None) {
        if (c.code == 70) {
            c.mesh.vertexFlags = c.value.integer;
            return;
        }
        if (c.code >= 71 && c.code <= 74) {
            // Vertex numbers go beyond 16 bits: taken from the real.
            const double index = std::clamp(c.value.real, -1e9, 1e9);
            // Group 71 fills face[0] and group 74 face[3], signs kept. The clamp comes before the
            // cast because converting a double outside the range of int is undefined.
            c.mesh.face[static_cast<size_t>(c.code - 71)] = static_cast<int>(index);
            return;
        }
    }
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 6:
            SetItemLineType(c);
            break;
        case 8:
            // The polyline's layer takes precedence: a vertex's own layer counts only while
            // polylineLevel is 255.
            if (c.polylineLevel == 255) SetItemLayer(c);
            break;
        case 10:
            c.item.SetReal(meta::X, BaseX(c));
            // The counter is still 0 while the first vertex is read. Its position is kept because
            // EmitLastVertex needs it to close the polyline.
            if (c.vertexCounter == 0) c.firstVertex.x = BaseX(c);
            break;
        case 20:
            c.item.SetReal(meta::Y, BaseY(c));
            if (c.vertexCounter == 0) c.firstVertex.y = BaseY(c);
            break;
        case 30:
            NoteZValue(c);
            break;
        case 40:
            c.item.SetReal(meta::VertexStartWidth, c.value.real);
            break;
        case 41:
            c.item.SetReal(meta::VertexEndWidth, c.value.real);
            break;
        case 42:
            // The bulge belongs to the segment that starts at this vertex, not to the one that
            // ends here.
            c.item.SetReal(meta::Bulge, c.value.real);
            break;
        default:
            break;
    }
}

void HandleTextGroup(ParseContext& c) {
    if (PointGroup(c, 10, meta::X)) return;
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 1:
            // The whole string stays in the context, since it can be longer than the piece an item
            // holds; EmitParsedEntity cuts it up.
            c.text.assign(c.value.Text());
            break;
        case 7:
            // The number is not limited here; EmitParsedEntity clamps it to 0...2 before it is
            // used as an index.
            c.item.SetI16(meta::FontNumber, static_cast<int16_t>(TextStyleNumber(c.value.Text())));
            break;
        case 8: {
            uint8_t level = 0, lineType = 0;
            // Only the level is kept for a text; the line type that the lookup also returns is
            // dropped.
            LayerLookup(c, level, lineType);
            c.item.SetLevel(level);
            break;
        }
        case 30:
            NoteZValue(c);
            break;
        case 40:
            c.item.SetReal(meta::TextHeight, c.value.real);
            break;
        case 41:
            c.item.SetReal(meta::WidthFactor, c.value.real);
            break;
        case 50:
            c.item.SetReal(meta::TextRotation, c.value.real);
            break;
        case 51:
            c.item.SetI16(meta::Oblique, RoundToInt(c.value.real));
            break;
        case 71:
            // The bits are independent: a value of 6 sets both fields. EmitParsedEntity reads them
            // to reverse the direction in which it steps from piece to piece.
            if ((c.value.integer & 2) != 0) c.item.SetByte(meta::Mirrored, 1);
            if ((c.value.integer & 4) != 0) c.item.SetByte(meta::UpsideDown, 1);
            break;
        case 72:
            c.textAlignment = c.value.integer;
            break;
        case 11:
            // The second point goes to the context, as only FitBetweenAlignPoints needs it.
            // Without hasTextAlignPoint the text keeps its size and rotation.
            c.textAlignPoint.x = BaseX(c);
            c.hasTextAlignPoint = true;
            break;
        case 21:
            c.textAlignPoint.y = BaseY(c);
            c.hasTextAlignPoint = true;
            break;
        default:
            break;
    }
}

void HandleInsertGroup(ParseContext& c) {
    if (PointGroup(c, 10, meta::X)) return;
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 1:
            c.text.assign(c.value.Text());
            break;
        case 2:
            c.item.SetText(meta::InsertBlockName, meta::BlockNameCapacity, UpperBlockName(c));
            // Groups 41 and 42 are optional, so the scales start at 1 here. They must follow the
            // block name, or these lines would overwrite them.
            c.item.SetReal(meta::ScaleX, 1.0);
            c.item.SetReal(meta::ScaleY, 1.0);
            break;
        case 8:
            // The layer named by an INSERT is not looked up: the reference itself gets level 0 and
            // line type 0.
            c.item.SetLevel(0);
            c.item.SetLineType(0);
            break;
        case 30:
            NoteZValue(c);
            break;
        case 41:
            c.item.SetReal(meta::ScaleX, c.value.real);
            break;
        case 42:
            c.item.SetReal(meta::ScaleY, c.value.real);
            break;
        case 50:
            c.item.SetReal(meta::InsertRotation, c.value.real);
            break;
        case 44:
            c.item.SetReal(meta::ColumnSpacing, c.value.real);
            break;
        case 45:
            c.item.SetReal(meta::RowSpacing, c.value.real);
            break;
        case 70:
            // Stored as the count less one: 3 columns become 2, and 0 in both fields means a
            // single copy, which StoreEntityItem tests for.
            c.item.SetI16(meta::ColumnsMinus1, static_cast<int16_t>(c.value.integer - 1));
            break;
        case 71:
            c.item.SetI16(meta::RowsMinus1, static_cast<int16_t>(c.value.integer - 1));
            break;
        default:
            break;
    }
}

void HandleSolidGroup(ParseContext& c) {
    if (PointGroup(c, 10, meta::X) || PointGroup(c, 11, meta::Corner2X)) return;
    if (PointGroup(c, 12, meta::Corner3X)) {
        // The highest corner must come last in the file, as it sets the count: a third corner
        // makes it 3, a fourth then raises it to 4.
        c.item.SetByte(meta::CornerCount, 3);
        return;
    }
    if (PointGroup(c, 13, meta::Corner4X)) {
        c.item.SetByte(meta::CornerCount, 4);
        return;
    }
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 8:
            SetItemLayer(c);
            break;
        case 30:
        case 31:
        case 32:
        case 33:
            NoteZValue(c);
            break;
        default:
            break;
    }
}

void HandleDimensionGroup(ParseContext& c) {
    switch (c.code) {
        case 0:
            EndEntity(c);
            break;
        case 1:
            c.item.SetText(meta::DimensionText, meta::DimensionTextCapacity, c.value.Text());
            break;
        case 2:
            c.item.SetText(meta::DimensionBlockName, meta::BlockNameCapacity, UpperBlockName(c));
            // No insertion point is read for a dimension. Its block is placed at the origin, which
            // after subtracting the block base becomes the negated base.
            c.item.SetFirst({-c.blockBase.x, -c.blockBase.y});
            break;
        case 8:
            SetItemLayer(c);
            break;
        case 70:
            // The new bits are added with OR, so flags already in the item survive.
            c.item.SetU16(meta::DimensionFlags,
                          static_cast<uint16_t>(c.item.U16(meta::DimensionFlags) |
                                                static_cast<uint16_t>(c.value.integer)));
            break;
        default:
            if (c.code >= 30 && c.code <= 38) NoteZValue(c);
            break;
    }
}

// ---- polylines

bool MakePolylineSegment(ParseContext& c) {
    if (c.kind != KwVertex) return true;
    // The first vertex is only remembered. Each later one yields the segment from its predecessor
    // to itself, so an open polyline of 4 vertices gives 3 segments.
    if (c.vertexCounter == 1) {
        c.previousVertex = c.item;
        return false;
    }
    const MetaItem& p = c.previousVertex;
    // A copy, because c.item is replaced by the segment below while v is still needed as the next
    // start.
    const MetaItem v = c.item;
    const double b = p.Real(meta::Bulge);
    const double startWidth = std::fabs(p.Real(meta::VertexStartWidth));
    const double endWidth = std::fabs(p.Real(meta::VertexEndWidth));
    const uint8_t first = c.vertexCounter == 2 ? 1 : 0;
    MetaItem segment;
    // A bulge under 0.01 turns through less than about 2.3 degrees and is drawn straight. This
    // also keeps the division by 2b below away from zero.
    if (std::fabs(static_cast<long double>(b)) < 0.01L) {
        segment = p;
        segment.SetKind(MetaItemKind::StraightSegment);
        segment.SetFirst(p.First());
        segment.SetPoint(meta::SegmentEndX, v.First());
        segment.SetReal(meta::SegmentStartWidth, startWidth);
        segment.SetReal(meta::SegmentEndWidth, endWidth);
        segment.SetByte(meta::StraightSegmentFirst, first);
    } else {
        // The arc starts from a fresh item and takes over only these attributes, so that no vertex
        // field is carried into it.
        segment.SetLevel(p.Level());
        segment.SetLineType(p.LineType());
        segment.SetSerialNumber(p.SerialNumber());
        segment.SetKind(MetaItemKind::ArcSegment);
        // A bulge is the tangent of a quarter of the arc's angle, so b = 1 gives a half circle; a
        // negative bulge runs clockwise.
        double theta = 4.0 * std::atan(b);
        const RealPoint pp = p.First(), vp = v.First();
        const double dx = vp.x - pp.x, dy = vp.y - pp.y;
        const double phi = VectorAngle(dx, dy);
        const double half = Hypot(dx, dy) * 0.5;
        // Signed distance from the middle of the chord to the centre, positive to the left of the
        // direction of travel. For the chord (0,0) to (2,0) with b = 0.5: half = 1, h = 0.75, r =
        // 1.25, centre (1, 0.75).
        const double h = (1.0 - b * b) * half / (2.0 * b);
        const double r = Hypot(half, h);
        segment.SetReal(meta::SegmentRadiusX, r);
        segment.SetReal(meta::SegmentRadiusY, r);
        segment.SetReal(meta::SegmentRotation, 0.0);
        double ws = startWidth, we = endWidth;
        theta *= 0.5;
        double start = 0, end = 0;
        if (theta > 0) {
            // From the centre, the middle of the arc lies at right angles to the chord, with half
            // the arc's angle to either side. In the example above this gives about -143.1 and
            // -36.9 degrees, the directions of p and v.
            start = phi - PiHalf() - theta;
            end = phi - PiHalf() + theta;
        } else {
            start = phi + PiHalf() + theta;
            end = phi + PiHalf() - theta;
            // A clockwise arc is stored counter-clockwise, from v to p, so the widths must change
            // ends with the angles.
            SwapReals(ws, we);
        }
        segment.SetReal(meta::SegmentStartAngleWidth, ws);
        segment.SetReal(meta::SegmentEndAngleWidth, we);
        NormRadianPair(start, end);
        segment.SetReal(meta::SegmentStartAngle, RadToDeg(start));
        segment.SetReal(meta::SegmentEndAngle, RadToDeg(end));
        double cx = half, cy = h;
        // The centre was found with the chord along the x axis from p, so it is turned by phi and
        // then moved to p. ApplyRotation uses the angle set by the call before it.
        SetRotation(RadToDeg(phi));
        ApplyRotation(cx, cy);
        segment.SetFirst({cx + pp.x, cy + pp.y});
        segment.SetByte(meta::ArcSegmentFirst, first);
    }
    // Must come after the segment is built: p refers to previousVertex and would change with it.
    c.previousVertex = v;
    c.item = segment;
    return true;
}

void EmitLastVertex(ParseContext& c) {
    // Saved first, because MakePolylineSegment replaces c.item with the segment.
    const MetaItem last = c.item;
    if (MakePolylineSegment(c)) c.emitter(c);
    if (c.closed) {
        // the closing segment from the last vertex back to the first
        c.item = last;
        // Only the position has to be that of the first vertex: bulge and widths of the closing
        // segment come from previousVertex, which is now the last vertex.
        c.item.SetFirst(c.firstVertex);
        ++c.vertexCounter;
        if (MakePolylineSegment(c)) c.emitter(c);
    }
}

// ---- texts

namespace {

constexpr char LineBreak = '\r';

// Moves the insertion point of the item by (dx, dy) turned by the text rotation.
void MoveInsertion(MetaItem& item, double dx, double dy) {
    SetRotation(item.Real(meta::TextRotation));
    ApplyRotation(dx, dy);
    const RealPoint p = item.First();
    item.SetFirst({p.x + dx, p.y + dy});
}

// A text aligned (72 = 3) or fitted (72 = 5) between its two points: it starts at the
// first and ends at the second, along their direction; aligned keeps the width factor and
// takes the height that spans the distance, fitted keeps the height and stretches the
// width factor.
void FitBetweenAlignPoints(ParseContext& c) {
    if ((c.textAlignment != 3 && c.textAlignment != 5) || !c.hasTextAlignPoint) return;
    MetaItem& item = c.item;
    const RealPoint p1 = item.First(), p2 = c.textAlignPoint;
    const double distance = PointDistance(p1, p2);
    const double natural = SourceTextWidth(c.text, item.I16(meta::FontNumber));
    const double h = item.Real(meta::TextHeight), w = item.Real(meta::WidthFactor);
    // Empty text and a font without widths have a natural width of 0 and stay as they are. Written
    // as !(x > 0), the test also rejects NaN.
    if (!(distance > 0) || !(natural > 0)) return;
    if (c.textAlignment == 3) {
        if (!(w > 0)) return;
        // With distance 50, natural width 10 and width factor 0.5 the height becomes 10, and 10 *
        // 10 * 0.5 spans the 50 again.
        item.SetReal(meta::TextHeight, distance / (natural * w));
    } else {
        if (!(h > 0)) return;
        // With the same distance and natural width, a height of 2.5 gives a width factor of 2.
        item.SetReal(meta::WidthFactor, distance / (natural * h));
    }
    item.SetReal(meta::TextRotation, RadToDeg(VectorAngle(p2.x - p1.x, p2.y - p1.y)));
}

}  // namespace

double SourceTextWidth(std::string_view text, int16_t font) {
    // The font is used as an index unchecked, so callers must have limited it to 0...2.
    const FontWidthTable& widths = SourceFontWidths()[static_cast<size_t>(font)];
    if (widths[0] == 0) return 0.0;
    double sum = 0;
    // Plain char may be signed; without the cast, characters above 127 would give a negative
    // index.
    for (char ch : text) sum += widths[static_cast<uint8_t>(ch)];
    // Entry 0 is the width unit that stands for a height of 1: with 20 there, characters of 10 and
    // 14 give 1.2.
    return sum / widths[0];
}

void DecodeEntityText(std::string& text) {
    DecodeDxfText(text, DxfReader().decoding.encoding == DxfEncoding::Undeclared);
}

void EmitParsedEntity(ParseContext& c) {
    const MetaItemKind kind = c.item.Kind();
    if (kind != MetaItemKind::Text && kind != MetaItemKind::Attrib) {
        c.itemSink(c.item);
        return;
    }
    // Decoding comes first, so that measuring and cutting work on the final characters and not on
    // control sequences.
    DecodeEntityText(c.text);
    int16_t font = c.item.I16(meta::FontNumber);
    ClampInt(font, 0, 2);
    c.item.SetI16(meta::FontNumber, font);
    // Runs after the clamp, since it measures with the font, and before height and width factor
    // are read below, since it may change them.
    FitBetweenAlignPoints(c);
    const FontWidthTable& widths = SourceFontWidths()[static_cast<size_t>(font)];
    const double reference = widths[0];
    const double h = c.item.Real(meta::TextHeight);
    const double w = c.item.Real(meta::WidthFactor);
    const std::string& text = c.text;
    const size_t n = text.size();
    // A text longer than a drawing record holds comes out in pieces: one serial number
    // tells them apart from the texts around them, so that the export joins them again.
    if (n > TextCapacity && c.item.SerialNumber() == 0) c.item.SetSerialNumber(NextSerialNumber());
    size_t pos = 0;
    char piece[meta::TextPieceCapacity];
    // The item carries the insertion point along: each piece is sent first, then the point moves
    // on for the next. An empty text passes through once and sends nothing.
    do {
        size_t length = 0;
        while (pos < n && text[pos] != LineBreak && length < meta::TextPieceCapacity)
            piece[length++] = text[pos++];
        c.item.SetText(meta::TextPiece, meta::TextPieceCapacity, {piece, length});
        // Tested before the capacity, so a full piece directly followed by a break ends its line
        // without a sideways step.
        if (pos < n && text[pos] == LineBreak) {
            ++pos;
            // An empty line sends no item but still moves down.
            if (length > 0) c.itemSink(c.item);
            // Entry 10 of the width table serves as the line spacing: 30 against a reference of 20
            // at height 5 moves down 7.5.
            double dy = reference > 0 ? -widths[10] / reference * h : 0.0;
            if (c.item.Byte(meta::UpsideDown) != 0) dy = -dy;
            MoveInsertion(c.item, 0.0, dy);
        } else if (length == meta::TextPieceCapacity) {
            c.itemSink(c.item);
            double sum = 0;
            for (size_t i = 0; i < length; ++i) sum += widths[static_cast<uint8_t>(piece[i])];
            // The next piece starts where this one ends: a sum of 600 with reference 20, height 2
            // and width factor 0.5 advances by 30. Text of 70 characters without breaks comes out
            // as 30, 30 and 10.
            double dx = reference > 0 ? sum / reference * h * w : 0.0;
            if (c.item.Byte(meta::Mirrored) != 0) dx = -dx;
            MoveInsertion(c.item, dx, 0.0);
        } else if (length > 0) {
            c.itemSink(c.item);
        }
    } while (pos < n);
}

// ---- item sinks

namespace {

// The item in millimetres: every item of both sections passes here.
MetaItem InMillimetres(const MetaItem& item) {
    MetaItem scaled = item;
    const double factor = DxfImport().context.millimetresPerUnit;
    if (factor != 1.0) ScaleItemLengths(scaled, factor);
    return scaled;
}

}  // namespace

void StoreEntityItem(const MetaItem& dxfItem) {
    const MetaItem item = InMillimetres(dxfItem);
    const MetaItemKind kind = item.Kind();
    if (kind != MetaItemKind::Insert && kind != MetaItemKind::Dimension) {
        WriteDrawingItem(item);
        return;
    }
    const std::string name = item.BlockName();
    BlockDescriptor* block = FindBlock(name);
    if (block == nullptr || block->itemCount == 0) return;
    const bool insert = kind == MetaItemKind::Insert;
    const bool unequalScales =
        insert && std::fabs(std::fabs(item.Real(meta::ScaleX)) -
                            std::fabs(item.Real(meta::ScaleY))) > GeometryEpsilon;
    const bool singleCopy = item.I16(meta::RowsMinus1) == 0 && item.I16(meta::ColumnsMinus1) == 0;
    // A DIMENSION is always expanded: kept, it would reach the conversion, which has no
    // element for it (its block is anonymous in every DXF file, but need not be).
    if (!insert || unequalScales || (block->flags & 1) != 0 ||
        name.find('*') != std::string::npos || (DxfImport().explodeSimpleInserts && singleCopy)) {
        MetaItem reference = item;
        ExpandBlockReference(reference, WriteDrawingItem);
        return;
    }
    if (TooManyCopies(item, 1)) return;
    WriteDrawingItem(item);
    block->usedAsMacro = 1;
}

void AppendToCurrentBlock(const MetaItem& item) {
    if (BlockDescriptor* block = MetaItems().currentBlock)
        AppendBlockItem(InMillimetres(item), *block);
}

}  // namespace hp
