/*
 * Holds the ring of waiting items and feeds them to the converter for their kind.
 * ConvertQueuedItems publishes origin, queue and sink in the shared ConversionState, takes an item
 * and calls its converter, which places its points through ToDrawingPoint and hands records to
 * EmitRecord. The queue, origin and sink are therefore meaningful only during that call, while
 * scale and font ratios persist until they are changed or reset.
 */
#include "dxfin/item_queue.h"

#include <algorithm>

#include "dxfin/group_reader.h"
#include "platform/cp437.h"

namespace hp {
namespace {

void SetIndex(ItemQueue& q, size_t at, int v) {
    PutU16(&q.bytes[at], static_cast<uint16_t>(v));
}

int Advance(int index) {
    return index >= QueueSlots - 1 ? 0 : index + 1;
}

}  // namespace

MetaItem ItemQueue::Slot(int slot) const {
    MetaItem item;
    const auto from = bytes.begin() + static_cast<ptrdiff_t>(slot) * MetaItemSize;
    std::copy_n(from, MetaItemSize, item.bytes.begin());
    return item;
}

void ClearItemQueue(ItemQueue& queue) {
    queue.bytes.fill(0);
}

void PutItem(ItemQueue& queue, const MetaItem& item) {
    const int in = queue.InIndex() % QueueSlots;
    std::copy(item.bytes.begin(), item.bytes.end(),
              queue.bytes.begin() + static_cast<ptrdiff_t>(in) * MetaItemSize);
    SetIndex(queue, ItemQueue::InIndexAt, Advance(in));
    SetIndex(queue, ItemQueue::CountAt, queue.Count() + 1);
}

void TakeItem(ItemQueue& queue, MetaItem& item) {
    // The count is not checked here: taking from an empty queue would wrap it to 65535, so callers
    // test Count() first.
    const int out = queue.OutIndex() % QueueSlots;
    item = queue.Slot(out);
    SetIndex(queue, ItemQueue::OutIndexAt, Advance(out));
    SetIndex(queue, ItemQueue::CountAt, queue.Count() - 1);
}

int PeekSlot(const ItemQueue& queue, int k) {
    // With the out index at 7, k = 1 gives slot 7 and k = 3 wraps round to slot 0.
    return (queue.OutIndex() + k - 1) % QueueSlots;
}

ConversionState& Conversion() {
    static ConversionState state;
    return state;
}

void ResetConversion() {
    Conversion() = ConversionState{};
}

ItemQueue& RunningQueue() {
    // Valid only inside ConvertQueuedItems; at other times the pointer is null.
    return *Conversion().queue;
}

void ToDrawingPoint(RealPoint& p) {
    const ConversionState& c = Conversion();
    // The origin is subtracted before scaling: 12 with origin 2 and scale 10 gives 100. Lengths
    // are only scaled.
    p.x = (p.x - c.origin.x) * c.coordinateScale;
    p.y = (p.y - c.origin.y) * c.coordinateScale;
}

int16_t ToDrawingLength(double x) {
    return RoundToInt(Conversion().coordinateScale * x);
}

void EmitRecord(const DrawingRecord& record) {
    (*Conversion().sink)(record);
}

void ConvertQueuedItems(ItemQueue& queue, const RealPoint& origin, const RecordSink& sink) {
    ConversionState& c = Conversion();
    c.origin = origin;
    c.queue = &queue;
    c.sink = &sink;
    MetaItem item;
    // Without the end flag one item is converted per call, so a full queue keeps eight for
    // lookahead. With it the loop runs until the queue is empty.
    while (queue.Count() > 0) {
        TakeItem(queue, item);
        switch (item.Kind()) {
            case MetaItemKind::Line:
                ConvertLine(item);
                break;
            case MetaItemKind::Circle:
            case MetaItemKind::Arc:
                ConvertArc(item);
                break;
            case MetaItemKind::Text:
            case MetaItemKind::Attrib:
                ConvertText(item);
                break;
            case MetaItemKind::Insert:
                ConvertBlockReference(item);
                break;
            case MetaItemKind::Solid:
            case MetaItemKind::Trace:
                ConvertSolid(item);
                break;
            case MetaItemKind::ArcSegment:
                ConvertArcSegment(item);
                break;
            case MetaItemKind::StraightSegment:
                ConvertStraightSegment(item);
                break;
            case MetaItemKind::Dimension:
                // No break follows because FatalImportError does not return.
                FatalImportError(Cp("DIMENSION in Metadatei unmöglich"));
            case MetaItemKind::Vertex:
                FatalImportError(Cp("VERTEX in Metadatei unmöglich"));
            // Items of other kinds are taken from the queue and dropped.
            default:
                break;
        }
        if (!queue.EndFlag()) break;
    }
    // The queue and sink belong to the caller, so the pointers are cleared before they can go
    // stale.
    c.queue = nullptr;
    c.sink = nullptr;
}

}  // namespace hp
