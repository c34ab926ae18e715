/*
 * Checks the drawing's second output in two parts. The first writes each kind of record twice,
 * once as DXF text that is parsed back and once into a recorder, and compares the two lists of
 * shapes. The second draws by hand into an SvgPicture, finishes it and looks for exact pieces of
 * text in the file. Both parts work with writers whose state outlives a single test, so they are
 * reset before they are used again.
 */
#include "svgout/svg_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "drawing/level_assignment.h"
#include "dxfout/dxf_test_util.h"
#include "frame/text_flags.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::Element;

// ---- the second output gives the geometry of the DXF output

// An entity reduced to what both outputs carry: its kind, its points, and its numbers
// (radius, angles, widths, bulges, height, rotation, width factor, scales) in DXF order.
struct Shape {
    std::string kind;
    std::vector<RealPoint> points;
    // The order matters, since the two sides are compared by index. A vertex adds its bulge and
    // then, if it has one, its width to the numbers of its polyline.
    std::vector<double> numbers;
};

// The shapes of DXF text, read back from its groups.
std::vector<Shape> ShapesOfDxf(const std::string& dxf) {
    std::vector<Shape> shapes;
    for (const test::DxfEntity& e : test::DxfEntities(dxf)) {
        // DXF keeps the y of a point ten group codes above its x: 10 goes with 20, 11 with 21.
        auto point = [&](int code) { return RealPoint{e.Real(code), e.Real(code + 10)}; };
        // A group that is absent takes the fallback, so that it compares equal to the value the
        // recorder is given outright, such as rotation 0 or scale 1.
        auto realOr = [&](int code, double fallback) {
            return e.Value(code) == "<none>" ? fallback : e.Real(code);
        };
        // Vertices are entities of their own in DXF. They are folded into the last shape, which
        // must be the POLYLINE they follow.
        if (e.type == "VERTEX") {
            Shape& p = shapes.back();
            p.points.push_back(point(10));
            p.numbers.push_back(realOr(42, 0));
            if (e.Value(40) != "<none>") p.numbers.push_back(e.Real(40));
            continue;
        }
        if (e.type == "SEQEND") continue;
        Shape s{e.type, {}, {}};
        if (e.type == "LINE") {
            s.points = {point(10), point(11)};
        } else if (e.type == "CIRCLE") {
            s.points = {point(10)};
            s.numbers = {e.Real(40)};
        } else if (e.type == "ARC") {
            s.points = {point(10)};
            s.numbers = {e.Real(40), e.Real(50), e.Real(51)};
        } else if (e.type == "POLYLINE") {
            // Group 70 is the closed flag and group 40 the width of the whole polyline; the
            // recorder starts its polylines with the same two numbers.
            s.numbers = {realOr(70, 0), realOr(40, 0)};
        } else if (e.type == "SOLID") {
            s.points = {point(10), point(11), point(12), point(13)};
        } else if (e.type == "TEXT") {
            s.points = {point(10)};
            s.numbers = {e.Real(40), realOr(50, 0), e.Real(41)};
        } else if (e.type == "INSERT") {
            s.points = {point(10)};
            s.numbers = {realOr(50, 0), realOr(41, 1), realOr(42, 1)};
        }
        shapes.push_back(s);
    }
    return shapes;
}

