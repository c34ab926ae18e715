#pragma once
// The conversion of the import's items into drawing records: the queue of up to nine
// items that gives the converters their lookahead, the scale and origin of the running
// conversion, and the record sink that receives every finished record.
//
// Calling order of a generator: ClearItemQueue; for each item read: PutItem while the
// count is below 9; the end flag set with the last item; ConvertQueuedItems when the
// count is 9 or the end flag is set. Converters of further kinds (solids, polyline
// segments) run inside ConvertQueuedItems and use RunningQueue, ToDrawingPoint,
// ToDrawingLength and EmitRecord.
#include <array>
#include <cstdint>
#include <functional>

#include "drawing/records.h"
#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp {

inline constexpr int QueueSlots = 9;
inline constexpr size_t ItemQueueSize = 772;

// One block of 772 bytes: nine item slots at 85 * i, then the in index (765), the out
// index (767), the count (769), all uint16, and the end flag (771). All zero is empty.
struct ItemQueue {
    std::array<uint8_t, ItemQueueSize> bytes{};

    static constexpr size_t InIndexAt = 765, OutIndexAt = 767, CountAt = 769, EndFlagAt = 771;
    int InIndex() const { return GetU16(&bytes[InIndexAt]); }
    int OutIndex() const { return GetU16(&bytes[OutIndexAt]); }
    int Count() const { return GetU16(&bytes[CountAt]); }
    bool EndFlag() const { return bytes[EndFlagAt] != 0; }
    void SetEndFlag(bool end) { bytes[EndFlagAt] = end ? 1 : 0; }
    // The item in slot 0...8.
    MetaItem Slot(int slot) const;
};

void ClearItemQueue(ItemQueue& queue);
// Copies the item into the slot at the in index; the caller never puts into a full queue.
void PutItem(ItemQueue& queue, const MetaItem& item);
// Empties the slot at the out index into item.
void TakeItem(ItemQueue& queue, MetaItem& item);
// The slot of the k-th queued item from the out index on (k >= 1): after a TakeItem,
// PeekSlot(queue, 1) holds the item that follows the one just taken.
int PeekSlot(const ItemQueue& queue, int k);

// Receives every finished record of a conversion.
using RecordSink = std::function<void(const DrawingRecord&)>;

// The conversion's state: the scale set by the base unit, the flag for macros written
// relative to their lower-left corner, the width ratios of the source fonts (filled
// once a program run), and what the running ConvertQueuedItems works with.
struct ConversionState {
    double coordinateScale = 1.0;  // drawing coordinate units per DXF unit
    bool normaliseMacroOrigins = false;
    std::array<double, 3> fontRatio{1.0, 1.0, 1.0};
    bool fontRatioValid = false;
    RealPoint origin;
    ItemQueue* queue = nullptr;
    const RecordSink* sink = nullptr;
    uint32_t recordsEmitted = 0;  // by EmitRecord, since the start of the program run
};
ConversionState& Conversion();
void ResetConversion();
inline double& CoordinateScale() {
    return Conversion().coordinateScale;
}
inline bool& NormaliseMacroOrigins() {
    return Conversion().normaliseMacroOrigins;
}

// Converts the front item (with the end flag set: every queued item) into records for
// sink, relative to origin. A DIMENSION or VERTEX item ends the program.
void ConvertQueuedItems(ItemQueue& queue, const RealPoint& origin, const RecordSink& sink);

// Inside a running conversion: its queue, the point (p - origin) * CoordinateScale in
// place, a length in drawing units, and the sink.
ItemQueue& RunningQueue();
void ToDrawingPoint(RealPoint& p);
int16_t ToDrawingLength(double x);
void EmitRecord(const DrawingRecord& record);

// The converters of the kinds this module handles, on the item just taken.
void ConvertLine(const MetaItem& item);
void ConvertArc(const MetaItem& item);
void ConvertText(const MetaItem& item);
void ConvertBlockReference(const MetaItem& item);
// Where the next piece of a text starts: the end of the record's text along its angle.
IntPoint NextChunkPosition(const DrawingRecord& record);

// Converters of solids and traces (kinds 8, 9) and of polyline segments (31 straight,
// 30 arc), with the running conversion's queue.
void ConvertSolid(const MetaItem& item);
void ConvertStraightSegment(const MetaItem& item);
void ConvertArcSegment(const MetaItem& item);

}  // namespace hp
