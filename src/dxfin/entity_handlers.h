#pragma once
// The DXF entity handlers: which group codes the import understands for each entity
// kind and where each value goes in the MetaItem; polyline vertices turned into segment
// items; texts decoded and cut into pieces of 30 characters; block references of the
// drawing kept as macro references or expanded.
#include <string>
#include <string_view>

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

// A Z value (groups 30...38) other than 0: the drawing is marked as 3D.
void NoteZValue(const ParseContext& c);

// Group 8 (level and line type of the layer) and group 6 (line type) into the item.
void SetItemLayer(ParseContext& c);
void SetItemLineType(ParseContext& c);

// Called by EndEntity before the emitter; true when the item is to be emitted (a vertex
// has become a segment, or the item is no vertex).
bool MakePolylineSegment(ParseContext& c);
// The last vertex of a polyline (in the item, the vertex counter raised): its segment
// emitted, and for a closed polyline the segment back to the first vertex.
void EmitLastVertex(ParseContext& c);
// The width of a line of text in its source font (0...2), for height 1 and width factor 1.
double SourceTextWidth(std::string_view text, int16_t font);
// The control sequences of a text value decoded as the file's code page wants them.
void DecodeEntityText(std::string& text);
// The emitter of both sections: texts decoded and cut into pieces, every item to the
// item sink.
void EmitParsedEntity(ParseContext& c);
// The item sink of the ENTITIES section.
void StoreEntityItem(const MetaItem& item);
// The item sink of the BLOCKS section: the current block's list (dropped before any
// block was added).
void AppendToCurrentBlock(const MetaItem& item);

}  // namespace hp