// The shapes the entity writers hand to a second output.
class Recorder final : public EntityOutput {
  public:
    std::vector<Shape> shapes;
    void PolylineStart(int, int, bool closed) override {
        // The width starts as 0 and is filled in by Widths if that is called before the first
        // vertex.
        shapes.push_back({"POLYLINE", {}, {closed ? 1.0 : 0.0, 0.0}});
        widthAt_ = 1;
    }
    void Vertex(double x, double y, int, int) override {
        shapes.back().points.push_back({x, y});
        // The place of the bulge, 0 until Bulge is called, just as ShapesOfDxf puts 0 for a vertex
        // without group 42.
        shapes.back().numbers.push_back(0);
        widthAt_ = shapes.back().numbers.size();
    }
    // Overwrites the last number, so it has to come after Vertex and before that vertex's Widths;
    // otherwise it would replace a width.
    void Bulge(double bulge) override { shapes.back().numbers.back() = bulge; }
    // The end width is dropped, because ShapesOfDxf reads only the start width in group 40.
    void Widths(double startWidth, double) override {
        // Before the first vertex the polyline's width; after one, that vertex's.
        auto& n = shapes.back().numbers;
        if (shapes.back().points.empty()) {
            n[widthAt_] = startWidth;
        } else {
            n.push_back(startWidth);
        }
    }
    // Records nothing, as ShapesOfDxf passes over SEQEND.
    void SeqEnd(int, int) override {}
    void Line(RealPoint from, RealPoint to, int, int) override {
        shapes.push_back({"LINE", {from, to}, {}});
    }
    void Circle(RealPoint centre, double radius, int, int) override {
        shapes.push_back({"CIRCLE", {centre}, {radius}});
    }
    void Arc(RealPoint centre, double radius, double a1, double a2, int, int) override {
        shapes.push_back({"ARC", {centre}, {radius, a1, a2}});
    }
    void Solid(const std::array<RealPoint, 4>& c, int) override {
        shapes.push_back({"SOLID", {c[0], c[1], c[2], c[3]}, {}});
    }
    void Text(const TextPrimitive& t) override {
        shapes.push_back({"TEXT", {{t.x, t.y}}, {t.height, t.rotation, t.widthFactor}});
    }
    void Insert(std::string_view, RealPoint at, double rotation, double sx, double sy) override {
        shapes.push_back({"INSERT", {at}, {rotation, sx, sy}});
    }

  private:
    // Index of the polyline's own width in numbers, right behind the closed flag.
    size_t widthAt_ = 1;
};

// The position lies off the origin with unequal coordinates, so a lost offset or swapped axes show
// up in the comparison.
DrawingRecord Record(uint8_t type, int angle = 0) {
    DrawingRecord r = Element(type, 120, -40, 3);
    r.SetAngle(static_cast<int16_t>(angle));
    return r;
}

// One record of every kind that draws, and the variants that take other paths.
std::vector<DrawingRecord> EveryKind() {
    std::vector<DrawingRecord> v;
    // r is used again for each kind but assigned from Record first, so no setting carries over
    // from the record before.
    DrawingRecord r = Record(ElementType::RoundRing);
    r.SetSize1(80);
    r.SetSize2(20);
    v.push_back(r);
    for (const uint8_t type : {ElementType::SquareRing, ElementType::OctagonRing}) {
        r = Record(type, 30);
        r.SetSize1(100);
        r.SetSize2(60);
        v.push_back(r);
    }
    r = Record(ElementType::Oblong, 45);
    r.SetSize1(40);
    r.SetOblongLength(200);
    v.push_back(r);
    for (const int pen : {0, 7}) {  // a LINE and a wide polyline
        r = Record(ElementType::Line);
        r.SetX2(300);
        r.SetY2(90);
        r.SetLinePenWidth(static_cast<int16_t>(pen));
        r.SetLineType(1);
        v.push_back(r);
    }
    for (const int filled : {0, 1}) {
        r = Record(ElementType::Rectangle, 15);
        r.SetSizeX(200);
        r.SetSizeY(80);
        r.SetRectPenWidth(4);
        r.SetRectFilled(static_cast<uint8_t>(filled));
        v.push_back(r);
    }
    // Arcs: a circle, an arc, a wide arc over 330 degrees, a filled circle, an ellipse.
    const int arcs[][6] = {{0, 360, 50, 50, 0, 0},
                           {20, 140, 50, 50, 0, 0},
                           {20, 370, 50, 50, 5, 0},
                           {0, 360, 50, 50, 0, 1},
                           {10, 250, 300, 90, 0, 0}};
    // The columns are start angle, end angle, radius x, radius y, pen width and filled. The third
    // row runs from 20 to 370, a sweep of 350 degrees that passes 0.
    for (const auto& a : arcs) {
        r = Record(ElementType::Arc, 25);
        r.SetStartAngle(static_cast<int16_t>(a[0]));
        r.SetEndAngle(static_cast<int16_t>(a[1]));
        r.SetRadiusX(static_cast<int16_t>(a[2]));
        r.SetRadiusY(static_cast<int16_t>(a[3]));
        r.SetArcPenWidth(static_cast<int16_t>(a[4]));
        r.SetArcFilled(static_cast<uint8_t>(a[5]));
        v.push_back(r);
    }
    r = Record(ElementType::Text, 30);
    // The literal is split because the digits 20 would otherwise be read as part of the hex
    // escape.
    r.SetText(
        "Bad \xED"
        "20");
    r.SetTextHeight(25);
    r.SetTextFlags(TextFlags::Italic | TextFlags::Mirrored | TextFlags::Condensed);
    v.push_back(r);
    r = Record(ElementType::Arrow, 200);
    r.SetArrowLength(30);
    v.push_back(r);
    // The negative scale also takes the reference through the path with a sign in its scales.
    for (const double scale : {1.0, -1.5}) {  // with a designation beside it
        r = Record(ElementType::MacroRef, 90);
        r.SetMacroName("tuer80");
        r.SetScale(scale);
        r.SetDesignationPrefix("T");
        r.SetDesignationNumber(12);
        r.SetDesignationOffset(40, -40);
        v.push_back(r);
    }
    for (const int length : {900, 20}) {  // arrows inside and outside
        r = Record(ElementType::Dimension, 60);
        r.SetDimLength(static_cast<int16_t>(length));
        r.SetSymbolScale(1.0);
        r.SetText("90");
        v.push_back(r);
    }
    return v;
}

