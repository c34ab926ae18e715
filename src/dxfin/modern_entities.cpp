/*
 * Collects the groups of DXF entities that arrive one code at a time and, at the entity's end,
 * turns them into LINE, ARC, CIRCLE, TEXT, SOLID or polyline segment items. HandleGatheredGroup
 * sends each group to a table for the current kind, which only stores values in the gathered part
 * of the ParseContext; FinishGatheredEntity then converts them and passes the items to c.itemSink
 * or c.emitter. The gathered values must therefore be complete before the finish step and fresh
 * for each entity. Meshes take a separate path, from GatherMeshVertex per record to FinishMesh,
 * and PlaceOnEntityPlane moves directly read items off a tilted or mirrored plane. Lists have
 * caps, and whatever is dropped or simplified is reported through CountLoss.
 */
#include "dxfin/modern_entities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "dxfin/entity_handlers.h"
#include "dxfin/import_losses.h"
#include "dxfin/layer_mapping.h"
#include "frame/fonts.h"
#include "geom/curves.h"
#include "platform/cp437.h"

namespace hp {

namespace {

// Arcs of hatch boundaries are cut into steps of at most this many degrees.
constexpr double BoundaryArcStep = 5.0;
// A filled boundary of more points is thinned to this many before it is cut into
// triangles (the clipping takes up to the cube of the count); beyond the second figure
// for one HATCH its boundaries are drawn as lines.
constexpr size_t MaxFilledCorners = 200;
// Counted in corners after thinning, so one boundary never takes more than MaxFilledCorners of it.
constexpr size_t MaxFilledCornersOfHatch = 4000;
// The spline tolerance: this part of the spline's extent.
constexpr double SplineTolerance = 0.001;
// Bounds of the pattern lines: of one HATCH, and of all hatches of one import.
constexpr size_t MaxPatternPiecesOfHatch = 50000;
// Steps bound the work of clipping the pattern, which can be large even where few pieces result;
// that is why they have their own limit beside the pieces.
constexpr size_t MaxPatternStepsOfHatch = 20000000;
constexpr size_t MaxPatternPiecesOfImport = 2000000;
// The totals are held in DxfImportState and shared by all hatches of an import, so many middling
// hatches are bounded as well as one huge one.
constexpr size_t MaxPatternStepsOfImport = 200000000;

// Only ever sets the flag; nothing here clears it, so one spatial entity marks the whole import.
void SeenThreeD() {
    DxfImport().threeDSeen = true;
}

// Without an extrusion direction the default map is used. A tilted plane is also noted as 3D
// content, so calling this has a side effect beyond the result.
PlaneMap PlaneOf(const ExtrusionDirection& e) {
    if (!e.given) return PlaneMap();
    PlaneMap m = PlaneOfNormal(e.x, e.y, e.z);
    if (m.tilted) SeenThreeD();
    return m;
}

RealPoint Minus(const RealPoint& p, const RealPoint& q) {
    return {p.x - q.x, p.y - q.y};
}

// A point of the entity's plane, read as it stands in the file: on the drawing's plane,
// relative to the block base.
RealPoint Placed(const ParseContext& c, const PlaneMap& m, const RealPoint& p) {
    // The map comes first and the base is taken off after it: the base is a point of the drawing,
    // not of the entity's plane, and the other order would shift entities on mirrored or tilted
    // planes.
    return Minus(m.Map(p), c.blockBase);
}

// A value in a list with a cap; beyond it, the entity is marked as capped.
template <typename T>
void PushCapped(std::vector<T>& list, const T& value, size_t cap, bool& capped) {
    // The flag is set and never reset here, so a single dropped value is enough for
    // FinishGatheredEntity to report the entity as cut.
    if (list.size() < cap)
        list.push_back(value);
    else
        capped = true;
}

// Group xCode (x) or xCode + 10 (y) into the point p.
bool PointPart(const ParseContext& c, int xCode, RealPoint& p) {
    // True means the group is used up and the caller can stop. A z group (xCode + 20) is not taken
    // here.
    if (c.code == xCode) {
        p.x = c.value.real;
        return true;
    }
    if (c.code == xCode + 10) {
        p.y = c.value.real;
        return true;
    }
    return false;
}

// Group xCode begins the next point of the list (within its cap), xCode + 10 is its y.
bool ListPointPart(ParseContext& c, int xCode, std::vector<RealPoint>& list, size_t cap) {
    if (c.code == xCode) {
        // The y stays 0 until its own group arrives, since a DXF file writes x and y as separate
        // groups.
        PushCapped(list, RealPoint{c.value.real, 0.0}, cap, c.gathered.capped);
        return true;
    }
    if (c.code == xCode + 10) {
        // A y before any x has no point to go to; it is still reported as used so that no other
        // table misreads it.
        if (!list.empty()) list.back().y = c.value.real;
        return true;
    }
    return false;
}

// ---- group tables

void FaceGroup(ParseContext& c) {
    GatheredValues& v = c.gathered.values;
    // Codes 10 to 13 and 20 to 23 are the four corners: code 22 fails for i = 0 and 1, then
    // matches i = 2 as 12 + 10 and sets corners[2].y.
    for (int i = 0; i < 4; ++i)
        if (PointPart(c, 10 + i, v.corners[i])) return;
    if (c.code == 70) v.g70 = c.value.integer;
}

// The vertex groups of a LWPOLYLINE or a hatch path: 10 begins a vertex (within the
// cap), 20 its y, 40 and 41 its widths, 42 its bulge.
bool VertexPart(ParseContext& c, std::vector<GatheredVertex>& list) {
    if (c.code == 10) {
        // Only x is set; the widths keep the defaults of GatheredVertex, which FinishLwPolyline
        // uses to tell whether the file gave them.
        PushCapped(list, GatheredVertex{{c.value.real, 0.0}}, MaxGatheredVertices,
                   c.gathered.capped);
        return true;
    }
    // Any other code is refused, so that the caller can try it as a group of the entity itself.
    if (c.code != 20 && (c.code < 40 || c.code > 42)) return false;
    // A width or bulge before the first vertex is swallowed, not passed on to the caller.
    if (list.empty()) return true;
    // The conditional below chooses the field itself, not its value, and the one assignment writes
    // to it.
    GatheredVertex& v = list.back();
    (c.code == 20   ? v.p.y
     : c.code == 40 ? v.startWidth
     : c.code == 41 ? v.endWidth
                    : v.bulge) = c.value.real;
    return true;
}

// VertexPart must go first: codes 40 and 41 belong to a vertex here, and HandlePolylineGroup would
// otherwise be offered them as groups of the polyline.
void LwPolylineGroup(ParseContext& c) {
    if (VertexPart(c, c.gathered.vertices)) return;
    switch (c.code) {
        case 43:
            // The constant width becomes the default of both ends; FinishLwPolyline applies it to
            // vertices without widths of their own, wherever in the entity the group stands.
            c.defaultStartWidth = c.defaultEndWidth = c.value.real;
            break;
        default:  // layer, line type, closed: as for a POLYLINE
            HandlePolylineGroup(c);
            break;
    }
}

// The centre is p10 and the end of the major axis, relative to the centre, is p11. The parameters
// 41 and 42 carry flags, because a written 0 must differ from a missing value: a missing end means
// a full turn.
void EllipseGroup(ParseContext& c) {
    GatheredValues& v = c.gathered.values;
    if (PointPart(c, 10, v.p10) || PointPart(c, 11, v.p11)) return;
    switch (c.code) {
        case 40:
            v.g40 = c.value.real;
            break;
        case 41:
            v.g41 = c.value.real;
            v.has41 = true;
            break;
        case 42:
            v.g42 = c.value.real;
            v.has42 = true;
            break;
        default:
            break;
    }
}

void SplineGroup(ParseContext& c) {
    GatheredSpline& s = c.gathered.spline;
    // A HELIX carries the spline of its turns, then its own axis, radius and turns.
    bool& helixGroups = c.gathered.values.helixGroups;
    // Each subclass marker decides anew, so the spline part before the helix part is read in full.
    // Without the switch the helix's axis point (10) would become a control point and its radius
    // (40) a knot.
    if (c.code == 100) helixGroups = c.value.Text() == "AcDbHelix";
    if (helixGroups) return;
    if (ListPointPart(c, 10, s.control, MaxSplinePoints) ||
        ListPointPart(c, 11, s.fit, MaxSplinePoints))
        return;
    switch (c.code) {
        case 70:
            c.gathered.values.g70 = c.value.integer;
            break;
        case 71:
            // Stored unchecked; FinishSpline compares it with MaxSplineDegree when no curve
            // results.
            s.degree = c.value.integer;
            break;
        case 40:
            PushCapped(s.knots, c.value.real, MaxSplinePoints, c.gathered.capped);
            break;
        case 41:
            PushCapped(s.weights, c.value.real, MaxSplinePoints, c.gathered.capped);
            break;
        default:
            break;
    }
}

// The offsets lie in one flat list, a row of mlineElements values per vertex. Group 11 opens a
// row, each 74 moves on to the next element, and the first 41 after it is that element's offset.
void MlineGroup(ParseContext& c) {
    GatheredEntity& g = c.gathered;
    GatheredValues& v = g.values;
    // The miter direction belongs to the vertex opened last. While a dropped vertex is read it
    // must not overwrite the miter of the last one kept.
    if (!g.mlineMiters.empty() && !v.mlineVertexDropped && PointPart(c, 13, g.mlineMiters.back()))
        return;
    switch (c.code) {
        case 11:
            v.mlineVertexDropped = g.mlineVertices.size() >= MaxGatheredVertices;
            if (v.mlineVertexDropped) {
                g.capped = true;
                v.offsetPending = false;
                // With the element number at its maximum, the y test of group 21 and the pending
                // test of group 74 both fail, so nothing of the dropped vertex reaches the lists.
                v.mlineElement = MaxMlineElements;  // the rest of the vertex ignored
                break;
            }
            g.mlineVertices.push_back({c.value.real, 0.0});
            g.mlineMiters.emplace_back();
            // The new row is filled with zeros, so an element without an offset group lies on the
            // vertex line itself. All three lists must grow together, because FinishMline indexes
            // them by the same vertex number.
            g.mlineOffsets.resize(g.mlineVertices.size() * static_cast<size_t>(v.mlineElements));
            v.mlineElement = 0;
            v.offsetPending = false;
            break;
        case 21:
            // The y is accepted only before the first element of the vertex.
            if (!g.mlineVertices.empty() && v.mlineElement == 0)
                g.mlineVertices.back().y = c.value.real;
            break;
        case 71:
            v.g71 = c.value.integer;
            break;
        case 73:  // before the vertices
            // The count is the row length of mlineOffsets and is frozen once a vertex exists; a
            // later change would make every stored offset belong to another vertex or element.
            if (g.mlineVertices.empty())
                v.mlineElements = std::clamp<int>(c.value.integer, 0, MaxMlineElements);
            break;
        case 74:  // the parameters of the next element: the first is its offset
            // Tested before the number goes up, so afterwards mlineElement - 1 is the current
            // element. Elements beyond the announced count never become pending and so cannot
            // write outside their row.
            v.offsetPending =
                c.value.integer > 0 && v.mlineElement < static_cast<size_t>(v.mlineElements);
            ++v.mlineElement;
            break;
        case 41:
            if (v.offsetPending && !g.mlineVertices.empty()) {
                // With 2 elements, the second element of the third vertex has mlineElement 2 and
                // goes to (3 - 1) * 2 + 2 - 1 = 5, the last place of the third row.
                g.mlineOffsets[(g.mlineVertices.size() - 1) * static_cast<size_t>(v.mlineElements) +
                               v.mlineElement - 1] = c.value.real;
                // Further 41 groups of the same element are its other parameters and are ignored
                // until the next 74.
                v.offsetPending = false;
            }
            break;
        default:
            break;
    }
}

// A long text comes in several groups (3, then 1) that are joined in file order. The codes inside
// it are interpreted later by MtextLines, once the text is whole.
void MtextGroup(ParseContext& c) {
    GatheredValues& v = c.gathered.values;
    if (PointPart(c, 10, v.p10)) return;
    if (PointPart(c, 11, v.p11)) {
        v.has11 = true;
        return;
    }
    switch (c.code) {
        case 1:
        case 3: {
            // Braces only group formatting: they are left out as they come (an escaped
            // "\{" stays), so that deep nesting never uses up the text's cap.
            std::string& text = c.gathered.text;
            for (const char ch : c.value.Text()) {
                if (!v.mtextEscape && (ch == '{' || ch == '}')) continue;
                if (text.size() >= MaxMtextLength) {
                    c.gathered.capped = true;
                    break;
                }
                // The escape state lives in the gathered values because a backslash can end one
                // group and its character begin the next. In "\\{" the second backslash clears the
                // state, so the brace after it counts as formatting and is dropped.
                v.mtextEscape = !v.mtextEscape && ch == '\\';
                text += ch;
            }
            break;
        }
        case 7:
        case 8:  // the style's font and the layer's level, as for a TEXT
            // The results land in c.item, from where FinishMtext takes the font and the level.
            HandleTextGroup(c);
            break;
        case 40:
            v.g40 = c.value.real;
            break;
        case 41:  // the reference width: lines wrap at it
            v.g41 = c.value.real;
            v.has41 = true;
            break;
        case 44:
            v.g44 = c.value.real;
            break;
        case 50:
            v.g50 = c.value.real;
            break;
        case 71:
            // Any number is stored; FinishMtext replaces one outside 1 to 9.
            v.g71 = c.value.integer;
            break;
        default:
            break;
    }
}

// ---- hatch boundaries

// The points of the edge just read, appended to the path.
void FinishHatchEdge(GatheredEntity& g) {
    GatheredValues& v = g.values;
    std::vector<RealPoint>& out = g.hatchPoints;
    // Marks where this edge begins, so that reversing and cutting below leave the points of
    // earlier edges alone.
    const size_t before = out.size();
    switch (v.edgeType) {
        case 1:
            out.push_back(v.e10);
            out.push_back(v.e11);
            break;
        case 2:
        case 3: {
            // For a circular arc (type 2) group 40 is the radius; for an elliptic one (type 3) it
            // is the ratio of the axes, and the radii are replaced below.
            double rx = v.e40, ry = v.e40, rotation = 0.0;
            double start = v.e50, end = v.e51;
            // A clockwise arc with 50 = 0 and 51 = 90 becomes 270 to 360 counter-clockwise. Its
            // points are made in that direction and then reversed, so that they join the
            // neighbouring edges in path order.
            if (!v.eCcw) {  // written as the complements of the counter-clockwise angles
                start = 360.0 - v.e51;
                end = 360.0 - v.e50;
            }
            if (v.edgeType == 3) {
                const double ratio = v.e40;
                rx = Hypot(v.e11.x, v.e11.y);
                ry = rx * ratio;
                rotation = RadToDeg(VectorAngle(v.e11.x, v.e11.y));
                // The angles of an elliptic edge are true angles: their parameters.
                auto param = [ratio](double a) {
                    // Dividing the sine by the ratio turns a true angle into the ellipse
                    // parameter: 45 degrees with ratio 0.5 gives about 63.4. A ratio of 0 counts
                    // as 1 to avoid dividing by zero.
                    const double r = DegToRad(a);
                    return RadToDeg(
                        std::atan2(std::sin(r) / (ratio != 0 ? ratio : 1.0), std::cos(r)));
                };
                // Taken before the conversion, because param folds its result into -180 to 180 and
                // a full turn would come out as no sweep at all.
                const double sweep = end - start;
                start = param(start);
                end = start + (sweep >= 360.0 - 1e-9 ? 360.0 : 0.0);
                // The folded end can lie below the start: 0 to 270 gives an end of -90, which the
                // loop below lifts to 270 again.
                if (sweep < 360.0 - 1e-9) end = param(v.eCcw ? v.e51 : 360.0 - v.e50);
            }
            while (end <= start) end += 360.0;
            // Equal angles have become a full turn by now, since the loop above raises the end
            // until it exceeds the start.
            AppendEllipseArc(v.e10, rx, ry, rotation, start, end, BoundaryArcStep, out);
            if (!v.eCcw) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
            break;
        }
        case 4: {
            const GatheredSpline& s = g.spline;
            // Relative to the size of the curve, so small and large splines get a similar number
            // of points. Fit points serve as the measure, and as the curve, only when control
            // points do not give one.
            const double tolerance =
                SplineTolerance * ExtentOf(s.control.empty() ? s.fit : s.control);
            if (!FlattenBSpline(s.degree, s.knots, s.control, s.weights, tolerance,
                                MaxCurveSegments, out))
                FlattenFitPoints(s.fit, tolerance, MaxCurveSegments, out);
            break;
        }
        default:
            break;
    }
    // Shortens only the edge just added: if the list was already over the limit before it, the
    // whole edge goes, but no earlier point does.
    if (out.size() > MaxHatchPoints) {
        out.resize(std::max(before, MaxHatchPoints));
        g.capped = true;
    }
    // With type 0 and an empty spline a repeated call adds nothing, which lets the end of a path
    // and the start of an edge both call this freely.
    v.edgeType = 0;
    g.spline.Clear();
}

// The path just read: a polyline path's vertices flattened with their bulges.
void FinishHatchPath(GatheredEntity& g) {
    GatheredValues& v = g.values;
    // hatchPhase is 0 outside a path, 1 in a polyline path, 2 in an edge path and 3 after the
    // boundaries. The last edge has no group that ends it, so it is finished together with its
    // path.
    if (v.hatchPhase == 2) FinishHatchEdge(g);
    if (v.hatchPhase == 1) {
        const auto& list = g.vertices;
        if (list.size() > 0 && g.hatchPoints.size() >= MaxHatchPoints) g.capped = true;
        for (size_t i = 0; i < list.size() && g.hatchPoints.size() < MaxHatchPoints; ++i) {
            // The bulge of a vertex describes the way to the next one; the remainder wraps the
            // last vertex to the first, because a boundary is closed.
            g.hatchPoints.push_back(list[i].p);
            if (v.pathHasBulge)
                AppendBulgeArc(list[i].p, list[(i + 1) % list.size()].p, list[i].bulge,
                               BoundaryArcStep, g.hatchPoints);
        }
        // The vertex list is shared by all polyline paths of the hatch and has to be empty for the
        // next one.
        g.vertices.clear();
    }
    if (g.hatchPoints.size() > MaxHatchPoints) {
        g.hatchPoints.resize(MaxHatchPoints);
        g.capped = true;
    }
    // Makes a second call harmless, for instance when the entity ends after the group that already
    // closed the path.
    v.hatchPhase = 0;
}

// The groups after the boundary paths: the pattern's definition lines (after 78), then
// the seed points (after 98).
void PatternGroup(ParseContext& c) {
    GatheredEntity& g = c.gathered;
    GatheredValues& v = g.values;
    if (c.code == 78) v.inPattern = true;
    if (c.code == 98) v.inPattern = false;
    // Seed points and other trailing groups must not be read as parts of a pattern line.
    if (!v.inPattern) return;
    if (c.code == 53) {
        if (g.pattern.size() >= MaxPatternLines) {
            // A pattern is used whole or not at all: this flag makes EmitPatternLines refuse, and
            // FinishHatch draws the boundary instead. It is separate from capped, which stands for
            // entities drawn in part.
            v.patternTooBig = true;
            v.inPattern = false;
            return;
        }
        g.pattern.emplace_back();
        g.pattern.back().angle = c.value.real;
        return;
    }
    // Groups before the first angle (53) have no line to belong to.
    if (g.pattern.empty()) return;
    PatternLine& line = g.pattern.back();
    switch (c.code) {
        case 43:
            line.base.x = c.value.real;
            break;
        case 44:
            line.base.y = c.value.real;
            break;
        case 45:
            line.offset.x = c.value.real;
            break;
        case 46:
            line.offset.y = c.value.real;
            break;
        case 49:
            if (line.dashes.size() >= MaxPatternDashes)
                v.patternTooBig = true;
            else
                line.dashes.push_back(c.value.real);
            break;
        default:
            break;
    }
}

// The same code means different things by position (72 is a bulge flag in a polyline path and an
// edge type in an edge path), so the phase decides. Layer and line type are taken first, whatever
// the phase.
void HatchGroup(ParseContext& c) {
    GatheredEntity& g = c.gathered;
    GatheredValues& v = g.values;
    if (c.code == 8) {
        SetItemLayer(c);
        return;
    }
    if (c.code == 6) {
        SetItemLineType(c);
        return;
    }
    if (v.hatchPhase == 3) {
        PatternGroup(c);
        return;
    }
    if (c.code == 92) {
        FinishHatchPath(g);
        // Going straight to phase 3 skips the remaining paths: their groups reach PatternGroup,
        // which ignores them until a 78 arrives.
        if (g.pathStarts.size() >= MaxHatchPaths) {
            g.capped = true;
            v.hatchPhase = 3;
            return;
        }
        // Pushed after the previous path was finished, so the number is both the end of that path
        // and the start of this one.
        g.pathStarts.push_back(g.hatchPoints.size());
        // Bit value 2 marks a polyline path: 92 = 3 gives phase 1, 92 = 1 gives phase 2.
        v.hatchPhase = (c.value.integer & 2) != 0 ? 1 : 2;
        v.pathHasBulge = false;
        v.edgeCount = 0;
        return;
    }
    // These are the first groups after the boundary data, and any of them closes the last path.
    if (c.code == 75 || c.code == 76 || c.code == 98) {
        FinishHatchPath(g);
        v.hatchPhase = 3;
        return;
    }
    if (v.hatchPhase == 0) {
        // Before the first path only the solid fill flag matters; the elevation point, also
        // written as 10 and 20, is passed over.
        if (c.code == 70) v.g70 = c.value.integer;
        return;
    }
    if (v.hatchPhase == 1) {
        if (c.code == 72)
            v.pathHasBulge = c.value.integer != 0;
        else
            VertexPart(c, g.vertices);
        return;
    }
    // An edge path.
    if (c.code == 72) {
        // A new edge type is the only sign that the previous edge is complete.
        FinishHatchEdge(g);
        // Beyond the cap edgeType stays 0, as FinishHatchEdge left it, so the groups of the extra
        // edge are read but give no points.
        if (++v.edgeCount <= MaxHatchEdges)
            v.edgeType = c.value.integer;
        else
            g.capped = true;
        // The default for an edge without a 73 group, so that the direction of the edge before
        // does not carry over.
        v.eCcw = true;
        return;
    }
    GatheredSpline& s = g.spline;
    // In a spline edge each 10 or 11 adds a point, while in the other edges it sets the one start,
    // centre or end point.
    const bool spline = v.edgeType == 4;
    if (spline ? ListPointPart(c, 10, s.control, MaxSplinePoints) ||
                     ListPointPart(c, 11, s.fit, MaxSplinePoints)
               : PointPart(c, 10, v.e10) || PointPart(c, 11, v.e11))
        return;
    switch (c.code) {
        case 40:
            if (spline)
                PushCapped(s.knots, c.value.real, MaxSplinePoints, g.capped);
            else
                v.e40 = c.value.real;
            break;
        case 42:
            if (spline) PushCapped(s.weights, c.value.real, MaxSplinePoints, g.capped);
            break;
        case 50:
            v.e50 = c.value.real;
            break;
        case 51:
            v.e51 = c.value.real;
            break;
        case 73:
            if (!spline) v.eCcw = c.value.integer != 0;
            break;
        case 94:
            s.degree = c.value.integer;
            break;
        default:
            break;
    }
}

// ---- conversion

MetaItem LineItem(const MetaItem& style, const RealPoint& a, const RealPoint& b) {
    // Only level and line type come from the style. Everything else starts at zero, so no field of
    // another kind leaks into the line.
    MetaItem line;
    line.SetLevel(style.Level());
    line.SetLineType(style.LineType());
    line.SetKind(MetaItemKind::Line);
    line.SetFirst(a);
    line.SetPoint(meta::LineEndX, b);
    return line;
}

// Lines along the points; closed: also from the last back to the first.
void EmitLines(ParseContext& c, const MetaItem& style, const RealPoint* points, size_t n,
               bool closed) {
    // Written as i + 1 < n because n - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < n; ++i) c.itemSink(LineItem(style, points[i], points[i + 1]));
    // With two points the closing line would lie on top of the first.
    if (closed && n > 2) c.itemSink(LineItem(style, points[n - 1], points[0]));
}

void FinishFace(ParseContext& c) {
    const GatheredValues& v = c.gathered.values;
    RealPoint p[4];
    // The corners are taken as world coordinates: unlike in FinishLwPolyline, no plane is applied.
    for (int i = 0; i < 4; ++i) p[i] = Minus(v.corners[i], c.blockBase);
    if (c.kind == Kw3dLine) {
        c.itemSink(LineItem(c.item, p[0], p[1]));
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const RealPoint& a = p[i];
        // With 70 = 5 bits 0 and 2 are set, so edges 1-2 and 3-4 are hidden while 2-3 and 4-1 are
        // drawn. The exact comparison suffices for a corner written twice with the same digits.
        const RealPoint& b = p[(i + 1) % 4];
        // Bit i: edge i is invisible; a triangle repeats its third corner.
        if ((v.g70 & (1 << i)) != 0 || (a.x == b.x && a.y == b.y)) continue;
        c.itemSink(LineItem(c.item, a, b));
    }
}

// Replays the gathered vertices as if they were VERTEX entities of an old POLYLINE, so both kinds
// share the segment and width code. For that it sets the kind, the counter and c.item just as that
// code expects them.
void FinishLwPolyline(ParseContext& c) {
    const std::vector<GatheredVertex>& list = c.gathered.vertices;
    if (list.empty()) return;
    const PlaneMap m = PlaneOf(c.extrusion);
    // A mirrored plane reverses the turning sense, and an arc segment would bend to the wrong side
    // with its old sign.
    const double bulgeSign = m.Mirrors() ? -1.0 : 1.0;
    c.vertexCounter = 0;
    c.kind = KwVertex;
    for (size_t i = 0; i < list.size(); ++i) {
        const GatheredVertex& v = list[i];
        c.item = MetaItem();
        c.item.SetKind(MetaItemKind::Vertex);
        // Level 255 is not a storable level and is replaced by 1; FinishMesh does the same.
        c.item.SetLevel(c.polylineLevel == 255 ? 1 : c.polylineLevel);
        c.item.SetLineType(c.polylineLineType);
        const RealPoint p = Placed(c, m, v.p);
        c.item.SetFirst(p);
        if (i == 0) c.firstVertex = p;
        // A negative width means that the vertex had none, so the default from group 43 applies. A
        // written 0 is kept.
        c.item.SetReal(meta::VertexStartWidth,
                       v.startWidth >= 0 ? v.startWidth : c.defaultStartWidth);
        c.item.SetReal(meta::VertexEndWidth, v.endWidth >= 0 ? v.endWidth : c.defaultEndWidth);
        c.item.SetReal(meta::Bulge, v.bulge * bulgeSign);
        // Counted before the segment is made, so the first vertex has number 1, as
        // PlaceOnEntityPlane expects too.
        ++c.vertexCounter;
        if (i + 1 < list.size()) {
            if (MakePolylineSegment(c)) c.emitter(c);
        } else {
            EmitLastVertex(c);
        }
    }
    // The kind was KwVertex only for the replay.
    c.kind = KwLwpolyline;
}

// Works from centre and major axis as they stand in world coordinates; the extrusion affects only
// the length of the minor axis and the direction of the parameter.
void FinishEllipse(ParseContext& c) {
    const GatheredValues& v = c.gathered.values;
    const double rx = Hypot(v.p11.x, v.p11.y);
    // The minor axis is ratio x (N x major): seen from below it points the other way.
    const ExtrusionDirection& e = c.extrusion;
    // The z part of the normal at unit length; a normal of no length leaves it at 1, as for a flat
    // ellipse.
    double nz = 1.0;
    if (e.given) {
        const double len = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        if (len > 1e-12) nz = e.z / len;
        if (std::fabs(nz) < 1.0 - 1e-9) SeenThreeD();
    }
    // Seen from above, the minor axis is shortened by the tilt as well as by the ratio.
    const double ry = rx * v.g40 * std::fabs(nz);
    double rotation = RadToDeg(VectorAngle(v.p11.x, v.p11.y));
    double start = v.has41 ? v.g41 : 0.0, end = v.has42 ? v.g42 : TwoPi();
    // Parameters are often written with six decimals.
    const bool full =
        std::fabs(std::fabs(end - start) - TwoPi()) < 1e-6 || std::fabs(end - start) < 1e-12;
    if (nz < 0) {  // the parameter runs the other way
        // A parameter t seen from below lies at -t, so 0 to 90 degrees becomes -90 to 0: both
        // signs change, and the ends swap to keep the arc counter-clockwise.
        const double s = start;
        start = -end;
        end = -s;
    }
    MetaItem& item = c.item;
    item.SetKind(full ? MetaItemKind::Circle : MetaItemKind::Arc);
    item.SetFirst(Minus(v.p10, c.blockBase));
    item.SetReal(meta::RadiusX, rx);
    // Relative to the radius for large circles and absolute below 1, so rounding in the axis
    // vector does not turn a circle into an ellipse.
    if (std::fabs(rx - ry) <= 1e-9 * std::max(1.0, rx)) {
        // A circle: the rotation becomes part of the angles.
        item.SetReal(meta::RadiusY, rx);
        start += DegToRad(rotation);
        end += DegToRad(rotation);
        rotation = 0.0;
    } else {
        item.SetReal(meta::RadiusY, ry);
    }
    // Set after the rotation was added, so that a full circle or ellipse has angles 0 and 0 in
    // every case.
    if (full) {
        start = 0.0;
        end = 0.0;
    }
    NormRadianPair(start, end);
    // The calculation ran in radians, but items hold degrees.
    item.SetReal(meta::StartAngle, RadToDeg(start));
    item.SetReal(meta::EndAngle, RadToDeg(end));
    item.SetReal(meta::ArcRotation, rotation);
    c.itemSink(item);
}

void FinishSpline(ParseContext& c) {
    const GatheredSpline& s = c.gathered.spline;
    std::vector<RealPoint> points;
    const double tolerance = SplineTolerance * ExtentOf(s.control.empty() ? s.fit : s.control);
    if (!FlattenBSpline(s.degree, s.knots, s.control, s.weights, tolerance, MaxCurveSegments,
                        points))
        FlattenFitPoints(s.fit, tolerance, MaxCurveSegments, points);
    // An entity without any points is dropped silently; only one that had data is counted as a
    // loss, and as too large when a cap or the degree was the reason.
    if (points.size() < 2) {
        // Beyond the caps the whole spline is left out; else its data do not make a curve.
        if (c.gathered.capped || s.degree > MaxSplineDegree)
            CountLoss("SPLINE", LossReason::TooLarge);
        else if (!s.control.empty() || !s.fit.empty())
            CountLoss("SPLINE", LossReason::Invalid);
        // Otherwise FinishGatheredEntity would report the same spline a second time as cut.
        c.gathered.capped = false;  // counted
        return;
    }
    // Taken off only now, after flattening, and without a plane: the spline's points are world
    // coordinates.
    for (RealPoint& p : points) p = Minus(p, c.blockBase);
    EmitLines(c, c.item, points.data(), points.size(), false);
}

// Each element of the MLINE a line through its points: the vertices moved along their
// miter directions by the element's offset.
void FinishMline(ParseContext& c) {
    const GatheredEntity& g = c.gathered;
    const auto elements = static_cast<size_t>(g.values.mlineElements);
    const size_t n = g.mlineVertices.size();
    const bool closed = (g.values.g71 & 2) != 0;
    // Reused for each element; every entry is overwritten before the lines are drawn.
    std::vector<RealPoint> points(n);
    for (size_t e = 0; e < elements; ++e) {
        for (size_t i = 0; i < n; ++i) {
            const RealPoint& p = g.mlineVertices[i];
            const RealPoint& miter = g.mlineMiters[i];
            // The same row layout that MlineGroup fills: vertex number times elements, plus the
            // element. A vertex at (10, 0) with miter (0, 1) and offset 0.5 moves to (10, 0.5).
            const double offset = g.mlineOffsets[i * elements + e];
            points[i] = Minus({p.x + miter.x * offset, p.y + miter.y * offset}, c.blockBase);
        }
        EmitLines(c, c.item, points.data(), n, closed);
    }
}

// The paragraph wrapped as a CAD program wraps it at the reference width (in the
// units of h): at blanks, a word wider than the width alone on its line.
void WrapParagraph(const std::string& paragraph, int16_t font, double h, double width,
                   size_t maxLines, std::vector<std::string>& lines) {
    // Takes its text by value, so decoding for the measurement leaves the paragraph's own codes
    // untouched in the resulting lines.
    auto measured = [&](std::string piece) {
        DecodeEntityText(piece);
        return SourceTextWidth(piece, font) * h;
    };
    const double blank = measured(" ");
    std::string line;
    double lineWidth = 0;
    bool started = false;
    size_t from = 0;
    // The comparison includes the length itself, so an empty paragraph still gives one empty word
    // and with it an empty line that keeps its place in the text.
    while (from <= paragraph.size() && lines.size() < maxLines) {
        size_t to = paragraph.find(' ', from);
        if (to == std::string::npos) to = paragraph.size();
        const std::string word = paragraph.substr(from, to - from);
        const double wordWidth = measured(word);
        // The first word is taken without a width test; this also ends the matter for a word wider
        // than the whole width.
        if (!started) {
            line = word;
            lineWidth = wordWidth;
            // At width 10, a line of 6, a blank of 1 and a word of 3 just fit; a word of 3.5
            // starts a new line. The tiny factor keeps rounding from breaking an exact fit.
            started = true;
        } else if (lineWidth + blank + wordWidth > width * (1 + 1e-9)) {
            lines.push_back(line);
            line = word;
            lineWidth = wordWidth;
        } else {
            line += ' ';
            line += word;
            lineWidth += blank + wordWidth;
        }
        from = to + 1;
    }
    if (started && lines.size() < maxLines) lines.push_back(line);
}

// Makes one TEXT per line. Each line is placed relative to the attachment point in the unrotated
// paragraph, and that offset is then turned by the text's rotation.
void FinishMtext(ParseContext& c) {
    const GatheredValues& v = c.gathered.values;
    int16_t font = c.item.I16(meta::FontNumber);
    ClampInt(font, 0, 2);
    const double h = v.g40;
    std::vector<std::string> lines;
    // One line more than the cap tells whether lines are left out.
    MtextLines(c.gathered.text, MaxMtextLines + 1, lines);
    if (v.has41 && v.g41 > 0) {
        std::vector<std::string> wrapped;
        // Paragraphs are wrapped into one common list with one common limit, so the cap holds for
        // the lines as shown, not for the paragraphs.
        for (const std::string& paragraph : lines)
            WrapParagraph(paragraph, font, h, v.g41, MaxMtextLines + 1, wrapped);
        lines = std::move(wrapped);
    }
    if (lines.size() > MaxMtextLines) {
        lines.resize(MaxMtextLines);
        CountLoss("MTEXT", LossReason::Cut);
    }
    // The normal distance of base lines is 5/3 of the height: 5 for a height of 3. A factor that
    // is missing or not positive counts as 1.
    const double spacing = h * 5.0 / 3.0 * (v.g44 > 0 ? v.g44 : 1.0);
    // A direction vector takes precedence over the angle of group 50.
    const double rotation =
        v.has11 ? RadToDeg(VectorAngle(v.p11.x, v.p11.y)) : v.g50;  // 50 in degrees
    const int attachment = v.g71 >= 1 && v.g71 <= 9 ? v.g71 : 1;
    // The numbers run row by row from the top left: 6 gives row 1 (middle) and column 2 (right).
    const int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
    // There is at least one line here, because MtextLines always ends with one; otherwise the
    // subtraction would wrap around. Three lines of height 3 and spacing 5 make 13: attached in
    // the middle, the base lines lie at 3.5, -1.5 and -6.5.
    const double total = h + spacing * static_cast<double>(lines.size() - 1);
    // The first base line below the attachment point.
    const double firstY = row == 0 ? -h : row == 1 ? total / 2 - h : total - h;
    // A copy is needed because the loop overwrites c.item for every line.
    const MetaItem style = c.item;
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but still counts in i, so the lines below it keep their
        // distance.
        if (lines[i].empty()) continue;
        std::string shown = lines[i];
        DecodeEntityText(shown);
        const double width = SourceTextWidth(shown, font) * h;
        double dx = column == 0 ? 0.0 : column == 1 ? -width / 2 : -width;
        double dy = firstY - spacing * static_cast<double>(i);
        // Set for each line right before its use, so it does not depend on what the emitter did
        // with the rotation in between.
        SetRotation(rotation);
        ApplyRotation(dx, dy);
        c.item = MetaItem();
        c.item.SetKind(MetaItemKind::Text);
        c.item.SetLevel(style.Level());
        c.item.SetFirst(Minus({v.p10.x + dx, v.p10.y + dy}, c.blockBase));
        c.item.SetReal(meta::TextHeight, h);
        c.item.SetReal(meta::WidthFactor, 1.0);
        c.item.SetReal(meta::TextRotation, rotation);
        c.item.SetI16(meta::FontNumber, font);
        // Handed on with its codes; only the copy used for measuring was decoded.
        c.text = lines[i];
        c.emitter(c);
    }
}

// A boundary without repeated points (also none back at its start).
void CleanPath(std::vector<RealPoint>& path) {
    std::vector<RealPoint> clean;
    // Compared with the last point kept, not the last one read, so many tiny steps are not all
    // lost: a point is kept once they add up to more than the tolerance.
    for (const RealPoint& p : path)
        if (clean.empty() || PointDistance(p, clean.back()) > GeometryEpsilon) clean.push_back(p);
    // Several points at the end may coincide with the start. One point always remains of a path
    // that had any.
    while (clean.size() > 1 && PointDistance(clean.front(), clean.back()) <= GeometryEpsilon)
        clean.pop_back();
    path.swap(clean);
}

// A corner polygon filled as solids: one for a triangle or a convex quadrangle, a fan of
// them for a convex polygon, triangles for any other.
void FillPolygon(ParseContext& c, const MetaItem& style, std::vector<RealPoint>& polygon) {
    if (polygon.size() > MaxFilledCorners) {
        // Multiplying before dividing spreads the choice evenly: of 500 points, numbers 0, 2, 5, 7
        // and so on are kept. The caller's list is replaced by the thinner one.
        std::vector<RealPoint> fewer;
        for (size_t i = 0; i < MaxFilledCorners; ++i)
            fewer.push_back(polygon[i * polygon.size() / MaxFilledCorners]);
        polygon.swap(fewer);
    }
    auto solid = [&](const RealPoint& a, const RealPoint& b, const RealPoint& cc,
                     const RealPoint* d) {
        MetaItem item;
        item.SetLevel(style.Level());
        item.SetLineType(style.LineType());
        item.SetKind(MetaItemKind::Solid);
        item.SetFirst(a);
        item.SetPoint(meta::Corner2X, b);
        // A SOLID takes its corners crosswise: 1 2 4 3 around.
        item.SetPoint(meta::Corner3X, d != nullptr ? *d : cc);
        item.SetPoint(meta::Corner4X, d != nullptr ? cc : cc);
        // The count tells a triangle, whose corner 4 only repeats corner 3, from a true
        // quadrangle.
        item.SetByte(meta::CornerCount, d != nullptr ? 4 : 3);
        c.itemSink(item);
    };
    const size_t n = polygon.size();
    if (n < 3) return;
    if (IsConvexPolygon(polygon)) {
        size_t i = 1;
        // Each solid covers two triangles of the fan. Six corners give 0-1-2-3 and 0-3-4-5; five
        // give 0-1-2-3 and, by the line below, the triangle 0-3-4.
        for (; i + 2 < n; i += 2) solid(polygon[0], polygon[i], polygon[i + 1], &polygon[i + 2]);
        if (i + 1 < n) solid(polygon[0], polygon[i], polygon[i + 1], nullptr);
        return;
    }
    std::vector<std::array<RealPoint, 3>> triangles;
    TriangulatePolygon(polygon, triangles);
    for (const auto& t : triangles) solid(t[0], t[1], t[2], nullptr);
}

// The boundary paths one by one, without repeated points, in the entity's plane.
std::vector<std::vector<RealPoint>> HatchPaths(const GatheredEntity& g) {
    std::vector<std::vector<RealPoint>> paths;
    for (size_t i = 0; i < g.pathStarts.size(); ++i) {
        // A path ends where the next one starts. The limits are clamped to the list and to each
        // other, so a path without points gives an empty range.
        const size_t from = std::min(g.pathStarts[i], g.hatchPoints.size());
        const size_t to = i + 1 < g.pathStarts.size() ? g.pathStarts[i + 1] : g.hatchPoints.size();
        paths.emplace_back(g.hatchPoints.begin() + static_cast<std::ptrdiff_t>(from),
                           g.hatchPoints.begin() + static_cast<std::ptrdiff_t>(std::max(from, to)));
        CleanPath(paths.back());
    }
    return paths;
}

// The pattern's lines inside the boundary paths; false (nothing emitted) beyond the caps.
bool EmitPatternLines(ParseContext& c, const PlaneMap& m) {
    const GatheredEntity& g = c.gathered;
    if (g.values.patternTooBig) return false;
    DxfImportState& s = DxfImport();
    PatternBudget budget;
    // What the import has left, but no more than one hatch may use: after 1980000 pieces only
    // 20000 remain. The inner minimum keeps the unsigned subtraction from wrapping.
    budget.maxPieces =
        std::min(MaxPatternPiecesOfHatch,
                 MaxPatternPiecesOfImport - std::min(s.patternPieces, MaxPatternPiecesOfImport));
    budget.maxSteps =
        std::min(MaxPatternStepsOfHatch,
                 MaxPatternStepsOfImport - std::min(s.patternSteps, MaxPatternStepsOfImport));
    std::vector<LinePiece> pieces;
    size_t steps = 0;
    const bool fits = PatternPieces(g.pattern, HatchPaths(g), budget, pieces, &steps);
    // Added even if the pattern is refused, because the work was done; pieces count only when they
    // are emitted.
    s.patternSteps += steps;
    if (!fits) return false;
    s.patternPieces += pieces.size();
    // The clipping runs in the entity's plane, where the pattern's angles and offsets are given;
    // only the finished pieces are mapped to the drawing.
    for (const LinePiece& piece : pieces)
        c.itemSink(LineItem(c.item, Placed(c, m, piece.from), Placed(c, m, piece.to)));
    return true;
}

void FinishHatch(ParseContext& c) {
    GatheredEntity& g = c.gathered;
    // The entity may end without a group that closes its last path.
    FinishHatchPath(g);
    const PlaneMap m = PlaneOf(c.extrusion);
    const bool solidFill = (g.values.g70 & 1) != 0;
    // A solid fill takes no notice of pattern lines. A hatch with neither solid fill nor pattern
    // goes straight on to its outlines.
    if (!solidFill && (!g.pattern.empty() || g.values.patternTooBig)) {
        if (EmitPatternLines(c, m)) return;
        CountLoss("HATCH-Muster", LossReason::TooLarge);  // its boundary instead
    }
    const MetaItem style = c.item;
    std::vector<RealPoint> path;
    size_t filledCorners = 0;
    for (size_t i = 0; i < g.pathStarts.size(); ++i) {
        const size_t from = g.pathStarts[i];
        const size_t to = i + 1 < g.pathStarts.size() ? g.pathStarts[i + 1] : g.hatchPoints.size();
        path.clear();
        for (size_t k = from; k < to && k < g.hatchPoints.size(); ++k)
            path.push_back(Placed(c, m, g.hatchPoints[k]));
        CleanPath(path);
        // The sum never falls, so once it passes the limit this and all later boundaries are drawn
        // as lines. With 160 corners each, 25 boundaries reach 4000 and are filled; the 26th is
        // not.
        filledCorners += std::min(path.size(), MaxFilledCorners);
        if (solidFill && filledCorners <= MaxFilledCornersOfHatch)
            FillPolygon(c, style, path);
        else
            EmitLines(c, style, path.data(), path.size(), true);
    }
}

}  // namespace

