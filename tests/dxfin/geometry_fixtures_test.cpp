// Geometry of DXF files as other programs write them, on small committed fixtures
// (tests/dxfin/fixtures/make_geometry_fixtures.py writes them with ezdxf): declared
// drawing units, the embedded copy of an MTEXT and its wrapping, arcs shorter than a
// degree, octagons, Z values and texts between two points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dxfin/import_fixture.h"
#include "dxfin/item_queue.h"
#include "geom/geometry.h"
#include "scenario/drawing_records.h"

namespace hp::test {
namespace {

class GeometryFixtureTest : public ImportTest {
  protected:
    void ImportFixture(const std::string& name) {
        Import(ReadFile(std::string(HP_SOURCE_DIR) + "/tests/dxfin/fixtures/" + name));
        ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    }
    std::vector<MetaItem> ItemsOfKind(MetaItemKind kind) const {
        std::vector<MetaItem> items;
        for (const MetaItem& item : q.drawingItems)
            if (item.Kind() == kind) items.push_back(item);
        return items;
    }
    std::vector<DrawingRecord> DrawingElements() const { return ElementRecords(out + "/TEST.BLD"); }
    static int CountOfType(const std::vector<DrawingRecord>& records, uint8_t type) {
        int n = 0;
        for (const DrawingRecord& r : records) n += r.ElementType() == type ? 1 : 0;
        return n;
    }
    static std::string Piece(const MetaItem& text) {
        return text.Text(meta::TextPiece, meta::TextPieceCapacity);
    }
};

TEST_F(GeometryFixtureTest, ADeclaredUnitGivesEveryLengthInMillimetres) {
    struct Case {
        const char* file;
        double millimetres;  // per unit
    };
    for (const Case& c :
         {Case{"units_inch.dxf", 25.4}, Case{"units_cm.dxf", 10.0}, Case{"units_m.dxf", 1000.0}}) {
        SCOPED_TRACE(c.file);
        q = RecordingQuestions();
        ResetDxfImportJob();
        ImportFixture(c.file);
        // The line of 100 units.
        const std::vector<MetaItem> lines = ItemsOfKind(MetaItemKind::Line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(PointDistance(lines[0].First(), lines[0].Point(meta::LineEndX)),
                    100 * c.millimetres, 1e-9 * c.millimetres);
        // The insert: its position in millimetres, its scale factor as written.
        const std::vector<MetaItem> inserts = ItemsOfKind(MetaItemKind::Insert);
        ASSERT_EQ(inserts.size(), 1u);
        EXPECT_NEAR(inserts[0].First().x, 100 * c.millimetres, 1e-9 * c.millimetres);
        EXPECT_EQ(inserts[0].Real(meta::ScaleX), 2.0);
        // The block's circle at its base point, radius 5 units.
        const RecordedBlock* ring = q.Block("RING");
        ASSERT_NE(ring, nullptr);
        ASSERT_EQ(ring->items.size(), 1u);
        EXPECT_NEAR(ring->items[0].First().x, 0.0, 1e-9);
        EXPECT_NEAR(ring->items[0].Real(meta::RadiusX), 5 * c.millimetres, 1e-9 * c.millimetres);
        // The extents that the base unit is proposed for.
        EXPECT_NEAR(q.max.x - q.min.x, (100 + 10) * c.millimetres, 1e-6 * c.millimetres);
    }
}

TEST_F(GeometryFixtureTest, AnMtextKeepsItsOwnPlaceOverItsEmbeddedCopyAndWrapsAtItsWidth) {
    ImportFixture("mtext_embedded.dxf");
    const std::vector<MetaItem> texts = ItemsOfKind(MetaItemKind::Text);
    ASSERT_EQ(texts.size(), 4u);
    // Where ezdxf places it: top left at (20, 30), its first base line one height below.
    EXPECT_EQ(Piece(texts[0]), "EMBEDDED");
    EXPECT_NEAR(texts[0].First().x, 20.0, 1e-9);
    EXPECT_NEAR(texts[0].First().y, 27.5, 1e-9);
    EXPECT_EQ(texts[0].Real(meta::TextHeight), 2.5);
    EXPECT_EQ(texts[0].Real(meta::TextRotation), 0.0);
    // Width 7, a character 1 wide: broken at blanks, the long word whole on its line.
    const char* expected[] = {"aaa bbb", "ccc", "abcdefghij"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MetaItem& line = texts[i + 1];
        EXPECT_EQ(Piece(line), expected[i]);
        EXPECT_NEAR(line.First().x, 0.0, 1e-9);
        EXPECT_NEAR(line.First().y, 100 - 2 - 2 * 5.0 / 3.0 * static_cast<double>(i), 1e-9);
    }
}

TEST_F(GeometryFixtureTest, AnArcShorterThanAWholeDegreeBecomesItsChord) {
    ImportFixture("short_arc.dxf");
    const std::vector<DrawingRecord> records = DrawingElements();
    EXPECT_EQ(CountOfType(records, ElementType::Arc), 0);
    ASSERT_EQ(CountOfType(records, ElementType::Line), 1);
    for (const DrawingRecord& r : records) {
        if (r.ElementType() != ElementType::Line) continue;
        // The chord of radius 1000 from 10.05 to 10.45 degrees, in drawing units.
        const double chord = 2 * 1000 * std::sin(DegToRad(0.2)) * CoordinateScale();
        EXPECT_NEAR(std::hypot(r.X2() - r.X(), r.Y2() - r.Y()), chord, 1.5);
    }
}

TEST_F(GeometryFixtureTest, OnlyARegularOctagonBecomesAnOctagonRing) {
    ImportFixture("octagon_regular.dxf");
    std::vector<DrawingRecord> records = DrawingElements();
    EXPECT_EQ(CountOfType(records, ElementType::OctagonRing), 1);
    EXPECT_EQ(CountOfType(records, ElementType::Line), 0);

    q = RecordingQuestions();
    ResetDxfImportJob();
    ImportFixture("octagon_chamfered.dxf");
    records = DrawingElements();
    EXPECT_EQ(CountOfType(records, ElementType::OctagonRing), 0);
    EXPECT_EQ(CountOfType(records, ElementType::Line), 8);
}

TEST_F(GeometryFixtureTest, TheThreeDNoticeNeedsAZValueOtherThanZero) {
    struct Case {
        const char* file;
        bool threeD;
    };
    for (const Case& c : {Case{"flat_r2018.dxf", false}, Case{"raised_r2018.dxf", true}}) {
        SCOPED_TRACE(c.file);
        q = RecordingQuestions();
        ResetDxfImportJob();
        ImportFixture(c.file);
        ASSERT_TRUE(q.limitsShown);
        EXPECT_EQ(q.threeD, c.threeD);
    }
}

TEST_F(GeometryFixtureTest, AlignedAndFittedTextsSpanTheirTwoPoints) {
    ImportFixture("text_aligned_fit.dxf");
    const std::vector<MetaItem> texts = ItemsOfKind(MetaItemKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    // "ABCD" is 2 heights wide at width factor 1; the points are 50 apart.
    struct Expected {
        double height, widthFactor;
    };
    const Expected expected[] = {{25.0, 1.0}, {2.5, 10.0}};  // aligned, fitted
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Piece(texts[i]), "ABCD");
        EXPECT_NEAR(texts[i].First().x, 0.0, 1e-9);
        EXPECT_NEAR(texts[i].First().y, 0.0, 1e-9);
        EXPECT_NEAR(texts[i].Real(meta::TextHeight), expected[i].height, 1e-9);
        EXPECT_NEAR(texts[i].Real(meta::WidthFactor), expected[i].widthFactor, 1e-9);
        EXPECT_NEAR(texts[i].Real(meta::TextRotation), RadToDeg(std::atan2(30.0, 40.0)), 1e-9);
    }
}

}  // namespace
}  // namespace hp::test
