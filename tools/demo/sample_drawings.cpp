// The sample macro library (MAKROS) and the sample drawings HAUS and PLATTE (ZEICHNG) of
// the demo installation.
#include "sample_drawings.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "demo.h"
#include "drawing/drawing_file.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace hp::demo {
namespace {

// ---------------------------------------------------------------------------------------
// Record builders (coordinates in the file's units, angles in degrees)

int16_t C(long v) {
    // Coordinates, sizes, pen widths and angles pass through here before they are narrowed to 16
    // bits. The range is symmetric: -32768 is refused although int16_t could hold it. An overlarge
    // value throws instead of wrapping round to the other side of the drawing.
    if (v < -32767 || v > 32767) throw std::logic_error("sample coordinate out of range");
    return static_cast<int16_t>(v);
}

// A sample text in code page 437; a character without a CP437 byte, or a text longer than
// its field, is a mistake in the samples (it would be stored as '?' or cut).
std::string SampleText(std::string_view utf8, size_t capacity) {
    std::string cp437;
    if (!Utf8ToCp437(utf8, cp437) || cp437.size() > capacity)
        throw std::logic_error("sample text does not fit: " + std::string(utf8));
    return cp437;
}

// Sets the fields that the element builders have in common and leaves the others as a new
// DrawingRecord has them. A builder then adds the fields of its own element type.
DrawingRecord Base(uint8_t type, long x, long y, int level, int angle = 0, int lineType = 0) {
    DrawingRecord r;
    r.SetElementType(type);
    r.SetX(C(x));
    r.SetY(C(y));
    r.SetLevel(static_cast<uint8_t>(level));
    r.SetAngle(C(angle));
    r.SetLineType(static_cast<uint8_t>(lineType));
    return r;
}

// The second point is absolute, not a distance from the first. The two points give the direction,
// so the angle stays 0.
DrawingRecord Line(long x1, long y1, long x2, long y2, int level, int lineType = 0, int pen = 0) {
    DrawingRecord r = Base(ElementType::Line, x1, y1, level, 0, lineType);
    r.SetX2(C(x2));
    r.SetY2(C(y2));
    r.SetLinePenWidth(C(pen));
    return r;
}

// (x, y) is the corner about which the rectangle turns, and w and h run along its own turned axes.
// Mind the order of the trailing arguments: lineType comes last here, after pen and filled, while
// Line, Arc and Circle take it before pen.
DrawingRecord Rect(long x, long y, long w, long h, int level, int angle = 0, int pen = 0,
                   bool filled = false, int lineType = 0) {
    DrawingRecord r = Base(ElementType::Rectangle, x, y, level, angle, lineType);
    r.SetRectPenWidth(C(pen));
    r.SetRectFilled(filled ? 1 : 0);
    r.SetSizeX(C(w));
    r.SetSizeY(C(h));
    return r;
}

DrawingRecord Ring(uint8_t type, long x, long y, long a, long b, int level, int angle = 0) {
    DrawingRecord r = Base(type, x, y, level, angle);
    r.SetSize1(C(a));
    r.SetSize2(C(b));
    return r;
}
DrawingRecord RoundRing(long x, long y, long d1, long d2, int level) {
    return Ring(ElementType::RoundRing, x, y, d1, d2, level);
}
DrawingRecord SquareRing(long x, long y, long a, long b, int level, int angle = 0) {
    return Ring(ElementType::SquareRing, x, y, a, b, level, angle);
}
DrawingRecord OctagonRing(long x, long y, long a, long b, int level, int angle = 0) {
    return Ring(ElementType::OctagonRing, x, y, a, b, level, angle);
}
// width across, length between the centres of the rounded ends (along the local y axis).
DrawingRecord Oblong(long x, long y, long width, long length, int level, int angle = 0) {
    // Width goes into both ring sizes. Since length counts between the centres of the round ends,
    // the overall length is length + width: the pin with 60 and 240 comes out 300 long, which is
    // its 30 mm.
    DrawingRecord r = Ring(ElementType::Oblong, x, y, width, width, level, angle);
    r.SetOblongLength(C(length));
    return r;
}

// Angles count from +x towards +y, so 0 to 90 is the quarter between the two positive axes. start
// and end delimit the curve, while angle turns the whole ellipse. A full ellipse is 0 to 360.
DrawingRecord Arc(long x, long y, long rx, long ry, int start, int end, int level, int angle = 0,
                  int lineType = 0, int pen = 0, bool filled = false) {
    DrawingRecord r = Base(ElementType::Arc, x, y, level, angle, lineType);
    r.SetStartAngle(C(start));
    r.SetEndAngle(C(end));
    r.SetRadiusX(C(rx));
    r.SetRadiusY(C(ry));
    r.SetArcFilled(filled ? 1 : 0);
    r.SetArcPenWidth(C(pen));
    return r;
}
// A circle has no element type of its own here; it is an arc with equal radii that runs all the
// way round.
DrawingRecord Circle(long x, long y, long radius, int level, int lineType = 0, int pen = 0,
                     bool filled = false) {
    return Arc(x, y, radius, radius, 0, 360, level, 0, lineType, pen, filled);
}

// Passing flags replaces the default instead of adding to it, so a caller that wants italic
// proportional text has to name both flags.
DrawingRecord Text(long x, long y, double height, std::string_view utf8, int level, int angle = 0,
                   uint8_t flags = TextFlags::Proportional) {
    DrawingRecord r = Base(ElementType::Text, x, y, level, angle);
    r.SetTextHeight(height);
    r.SetTextFlags(flags);
    r.SetText(SampleText(utf8, TextCapacity));
    return r;
}

// The macro name gets neither the conversion nor the length check of SampleText. The names used
// are plain ASCII of at most eight characters, and each has to match the name of a file from
// SampleMacros.
DrawingRecord Ref(std::string_view name, long x, long y, int level, int angle = 0,
                  double scale = 1.0) {
    DrawingRecord r = Base(ElementType::MacroRef, x, y, level, angle);
    r.SetScale(scale);
    r.SetMacroName(name);
    return r;
}
// A reference with the designation prefix + number at (dx, dy) in the macro's units,
// turned by angleSteps × 5 degrees against the macro.
DrawingRecord Designated(DrawingRecord r, std::string_view prefix, uint16_t number, int dx, int dy,
                         uint8_t angleSteps = 0) {
    // The record comes in by value and goes out changed, so the call can be wrapped round Ref. The
    // offset counts in macro units: 2000 on a door placed with scale 0.1 lies 200 mm from its
    // hinge in the plan.
    r.SetDesignationOffset(dx, dy);
    r.SetDesignationNumber(number);
    r.SetDesignationAngleSteps(angleSteps);
    r.SetDesignationPrefix(prefix);
    return r;
}

// (x, y) is the starting point, and the length runs from it in the direction of angle. The text is
// stored as given and not worked out from length, so whoever changes one must change the other.
DrawingRecord Dimension(long x, long y, int angle, long length, std::string_view utf8, int level,
                        double symbolScale = 1.0) {
    DrawingRecord r = Base(ElementType::Dimension, x, y, level, angle);
    r.SetDimLength(C(length));
    r.SetSymbolScale(symbolScale);
    r.SetText(SampleText(utf8, DimTextCapacity));
    return r;
}

// Tip at (x, y); angle points from the tip towards the base.
DrawingRecord Arrow(long x, long y, int angle, double length, int level, uint16_t dimension = 0) {
    // Arrows inside symbols keep dimension number 0. The dimensions taken apart in House and Plate
    // number their parts from 1.
    DrawingRecord r = Base(ElementType::Arrow, x, y, level, angle);
    r.SetArrowLength(length);
    r.SetArrowDimensionNumber(dimension);
    return r;
}

// The parts of a dimension taken apart, sharing one dimension number.
DrawingRecord DimLine(long x1, long y1, long x2, long y2, int level, uint16_t dimension) {
    // Line fills the end points first and the type is changed afterwards, which relies on both
    // element types keeping these points in the same fields. DimArc does the same with Arc.
    DrawingRecord r = Line(x1, y1, x2, y2, level);
    r.SetElementType(ElementType::DimensionLine);
    r.SetLineDimensionNumber(dimension);
    return r;
}
DrawingRecord DimArc(long x, long y, long radius, int start, int end, int level,
                     uint16_t dimension) {
    DrawingRecord r = Arc(x, y, radius, radius, start, end, level);
    r.SetElementType(ElementType::DimensionArc);
    r.SetArcDimensionNumber(dimension);
    return r;
}
DrawingRecord DimText(long x, long y, double height, std::string_view utf8, int level,
                      uint16_t dimension, int angle = 0) {
    DrawingRecord r = Base(ElementType::DimensionText, x, y, level, angle);
    r.SetTextHeight(height);
    r.SetTextFlags(TextFlags::Proportional);
    // This limit is DimensionTextCapacity, for a separate text element. The similarly named
    // DimTextCapacity belongs to the text inside a whole Dimension record.
    r.SetText(SampleText(utf8, DimensionTextCapacity));
    r.SetTextDimensionNumber(dimension);
    return r;
}

using Records = std::vector<DrawingRecord>;
using Points = std::vector<std::pair<long, long>>;

// A closed outline of lines.
void Polygon(Records& out, const Points& pts, int level, int lineType = 0, int pen = 0) {
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& [x1, y1] = pts[i];
        const auto& [x2, y2] = pts[(i + 1) % pts.size()];
        out.push_back(Line(x1, y1, x2, y2, level, lineType, pen));
    }
}

