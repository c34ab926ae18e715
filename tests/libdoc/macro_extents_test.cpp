/*
 * Checks the bounding box computed for macro drawings at two levels. Single element records go to
 * ExtendByElement, and whole macro files written to a temporary directory go to MacroExtents.
 * Small builders turn plain numbers into records, so a table row shows just the geometry that
 * matters. Each element case starts from a fresh ExtentsBox because the function widens the box it
 * is given. The file tests share one fixture, whose Measure leaves its results in the unit length
 * and box members for the test to inspect.
 */
#include "drawing/macro_extents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "libdoc/macro_files.h"
#include "platform/files.h"
#include "program/modules.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::MacroArc;
using test::MacroElement;
using test::MacroFileBytes;
using test::MacroLine;

// Both sizes are parameters because the ring types differ in which one counts. A round ring with
// sizes 20 and 4 at (50, 50) is expected to span 40 to 60, so size1 decides, while the square ring
// follows size2.
DrawingRecord Ring(uint8_t type, int x, int y, int size1, int size2, int angle = 0) {
    DrawingRecord r = MacroElement(type, x, y, 1, angle);
    r.SetSize1(static_cast<int16_t>(size1));
    r.SetSize2(static_cast<int16_t>(size2));
    return r;
}

// A size may be negative, and its magnitude is what counts: x 10 with width -30 is expected to
// span 10 to 40, not -20 to 10.
DrawingRecord Rect(int x, int y, int sx, int sy, int angle = 0) {
    DrawingRecord r = MacroElement(ElementType::Rectangle, x, y, 1, angle);
    r.SetSizeX(static_cast<int16_t>(sx));
    r.SetSizeY(static_cast<int16_t>(sy));
    return r;
}

// The flags change the size expected for "ABCD" at height 10. Value 0 gives one height per
// character (40 by 10), 4 scales both directions by 0.75 (30 by 7.5), 12 scales them by 0.75 twice
// (22.5 by 5.625), and 2 runs the text to the left of its origin.
DrawingRecord Text(uint8_t type, int x, int y, double height, const char* text, uint8_t flags,
                   int angle = 0) {
    DrawingRecord r = MacroElement(type, x, y, 1, angle);
    r.SetTextHeight(height);
    r.SetTextFlags(flags);
    r.SetText(text);
    return r;
}

DrawingRecord Dimension(int length, const char* text, double symbolScale, int angle = 0) {
    DrawingRecord r = MacroElement(ElementType::Dimension, 0, 0, 1, angle);
    r.SetDimLength(static_cast<int16_t>(length));
    r.SetSymbolScale(symbolScale);
    r.SetText(text);
    return r;
}

DrawingRecord Arrow(double length, int angle) {
    DrawingRecord r = MacroElement(ElementType::Arrow, 0, 0, 1, angle);
    r.SetArrowLength(length);
    return r;
}

DrawingRecord OfType(uint8_t type) {
    return MacroElement(type, 500, 500);
}

struct BoxCase {
    const char* what;
    DrawingRecord element;
    double xmin, ymin, xmax, ymax;
};

