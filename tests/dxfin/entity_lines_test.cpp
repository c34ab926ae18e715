// The entities that the import draws as lines: a HELIX by its spline, an MLINE by the
// lines of its elements, POLYLINE meshes by their edges and pattern hatches by the
// pattern's dashes inside their boundaries. Each fixture was written by ezdxf
// (fixtures/make_entity_fixtures.py), which also wrote the lines it draws for it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxfin/import_fixture.h"
#include "geom/curves.h"
#include "geom/geometry.h"
#include "platform/cp437.h"

namespace hp::test {
namespace {

struct Piece {
    RealPoint a, b;
};

std::string FixturePath(const std::string& name) {
    return std::string(HP_SOURCE_DIR) + "/tests/dxfin/fixtures/" + name;
}

std::vector<Piece> ReferenceLines(const std::string& name) {
    std::ifstream in(FixturePath(name + ".lines"));
    std::vector<Piece> out;
    Piece p;
    while (in >> p.a.x >> p.a.y >> p.b.x >> p.b.y) out.push_back(p);
    return out;
}

std::vector<Piece> LinesOf(const std::vector<MetaItem>& items) {
    std::vector<Piece> out;
    for (const MetaItem& item : items)
        if (item.Kind() == MetaItemKind::Line)
            out.push_back({item.First(), item.Point(meta::LineEndX)});
    return out;
}

bool SamePiece(const Piece& p, const Piece& q, double tolerance) {
    return (PointDistance(p.a, q.a) < tolerance && PointDistance(p.b, q.b) < tolerance) ||
           (PointDistance(p.a, q.b) < tolerance && PointDistance(p.b, q.a) < tolerance);
}

// Every reference line once among the lines, and no other line.
void ExpectSameLines(const std::vector<Piece>& lines, const std::vector<Piece>& reference,
                     double tolerance) {
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(lines.size(), reference.size());
    std::vector<bool> used(lines.size(), false);
    for (const Piece& r : reference) {
        bool found = false;
        for (size_t i = 0; i < lines.size() && !found; ++i)
            if (!used[i] && SamePiece(lines[i], r, tolerance)) used[i] = found = true;
        EXPECT_TRUE(found) << r.a.x << " " << r.a.y << " " << r.b.x << " " << r.b.y;
    }
}

double DistanceToPiece(const RealPoint& p, const Piece& s) {
    const RealPoint d{s.b.x - s.a.x, s.b.y - s.a.y};
    const double len2 = d.x * d.x + d.y * d.y;
    double t = len2 > 0 ? ((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return PointDistance(p, {s.a.x + d.x * t, s.a.y + d.y * t});
}

class EntityLinesTest : public ImportTest {
  protected:
    std::vector<Piece> ImportFixture(const std::string& name) {
        Import(ReadFile(FixturePath(name + ".dxf")));
        EXPECT_TRUE(q.errors.empty()) << q.errors.front();
        return LinesOf(q.drawingItems);
    }
};

TEST_F(EntityLinesTest, MlinesAndMeshesGiveTheLinesEzdxfDraws) {
    // The MLINE: three elements at their offsets, closed; the meshes: a polyface cube
    // whose shared edges come once and whose one invisible edge is left out, and a
    // polygon mesh of 3 x 4 vertices closed in one direction.
    for (const char* name : {"mline", "meshes"}) {
        SCOPED_TRACE(name);
        ExpectSameLines(ImportFixture(name), ReferenceLines(name), 1e-6);
        q = RecordingQuestions();
        ResetDxfImportJob();
    }
}

TEST_F(EntityLinesTest, AHelixIsDrawnAlongItsSpline) {
    const std::vector<Piece> lines = ImportFixture("helix");
    const std::vector<Piece> curve = ReferenceLines("helix");
    ASSERT_GE(lines.size(), 20u);
    // Its own groups (axis, radius, turns) are not taken for control points or knots.
    EXPECT_NEAR(PointDistance(lines.front().a, curve.front().a), 0, 1e-6);
    EXPECT_NEAR(PointDistance(lines.back().b, curve.back().b), 0, 1e-6);
    for (const Piece& l : lines) {
        double nearest = 1e300;
        for (const Piece& c : curve) nearest = std::fmin(nearest, DistanceToPiece(l.a, c));
        EXPECT_LT(nearest, 0.02) << l.a.x << " " << l.a.y;
    }
    EXPECT_EQ(q.notTakenOver, "");
}

TEST_F(EntityLinesTest, APatternHatchIsItsDashesInsideTheBoundaryAndOutsideItsHoles) {
    // A turned and scaled dashed pattern in a square with a round and a triangular hole.
    // The round hole is cut into chords of 5 degrees (ezdxf clips at the true arc): the
    // dashes that end on it may end up to a chord's height away, more where they graze.
    ExpectSameLines(ImportFixture("pattern"), ReferenceLines("pattern"), 0.25);
    EXPECT_EQ(q.notTakenOver, "");
}

TEST_F(EntityLinesTest, APatternBeyondTheCapsGivesTheBoundaryAndSaysSo) {
    // Lines 1e-9 apart over a square of 1000: a trillion lines.
    const std::vector<Piece> lines = ImportFixture("dense_pattern");
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(Cp437ToUtf8(q.notTakenOver), "nicht übernommen: 1 HATCH-Muster (zu groß)");
}

// The pattern fill itself, on cases that show its rules.
TEST(PatternPieces, DashesStartAtEachLinesBaseAndHolesStayEmpty) {
    const std::vector<RealPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<RealPoint> hole{{4, -1}, {6, -1}, {6, 10}, {4, 10}};  // cuts it in two
    PatternLine across;
    across.angle = 0;
    across.base = {0, 0.5};
    across.offset = {1, 5};  // the next line's dashes start one further on
    across.dashes = {2, -1};
    const PatternBudget budget{1000, 100000};
    std::vector<LinePiece> out;
    size_t steps = 0;
    ASSERT_TRUE(PatternPieces({across}, {square, hole}, budget, out, &steps));
    // y = 0.5 (dashes from x = 0, period 3): 0-2, 3-4 | hole | 6-8, 9-10. y = 5.5 (from
    // x = 1): 1-3 | hole | 7-9; the pieces that the boundary cuts to no length are none.
    const std::vector<std::vector<double>> expected = {{0.5, 0, 2},  {0.5, 3, 4}, {0.5, 6, 8},
                                                       {0.5, 9, 10}, {5.5, 1, 3}, {5.5, 7, 9}};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[i].from.y, expected[i][0], 1e-12);
        EXPECT_NEAR(out[i].from.x, expected[i][1], 1e-12);
        EXPECT_NEAR(out[i].to.x, expected[i][2], 1e-12);
    }
    EXPECT_GT(steps, 0u);
}

TEST(PatternPieces, HostilePatternsStopAtTheBudget) {
    const std::vector<RealPoint> square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    struct Case {
        const char* name;
        PatternLine line;
    };
    const Case cases[] = {
        {"lines too close", {45, {0, 0}, {0, 1e-7}, {}}},
        {"too many lines", {0, {0, 0}, {0, 0.001}, {}}},
        {"tiny dashes", {0, {0, 0}, {0, 10}, {1e-6, -1e-6}}},
        {"gaps only", {0, {0, 0}, {0, 10}, {-1e-9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LinePiece> out{{{1, 2}, {3, 4}}};
        size_t steps = 0;
        EXPECT_FALSE(PatternPieces({c.line}, {square}, {50000, 2000000}, out, &steps));
        EXPECT_EQ(out.size(), 1u);  // what was there before stays
        EXPECT_LE(steps, 2000000u + 1);
    }
}

}  // namespace
}  // namespace hp::test