// A regular hexagon about (x, y) with the given width across flats, flats at top and bottom.
Points Hexagon(long x, long y, long acrossFlats) {
    // The distance from the centre to a corner is the width across flats divided by the square
    // root of 3. For 170 that is 98.15, so the corners fall at (98, 0), (49, 85), (-49, 85) and so
    // on, and the flats lie at y = 85 and y = -85, which is 170 apart.
    const double r = static_cast<double>(acrossFlats) / std::sqrt(3.0);
    Points pts;
    for (int i = 0; i < 6; ++i) {
        const double a = (60.0 * i) * 3.14159265358979323846 / 180.0;
        pts.emplace_back(x + std::lround(r * std::cos(a)), y + std::lround(r * std::sin(a)));
    }
    return pts;
}

// A centre cross of dash-dot lines.
void CentreCross(Records& out, long x, long y, long half, int level) {
    out.push_back(Line(x - half, y, x + half, y, level, LineType::DashDot));
    out.push_back(Line(x, y - half, x, y + half, level, LineType::DashDot));
}

// Sets name and records and leaves unit length, display scale and text height at the defaults of
// SampleFile; House and Plate fill in their own.
SampleFile Macro(std::string name, Records records) {
    SampleFile s;
    s.name = std::move(name);
    s.records = std::move(records);
    return s;
}

// ---------------------------------------------------------------------------------------
// Building parts, real size (900 mm = 9000 units). Doors: hinge at (0, 0), opening along
// +x, swinging into +y. Windows: the wall opening from (0, 0), the wall along +x.

SampleFile Door(std::string name, long width) {
    // The leaf is 40 mm thick and as long as the opening is wide, and the swing has the same
    // radius. For a width of 9000 the arc therefore runs from (9000, 0), the end of the dashed
    // closing line, to (0, 9000), the tip of the open leaf.
    return Macro(std::move(name), {
                                      Rect(0, 0, 400, width, 2),          // the leaf, open
                                      Arc(0, 0, width, width, 0, 90, 2),  // its swing
                                      Line(0, 0, width, 0, 2, LineType::Dashed),
                                  });
}

SampleFile DoubleDoor() {
    // The right leaf hinges at x = 16000, so its rectangle starts 400 before that, at 15600. Its
    // arc covers 90 to 180 degrees and meets the left one at (8000, 0), the middle of the opening.
    return Macro("TUER2FL", {
                                Rect(0, 0, 400, 8000, 2),
                                Arc(0, 0, 8000, 8000, 0, 90, 2),
                                Rect(15600, 0, 400, 8000, 2),
                                Arc(16000, 0, 8000, 8000, 90, 180, 2),
                                Line(0, 0, 16000, 0, 2, LineType::Dashed),
                            });
}

SampleFile Window(std::string name, long width) {
    // The frame is 3000 deep, which at scale 0.1 fills the 300 mm outer wall of House. The two
    // glass lines lie 100 on either side of its middle at 1500.
    Records r = {
        Rect(0, 0, width, 3000, 2, 0, 50),                         // frame
        Line(0, 1400, width, 1400, 2),                             // glass
        Line(0, 1600, width, 1600, 2),                             //
        Line(-300, -300, width + 300, -300, 2, LineType::Dashed),  // sill outside
    };
    // FENSTER2 with 15000 gets the mullion at x = 7500; FENSTER1 with 10000 stays below the limit
    // and has none.
    if (width > 12000) r.push_back(Line(width / 2, 0, width / 2, 3000, 2, 0, 500));  // mullion
    return Macro(std::move(name), std::move(r));
}

SampleFile Toilet() {  // back to the wall at (0, 0), bowl towards +y
    // The bowl consists of full arcs with unequal radii, that is, ellipses. The outer one spans y
    // = 1400 to 6600 and so reaches 400 into the cistern, which ends at 1800.
    return Macro("WC", {
                           Rect(-2000, 0, 4000, 1800, 3, 0, 30),
                           Arc(0, 4000, 1800, 2600, 0, 360, 3),
                           Arc(0, 4200, 1200, 1800, 0, 360, 3),
                       });
}

