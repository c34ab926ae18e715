#include "dxfin/base_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/real6.h"
#include "frame/config.h"

namespace hp {
namespace {

// One place is counted for the sign even when the number is positive: 25.4 has four characters and
// gives 5, while -2.5 uses its place and gives 4. Zero gives 3, one more than a single digit and
// the sign place.
TEST(SignificantLength, CountsSignPlaceDigitsAndPoint) {
    EXPECT_EQ(SignificantLength(25.4), 5);
    EXPECT_EQ(SignificantLength(10), 3);
    EXPECT_EQ(SignificantLength(-2.5), 4);
    EXPECT_EQ(SignificantLength(0), 3);
    EXPECT_EQ(SignificantLength(1.0 / 3), 17);
}

// The extents in both directions, then the expected unit, factor, range and inch mark.
struct ProposalCase {
    double dx, dy;
    double unit, factor, low, high;
    bool inch;
};

// In these rows the upper limit is 250 times the unit, capped at 1000: 0.25 gives 62.5, but 250
// gives 1000. With an extent, the lower limit is the unit divided by 2.5, so 0.25 gives 0.1.
TEST(ProposeBaseUnit, SeriesFactorAndRange) {
    const ProposalCase cases[] = {
        // Extent 1000: start 0.001, the series up to 0.25.
        {1000, 500, 0.25, 1, 0.1, 62.5, false},
        // The taller direction counts.
        {500, 1000, 0.25, 1, 0.1, 62.5, false},
        // 254 is 100 after division by 2.54: the series starts at 0.00254.
        {254, 10, 0.0635, 1, 0.0254, 15.875, true},
        // Large: the unit comes back into 0.001...1000 through the factor.
        {1e8, 0, 250, 100, 100, 1000, false},
        // Small: the factor goes below 1.
        {0.001, 0, 0.0025, 1e-4, 0.001, 0.625, false},
        // No extent: unit 1, factor 1.
        {0, 0, 1, 1, 0.001, 250, false},
    };
    for (const ProposalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " x " << c.dy);
        const BaseUnitProposal p = ProposeBaseUnit(c.dx, c.dy);
        // The tolerance is relative because the expected values run from 1e-4 to 1000, and one
        // absolute bound would not suit both ends.
        EXPECT_NEAR(p.unit, c.unit, c.unit * 1e-9);
        EXPECT_NEAR(p.factor, c.factor, c.factor * 1e-9);
        EXPECT_NEAR(p.low, c.low, c.low * 1e-9);
        EXPECT_NEAR(p.high, c.high, c.high * 1e-9);
        EXPECT_EQ(p.inch, c.inch);
    }
}

TEST(ProposeBaseUnit, ExtentThatIsNoNumberGetsTheUnitOfNoExtent) {
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest doubles too: their start value underflows to 0 (the proposal never ended).
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (double d : {-2e30, inf, std::nan(""), tiny, 1e4 * tiny}) {
        const BaseUnitProposal p = ProposeBaseUnit(d, d);
        EXPECT_EQ(p.unit, 1);
        EXPECT_EQ(p.factor, 1);
    }
}

// The installation fields the area depends on, followed by the expected size in pixels.
struct AreaCase {
    uint8_t driver;
    uint16_t mode, customWidth, customHeight;
    uint8_t extraRows;
    double aspect;
    int width, height;
};

TEST(GraphicsScreenArea, ByDriverModeAndAspect) {
    // The custom size replaces the fixed one in the rows with mode 800, and the extra rows flag
    // adds 24 pixels to the height there, 712 to 736. Drivers 7 and 255 share the same default
    // area. An aspect of 2 halves the height, 292 to 146, and leaves the width alone.
    const AreaCase cases[] = {
        {0, 0, 0, 0, 0, 1, 568, 168},
        {4, 0, 0, 0, 0, 1, 568, 168},
        {1, 0, 0, 0, 0, 1, 648, 292},
        {2, 480, 0, 0, 0, 1, 568, 424},
        {2, 481, 0, 0, 0, 1, 568, 424},
        {2, 528, 0, 0, 0, 1, 568, 472},
        {2, 200, 0, 0, 0, 1, 568, 168},
        {2, 800, 0, 0, 0, 1, 728, 544},
        {2, 7, 0, 0, 0, 1, 568, 294},
        {2, 800, 1024, 768, 0, 1, 952, 712},
        {2, 800, 1024, 768, 1, 1, 952, 736},
        {3, 0, 0, 0, 0, 1, 568, 344},
        {5, 0, 0, 0, 0, 1, 900, 700},
        {6, 0, 0, 0, 0, 1, 568, 424},
        {255, 0, 0, 0, 0, 1, 568, 294},
        {7, 0, 0, 0, 0, 1, 568, 294},
        // The height in square pixels; an aspect of 0 counts as 1.
        {1, 0, 0, 0, 0, 2, 648, 146},
        {1, 0, 0, 0, 0, 0, 648, 292},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver " << int(c.driver) << " mode " << c.mode);
        InstallInfo info;
        info.SetU8(InstallInfo::GraphicsDriver, c.driver);
        info.SetU16(InstallInfo::GraphicsMode, c.mode);
        info.SetU16(InstallInfo::CustomScreenWidth, c.customWidth);
        info.SetU16(InstallInfo::CustomScreenHeight, c.customHeight);
        info.SetU8(InstallInfo::ExtraRowsFlag, c.extraRows);
        // The aspect is kept as a Real6 inside the installation data; 0, 1 and 2 are exact in that
        // format, so no rounding enters the heights.
        EncodeReal6(c.aspect, info.At(InstallInfo::PixelAspect));
        const ScreenArea a = GraphicsScreenArea(info);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.height, c.height);
    }
}

TEST(BaseUnitHeader, TextHeightAndDisplayScaleFromTheExtents) {
    // hypot(1000, 500) = 1118: sqrt(2.236) * 4 = 5.98 -> 6, doubled.
    EXPECT_EQ(StandardTextHeightFor(1000, 500, 4), 12);
    EXPECT_EQ(StandardTextHeightFor(0, 0, 4), 6);           // at least 6
    EXPECT_EQ(StandardTextHeightFor(1e9, 1e9, 1000), 250);  // at most 250
    // 4000 x 2000 units on 568 x 294 pixels: min(55.9, 54.0).
    EXPECT_EQ(DisplayScaleFor(1000, 500, 4, ScreenArea{568, 294}), 54);
    // No extent: each side counts at least one unit; at most 8000.
    EXPECT_EQ(DisplayScaleFor(0, 0, 1, ScreenArea{568, 294}), 8000);
    // By the ratio of the case above, 1e7 units across would give a scale of about 0.02; the
    // result stops at the lower bound of 10.
    EXPECT_EQ(DisplayScaleFor(1e7, 1e7, 1, ScreenArea{568, 294}), 10);
}

}  // namespace
}  // namespace hp
