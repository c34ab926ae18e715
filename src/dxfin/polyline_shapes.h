#pragma once
// Polyline segments of the import. A DXF polyline arrives as a run of segment items, one
// per pair of vertices (kind 31 straight, kind 30 with a bulge), the first one flagged.
// A segment of constant width becomes a Line or Arc with a pen width; one whose width
// changes a hatched quadrilateral or a chain of short lines. Before that the recognisers
// look at the segment and the items queued behind it and turn typical polyline shapes
// into the drawing's own elements: arrow head, filled square, square ring, rectangle,
// octagon ring, round ring or circle, oblong. A recogniser that matches writes its
// element and takes the segments it merged out of the queue.
//
// While more input follows, eight items are queued behind the current one; at the end of
// the input a shape is recognised only when exactly its segments are left.
#include <cstdint>

#include "drawing/records.h"
#include "dxfin/item_queue.h"
#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp {

// The segment just taken from the running conversion's queue (kinds 31 and 30).
void ConvertStraightSegment(const MetaItem& item);
void ConvertArcSegment(const MetaItem& item);

// The recognisers, inside the running conversion: true when they handled the segment
// (and took the merged followers from its queue). w is the mean width of a first segment
// in drawing units.
bool MatchArrow(const MetaItem& item);
bool MatchSquareOrRectangle(const MetaItem& item, int w);
bool MatchOctagon(const MetaItem& item, int w);
bool MatchFullCircle(const MetaItem& item, int w);
bool MatchOblong(const MetaItem& item, int w);

// An arc whose width changes along it, as short Lines whose pen width follows the width.
// Radii and widths in drawing units, angles in whole degrees, rotated by the current
// rotation about centre; record carries level, line type and serial number (0: a new
// one is drawn).
void TaperedArc(const RealPoint& centre, double rx, double ry, double ws, double we,
                int16_t startAngle, int16_t endAngle, DrawingRecord record, const RecordSink& emit);

}  // namespace hp