SampleFile Washbasin() {
    // The rectangle starts at x = -3000, so the origin is the middle of the back edge and the
    // basin is placed by its centre line on the wall.
    return Macro("WASCHB",
                 {
                     Rect(-3000, 0, 6000, 4500, 3, 0, 50), Arc(0, 2500, 2300, 1600, 0, 360, 3),
                     RoundRing(0, 2500, 400, 200, 3), Line(0, 300, 0, 1000, 3, 0, 150),  // tap
                 });
}

SampleFile Bathtub() {
    // The inner shape is turned by 90 degrees to lie along x. Its overall length of 10500 + 5500 =
    // 16000 about x = 8500 leaves 500 free at either end of the 17000 tub.
    return Macro("BADEWANN", {
                                 Rect(0, 0, 17000, 7500, 3, 0, 50),
                                 Oblong(8500, 3750, 5500, 10500, 3, 90),
                                 RoundRing(2500, 3750, 500, 300, 3),
                             });
}

SampleFile Shower() {
    // Rings are placed by their centre, so 4500 puts the corner of the 9000 square at the origin.
    // The inner size of 8600 leaves a rim of 200, and the diagonals start and end on its inner
    // edge, at 200 and 8800.
    return Macro("DUSCHE", {
                               SquareRing(4500, 4500, 9000, 8600, 3),
                               Line(200, 200, 8800, 8800, 3, LineType::Dashed),
                               Line(200, 8800, 8800, 200, 3, LineType::Dashed),
                               RoundRing(4500, 4500, 800, 500, 3),
                           });
}

SampleFile Sink() {
    // The drains sit in the middle of the basins: 600 + 2000 = 2600 and 5400 + 2000 = 7400, with y
    // = 1000 + 2000 = 3000.
    return Macro("SPUELE", {
                               Rect(0, 0, 10000, 6000, 3, 0, 30),
                               Rect(600, 1000, 4000, 4000, 3),
                               Rect(5400, 1000, 4000, 4000, 3),
                               RoundRing(2600, 3000, 500, 300, 3),
                               RoundRing(7400, 3000, 500, 300, 3),
                           });
}

SampleFile Stove() {
    Records r = {Rect(0, 0, 6000, 6000, 3, 0, 30)};
    // The two loops give four plates. With a diameter of 2200 they span 400 to 2600 and 3400 to
    // 5600 in either direction, inside the 6000 square.
    for (long x : {1500L, 4500L})
        for (long y : {1500L, 4500L}) r.push_back(RoundRing(x, y, 2200, 1800, 3));
    return Macro("HERD", std::move(r));
}

SampleFile Fridge() {
    return Macro("KUEHLSCH", {
                                 Rect(0, 0, 6000, 6000, 3, 0, 30),
                                 Line(0, 0, 6000, 6000, 3, LineType::Dashed),
                                 Text(2200, 2400, 1500, "KS", 5),
                             });
}

SampleFile Bed() {
    return Macro("BETT", {
                             Rect(0, 0, 9000, 20000, 3, 0, 50),
                             Rect(800, 16500, 7400, 2800, 3),
                             Line(0, 15000, 9000, 15000, 3, LineType::Dashed),
                         });
}

SampleFile Table() {
    return Macro("TISCH", {Rect(0, 0, 16000, 9000, 3, 0, 50)});
}

SampleFile Chair() {  // centred; back rest towards +y
    // The seat reaches from -2250 to 2250. The filled back rest covers y = 1800 to 2250 and so
    // ends flush with the rear edge.
    return Macro("STUHL", {
                              SquareRing(0, 0, 4500, 4200, 3),
                              Rect(-2250, 1800, 4500, 450, 3, 0, 0, true),
                          });
}

SampleFile Stairs() {  // eleven steps of 280 mm, going up towards +y
    // Eleven steps of 2800 make 30800, close to the limit that C enforces; a twelfth step would
    // need 33600 and throw.
    Records r = {Rect(0, 0, 10000, 30800, 3, 0, 50)};
    // Ten lines are enough for eleven steps, because the rectangle already draws the first and the
    // last edge.
    for (int i = 1; i < 11; ++i) r.push_back(Line(0, 2800L * i, 10000, 2800L * i, 3));
    r.push_back(Line(5000, 1400, 5000, 28000, 3));
    // The tip is at y = 29400 and the base points down by 1400, to 28000, exactly where the
    // walking line ends.
    r.push_back(Arrow(5000, 29400, 270, 1400, 3));
    r.push_back(Text(5400, 1800, 2000, "AUF", 5));
    return Macro("TREPPE", std::move(r));
}

SampleFile Radiator() {
    Records r = {Rect(0, 0, 10000, 1000, 3)};
    // Lines at 1000 to 9000 divide the body into ten fields; the strict comparison leaves out x =
    // 10000, which is the edge of the rectangle.
    for (long x = 1000; x < 10000; x += 1000) r.push_back(Line(x, 0, x, 1000, 3));
    return Macro("HEIZUNG", std::move(r));
}

// ---------------------------------------------------------------------------------------
// Fasteners and machine parts, real size in 0.1 mm

SampleFile Bolt() {  // hex bolt M10 x 40, side view: under the head at (0, 0), shank along +x
    // The head lies at negative x, from -70 to 0, so the origin is its bearing face and the shank
    // measures the full 400. The dashed lines from 140 to 400 mark the thread core. The axis
    // extends past the head by 30 and past the end by 50.
    Records r = {
        Rect(-70, -85, 70, 170, 6, 0, 5),
        Rect(0, -50, 400, 100, 6, 0, 5),
        Line(140, 42, 400, 42, 6, LineType::Dashed),
        Line(140, -42, 400, -42, 6, LineType::Dashed),
        Line(-100, 0, 450, 0, 6, LineType::DashDot),
    };
    return Macro("SCHRAUBE", std::move(r));
}

SampleFile Nut() {  // hex nut M10, top view, centred
    Records r;
    // The 170 across flats equals the height of the bolt head in Bolt, so the two belong together.
    // The last arguments are line type 0 and pen 5.
    Polygon(r, Hexagon(0, 0, 170), 6, 0, 5);
    r.push_back(Arc(0, 0, 50, 50, 0, 270, 6));  // thread, three quarters
    r.push_back(Circle(0, 0, 43, 6));
    return Macro("MUTTER", std::move(r));
}

SampleFile Washer() {
    return Macro("SCHEIBE", {RoundRing(0, 0, 200, 105, 6)});
}