bool IsLayoutBlockName(std::string_view name) {
    // Paper space names may carry a number, so only their first 12 characters are compared. The
    // case must match: the name is expected in upper case.
    return name == "*MODEL_SPACE" || name.substr(0, 12) == "*PAPER_SPACE";
}

void HandleGatheredGroup(ParseContext& c) {
    if (c.code == 0) {
        EndEntity(c);
        return;
    }
    // Only noted here, then passed on, since the tables take no z of their own.
    if (c.code >= 30 && c.code <= 33) NoteZValue(c);
    // These three read layer and line type themselves, an LWPOLYLINE for instance into the
    // polyline's fields, and so must be served before the common handling of 8 and 6 below.
    switch (c.kind) {
        case KwLwpolyline:
            LwPolylineGroup(c);
            return;
        case KwMtext:
            MtextGroup(c);
            return;
        case KwHatch:
            HatchGroup(c);
            return;
        default:
            break;
    }
    if (c.code == 8) {
        SetItemLayer(c);
        return;
    }
    if (c.code == 6) {
        SetItemLineType(c);
        return;
    }
    switch (c.kind) {
        case Kw3dFace:
        case Kw3dLine:
            FaceGroup(c);
            break;
        case KwEllipse:
            EllipseGroup(c);
            break;
        case KwSpline:
        case KwHelix:
            SplineGroup(c);
            break;
        case KwMline:
            MlineGroup(c);
            break;
        default:
            break;
    }
}

