#pragma once
// Block expansion and extents: a block reference (an INSERT, or the block a DIMENSION
// names) replaced by moved, scaled and rotated copies of its block's items; the extents
// of every block and of the whole drawing.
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
};
BlockExpansionState& BlockExpansion();
void ResetBlockExpansion();
inline RealPoint& DrawingMin() {
    return BlockExpansion().drawingMin;
}
inline RealPoint& DrawingMax() {
    return BlockExpansion().drawingMax;
}

// item: an INSERT or DIMENSION (it receives a new serial number); other kinds: nothing.
void ExpandBlockReference(MetaItem& item, const ItemEmitter& emit);
void TransformPoint(RealPoint& p, const BlockTransform& t);
void TransformItem(MetaItem& item, const BlockTransform& t);
void ExpandNestedReferences();
void ComputeBlockExtents();
void ItemExtents(const MetaItem& item, Extents& box);
// False when the meta file holds no items.
bool ComputeDrawingExtents();

}  // namespace hp