SampleFile Pin() {  // cylinder pin 6 x 30 along x
    Records r = {Oblong(0, 0, 60, 240, 6, 90)};
    // The pin covers -150 to 150, and the centre line goes 30 beyond it at either end.
    r.push_back(Line(-180, 0, 180, 0, 6, LineType::DashDot));
    return Macro("STIFT", std::move(r));
}

SampleFile Hole() {  // bore 10 mm with its centre cross
    Records r = {Circle(0, 0, 50, 6, 0, 5)};
    // The cross reaches 80 from the centre, 30 beyond the bore's radius of 50.
    CentreCross(r, 0, 0, 80, 6);
    return Macro("BOHRUNG", std::move(r));
}

SampleFile Slot() {  // slot 10 x 40 along y
    Records r = {Oblong(0, 0, 100, 300, 6)};
    // The slot is 300 + 100 = 400 long and reaches 200 either way along y. CentreCross has the
    // same half length in both directions, so 250 is chosen for the long side.
    CentreCross(r, 0, 0, 250, 6);
    return Macro("LANGLOCH", std::move(r));
}

SampleFile OctagonBar() {  // octagonal bar, 20 mm across flats, bore 8 mm
    // The circle of radius 40 touches the flats of the inner octagon, which measures 80 across.
    return Macro("ACHTKANT", {OctagonRing(0, 0, 200, 80, 6), Circle(0, 0, 40, 6)});
}

SampleFile Rivet() {  // round head rivet, side view, head on (0, 0) pointing +y
    // The head is the upper half of an ellipse, 160 wide and 60 high. The zeros after level 6 are
    // angle and line type, and the last 5 is the pen. The line from -120 to 120 closes the head
    // along its flat side.
    return Macro("NIET", {
                             Arc(0, 0, 80, 60, 0, 180, 6, 0, 0, 5),
                             Rect(-40, -200, 80, 200, 6, 0, 5),
                             Line(-120, 0, 120, 0, 6),
                         });
}

// ---------------------------------------------------------------------------------------
// Symbols, paper size in 0.1 mm

SampleFile ArrowSymbol() {  // tip at (0, 0), pointing +x
    // Arrow angles point from the tip to the base, so a symbol that points towards +x needs 180.
    return Macro("PFEIL", {Line(-200, 0, 0, 0, 0), Arrow(0, 0, 180, 40, 0)});
}

SampleFile NorthArrow() {
    // The head reaches from its tip at 150 down to 90. The shaft stops at 120, inside the head,
    // and so does not stick out at the tip.
    return Macro("NORDPF", {
                               Circle(0, 0, 100, 0),
                               Line(0, -150, 0, 120, 0),
                               Arrow(0, 150, 270, 60, 0),
                               Text(-18, 170, 50, "N", 0),
                           });
}

SampleFile SectionMark() {  // cut line end at (0, 0), looking towards +x
    return Macro("SCHNITT", {
                                Line(0, -150, 0, 150, 0, 0, 10),
                                Line(0, 120, 100, 120, 0),
                                Arrow(100, 120, 180, 40, 0),
                                Text(20, -120, 50, "A", 0),
                            });
}

SampleFile LevelMark() {  // height mark, the tip on the level at (0, 0)
    Records r;
    // The triangle stands on its point at the origin. The line added next starts at the middle of
    // its upper edge and carries the figure above it.
    Polygon(r, {{0, 0}, {-40, 60}, {40, 60}}, 0);
    r.push_back(Line(0, 60, 350, 60, 0));
    r.push_back(Text(60, 80, 35, "±0,00", 0));
    return Macro("HOEHE", std::move(r));
}

SampleFile Roughness() {  // surface symbol, the tip on the surface at (0, 0)
    // The long leg ends at (70, 120), twice (35, 60), so the bar at y = 60 meets both legs and
    // closes an even triangle above the tip.
    return Macro("RAUHEIT", {
                                Line(0, 0, -35, 60, 0),
                                Line(0, 0, 70, 120, 0),
                                Line(-35, 60, 35, 60, 0),
                                Text(40, 70, 25, "Ra 3,2", 0),
                            });
}

SampleFile WeldMark() {  // fillet weld: arrow tip at (0, 0)
    // The leader runs to (150, 150), which is 45 degrees, so the arrow's angle of 45 lays the head
    // along it. The weld triangle then stands on the reference line at y = 150.
    Records r = {Arrow(0, 0, 45, 40, 0), Line(0, 0, 150, 150, 0), Line(150, 150, 450, 150, 0)};
    Polygon(r, {{250, 150}, {310, 150}, {250, 210}}, 0);
    r.push_back(Text(330, 170, 25, "a4", 0));
    return Macro("SCHWEISS", std::move(r));
}

SampleFile AxisCross() {
    Records r;
    CentreCross(r, 0, 0, 200, 0);
    return Macro("ACHSKRZ", std::move(r));
}

SampleFile TitleBlock() {  // 180 x 56 mm, lower left corner at (0, 0)
    Records r = {Rect(0, 0, 1800, 560, 0, 0, 7)};
    // Three lines at intervals of 140 divide the height of 560 into four rows.
    for (long y : {140L, 280L, 420L}) r.push_back(Line(0, y, 1800, y, 0, 0, 3));
    r.push_back(Line(600, 0, 600, 560, 0, 0, 3));
    // This divider ends at 280, so only the two lower rows have a third column. The labels stand
    // 30 above the bottom of their row: 30, 170, 310 and 450.
    r.push_back(Line(1200, 0, 1200, 280, 0, 0, 3));
    r.push_back(Text(30, 450, 35, "Benennung", 0));
    r.push_back(Text(30, 310, 35, "Zeichnungs-Nr.", 0));
    r.push_back(Text(30, 170, 35, "Maßstab", 0));
    r.push_back(Text(30, 30, 35, "Datum", 0));
    r.push_back(Text(630, 30, 35, "Name", 0));
    r.push_back(Text(1230, 30, 35, "TARVO-CAD", 0, 0, TextFlags::Proportional | TextFlags::Italic));
    return Macro("SCHRIFTF", std::move(r));
}

SampleFile Socket() {  // wall socket on the wall at (0, 0)
    // The lower half circle has its centre 80 above the wall and a radius of 80, so it touches the
    // wall at the origin; the line at y = 80 closes it.
    return Macro("STECKDOS", {
                                 Arc(0, 80, 80, 80, 180, 360, 0),
                                 Line(-80, 80, 80, 80, 0),
                                 Line(-60, 180, 60, 180, 0),
                                 Line(0, 160, 0, 200, 0),
                             });
}

