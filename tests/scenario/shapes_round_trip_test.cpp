// The sample DXF file of polyline shapes and solids imported through main menu entry 3
// and the drawing exported again through entry 4: the import makes the drawing's own
// elements of the shapes, and the exported file, read by the DXF peer, audits clean and
// has every shape where the sample had it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfout/dxf_peer.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

constexpr uint8_t kScanDown = 0x50;

// Imports DXF/FORMEN.DXF with the proposals (no layer changes, blocks not exploded, the
// proposed unit and drawing name DXF/FORMEN.BLD).
void ImportShapes(Scenario& sc) {
    VirtualConsole& vc = sc.Console();
    vc.Extended(kScanDown);
    vc.Extended(kScanDown);
    vc.Key(13);
    vc.Text("DXF/FORMEN.DXF");
    vc.Key(13);
    vc.Key(27);  // the layer dialog
    vc.Key(13);  // explode blocks: N
    vc.Key(13);  // base unit
    vc.Key(13);  // normalise: N
    vc.Key(13);  // drawing file name
    vc.Key(' ');
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted) << (r.shots.empty() ? "" : r.shots.back().Text());
}

// Exports ZEICHNG/FORMEN.BLD to ZEICHNG/FORMEN.DXF.
void ExportShapes(Scenario& sc) {
    sc.WriteSelection("FORMEN", "ZEICHNG", "MAKROS");
    VirtualConsole& vc = sc.Console();
    for (int i = 0; i < 3; ++i) vc.Extended(kScanDown);
    vc.Key(13);
    vc.Key(13);   // the proposed name ZEICHNG/FORMEN.DXF
    vc.Key(27);   // the layer dialog
    vc.Key(' ');  // the closing message
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted) << (r.shots.empty() ? "" : r.shots.back().Text());
}

