#pragma once
// Items of solids and polyline segments, and a conversion that runs them through the
// item queue the way the drawing generation does, collecting the records written.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "drawing/records.h"
#include "dxfin/item_queue.h"
#include "dxfin/meta_items.h"
#include "geom/geometry.h"

namespace hp::test {

inline constexpr uint8_t ShapeLevel = 3;
inline constexpr uint8_t ShapeLineType = LineType::Dashed;
inline constexpr uint16_t ShapeSerial = 42;

inline MetaItem ItemOf(MetaItemKind kind) {
    MetaItem m;
    m.SetKind(kind);
    m.SetLevel(ShapeLevel);
    m.SetLineType(ShapeLineType);
    m.SetSerialNumber(ShapeSerial);
    return m;
}

inline MetaItem StraightItem(RealPoint from, RealPoint to, double ws, double we, bool first) {
    MetaItem m = ItemOf(MetaItemKind::StraightSegment);
    m.SetPoint(meta::X, from);
    m.SetPoint(meta::SegmentEndX, to);
    m.SetReal(meta::SegmentStartWidth, ws);
    m.SetReal(meta::SegmentEndWidth, we);
    m.SetByte(meta::StraightSegmentFirst, first ? 1 : 0);
    return m;
}

// Counter-clockwise from start to end (degrees).
inline MetaItem ArcItem(RealPoint centre, double radius, double start, double end, double ws,
                        double we, bool first) {
    MetaItem m = ItemOf(MetaItemKind::ArcSegment);
    m.SetPoint(meta::X, centre);
    m.SetReal(meta::SegmentRadiusX, radius);
    m.SetReal(meta::SegmentRadiusY, radius);
    m.SetReal(meta::SegmentStartAngle, start);
    m.SetReal(meta::SegmentEndAngle, end);
    m.SetReal(meta::SegmentStartAngleWidth, ws);
    m.SetReal(meta::SegmentEndAngleWidth, we);
    m.SetByte(meta::ArcSegmentFirst, first ? 1 : 0);
    return m;
}

// The straight segments of a polyline through the vertices, of one width; closed: back
// to the first vertex.
inline std::vector<MetaItem> PolylineItems(const std::vector<RealPoint>& v, double width,
                                           bool closed = true) {
    std::vector<MetaItem> items;
    const size_t n = closed ? v.size() : v.size() - 1;
    for (size_t i = 0; i < n; ++i)
        items.push_back(StraightItem(v[i], v[(i + 1) % v.size()], width, width, i == 0));
    return items;
}

// Corners in DXF order (the polygon runs 1, 2, 4, 3); count as the DXF gave it.
inline MetaItem SolidItem(std::initializer_list<RealPoint> corners, uint8_t count) {
    MetaItem m = ItemOf(MetaItemKind::Solid);
    size_t at = meta::X;
    for (const RealPoint& p : corners) {
        m.SetPoint(at, p);
        at += 16;
    }
    m.SetByte(meta::CornerCount, count);
    return m;
}

inline MetaItem LineItem(RealPoint from, RealPoint to) {
    MetaItem m = ItemOf(MetaItemKind::Line);
    m.SetPoint(meta::X, from);
    m.SetPoint(meta::LineEndX, to);
    return m;
}

// Serial numbers counted as while the drawing is generated; scale 1, origin (0, 0).
class ShapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConversion();
        ResetMetaItems();
        ResetGeometry();
        CountingPhase() = true;
    }
    void TearDown() override {
        CountingPhase() = false;
        ResetMetaItems();
        ResetConversion();
    }

    // Queues the items as the generation does (converting whenever nine are queued, the
    // end flag with the last) and gives every record written.
    std::vector<DrawingRecord> Convert(const std::vector<MetaItem>& items, RealPoint origin = {}) {
        std::vector<DrawingRecord> out;
        const RecordSink sink = [&](const DrawingRecord& r) { out.push_back(r); };
        ItemQueue queue;
        ClearItemQueue(queue);
        for (size_t i = 0; i < items.size(); ++i) {
            if (queue.Count() < QueueSlots) PutItem(queue, items[i]);
            if (i + 1 == items.size()) queue.SetEndFlag(true);
            if (queue.Count() >= QueueSlots || queue.EndFlag())
                ConvertQueuedItems(queue, origin, sink);
        }
        return out;
    }
    DrawingRecord ConvertOne(const std::vector<MetaItem>& items) {
        const std::vector<DrawingRecord> out = Convert(items);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? DrawingRecord{} : out[0];
    }
};

}  // namespace hp::test