void FinishGatheredEntity(ParseContext& c) {
    // Kept because FinishLwPolyline changes c.kind while it works, and the loss below is to be
    // reported under the entity's own name.
    const int kind = c.kind;
    switch (c.kind) {
        case Kw3dFace:
        case Kw3dLine:
            FinishFace(c);
            break;
        case KwLwpolyline:
            FinishLwPolyline(c);
            break;
        case KwEllipse:
            FinishEllipse(c);
            break;
        case KwMtext:
            FinishMtext(c);
            break;
        case KwSpline:
        case KwHelix:
            FinishSpline(c);
            break;
        case KwMline:
            FinishMline(c);
            break;
        case KwHatch:
            FinishHatch(c);
            break;
        default:
            break;
    }
    // Taken over, but not whole: a list of the entity reached its cap.
    if (c.gathered.capped) CountLoss(KeywordName(kind), LossReason::Cut);
}

// Called per VERTEX of a mesh. Faces refer to vertices by their number in the list, so the order
// of arrival must be kept.
void GatherMeshVertex(ParseContext& c) {
    GatheredMesh& mesh = c.mesh;
    // A polyface mesh's face record: flag 128 without 64.
    const bool face = mesh.kind == MeshKind::Polyface && (mesh.vertexFlags & 192) == 128;
    if (face) {
        if (mesh.faces.size() < MaxGatheredVertices)
            mesh.faces.push_back(mesh.face);
        else
            mesh.capped = true;
    } else if (mesh.vertices.size() < MaxGatheredVertices) {
        mesh.vertices.push_back(c.item.First());  // in world coordinates: no plane
    } else {
        mesh.capped = true;
    }
    // Reset for the next record, which may lack these groups.
    mesh.vertexFlags = 0;
    mesh.face = {};
}