SampleFile Lamp() {
    // The strokes end on the circle: 80 * cos 45 degrees = 56.6, rounded to 57.
    return Macro("LAMPE", {
                              Circle(0, 0, 80, 0),
                              Line(-57, -57, 57, 57, 0),
                              Line(-57, 57, 57, -57, 0),
                          });
}

SampleFile Switch() {
    // The lever starts at the edge of the filled dot: 40 * cos 45 degrees = 28.3, rounded to 28.
    return Macro("SCHALTER", {
                                 Circle(0, 0, 40, 0, 0, 0, true),
                                 Line(28, 28, 140, 140, 0),
                                 Line(140, 140, 175, 105, 0),
                             });
}

// ---------------------------------------------------------------------------------------
// HAUS: a ground floor plan in millimetre units (the macros at 0.1 mm are placed with
// scale 0.1; paper symbols at 1:50 with scale 5).

SampleFile House() {
    // With Part, a door of 9000 units becomes 900 mm. With Paper, the title block of 1800 units
    // becomes 9000 mm, which at 1:50 is 180 mm on paper.
    constexpr double Part = 0.1, Paper = 5.0;
    Records r;
    // Outer walls (level 1), filled.
    r.push_back(Rect(0, 0, 12000, 300, 1, 0, 0, true));
    r.push_back(Rect(0, 8700, 12000, 300, 1, 0, 0, true));
    // The side walls start at 300 and end at 300 + 8400 = 8700, between the two long walls, so the
    // filled areas meet without overlapping.
    r.push_back(Rect(0, 300, 300, 8400, 1, 0, 0, true));
    r.push_back(Rect(11700, 300, 300, 8400, 1, 0, 0, true));
    // Inner walls with the door openings (wide lines).
    r.push_back(Line(6000, 300, 6000, 1500, 1, 0, 115));
    // The gap from 1500 to 2400 is 900 wide and takes the door T6. A moved opening needs its door
    // reference moved with it.
    r.push_back(Line(6000, 2400, 6000, 8700, 1, 0, 115));
    r.push_back(Line(300, 5500, 2000, 5500, 1, 0, 115));
    // The pen width of 115 lies half on each side of the line, so the wall on x = 6000 has its
    // faces about 57 away. This wall stops at 5943 and the next one starts at 6057, against those
    // faces.
    r.push_back(Line(2900, 5500, 5943, 5500, 1, 0, 115));
    r.push_back(Line(6057, 5000, 9500, 5000, 1, 0, 115));
    r.push_back(Line(10400, 5000, 11700, 5000, 1, 0, 115));
    r.push_back(Line(9000, 5057, 9000, 6800, 1, 0, 115));
    r.push_back(Line(9000, 7600, 9000, 8700, 1, 0, 115));

    // Doors and windows (level 2) with their designations.
    r.push_back(Designated(Ref("TUER2FL", 300, 3200, 2, 90, Part), "T", 1, 7000, -2500));
    r.push_back(Designated(Ref("TUER90", 2000, 5500, 2, 0, Part), "T", 2, 2000, 2000));
    // Turned by 180 degrees, the door runs from its hinge at 10400 back to 9500, the other end of
    // the opening. A door without a turn, such as T2, has its hinge at the lower x.
    r.push_back(Designated(Ref("TUER90", 10400, 5000, 2, 180, Part), "T", 3, 2000, 2000));
    // The negative scale reverses the door's width: with the turn of 90 degrees it runs down from
    // 7600 to 7600 - 800 = 6800, which is the gap in the wall at x = 9000.
    r.push_back(Designated(Ref("TUER80", 9000, 7600, 2, 90, -Part), "T", 4, 2000, 2000, 18));
    r.push_back(Designated(Ref("TUER90", 10400, 8700, 2, 180, Part), "T", 5, 2000, -4000));
    r.push_back(Designated(Ref("TUER90", 6000, 1500, 2, 90, Part), "T", 6, 2000, 2000));
    r.push_back(Designated(Ref("FENSTER2", 4000, 0, 2, 0, Part), "F", 1, 6000, -4000));
    // Turned by 90 degrees, the window's depth points towards -x, so it is placed on the inner
    // face at 300 and reaches 0. The designation is turned by 54 * 5 = 270 degrees against the
    // macro; with the macro's 90 that makes 360, so it reads horizontally.
    r.push_back(Designated(Ref("FENSTER1", 300, 1500, 2, 90, Part), "F", 2, 4000, 5000, 54));
    r.push_back(Designated(Ref("FENSTER1", 300, 6500, 2, 90, Part), "F", 3, 4000, 5000, 54));
    r.push_back(Designated(Ref("FENSTER1", 1500, 8700, 2, 0, Part), "F", 4, 4000, 5000));
    r.push_back(Designated(Ref("FENSTER1", 7000, 8700, 2, 0, Part), "F", 5, 4000, 5000));
    r.push_back(Designated(Ref("FENSTER2", 8000, 0, 2, 0, Part), "F", 6, 6000, -4000));
    // On the right-hand wall the same turn starts from the outer face: the depth runs from 12000
    // back to 11700.
    r.push_back(Designated(Ref("FENSTER1", 12000, 1500, 2, 90, Part), "F", 7, 4000, -4000, 54));

    // Fittings and furniture (level 3).
    r.push_back(Ref("WC", 6700, 8700, 3, 180, Part));
    r.push_back(Ref("WASCHB", 8000, 8700, 3, 180, Part));
    r.push_back(Ref("BADEWANN", 6100, 5100, 3, 0, Part));
    // The kitchen macros have their origin at a back corner. Turned by 180 degrees they hang from
    // the wall face at y = 8700 and extend towards smaller x, so the sink covers 2500 to 3500 and
    // the stove 3600 to 4200.
    r.push_back(Ref("SPUELE", 3500, 8700, 3, 180, Part));
    r.push_back(Ref("HERD", 4200, 8700, 3, 180, Part));
    r.push_back(Ref("KUEHLSCH", 5900, 8700, 3, 180, Part));
    r.push_back(Ref("BETT", 9000, 1000, 3, 0, Part));
    r.push_back(Ref("BETT", 10000, 1000, 3, 0, Part));
    r.push_back(Ref("TISCH", 1500, 3000, 3, 0, Part));
    // The table covers y = 3000 to 3900. Chairs below it are turned by 180 degrees and those above
    // it are not, so the back rests face away from the table on both sides.
    r.push_back(Ref("STUHL", 1900, 2650, 3, 180, Part));
    r.push_back(Ref("STUHL", 2700, 2650, 3, 180, Part));
    r.push_back(Ref("STUHL", 1900, 4250, 3, 0, Part));
    r.push_back(Ref("STUHL", 2700, 4250, 3, 0, Part));
    r.push_back(Ref("TREPPE", 10600, 5200, 3, 0, Part));
    r.push_back(Ref("HEIZUNG", 4250, 350, 3, 0, Part));
    // Turned by 90 degrees, the radiator covers y = 1500 to 2500, the same stretch as window F7
    // behind it.
    r.push_back(Ref("HEIZUNG", 11650, 1500, 3, 90, Part));

    // Room names (level 5).
    r.push_back(Text(2000, 1200, 250, "Wohnen", 5));
    r.push_back(Text(2000, 900, 180, "24,5 m²", 5, 0, TextFlags::Proportional | TextFlags::Italic));
    r.push_back(Text(700, 7000, 250, "Küche", 5));
    r.push_back(Text(7000, 3500, 250, "Schlafen", 5));
    r.push_back(Text(7000, 6200, 250, "Bad", 5));
    r.push_back(
        Text(9300, 5500, 250, "Flur", 5, 0, TextFlags::Proportional | TextFlags::Condensed));
    // SecondFont alone drops the default Proportional, so this title is not set proportionally.
    r.push_back(Text(0, -1800, 400, "Grundriß EG", 5, 0, TextFlags::SecondFont));
    r.push_back(Text(-3500, 600, 200, "Terrasse", 5, 90));

    // Roof outline above (level 6, dashed) and the grid axes (level 9, dash-dot).
    Polygon(r, {{-500, -500}, {12500, -500}, {12500, 9500}, {-500, 9500}}, 6, LineType::Dashed);
    // The axes follow the centre lines of the inner walls at x = 6000 and y = 5500 and extend
    // beyond the outline on both sides.
    r.push_back(Line(6000, -1200, 6000, 10200, 9, LineType::DashDot));
    r.push_back(Line(-1200, 5500, 13200, 5500, 9, LineType::DashDot));

    // The terrace (level 7): dashed edge, columns, drain, a curved edge.
    r.push_back(Rect(-3000, 300, 3000, 4000, 7, 0, 0, false, LineType::Dashed));
    r.push_back(RoundRing(-2800, 500, 250, 0, 7));
    r.push_back(SquareRing(-2800, 4100, 250, 0, 7));
    r.push_back(OctagonRing(-1500, 4100, 300, 200, 7, 0));
    // The drain is turned to lie along x and measures 2000 + 150 = 2150 overall.
    r.push_back(Oblong(-1500, 500, 150, 2000, 7, 90));
    // The left half of an ellipse about (-3000, 2300): with a y radius of 2000 it starts and ends
    // at y = 4300 and 300, the corners of the terrace.
    r.push_back(Arc(-3000, 2300, 1500, 2000, 90, 270, 7, 0, LineType::Dashed));
    r.push_back(Ref("HOEHE", -1000, 2000, 7, 0, Paper));

    // Garden (level 8): tree, pond, shed turned by 15 degrees, a wide arc of a path.
    r.push_back(Circle(-5000, 6500, 1200, 8, 0, 60));
    r.push_back(Arc(-6500, 2200, 1200, 700, 0, 360, 8, 30, 0, 0, true));
    r.push_back(Rect(-7000, 7500, 2000, 1500, 8, 15, 50));
    // The pen of 800 makes the path: about the radius of 3000 it covers 2600 to 3400.
    r.push_back(Arc(-4000, -1000, 3000, 3000, 180, 270, 8, 0, 0, 800));
    r.push_back(Text(-5400, 6300, 250, "Baum", 12));
    r.push_back(Text(-6900, 1300, 200, "Teich", 12, 30));

    // Dimensions (level 4): whole ones and one taken apart.
    r.push_back(Dimension(0, -1000, 0, 12000, "12,00", 4));
    r.push_back(Dimension(0, -700, 0, 4000, "4,00", 4));
    // Starts where the previous dimension ends, at x = 4000, and on the same y, so the two form a
    // chain that locates window F1 and its width of 1500.
    r.push_back(Dimension(4000, -700, 0, 1500, "1,50", 4));
    r.push_back(Dimension(13300, 0, 90, 9000, "9,00", 4));
    r.push_back(Dimension(-3000, 4600, 0, 3000, "3,00", 4, 0.8));
    // Part 1 measures between wall faces: 5943 - 300 = 5643 mm, written as 5,64. The line, both
    // arrows and the text carry the same number 1, which ties them together.
    r.push_back(DimLine(300, 4700, 5943, 4700, 4, 1));
    r.push_back(Arrow(300, 4700, 0, 200, 4, 1));
    r.push_back(Arrow(5943, 4700, 180, 200, 4, 1));
    r.push_back(DimText(2800, 4750, 200, "5,64", 4, 1));
    // The shed's angle.
    r.push_back(DimLine(-7000, 7500, -4300, 7500, 4, 2));
    r.push_back(DimArc(-7000, 7500, 2500, 0, 15, 4, 2));
    r.push_back(Arrow(-4500, 7500, 90, 200, 4, 2));
    // This tip sits at the end of the arc: -7000 + 2500 * cos 15 = -4585 and 7500 + 2500 * sin 15
    // = 8147. The base points back along the curve, at 15 + 270 = 285 degrees; the arrow at the
    // start of the arc has 90 for the same reason.
    r.push_back(Arrow(-4585, 8147, 285, 200, 4, 2));
    r.push_back(DimText(-4300, 7700, 200, "15°", 4, 2));

    // Symbols on paper scale (level 0): north arrow, section marks, the title block.
    r.push_back(Ref("NORDPF", 14000, 7500, 0, 0, Paper));
    r.push_back(Designated(Ref("SCHNITT", -3800, 4500, 0, 0, Paper), "A", 1, 0, 200));
    // The negative scale reverses the mark's direction, so from the right-hand side it faces back
    // towards the plan. Both marks are A 1 because they are the two ends of one cut.
    r.push_back(Designated(Ref("SCHNITT", 12800, 4500, 0, 0, -Paper), "A", 1, 0, 200));
    r.push_back(Ref("SCHRIFTF", 3000, -5000, 0, 0, Paper));
    // The title block's top label has its baseline at 450, so its row here lies at -5000 + 450 * 5
    // = -2750. The height of 175 is likewise 35 * 5, to match the labels.
    r.push_back(Text(6200, -2750, 175, "Haus Muster", 0));

    // An element of the CAD system that this program passes over.
    DrawingRecord other = Base(ElementType::Type10, 6000, 4500, 1);
    // Each of these bytes holds its own index, so a copy that loses or shifts one of them can be
    // told from the original.
    for (size_t i = 11; i < 35; ++i) other.bytes[i] = static_cast<uint8_t>(i);
    r.push_back(other);

    SampleFile s;
    s.name = "HAUS";
    // One unit is 1 mm here against 0.1 mm in Plate, which is why part macros need the scale 0.1
    // in this drawing and none in the other.
    s.unitLength = 1.0;
    s.displayScale = 18;
    s.standardTextHeight = 200;
    s.records = std::move(r);
    return s;
}