struct Box {
    double x1, y1, x2, y2;
    bool Holds(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// A shape of the sample: the area it covers (mm, with room for its widths), the entity
// types the export writes for it, and the point (mean of the entities' points) where it
// lies.
struct SampleShape {
    const char* name;
    Box area;
    std::vector<std::string> types;
    double cx, cy;  // NAN: the points are not checked
};

TEST(ShapesRoundTrip, SampleShapesComeBackWhereTheyWere) {
    Scenario sc;
    ASSERT_TRUE(Exists(sc.File("DXF/FORMEN.DXF")));
    ImportShapes(sc);
    const std::string drawing = sc.File("DXF/FORMEN.BLD");
    ASSERT_TRUE(Exists(drawing));

    std::map<int, int> types;
    for (const DrawingRecord& r : ElementRecords(drawing)) ++types[r.ElementType()];
    EXPECT_EQ(types[ElementType::Rectangle], 5);   // 3 polylines, 2 solids
    EXPECT_EQ(types[ElementType::SquareRing], 2);  // the ring and the filled square
    EXPECT_EQ(types[ElementType::Arrow], 2);       // the polyline's end and the slender solid
    EXPECT_EQ(types[ElementType::RoundRing], 1);
    EXPECT_EQ(types[ElementType::Arc], 1);  // the wide circle
    EXPECT_EQ(types[ElementType::OctagonRing], 1);
    EXPECT_EQ(types[ElementType::Oblong], 1);
    EXPECT_GT(types[ElementType::Line], 20);  // frame, widening arc and segment, hatches

    std::filesystem::copy_file(drawing, sc.File("ZEICHNG/FORMEN.BLD"));
    ExportShapes(sc);
    const PeerReport peer = CheckDxfWithPeer(sc.File("ZEICHNG/FORMEN.DXF"), 2000);
    HP_SKIP_WITHOUT_DXF_PEER(peer);
    ASSERT_TRUE(peer.readable) << peer.output;
    EXPECT_EQ(peer.auditErrors, 0) << peer.output;
    ASSERT_LT(peer.first.size(), 2000u);

    const double h = std::sqrt(30.0 * 30 - 4 * 4), h2 = std::sqrt(60.0 * 60 - 20 * 20);
    const std::vector<SampleShape> shapes = {
        {"rectangle", {40, 40, 260, 160}, {"POLYLINE"}, 150, 100},
        {"rectangle of width 10", {290, 40, 510, 160}, {"POLYLINE"}, 400, 100},
        {"filled rectangle", {520, 20, 780, 130}, {"POLYLINE"}, 650, 75},
        {"square ring", {795, 45, 845, 95}, {"POLYLINE"}, 820, 70},
        {"filled square", {895, 45, 925, 75}, {"POLYLINE"}, 910, 60},
        {"line", {45, 245, 100.2, 255}, {"LINE"}, 75, 250},
        {"arrow head", {99.9, 240, 135, 260}, {"SOLID"}, NAN, NAN},
        {"round ring", {180, 240, 220, 260}, {"POLYLINE"}, 200, 250},
        {"wide circle", {295, 345, 505, 355}, {"POLYLINE"}, 400, 350},
        {"octagon ring", {600, 250, 700, 350}, {"POLYLINE"}, 650, 300},
        {"oblong", {780, 280, 880, 320}, {"POLYLINE"}, 830, 300},
        {"widening arc", {45, 395, 105, 455}, {"LINE", "POLYLINE"}, NAN, NAN},
        {"widening segment", {145, 394, 305, 406}, {"LINE", "POLYLINE"}, NAN, NAN},
        {"solid rectangle", {345, 495, 455, 555}, {"POLYLINE"}, 400, 525},
        {"solid rectangle, other order", {495, 495, 605, 555}, {"POLYLINE"}, 550, 525},
        {"slender solid", {645, 495, 663, 500 + h + 1}, {"SOLID"}, NAN, NAN},
        {"wide solid", {695, 495, 745, 500 + h2 + 1}, {"LINE", "POLYLINE"}, NAN, NAN},
        {"trapezoid", {795, 495, 905, 565}, {"LINE", "POLYLINE"}, NAN, NAN},
    };
    std::vector<std::vector<const PeerEntity*>> found(shapes.size());
    for (const PeerEntity& e : peer.first) {
        if (e.points.empty()) continue;
        size_t inside = shapes.size();
        for (size_t s = 0; s < shapes.size() && inside == shapes.size(); ++s) {
            const bool all = std::all_of(e.points.begin(), e.points.end(), [&](const auto& p) {
                return shapes[s].area.Holds(p.first, p.second);
            });
            if (all) inside = s;
        }
        if (inside < shapes.size()) found[inside].push_back(&e);
    }
    for (size_t s = 0; s < shapes.size(); ++s) {
        const SampleShape& shape = shapes[s];
        SCOPED_TRACE(shape.name);
        ASSERT_FALSE(found[s].empty()) << peer.output;
        double sx = 0, sy = 0;
        size_t n = 0;
        for (const PeerEntity* e : found[s]) {
            EXPECT_NE(std::find(shape.types.begin(), shape.types.end(), e->type), shape.types.end())
                << e->type;
            for (const auto& p : e->points) sx += p.first, sy += p.second, ++n;
        }
        if (std::isnan(shape.cx)) continue;
        EXPECT_EQ(found[s].size(), 1u);
        EXPECT_NEAR(sx / static_cast<double>(n), shape.cx, 0.5);
        EXPECT_NEAR(sy / static_cast<double>(n), shape.cy, 0.5);
    }
    // The arrow heads: their tips where the widths began.
    const PeerEntity* arrow = found[6].front();
    ASSERT_EQ(arrow->points.size(), 4u);
    EXPECT_NEAR(arrow->points[2].first, 100, 0.3);
    EXPECT_NEAR(arrow->points[2].second, 250, 0.3);
    const PeerEntity* slender = found[15].front();
    ASSERT_EQ(slender->points.size(), 4u);
    EXPECT_NEAR(slender->points[2].first, 654, 0.3);
    EXPECT_NEAR(slender->points[2].second, 500 + h, 0.3);
    // The widening arc on its circle about (50, 450).
    for (const PeerEntity* e : found[11])
        for (const auto& p : e->points)
            EXPECT_NEAR(std::hypot(p.first - 50, p.second - 450), 50, 0.5);
}

}  // namespace
}  // namespace hp::test
