#pragma once
// The DXF entity handlers: which group codes the import understands for each entity
// kind and where each value goes in the MetaItem; polyline vertices turned into segment
// items; texts decoded and cut into pieces of 30 characters; block references of the
// drawing kept as macro references or expanded.
#include "dxfin/meta_items.h"
#include "dxfin/section_parser.h"

namespace hp {

// One handler per group of kinds; each passes a code-0 group to EndEntity.
void HandleLineGroup(ParseContext& c);
void HandleArcGroup(ParseContext& c);  // CIRCLE and ARC
void HandlePolylineGroup(ParseContext& c);
void HandleVertexGroup(ParseContext& c);
void HandleTextGroup(ParseContext& c);  // TEXT and ATTRIB
void HandleInsertGroup(ParseContext& c);
void HandleSolidGroup(ParseContext& c);  // SOLID and TRACE
void HandleDimensionGroup(ParseContext& c);

// Called by EndEntity before the emitter; true when the item is to be emitted (a vertex
// has become a segment, or the item is no vertex).
bool MakePolylineSegment(ParseContext& c);
// The emitter of both sections: texts decoded and cut into pieces, every item to the
// item sink.
void EmitParsedEntity(ParseContext& c);
// The item sink of the ENTITIES section.
void StoreEntityItem(const MetaItem& item);
// The item sink of the BLOCKS section: the current block's list (dropped before any
// block was added).
void AppendToCurrentBlock(const MetaItem& item);

}  // namespace hp