void FinishMesh(ParseContext& c) {
    const GatheredMesh& mesh = c.mesh;
    // Drawn with what was kept; counted once.
    if (mesh.capped) CountLoss("POLYLINE-Netz", LossReason::Cut);
    // No block base is subtracted in this function: the points come from c.item, whose coordinates
    // were already read relative to it.
    const std::vector<RealPoint>& points = mesh.vertices;
    MetaItem style;
    style.SetLevel(c.polylineLevel == 255 ? 1 : c.polylineLevel);
    style.SetLineType(c.polylineLineType);
    if (mesh.kind == MeshKind::Polygon) {
        const auto n = static_cast<size_t>(std::max(mesh.n, 0));
        // Returning for 0 also protects the division below.
        if (n == 0) return;
        // Only whole rows are used: 14 points with n = 4 give at most 3 rows, whatever m says.
        const size_t m = std::min(static_cast<size_t>(std::max(mesh.m, 0)), points.size() / n);
        std::vector<RealPoint> column(m);
        for (size_t i = 0; i < m; ++i) EmitLines(c, style, &points[i * n], n, mesh.closedN);
        for (size_t j = 0; j < n; ++j) {
            // Row i begins at i * n, so a column has to be collected point by point before it can
            // be drawn.
            for (size_t i = 0; i < m; ++i) column[i] = points[i * n + j];
            EmitLines(c, style, column.data(), m, mesh.closedM);
        }
        return;
    }
    // An edge that two faces share is drawn once.
    std::set<std::pair<size_t, size_t>> drawn;
    for (const std::array<int, 4>& face : mesh.faces) {
        std::array<int, 4> corners{};
        size_t count = 0;
        // Unused places of a face hold 0; leaving them out lets a triangle close from its third
        // corner to the first.
        for (int index : face)
            if (index != 0) corners[count++] = index;
        for (size_t k = 0; k < count; ++k) {
            // A negative number: the edge from this corner on is invisible.
            const int from = corners[k], to = corners[(k + 1) % count];
            const auto a = static_cast<size_t>(std::abs(from));
            const auto b = static_cast<size_t>(std::abs(to));
            // Face {1, -2, 3, 0} draws 1-2 and 3-1 but not 2-3. Numbers beyond the vertices kept
            // are skipped, which also covers a mesh cut at its cap.
            if (from < 0 || a == b || a > points.size() || b > points.size()) continue;
            // The smaller number goes first, so 2-1 and 1-2 are one edge. Invisible edges were
            // skipped before this, so a neighbouring face can still draw them.
            if (!drawn.insert({std::min(a, b), std::max(a, b)}).second) continue;
            c.itemSink(LineItem(style, points[a - 1], points[b - 1]));
        }
    }
}