TEST(ElementExtents, EachElementTypeAddsItsPoints) {
    // With height 18 this is 5.94; the case with symbol scale 2 expects twice that, 11.88.
    const double b = 0.33 * 18;  // dimension arrow half-width at standard text height 18
    // Expected corners are worked out by hand. A line grows by its whole pen width (10 gives -10
    // to 110), an arc by half of it (pen 4 turns radius 30 into 32). The arc from 300 to 30
    // degrees passes 0, so x reaches 30, while its ends give x 15 at 300 degrees and y 15 at 30
    // degrees. The square ring of 20 turned by 45 degrees reaches half its diagonal, 10 times the
    // square root of 2.
    const std::vector<BoxCase> cases = {
        {"line with pen width 10", MacroLine(0, 0, 100, 0, 10), -10, -10, 110, 10},
        {"line without pen width", MacroLine(5, 7, -3, 2), -3, 2, 5, 7},
        {"full circle r 30", MacroArc(0, 0, 30, 30, 0, 360), -30, -30, 30, 30},
        {"circle grows by half its pen", MacroArc(0, 0, 30, 30, 0, 360, 0, 4), -32, -32, 32, 32},
        {"quarter arc, centre not added", MacroArc(100, 100, 30, 30, 0, 90), 100, 100, 130, 130},
        {"arc across 0 degrees", MacroArc(0, 0, 30, 30, 300, 30), 15, -30 * 0.8660254037844386, 30,
         15},
        {"arc turned by 90", MacroArc(0, 0, 10, 10, 0, 90, 90), -10, 0, 0, 10},
        {"ellipse", MacroArc(0, 0, 40, 10, 0, 360), -40, -10, 40, 10},
        {"round ring: square of size1", Ring(ElementType::RoundRing, 50, 50, 20, 4), 40, 40, 60,
         60},
        {"octagon ring", Ring(ElementType::OctagonRing, 0, 0, 10, 30, 45), -5, -5, 5, 5},
        {"oblong", Ring(ElementType::Oblong, 0, 0, 8, 8, 90), -4, -4, 4, 4},
        {"square ring: size2, turned", Ring(ElementType::SquareRing, 0, 0, 99, 20, 45),
         -14.142135623730951, -14.142135623730951, 14.142135623730951, 14.142135623730951},
        {"rectangle with negative size", Rect(10, 10, -30, 20), 10, 10, 40, 30},
        {"rectangle turned by 90", Rect(0, 0, 30, 20, 90), -20, 0, 0, 30},
        {"fixed-pitch text", Text(ElementType::Text, 0, 0, 10, "ABCD", 0), 0, 0, 40, 10},
        {"proportional text", Text(ElementType::Text, 0, 0, 10, "ABCD", 4), 0, 0, 30, 7.5},
        {"proportional condensed", Text(ElementType::Text, 0, 0, 10, "ABCD", 12), 0, 0, 22.5,
         5.625},
        {"mirrored text", Text(ElementType::Text, 0, 0, 10, "ABCD", 2), -40, 0, 0, 10},
        {"dimension text", Text(ElementType::DimensionText, 5, 5, 10, "12", 0), 5, 5, 25, 15},
        {"arrow: tip and head", Arrow(100, 0), 0, -13, 100, 13},
        {"arrow turned by 90", Arrow(100, 90), -13, 0, 13, 100},
        // Text 54 wide fits between the arrows of 200: line 0..200, text at 73..127.
        {"dimension, arrows inside", Dimension(200, "200", 1), 0, -b, 200, 19},
        // Text 36 does not fit into 50: line from -36 to 109, text from 69.
        {"dimension, arrows outside", Dimension(50, "50", 1), -36, -b, 109, 19},
        {"dimension scaled by 2", Dimension(50, "50", 2), -72, -2 * b, 218, 38},
    };
    for (const BoxCase& c : cases) {
        // Every row runs through the same four expectations, so the trace is what names the row
        // that failed.
        SCOPED_TRACE(c.what);
        ExtentsBox box;
        // The last argument is the standard text height that the dimension rows are calculated
        // with.
        ExtendByElement(box, c.element, 18);
        EXPECT_NEAR(box.xmin, c.xmin, 1e-9);
        EXPECT_NEAR(box.ymin, c.ymin, 1e-9);
        EXPECT_NEAR(box.xmax, c.xmax, 1e-9);
        EXPECT_NEAR(box.ymax, c.ymax, 1e-9);
    }
}

TEST(ElementExtents, SomeElementsAddNothing) {
    for (const uint8_t type :
         {ElementType::MacroRef, ElementType::Type10, ElementType::Type15, ElementType::Type16}) {
        ExtentsBox box;
        ExtendByElement(box, OfType(type), 18);
        // The cast makes the type print as a number; a uint8_t would be streamed as a character.
        EXPECT_TRUE(box.Empty()) << int(type);
    }
    // The level byte is taken as signed: 100 to 127 are left out, 128 and above count.
    for (const int level : {0, 31, 99, 100, 127, 128, 200}) {
        ExtentsBox box;
        ExtendByElement(box, MacroLine(0, 0, 10, 10, 0, level), 18);
        // As a signed byte, 128 reads as -128 and 200 as -56. Both lie below 100, so those lines
        // count.
        EXPECT_EQ(box.Empty(), level >= 100 && level <= 127) << level;
    }
}

TEST(ElementExtents, ArcIsSampledMoreFinelyTheLargerItIs) {
    // A quarter arc from 10 to 100 degrees: the point at 90 degrees is only met when the
    // step divides 80; steps are 30 (r <= 5), 20, 10 and 5 (r > 25).
    for (const auto& [radius, meetsTop] :
         std::vector<std::pair<int, bool>>{{5, false}, {10, true}, {30, true}}) {
        ExtentsBox box;
        ExtendByElement(box, MacroArc(0, 0, radius, radius, 10, 100), 18);
        // The comparison is exact on purpose: a sample at 90 degrees yields the full radius. With
        // radius 5 the samples fall at 10, 40, 70 and 100 degrees, and the highest is 5 x sin 100,
        // about 4.92.
        EXPECT_EQ(box.ymax == radius, meetsTop) << radius << ": " << box.ymax;
    }
}

class MacroExtentsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetThroughDrawing(); }
    void TearDown() override { ClearFaults(); }

    // Writes the bytes under the given name and measures that file. Tests for a missing file, a
    // directory or a pipe call MacroExtents directly, since this helper would create a regular
    // file.
    bool Measure(const std::string& name, const std::string& bytes) {
        dir_.Write(name, bytes);
        return MacroExtents(dir_.File(name), unitLength_, box_, files_);
    }

    test::TempDir dir_;
    // Starts at a value that no macro here carries, so a unit length left unset shows up.
    double unitLength_ = -1;
    ExtentsBox box_;
    UnattendedFileQuestions files_;
};

TEST_F(MacroExtentsTest, ReadsTheUnitLengthAndBoxesTheElements) {
    // Status 1 marks the record as deleted. If it were counted, the box would reach down to -500.
    DrawingRecord deleted = MacroLine(-500, -500, 0, 0);
    deleted.SetStatus(1);
    // The circle supplies -30 on the left and below, the line supplies 40 at the top, and both
    // reach 30 on the right.
    EXPECT_TRUE(Measure("M.BLD", MacroFileBytes(0.2, {MacroLine(1, 2, 30, 40), deleted,
                                                      MacroArc(0, 0, 30, 30, 0, 360)})));
    EXPECT_NEAR(unitLength_, 0.2, 1e-12);
    EXPECT_EQ(box_.xmin, -30);
    EXPECT_EQ(box_.ymin, -30);
    EXPECT_EQ(box_.xmax, 30);
    EXPECT_EQ(box_.ymax, 40);
}

TEST_F(MacroExtentsTest, DimensionsAreLaidOutWithTheMacrosStandardTextHeight) {
    DrawingRecord dim = MacroElement(ElementType::Dimension, 0, 0);
    dim.SetDimLength(200);
    dim.SetSymbolScale(1);
    dim.SetText("200");
    // The trailing 10 goes into the file's header. With the default of 18 the arrows would reach
    // -5.94 instead of -3.3.
    EXPECT_TRUE(Measure("DIM.BLD", MacroFileBytes(0.1, {dim}, 10)));
    EXPECT_NEAR(box_.ymin, -3.3, 1e-9);  // the arrows: 0.33 x 10
    EXPECT_EQ(box_.ymax, 11);            // the text: from 1, 10 high
}

TEST_F(MacroExtentsTest, PrologueOnlyGivesTrueAndTheInitialBox) {
    EXPECT_TRUE(Measure("EMPTY.BLD", MacroFileBytes(0.1, {})));
    // The initial box is inside out, minimum above maximum, so the first point added replaces all
    // four sides.
    EXPECT_EQ(box_.xmin, 327670);
    EXPECT_EQ(box_.ymin, 327670);
    EXPECT_EQ(box_.xmax, -327670);
    EXPECT_EQ(box_.ymax, -327670);
}

TEST_F(MacroExtentsTest, UnreadableMacrosGiveFalseWithoutEndingTheProgram) {
    // Six records: the header, four more of the prologue and one line. The cases below cut this
    // string short or lengthen it.
    const std::string good = MacroFileBytes(0.1, {MacroLine(0, 0, 10, 10)});
    EXPECT_FALSE(MacroExtents(dir_.File("MISSING.BLD"), unitLength_, box_, files_));
    EXPECT_FALSE(Measure("HEADER.BLD", good.substr(0, RecordSize)));
    EXPECT_FALSE(Measure("SHORT.BLD", good.substr(0, 10)));
    EXPECT_FALSE(Measure("NOTHING.BLD", ""));
    // Three extra bytes leave a length that is no multiple of the record size, which is refused
    // although all the records before them are complete.
    EXPECT_FALSE(Measure("PARTIAL.BLD", good + "xyz"));
    dir_.MakeDir("DIR.BLD");
    EXPECT_FALSE(MacroExtents(dir_.File("DIR.BLD"), unitLength_, box_, files_));
    // A pipe would block the read for ever.
    ASSERT_EQ(::mkfifo(dir_.File("PIPE.BLD").c_str(), 0666), 0);
    EXPECT_FALSE(MacroExtents(dir_.File("PIPE.BLD"), unitLength_, box_, files_));

    dir_.Write("BROKEN.BLD", good);
    // One read fails with code 154. The second call on the same file succeeds, which shows that
    // the bytes were good and the fault alone caused the refusal.
    InjectFault(FileOp::Read, "BROKEN.BLD", 154, 1);
    EXPECT_FALSE(MacroExtents(dir_.File("BROKEN.BLD"), unitLength_, box_, files_));
    EXPECT_TRUE(MacroExtents(dir_.File("BROKEN.BLD"), unitLength_, box_, files_))
        << "the fault was used up";
}

}  // namespace
}  // namespace hp
