#include "drawing/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hp {
namespace {

TEST(Real6, KnownBytePatternsBothWays) {
    struct Case {
        double value;
        Real6 bytes;
    };
    const Case cases[] = {
        {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
        {2.5, {0x82, 0x00, 0x00, 0x00, 0x00, 0x20}},
        {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        {-0.75, {0x80, 0x00, 0x00, 0x00, 0x00, 0xC0}},
        {100.0, {0x87, 0x00, 0x00, 0x00, 0x00, 0x48}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeReal6(c.value), c.bytes) << c.value;
        // 0.1 is no Real6: it reads back as the nearest one.
        EXPECT_NEAR(DecodeReal6(c.bytes), c.value, std::fabs(c.value) * std::ldexp(1.0, -40));
        if (c.value != 0.1) {
            EXPECT_EQ(DecodeReal6(c.bytes), c.value);
        }
    }
}

TEST(Real6, ExponentZeroIsZeroWhateverTheOtherBytes) {
    EXPECT_EQ(DecodeReal6(Real6{0x00, 0xFF, 0x12, 0x34, 0x56, 0xFF}), 0.0);
}

TEST(Real6, RoundTripIsExactForEveryReal6AndNearestOtherwise) {
    const double values[] = {1e-30, 1e30, 123.456, -7.25e-5, 32767.0, 1.0 / 3.0, 6.02e23};
    for (double v : values) {
        const double back = DecodeReal6(EncodeReal6(v));
        EXPECT_NEAR(back, v, std::fabs(v) * std::ldexp(1.0, -40)) << v;  // half a unit
        EXPECT_EQ(EncodeReal6(back), EncodeReal6(v)) << v;               // a Real6 stays
    }
    // 1 + 2^-40 lies halfway between two Real6: the even fraction (1.0) wins; just above
    // the half goes up.
    EXPECT_EQ(DecodeReal6(EncodeReal6(1.0 + std::ldexp(1.0, -40))), 1.0);
    EXPECT_EQ(DecodeReal6(EncodeReal6(1.0 + std::ldexp(1.0, -40) + std::ldexp(1.0, -50))),
              1.0 + std::ldexp(1.0, -39));
    // Rounding up across a power of two raises the exponent.
    EXPECT_EQ(EncodeReal6(2.0 - std::ldexp(1.0, -45)), EncodeReal6(2.0));
}

TEST(Real6, OutOfRangeAndNonFiniteValues) {
    const double largest = DecodeReal6(Real6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_NEAR(largest, std::ldexp(1.0, 127), std::ldexp(1.0, 90));
    const double smallest = std::ldexp(1.0, -128);
    EXPECT_EQ(DecodeReal6(EncodeReal6(smallest)), smallest);

    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {1e-40, 0.0},
        {0.75 * smallest, smallest},  // below the smallest: the nearer of 0 and it
        {-0.51 * smallest, -smallest},
        {0.5 * smallest, 0.0},
        {-1e-300, 0.0},
        {1e39, largest},
        {-1e300, -largest},
        {inf, largest},
        {-inf, -largest},
        {-0.0, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::denorm_min(), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeReal6(EncodeReal6(c.in)), c.out) << c.in;
    EXPECT_EQ(EncodeReal6(-0.0), Real6{});  // no negative zero on disk
}

}  // namespace
}  // namespace hp