// ---------------------------------------------------------------------------------------
// PLATTE: a flange plate 200 x 120 x 10 mm, 1:1 in 0.1 mm units, top and side view.

SampleFile Plate() {
    Records r;
    // Outline with rounded corners (level 1, 0.7 mm).
    r.push_back(Line(100, 0, 1900, 0, 1, 0, 7));
    r.push_back(Line(2000, 100, 2000, 1100, 1, 0, 7));
    r.push_back(Line(1900, 1200, 100, 1200, 1, 0, 7));
    r.push_back(Line(0, 1100, 0, 100, 1, 0, 7));
    // The straight edges stop 100 short of the corners and the arcs fill in: this one, about
    // (1900, 100), runs from (1900, 0) to (2000, 100). A different corner radius means changing
    // the edges, the arcs and the R10 dimension together.
    r.push_back(Arc(1900, 100, 100, 100, 270, 360, 1, 0, 0, 7));
    r.push_back(Arc(1900, 1100, 100, 100, 0, 90, 1, 0, 0, 7));
    r.push_back(Arc(100, 1100, 100, 100, 90, 180, 1, 0, 0, 7));
    r.push_back(Arc(100, 100, 100, 100, 180, 270, 1, 0, 0, 7));

    // Fixing holes with their numbers (macros, level 6).
    const std::pair<long, long> holes[] = {{200, 200}, {1800, 200}, {200, 1000}, {1800, 1000}};
    // Numbers the holes B 1 to B 4 in the order of the array.
    uint16_t n = 1;
    for (const auto& [x, y] : holes)
        r.push_back(Designated(Ref("BOHRUNG", x, y, 6), "B", n++, 60, 60));
    r.push_back(Ref("SCHEIBE", 1800, 200, 6));
    r.push_back(Ref("MUTTER", 1800, 200, 6, 15));

    // Centre bore 40 mm, bolt circle of six 6.6 mm holes.
    r.push_back(RoundRing(1000, 600, 400, 400, 1));
    // Scale 2 stretches the arms from 200 to 400, so the cross extends past the bolt circle of
    // radius 300.
    r.push_back(Ref("ACHSKRZ", 1000, 600, 3, 0, 2.0));
    r.push_back(Circle(1000, 600, 300, 3, LineType::DashDot));
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees keeps the six holes off the horizontal axis. The first lies at
        // (1000 + 260, 600 + 150) = (1260, 750).
        const double a = (30.0 + 60.0 * i) * 3.14159265358979323846 / 180.0;
        r.push_back(RoundRing(1000 + std::lround(300 * std::cos(a)),
                              600 + std::lround(300 * std::sin(a)), 66, 66, 1));
    }
    // Boss, slot, pocket, groove, marking field.
    r.push_back(OctagonRing(400, 600, 240, 140, 1, 0));
    r.push_back(Ref("LANGLOCH", 1600, 600, 6));
    r.push_back(SquareRing(700, 150, 150, 110, 1, 45));
    r.push_back(Oblong(1300, 1050, 60, 200, 1, 90));
    r.push_back(Rect(1100, 60, 480, 160, 1, 0, 5));
    r.push_back(Text(1130, 120, 35, "PL 200x120x10", 5));
    r.push_back(Rect(400, 880, 120, 80, 1, 10, 0, true));

    // Side view below (level 7) with hidden bores (level 2) and centre lines (level 3).
    r.push_back(Rect(0, -250, 2000, 100, 7, 0, 7));
    // Each pair is the projection of a bore from the top view: 200 and 1800 with 50 either way for
    // the fixing holes, and 1000 with 200 either way for the centre bore.
    for (long x : {150L, 250L, 1750L, 1850L, 800L, 1200L})
        r.push_back(Line(x, -250, x, -150, 2, LineType::Dashed));
    for (long x : {200L, 1000L, 1800L}) r.push_back(Line(x, -290, x, -110, 3, LineType::DashDot));
    // Turned by 270 degrees, the shank points down: it enters at the upper face, y = -150, and
    // ends at -550, while the head sits above the plate.
    r.push_back(Ref("SCHRAUBE", 200, -150, 6, 270));

    // Dimensions (level 4).
    r.push_back(Dimension(0, -700, 0, 2000, "200", 4));
    // Lengths are in units of 0.1 mm and the texts in mm, so 1200 reads 120.
    r.push_back(Dimension(2250, 0, 90, 1200, "120", 4));
    r.push_back(Dimension(200, 1350, 0, 1600, "160", 4));
    r.push_back(Dimension(0, 1350, 0, 200, "20", 4, 0.8));
    r.push_back(Dimension(-150, -250, 90, 100, "10", 4));
    // Diameter of the centre bore, taken apart.
    r.push_back(DimLine(800, 600, 1200, 600, 4, 1));
    // The tips lie on the edge of the bore, 200 either side of its centre at x = 1000, and the
    // bases point inwards.
    r.push_back(Arrow(800, 600, 0, 35, 4, 1));
    r.push_back(Arrow(1200, 600, 180, 35, 4, 1));
    r.push_back(DimText(880, 620, 35, "φ40", 4, 1));  // CP437 237, the diameter sign
    // Corner radius.
    r.push_back(DimLine(1900, 1100, 1971, 1171, 4, 2));
    // The tip is on the rounded corner: 100 * cos 45 degrees = 71 from the arc's centre at (1900,
    // 1100) in both directions. The base points back to that centre, at 225 degrees.
    r.push_back(Arrow(1971, 1171, 225, 35, 4, 2));
    r.push_back(DimText(1720, 1130, 35, "R10", 4, 2));
    // Angle of the pocket.
    r.push_back(DimArc(700, 150, 200, 0, 45, 4, 3));
    // The leg along the x axis runs to 930, 30 past the arc, which crosses it at 700 + 200 = 900.
    r.push_back(DimLine(700, 150, 930, 150, 4, 3));
    r.push_back(DimText(930, 200, 35, "45°", 4, 3));

    // Notes and symbols (level 5 / 0).
    r.push_back(Ref("RAUHEIT", 1500, 1200, 0));
    // Turned by 315 degrees, the arrow points down to the right at the plate's edge region; its
    // tail ends near (459, 1441), beside the note about the edges.
    r.push_back(Ref("PFEIL", 600, 1300, 0, 315));
    r.push_back(Text(350, 1450, 35, "Kanten entgr.", 5));
    r.push_back(Text(2400, 100, 35, "Werkstoff S235", 5, 90));
    r.push_back(Text(2600, 100, 35, "SPIEGEL", 5, 90, TextFlags::Mirrored));
    r.push_back(Text(700, -130, 35, "Seitenansicht", 5));
    r.push_back(Ref("SCHRIFTF", 200, -1500, 0));
    // The title block is placed with scale 1, so its two upper rows have their baselines at -1500
    // + 450 = -1050 and -1500 + 310 = -1190.
    r.push_back(Text(650, -1050, 35, "Flanschplatte", 0));
    r.push_back(
        Text(650, -1190, 35, "P-4711", 0, 0, TextFlags::Proportional | TextFlags::SecondFont));

    // A deleted element: no reader takes it.
    DrawingRecord deleted = Line(0, 0, 2000, 1200, 1);
    // WriteSampleFile still writes this record, since it writes whatever the sample holds; the
    // filter is in ElementsOf.
    deleted.SetStatus(1);
    r.push_back(deleted);

    SampleFile s;
    s.name = "PLATTE";
    s.unitLength = 0.1;
    s.displayScale = 75;
    s.standardTextHeight = 35;
    s.records = std::move(r);
    return s;
}