void PlaceOnEntityPlane(ParseContext& c) {
    const bool vertex = c.kind == KwVertex;
    // A vertex has no plane of its own here but lies in that of its polyline.
    const ExtrusionDirection& e = vertex ? c.polylineExtrusion : c.extrusion;
    if (!e.given) return;
    const PlaneMap m = PlaneOf(e);
    if (m.identity) return;
    MetaItem& item = c.item;
    // Coordinates are read relative to the block base; the plane holds them absolute.
    auto place = [&](size_t offset) {
        const RealPoint p = item.Point(offset);
        // The base is added back before mapping, and Placed takes it off again afterwards.
        item.SetPoint(offset, Placed(c, m, {p.x + c.blockBase.x, p.y + c.blockBase.y}));
    };
    // A rotation of the plane, and whether the element turns mirrored.
    auto turn = [&](size_t offset) {
        // A mirrored element is described as turned by a further 180 degrees and flipped along its
        // own x axis, so the caller must do the flip when this returns true. For a normal of (0,
        // 0, -1), angle 0 maps to 180 and is stored as a full turn, and the flip restores the
        // direction.
        const double r = m.MapAngle(item.Real(offset));
        item.SetReal(offset, m.Mirrors() ? r + 180.0 : r);
        return m.Mirrors();
    };
    switch (c.kind) {
        case KwVertex:
            place(meta::X);
            if (m.Mirrors()) item.SetReal(meta::Bulge, -item.Real(meta::Bulge));
            // The start point remembered for the polyline has to be the placed one, or a closing
            // segment would run to the unmapped position.
            if (c.vertexCounter == 1) c.firstVertex = item.First();
            break;
        case KwCircle:
            place(meta::X);
            break;
        case KwArc: {
            place(meta::X);
            double start = m.MapAngle(item.Real(meta::StartAngle));
            double end = m.MapAngle(item.Real(meta::EndAngle));
            // Arcs run counter-clockwise; mirrored, 0 to 90 maps to 180 to 90, and swapping gives
            // the proper arc from 90 to 180.
            if (m.Mirrors()) std::swap(start, end);
            start = DegToRad(start);
            end = DegToRad(end);
            NormRadianPair(start, end);
            item.SetReal(meta::StartAngle, RadToDeg(start));
            item.SetReal(meta::EndAngle, RadToDeg(end));
            break;
        }
        case KwText:
        case KwAttrib:
            place(meta::X);
            if (turn(meta::TextRotation))
                item.SetByte(meta::Mirrored, item.Byte(meta::Mirrored) != 0 ? 0 : 1);
            break;
        case KwInsert:
            place(meta::X);
            if (turn(meta::InsertRotation)) {
                item.SetReal(meta::ScaleX, -item.Real(meta::ScaleX));
                // The columns run along the x axis of the insert, so their spacing must flip
                // together with the x scale; rows are unaffected.
                item.SetReal(meta::ColumnSpacing, -item.Real(meta::ColumnSpacing));
            }
            break;
        case KwSolid:
        case KwTrace:
            place(meta::X);
            place(meta::Corner2X);
            place(meta::Corner3X);
            place(meta::Corner4X);
            break;
        default:
            break;
    }
}

