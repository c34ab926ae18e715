#pragma once
// Filled areas of the import. The drawing format has filled rectangles, arrow heads and
// lines with a pen width, but no filled polygon: a SOLID or TRACE that is a rectangle
// becomes a filled Rectangle, a slender isosceles triangle an Arrow, and every other one
// its outline plus parallel hatch lines wide enough to cover it. The hatching also fills
// the polyline segments whose width changes along their length.
#include <array>
#include <cstddef>

#include "drawing/records.h"
#include "dxfin/item_queue.h"  // RecordSink
#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp {

// Direction of the vector v in degrees, 0 <= result < 360.
double DirectionDegrees(const RealPoint& v);
// Direction of b - a in degrees.
double DirectionDegrees(const RealPoint& a, const RealPoint& b);

// True when P2, P3 and P4 are right angles of the polygon P1 P2 P3 P4.
bool IsRectangle(const RealPoint& p1, const RealPoint& p2, const RealPoint& p3,
                 const RealPoint& p4);

// The outline of a convex polygon of n corners (A...E, drawing units; n above 5 counts
// as 5; only the first n corners take part) and hatch lines in the direction alpha
// (degrees) that cover it. The template carries level, line type and serial number; a
// serial number 0 is replaced by a new one. Records go to emit.
void HatchPolygon(const RealPoint& a, const RealPoint& b, const RealPoint& c, const RealPoint& d,
                  const RealPoint& e, int n, const DrawingRecord& tmpl, double alpha,
                  const RecordSink& emit);

// The steps of the hatching.
struct HatchEdge {
    RealPoint from, to;
};
inline constexpr size_t MaxHatchCorners = 5;
// A scan line that crosses the outline more often ends the hatching of the polygon.
inline constexpr int MaxCrossings = 10;
struct Crossing {
    double x, y;
};

// Writes the n edges with half the template's pen width (the template becomes a Line with
// the hatch pen width 1.245 x spacing and a serial number) and gives the spacing: a
// tenth of the shortest edge, at least 2.
double OutlinePolygon(const std::array<HatchEdge, MaxHatchCorners>& edges, int n,
                      DrawingRecord& tmpl, const RecordSink& emit);
// Where the vertical line at x crosses the edge: lo <= x < hi of the edge's ends.
bool ScanEdge(const HatchEdge& edge, double x, double& y);
// By y ascending; crossings with equal y keep their order.
void SortCrossings(Crossing* list, int count);
// The crossings rotated back with the current rotation and rounded: an odd count gives
// one line from the first to the last, an even count one line per pair.
void WriteHatchLines(const Crossing* list, int count, const DrawingRecord& tmpl,
                     const RecordSink& emit);

// A SOLID or TRACE item (kinds 8 and 9) inside the running conversion. A corner count
// other than 3 or 4 ends the import with "SOLID muss 3 oder 4 Kanten haben".
void ConvertSolid(const MetaItem& item);

}  // namespace hp