// Takes the DXF output as the measure: whatever the writers put into the DXF text for a record,
// they must hand to the other output with the same kinds, points and numbers in the same order.
TEST(EntityOutputTest, EveryElementKindGivesTheShapesOfItsDxfEntities) {
    DxfExportContext context;
    context.unitLength = 0.1;
    context.standardTextHeight = 25;
    context.designationFlags = TextFlags::Proportional;
    for (const DrawingRecord& r : EveryKind()) {
        SCOPED_TRACE("element type " + std::to_string(r.ElementType()));
        std::string dxf;
        test::StartCapture(dxf);
        WriteElement(r, context, test::DxfEntities());
        const std::vector<Shape> expected = ShapesOfDxf(test::FinishCapture(dxf));

        // Clears what the first run left in the writers, so that the second one starts afresh.
        test::ResetWriters();
        Recorder recorder;
        std::string none;
        MemoryDxfSink memory(none);
        // A DXF output is open during the second run as well, so anything still written to it ends
        // up in none and is noticed.
        OpenDxfOut(memory);
        WriteElement(r, context, recorder);
        CloseDxfOut();
        EXPECT_EQ(none, "") << "the second output must replace the DXF output";

        // Ends the test on a mismatch, because the loop uses one index for both lists.
        ASSERT_EQ(recorder.shapes.size(), expected.size());
        // Two empty lists would agree, so a kind that draws nothing must not count as a success.
        ASSERT_FALSE(expected.empty());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Shape &a = recorder.shapes[i], &b = expected[i];
            EXPECT_EQ(a.kind, b.kind);
            ASSERT_EQ(a.points.size(), b.points.size()) << b.kind;
            for (size_t k = 0; k < a.points.size(); ++k) {
                EXPECT_NEAR(a.points[k].x, b.points[k].x, 1e-6) << b.kind << " point " << k;
                EXPECT_NEAR(a.points[k].y, b.points[k].y, 1e-6) << b.kind << " point " << k;
            }
            // The kinds may agree while one side has an extra width; the sizes must match before
            // the numbers are paired.
            ASSERT_EQ(a.numbers.size(), b.numbers.size()) << b.kind;
            for (size_t k = 0; k < a.numbers.size(); ++k)
                EXPECT_NEAR(a.numbers[k], b.numbers[k], 1e-6) << b.kind << " number " << k;
        }
    }
}

// ---- the picture file

class SvgPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetWriters();
        path = dir.File("P.svg");
    }
    // Draws with the steps and gives the file.
    std::string Draw(const std::function<void(SvgPicture&)>& steps, double hairline = 0.001) {
        // Uses EXPECT throughout, since gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns a string. The hairline is a fraction of the picture's
        // larger side: 0.001 of 104 mm gives 0.104.
        SvgPicture picture;
        EXPECT_EQ(picture.Open(path, "Bild <1>", hairline), 0);
        steps(picture);
        EXPECT_EQ(picture.Finish(), 0);
        std::string text;
        // The file is read after Finish, because before that the path does not yet hold the new
        // picture.
        EXPECT_EQ(ReadWholeFile(path, text), 0);
        return text;
    }
    test::TempDir dir;
    std::string path;
};

