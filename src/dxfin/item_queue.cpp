/*
 * Runs a nine-slot ring of import items held in one byte block and turns the items into drawing
 * records. PutItem fills the slot at the in index, TakeItem empties the one at the out index, and
 * ConvertQueuedItems hands the taken item to the converter of its kind. The converters reach
 * queue, origin, scale and sink through the one Conversion() state, which ConvertQueuedItems must
 * set up first. EmitRecord counts the records, and that count shows whether an item left nothing
 * behind.
 */
#include "dxfin/item_queue.h"

#include <algorithm>

#include "dxfin/group_reader.h"
#include "dxfin/import_losses.h"
#include "platform/cp437.h"

namespace hp {
namespace {

void SetIndex(ItemQueue& q, size_t at, int v) {
    PutU16(&q.bytes[at], static_cast<uint16_t>(v));
}

// Slot 7 is followed by 8, and 8 by 0.
int Advance(int index) {
    return index >= QueueSlots - 1 ? 0 : index + 1;
}

// An item that gave no record: a circle or arc of radius 0, or an element that rounds
// to nothing at the base unit. A line or segment of length 0 was nothing to lose.
void CountVanishedItem(const MetaItem& item) {
    switch (item.Kind()) {
        case MetaItemKind::Line:
            if (PointDistance(item.First(), item.Point(meta::LineEndX)) == 0) return;
            break;
        case MetaItemKind::StraightSegment:
            if (PointDistance(item.First(), item.Point(meta::SegmentEndX)) == 0) return;
            break;
        case MetaItemKind::Circle:
        case MetaItemKind::Arc:
            // Radius 0 is reported under the kind's name; the return keeps the same item from
            // being counted a second time as below the base unit.
            if (item.Real(meta::RadiusX) == 0) {
                CountLoss(item.Kind() == MetaItemKind::Circle ? "CIRCLE" : "ARC",
                          LossReason::ZeroRadius);
                return;
            }
            break;
        case MetaItemKind::Text:
        case MetaItemKind::Attrib:
        case MetaItemKind::Solid:
        case MetaItemKind::Trace:
        case MetaItemKind::ArcSegment:
            break;
        default:  // a block reference without a kept block is expanded, not lost
            return;
    }
    CountLoss("", LossReason::BelowBaseUnit);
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
    // The count is not tested here: with nine items queued, in and out index are equal and a
    // further put would overwrite the oldest item.
    const int in = queue.InIndex() % QueueSlots;
    std::copy(item.bytes.begin(), item.bytes.end(),
              queue.bytes.begin() + static_cast<ptrdiff_t>(in) * MetaItemSize);
    SetIndex(queue, ItemQueue::InIndexAt, Advance(in));
    SetIndex(queue, ItemQueue::CountAt, queue.Count() + 1);
}

// Needs a count above 0: the count is stored in 16 bits, so 0 - 1 would become 65535.
void TakeItem(ItemQueue& queue, MetaItem& item) {
    const int out = queue.OutIndex() % QueueSlots;
    item = queue.Slot(out);
    SetIndex(queue, ItemQueue::OutIndexAt, Advance(out));
    SetIndex(queue, ItemQueue::CountAt, queue.Count() - 1);
}

int PeekSlot(const ItemQueue& queue, int k) {
    // With the out index at 7 and k = 3 this gives (7 + 3 - 1) % 9 = 0, past the wrap. k is not
    // compared with the count.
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
    // The pointer is set only while ConvertQueuedItems runs and is null outside it.
    return *Conversion().queue;
}

void ToDrawingPoint(RealPoint& p) {
    const ConversionState& c = Conversion();
    // With origin x 10 and scale 100, x = 12.5 becomes 250.
    p.x = (p.x - c.origin.x) * c.coordinateScale;
    p.y = (p.y - c.origin.y) * c.coordinateScale;
}

int16_t ToDrawingLength(double x) {
    return RoundToInt(Conversion().coordinateScale * x);
}

void EmitRecord(const DrawingRecord& record) {
    ++Conversion().recordsEmitted;
    (*Conversion().sink)(record);
}

void ConvertQueuedItems(ItemQueue& queue, const RealPoint& origin, const RecordSink& sink) {
    ConversionState& c = Conversion();
    c.origin = origin;
    c.queue = &queue;
    // Only the address is kept, so the caller's sink has to live until this call returns.
    c.sink = &sink;
    MetaItem item;
    while (queue.Count() > 0) {
        TakeItem(queue, item);
        const uint32_t recordsBefore = c.recordsEmitted;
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
                // FatalImportError ends the program, so no break follows.
                FatalImportError(Cp("DIMENSION in Metadatei unmöglich"));
            case MetaItemKind::Vertex:
                FatalImportError(Cp("VERTEX in Metadatei unmöglich"));
            default:
                break;
        }
        // Converters return nothing; an unchanged record count is the sign that the item vanished.
        if (c.recordsEmitted == recordsBefore) CountVanishedItem(item);
        // Without the end flag one item is converted per call, so the others stay queued as
        // lookahead and the caller can refill the free slot.
        if (!queue.EndFlag()) break;
    }
    c.queue = nullptr;
    c.sink = nullptr;
}

}  // namespace hp