// ---------------------------------------------------------------------------------------
// Writing

// The installation record that the configuration step (which runs first) has written.
void LoadInstallInfoFrom(const std::filesystem::path& file, InstallInfo& info) {
    std::string bytes;
    // The size is looked at only after a successful read. A longer file is accepted and its first
    // InstallInfoSize bytes are used. The record is touched only after both checks, so a failure
    // leaves info as it was.
    if (ReadWholeFile(ProgramPathOf(file), bytes) != 0 || bytes.size() < InstallInfoSize)
        throw std::runtime_error(file.string() +
                                 ": no installation record to take the header from");
    std::copy_n(bytes.begin(), InstallInfoSize, info.bytes.begin());
}

// Restores what a step must not leave changed.
class SavedState {
  public:
    // Copies the shared installation record and I/O status; the destructor puts them back, also
    // when an exception leaves the scope.
    SavedState() : info_(TheInstallInfo()), io_(Io()) {}
    ~SavedState() {
        TheInstallInfo() = info_;
        Io() = io_;
    }
    // A copy would write the saved state back a second time, at the end of its own lifetime.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

  private:
    InstallInfo info_;
    IoStatus io_;
};

}  // namespace

// Builds the library afresh on each call. The names serve twice, as file names and as the targets
// of the references in House and Plate, so a renamed macro has to be renamed there too.
std::vector<SampleFile> SampleMacros() {
    return {
        Door("TUER80", 8000),
        Door("TUER90", 9000),
        DoubleDoor(),
        Window("FENSTER1", 10000),
        Window("FENSTER2", 15000),
        Toilet(),
        Washbasin(),
        Bathtub(),
        Shower(),
        Sink(),
        Stove(),
        Fridge(),
        Bed(),
        Table(),
        Chair(),
        Stairs(),
        Radiator(),
        Bolt(),
        Nut(),
        Washer(),
        Pin(),
        Hole(),
        Slot(),
        OctagonBar(),
        Rivet(),
        ArrowSymbol(),
        NorthArrow(),
        SectionMark(),
        LevelMark(),
        Roughness(),
        WeldMark(),
        AxisCross(),
        TitleBlock(),
        Socket(),
        Lamp(),
        Switch(),
    };
}