TEST_F(SvgPictureTest, MillimetresWithYUpwardsAndTheViewBoxAroundTheExtents) {
    const std::string svg = Draw([](SvgPicture& p) {
        p.Line({10, 20}, {110.0004, -29.9996}, 1, 0);
    });
    // SVG's y axis points down, so y changes its sign: 20 becomes -20 and -29.9996 becomes 30.
    // Coordinates are rounded to three decimals and lose trailing zeros, so 110.0004 becomes 110.
    EXPECT_NE(svg.find("<path d=\"M10 -20L110 30\"/>"), std::string::npos) << svg;
    // Extents 100 x 50 mm, a margin of 2 mm (2 % of the larger side).
    EXPECT_NE(svg.find("width=\"104mm\" height=\"54mm\" viewBox=\"8 -22 104 54\""),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("stroke-width=\"0.104\""), std::string::npos);  // the hairline
    EXPECT_NE(svg.find("<title>Bild &lt;1&gt;</title>"), std::string::npos);
    // "</svg>" and the line end are 7 characters, so nothing may follow the closing tag.
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

TEST_F(SvgPictureTest, BulgesBecomeArcsTurningTheWayOfTheirSign) {
    const std::string svg = Draw([](SvgPicture& p) {
        // A ring of radius 10 with width 4: two half circles, counter-clockwise.
        p.PolylineStart(1, 0, true);
        // Called before the first vertex, so it sets the width of the whole polyline. The vertices
        // lie on the middle line of the ring, at radius 10, and the width reaches 2 to each side.
        p.Widths(4, 4);
        p.Vertex(10, 0, 1, 0);
        // A bulge is the tangent of a quarter of the included angle: tan 45 degrees = 1 is a half
        // circle, and a positive sign turns counter-clockwise.
        p.Bulge(1.0);
        p.Vertex(-10, 0, 1, 0);
        p.Bulge(1.0);
        p.SeqEnd(1, 0);
        // Clockwise, more than half a circle, then a straight segment.
        p.PolylineStart(1, 0, false);
        p.Vertex(0, 0, 1, 0);
        p.Bulge(-2.0);
        p.Vertex(10, 0, 1, 0);
        p.Vertex(10, 5, 1, 0);
        p.SeqEnd(1, 0);
    });
    // The flags before each end point are large-arc and sweep. With y pointing down,
    // counter-clockwise is sweep 0, and a closed polyline ends in Z. The clockwise arc of 253.7
    // degrees below has both flags set to 1.
    EXPECT_NE(
        svg.find("<path d=\"M10 0A10 10 0 0 0 -10 0A10 10 0 0 0 10 0Z\" stroke-width=\"4\"/>"),
        std::string::npos)
        << svg;
    // Bulge -2: included angle 4 atan 2 = 253.7 degrees, radius 5 / sin(126.9) = 6.25.
    EXPECT_NE(svg.find("<path d=\"M0 0A6.25 6.25 0 1 1 10 0L10 -5\"/>"), std::string::npos) << svg;
    // The ring's box holds its width: x from -12 to 12.
    const std::smatch m = [&] {
        // The match refers to the characters of svg, not to copies, so it may leave the lambda as
        // long as svg lives.
        std::smatch r;
        std::regex_search(svg, r, std::regex("viewBox=\"([-0-9.]+) "));
        return r;
    }();
    // 2 % of the 24 mm side would be only 0.48, but the margin here is 1.
    EXPECT_DOUBLE_EQ(std::stod(m[1]), -12 - 1);
}

TEST_F(SvgPictureTest, ArcsRunCounterClockwiseAndTheBoxTakesTheAxesTheyPass) {
    const std::string svg = Draw([](SvgPicture& p) {
        // A quarter circle from (10, 0) to (0, 10), whose end is written as 0 -10.
        p.Arc({0, 0}, 10, 0, 90, 1, 0);
        p.Arc({100, 0}, 10, 350, 560, 1, 0);  // over 0 and 90 to 200 degrees
    });
    EXPECT_NE(svg.find("<path d=\"M10 0A10 10 0 0 0 0 -10\"/>"), std::string::npos) << svg;
    // The sweep of 560 - 350 = 210 degrees is more than half a circle, hence the large-arc flag 1.
    // The end at 200 degrees is x = 100 + 10 cos 200 = 90.603 and y = -3.42, written with its sign
    // turned. The ends alone would miss x = 110 and y = 10 for the box.
    EXPECT_NE(svg.find("A10 10 0 1 0 90.603 3.42"), std::string::npos) << svg;
    // Box: x 0 ... 110, y -3.42 ... 10, margin 2.2.
    EXPECT_NE(svg.find("viewBox=\"-2.2 -12.2 114.4 17.82\""), std::string::npos) << svg;
}

TEST_F(SvgPictureTest, TextsKeepHeightRotationWidthFactorMirrorAndTheirCharacters) {
    // The text holds two code page 437 characters, \xED and \xF8, which must come out as the UTF-8
    // for a phi and a degree sign.
    const std::string svg = Draw([](SvgPicture& p) {
        p.Text({5, 6,
                "\xED"
                "10 <a&b> 45\xF8",
                2.5, TextFlags::Mirrored | TextFlags::Italic, 1, 30, 0.75});
    });
    // Mirroring turns the sign of the width factor, the rotation changes its sign with the y axis,
    // and italic becomes a skew. The font size is 1.4 times the text height: 2.5 gives 3.5.
    EXPECT_NE(svg.find("<text transform=\"translate(5 -6) rotate(-30) scale(-0.7500 1) "
                       "skewX(-12)\" font-size=\"3.5\">\xCF\x86"
                       "10 &lt;a&amp;b&gt; 45\xC2\xB0"
                       "</text>"),
              std::string::npos)
        << svg;
}

TEST_F(SvgPictureTest, MacrosAreSymbolsOnceAndUsesWithTheirTransform) {
    const std::string svg = Draw([](SvgPicture& p) {
        // Lines between BeginSymbol and EndSymbol belong to the symbol and are not drawn in place;
        // they count for the extents only through an Insert.
        p.BeginSymbol("T/1");
        p.Line({0, 0}, {10, 0}, 2, 0);
        p.Line({0, 0}, {0, 5}, 2, 0);
        p.EndSymbol();
        // Scaling comes first, then turning, then moving. The corner (10, 0) goes to (-20, 0),
        // then (0, -20), then (100, 30); the corner (0, 5) goes to (0, 10), then (-10, 0), then
        // (90, 50).
        p.Insert("T/1", {100, 50}, 90, -2, 2);
        p.Insert("MISSING", {0, 0}, 0, 1, 1);  // no symbol: nothing drawn
    });
    EXPECT_NE(svg.find("<symbol id=\"m-T_2F1\" overflow=\"visible\">"), std::string::npos);
    // The slash of the name is not kept in the id but written as _2F, its hex code. Definition and
    // reference must encode it alike, or the use would point at nothing.
    EXPECT_NE(svg.find("<use href=\"#m-T_2F1\" xlink:href=\"#m-T_2F1\" "
                       "transform=\"translate(100 -50) rotate(-90) scale(-2 2)\" class=\"k0\"/>"),
              std::string::npos)
        << svg;
    // Its hairlines are the drawing's: the class of its scale halves their width.
    EXPECT_NE(svg.find("stroke-width=\"0.022\""), std::string::npos);
    // The larger side with margins is 22, so the hairline is 0.022; the use enlarges by 2, and
    // 0.011 in the symbol comes out as 0.022 again.
    EXPECT_NE(svg.find(".k0{stroke-width:0.011}"), std::string::npos);
    EXPECT_EQ(svg.find("MISSING"), std::string::npos);
    // The use is on layer 0; the drawing's extents are the turned and mirrored box of the
    // symbol: x from 90 to 100, y from 30 to 50.
    EXPECT_NE(svg.find("<g data-layer=\"0\" color=\"#000000\">\n<use"), std::string::npos);
    // The insert without a symbol was placed at (0, 0); had it counted, the box would reach back
    // to the origin.
    EXPECT_NE(svg.find("viewBox=\"89 -51 12 22\""), std::string::npos) << svg;
}

TEST_F(SvgPictureTest, LevelsAreGroupsOfTheirLayersInTheirColoursAndLineTypes) {
    Levels().SetColour(1, 1, 1);     // red, dashed
    Levels().SetColour(4, 2, 7);     // white on screen: black on the sheet
    Levels().SetName(5, 0, "WAND");  // two levels on one layer: the colour of the first
    Levels().SetColour(5, 0, 3);
    Levels().SetName(6, 0, "WAND");
    Levels().SetColour(6, 0, 5);
    const std::string svg = Draw([](SvgPicture& p) {
        // The last two arguments are the level and the line type, and together they choose the
        // layer: level 1 with line type 1 is drawn on "1-S".
        p.Line({0, 0}, {1, 1}, 1, 1);
        p.Line({0, 0}, {1, 2}, 1, 1);  // the same group
        p.Line({0, 0}, {1, 3}, 4, 2);
        p.Line({0, 0}, {1, 4}, 5, 0);
        p.Line({0, 0}, {1, 5}, 6, 0);
        p.Line({0, 0}, {1, 6}, 1, 7);  // a line type above 2 is solid
    });
    // Lines of one layer share a single group, in the order they were drawn.
    EXPECT_NE(svg.find("<g data-layer=\"1-S\" color=\"#ff0000\" stroke-dasharray=\"6.35 "
                       "3.175\">\n<path d=\"M0 0L1 -1\"/>\n<path d=\"M0 0L1 -2\"/>\n</g>"),
              std::string::npos)
        << svg;
    // The dash of length 0 shows as a dot only because of the round line caps.
    EXPECT_NE(svg.find("<g data-layer=\"4-P\" color=\"#000000\" stroke-dasharray=\"12.7 6.35 0 "
                       "6.35\" stroke-linecap=\"round\">"),
              std::string::npos);
    // Both levels carry the name WAND and so fall into one group. It has colour 3 of level 5,
    // green, and colour 5 of level 6 is not used.
    EXPECT_NE(svg.find("<g data-layer=\"WAND\" color=\"#00ff00\">\n<path d=\"M0 0L1 -4\"/>\n"
                       "<path d=\"M0 0L1 -5\"/>\n</g>"),
              std::string::npos)
        << svg;
    // The quote and blank after the 1 keep this from matching the group "1-S". The line with type
    // 7 went here, without a dash pattern.
    EXPECT_NE(svg.find("<g data-layer=\"1\" "), std::string::npos);
}

TEST_F(SvgPictureTest, AnOldPictureStaysUntilTheNewOneIsComplete) {
    ASSERT_EQ(WriteWholeFile(path, "old"), 0);
    {
        // The inner scope destroys the discarded picture before another one is opened on the same
        // path.
        SvgPicture picture;
        ASSERT_EQ(picture.Open(path, "P", 0.001), 0);
        picture.Line({0, 0}, {1, 1}, 1, 0);
        picture.Discard();
    }
    std::string text;
    ASSERT_EQ(ReadWholeFile(path, text), 0);
    EXPECT_EQ(text, "old");

    // The fault is set before Open, which still succeeds; the error code 101 comes back from
    // Finish.
    InjectFault(FileOp::Write, "P.svg", 101);
    SvgPicture picture;
    ASSERT_EQ(picture.Open(path, "P", 0.001), 0);
    picture.Line({0, 0}, {1, 1}, 1, 0);
    EXPECT_EQ(picture.Finish(), 101);
    // Injected faults stay in force until they are cleared, so this comes before any further work
    // with files.
    ClearFaults();
    ASSERT_EQ(ReadWholeFile(path, text), 0);
    EXPECT_EQ(text, "old");
}

TEST(SvgTextTest, PaletteAndEscaping) {
    EXPECT_EQ(PaletteColour(1), 0xFF0000u);
    EXPECT_EQ(PaletteColour(7), 0x000000u);  // black on the white sheet
    EXPECT_EQ(PaletteColour(8), 0x808080u);
    EXPECT_EQ(PaletteColour(255), 0xFFFFFFu);
    EXPECT_EQ(PaletteColour(0), 0x000000u);
    // The control character \x01 may not appear in XML 1.0 and is replaced by a blank.
    EXPECT_EQ(XmlEscape("a<b>&\"c'\x01"), "a&lt;b&gt;&amp;&quot;c&apos; ");
    // The length is given because the text contains a zero byte, which would otherwise end it;
    // that byte becomes a blank too.
    EXPECT_EQ(XmlEscapeCp437(std::string_view("\x84\xE1\x00<", 4)), "\xC3\xA4\xC3\x9F &lt;");
}

}  // namespace
}  // namespace hp
