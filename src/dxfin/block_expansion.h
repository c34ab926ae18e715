#pragma once
// Block expansion and extents: a block reference (an INSERT, or the block a DIMENSION
// names) replaced by moved, scaled and rotated copies of its block's items; the extents
// of every block and of the whole drawing.
#include <cstdint>
#include <functional>

#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp {

// The placement of one copy of a block: p -> scale, rotate about the origin, move.
struct BlockTransform {
    RealPoint insertion;
    double rotation = 0;  // degrees
    double scaleX = 1, scaleY = 1;
};

using ItemEmitter = std::function<void(const MetaItem&)>;

// Box of real points; empty: min (1e30, 1e30), max (-1e30, -1e30).
struct Extents {
    RealPoint min{1e30, 1e30};
    RealPoint max{-1e30, -1e30};
    void Widen(const RealPoint& p);
};

struct BlockExpansionState {
    RealPoint drawingMin, drawingMax;
    Extents drawingItems;     // of the items written to the meta file so far
    uint64_t copiesMade = 0;  // by the references of this import (see TooManyCopies)
};
BlockExpansionState& BlockExpansion();
void ResetBlockExpansion();
inline RealPoint& DrawingMin() {
    return BlockExpansion().drawingMin;
}
inline RealPoint& DrawingMax() {
    return BlockExpansion().drawingMax;
}

// The block references of one import yield at most this many items in all: the cells of
// an array times the items of its block when it is expanded, one macro reference per
// cell when it is kept. More (an array of 32767 x 32767 cells is a few lines of DXF, and
// so are nested arrays of arrays) would fill the disk for hours; it stops the import with
// a message instead.
inline constexpr uint64_t MaxCopiesOfAnImport = 2000000;
// Counts what the reference yields with itemsPerCell items in every cell of its array;
// true (after the message) when that is more than the import may make.
bool TooManyCopies(const MetaItem& reference, uint64_t itemsPerCell);

// item: an INSERT or DIMENSION (it receives a new serial number); other kinds: nothing.
// A reference that would make too many copies (TooManyCopies) emits nothing.
void ExpandBlockReference(MetaItem& item, const ItemEmitter& emit);
void TransformPoint(RealPoint& p, const BlockTransform& t);
void TransformItem(MetaItem& item, const BlockTransform& t);
void ExpandNestedReferences();
void ComputeBlockExtents();
void ItemExtents(const MetaItem& item, Extents& box);
// An item of the drawing into the meta file, its extents gathered on the way, so that
// the file need not be read for them.
void WriteDrawingItem(const MetaItem& item);
// The drawing's extents from the items written; false when the meta file holds none.
bool ComputeDrawingExtents();

}  // namespace hp