std::vector<SampleFile> SampleDrawings() {
    return {House(), Plate()};
}

// Returns copies in file order, without the records that IsElement turns down. Comparing with what
// a reader delivers needs this list, not sample.records.
std::vector<DrawingRecord> ElementsOf(const SampleFile& sample) {
    std::vector<DrawingRecord> out;
    for (const DrawingRecord& r : sample.records)
        if (IsElement(r)) out.push_back(r);
    return out;
}

// Needs the installation record to be loaded, because the header starts from its template. The
// header variable is not passed on: the three values set here can reach WriteDrawingPrologue only
// through that shared record, so the call leaves the record changed for whoever uses it next.
void WriteSampleFile(const std::string& dir, const SampleFile& sample) {
    DrawingHeader header = HeaderTemplate();
    header.SetUnitLength(sample.unitLength);
    header.SetDisplayScale(sample.displayScale);
    header.SetStandardTextHeight(sample.standardTextHeight);

    const std::string path = ProgramPathOf(std::filesystem::path(dir) / (sample.name + ".BLD"));
    DrawingFile file;
    if (const int code = file.file.Open(path, OpenMode::Replace))
        throw std::runtime_error("cannot create " + path + " (" + std::to_string(code) + ")");
    // The writing calls report through this shared status and return nothing that is checked here.
    // It is cleared first so that an earlier failure is not taken for one of this file.
    IoCode() = 0;
    IoOk() = true;
    WriteDrawingPrologue(file);
    for (const DrawingRecord& r : sample.records) WriteRecord(file, r);
    if (!IoOk()) {
        // The code is read before the file is discarded, so the message names the failure of the
        // write itself.
        const int code = IoCode();
        file.file.Discard();
        throw std::runtime_error("cannot write " + path + " (" + std::to_string(code) + ")");
    }
    // Closing has its own result, since output can still fail at that point.
    if (const int code = file.file.Close())
        throw std::runtime_error("cannot close " + path + " (" + std::to_string(code) + ")");
}

// Writes the macros and then the drawings, with the record from TRV.INF standing in the shared
// state meanwhile. The saved state comes first, so that the caller's record and I/O status return
// on every way out, including a failed load.
void WriteSampleLibrary(const std::string& installDir) {
    const SavedState saved;
    const auto root = std::filesystem::absolute(installDir).lexically_normal();
    const auto library = root / "MAKROS";
    const auto drawings = root / "ZEICHNG";
    std::filesystem::create_directories(library);
    std::filesystem::create_directories(drawings);
    LoadInstallInfoFrom(root / "TRV.INF", TheInstallInfo());
    // A separate copy of the record as loaded, because the shared one changes with each file
    // written.
    const InstallInfo installed = TheInstallInfo();
    for (const SampleFile& m : SampleMacros()) {
        // Puts the loaded record back before each file, so that no sample inherits the unit
        // length, display scale or text height of the one before it.
        TheInstallInfo() = installed;
        WriteSampleFile(library.string(), m);
    }
    for (const SampleFile& d : SampleDrawings()) {
        TheInstallInfo() = installed;
        WriteSampleFile(drawings.string(), d);
    }
}

namespace {
// Rank 50 places this after the configuration step with rank 10, which writes the TRV.INF that is
// read here.
const Step sampleDrawingsStep("sample drawings", 50, WriteSampleLibrary);
}  // namespace

}  // namespace hp::demo