// Reduces formatted text to plain lines: codes for line breaks and characters are carried out,
// those for looks are skipped together with their arguments.
void MtextLines(std::string_view text, size_t maxLines, std::vector<std::string>& lines) {
    lines.clear();
    std::string line;
    const size_t n = text.size();
    size_t i = 0;
    auto newLine = [&] {
        if (lines.size() < maxLines) lines.push_back(line);
        line.clear();
    };
    // The argument of a code, up to its ";" (or the end).
    auto argument = [&](size_t from) {
        const size_t semi = text.find(';', from);
        // Without a semicolon the rest of the text is the argument. The caller's index then
        // becomes n + 1, which ends the main loop.
        return semi == std::string_view::npos ? n : semi;
    };
    while (i < n && lines.size() < maxLines) {
        const char ch = text[i];
        if (ch == '{' || ch == '}') {
            ++i;
            continue;
        }
        // A backslash as the very last character has no code after it and is kept as text.
        if (ch != '\\' || i + 1 >= n) {
            line += ch;
            ++i;
            continue;
        }
        const char code = text[i + 1];
        switch (code) {
            case 'P':
            case 'X':
            case 'N':
                newLine();
                i += 2;
                break;
            case '~':
                line += ' ';
                i += 2;
                break;
            case '\\':
            case '{':
            case '}':
                // An escaped backslash or brace loses its escape and is plain text from here on.
                line += code;
                i += 2;
                break;
            case 'L':
            case 'l':
            case 'O':
            case 'o':
            case 'K':
            case 'k':
                // Switches for underline, overline and strike-through have no argument, so only
                // the two characters are skipped.
                i += 2;
                break;
            case 'S': {  // stacked: "a^b", "a/b", "a#b" shown as a/b
                const size_t end = argument(i + 2);
                for (size_t k = i + 2; k < end; ++k) {
                    const char s = text[k];
                    // Only the separator is changed: "\S1#2;" gives 1/2, with the semicolon left
                    // out.
                    line += s == '^' || s == '#' ? '/' : s;
                }
                i = end + 1;
                break;
            }
            case 'f':
            case 'F':
            case 'H':
            case 'h':
            case 'W':
            case 'w':
            case 'Q':
            case 'q':
            case 'T':
            case 't':
            case 'A':
            case 'a':
            case 'C':
            case 'c':
            case 'p':
                // In "\H2.5;Text" the semicolon is at 5, so reading goes on at 6 with the T.
                i = argument(i + 2) + 1;
                break;
            default:  // not a code of its own: the character stays
                line += code;
                i += 2;
                break;
        }
    }
    // The last line has no break after it. It is added even when empty, so for a maxLines above 0
    // the result is never empty, which FinishMtext relies on.
    if (lines.size() < maxLines) lines.push_back(line);
}

}  // namespace hp
