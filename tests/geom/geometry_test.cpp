/*
 * Pins down the angle, rounding, rotation and point helpers at the values where they are easiest
 * to get wrong: zero vectors, full turns, halves, infinities and crossed bounds. The table tests
 * send each row through one function, on a fresh copy where that function changes its argument in
 * place. Rotation is different: SetRotation leaves a rotation behind that later ApplyRotation
 * calls use, so its test resets the state at both ends. EXPECT_EQ on a double marks a result that
 * must be exact, EXPECT_NEAR one that may be off by rounding.
 */
#include "geom/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hp {
namespace {

constexpr double Pi = 3.14159265358979323846;

TEST(VectorAngle, DirectionsOfTheAxesDiagonalsAndZero) {
    struct Case {
        double dx, dy, expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 5, Pi / 2},      {0, -5, 3 * Pi / 2},     {-1, 0, Pi}, {1, -1, 7 * Pi / 4},
        {1, 0, 0}, {-1, 1, 3 * Pi / 4}, {1e-11, -3, 3 * Pi / 2},  // below the epsilon: an axis
    };
    // The tolerance is about one unit in the last place at 3 pi / 2, so the near-vertical case
    // passes only if its tiny dx is dropped: the true angle lies 3.3e-12 past the axis.
    for (const Case& c : cases)
        EXPECT_NEAR(VectorAngle(c.dx, c.dy), c.expected, 1e-15) << c.dx << "," << c.dy;
}

TEST(VectorAngle, StaysBelowAFullTurn) {
    // A direction a hair below +x must not come out as 2 pi.
    const double a = VectorAngle(1, -1e-17);
    EXPECT_GE(a, 0.0);
    // In a double, 2 pi - 1e-17 rounds to 2 pi itself, so this bound has to be strict.
    EXPECT_LT(a, 2 * Pi);
}

TEST(NormDegrees, ReducesIntoOneTurn) {
    struct Case {
        int16_t in, out;
    };
    // -32768 is the lowest int16_t and has no positive counterpart in 16 bits: 91 turns are 32760,
    // which leaves -8 and so 352.
    const Case cases[] = {{-90, 270}, {720, 0}, {359, 359}, {-360, 0}, {360, 0}, {-32768, 352}};
    for (const Case& c : cases) {
        int16_t a = c.in;
        NormDegrees(a);
        EXPECT_EQ(a, c.out) << c.in;
    }
}

TEST(NormDegreePair, EndAlwaysAfterStart) {
    struct Case {
        int16_t s, e, s2, e2;
    };
    // The results are those of reducing both angles and then adding 360 to an end that is not
    // above the start: 0, 360 becomes 0, 0 and then 0, 360. Equal angles therefore mean a full
    // turn, not an empty one.
    const Case cases[] = {
        {350, 10, 350, 370}, {10, 10, 10, 370},  {370, 20, 10, 20},
        {0, 360, 0, 360},    {-90, 0, 270, 360},
    };
    for (const Case& c : cases) {
        int16_t s = c.s, e = c.e;
        NormDegreePair(s, e);
        EXPECT_EQ(s, c.s2) << c.s << "," << c.e;
        EXPECT_EQ(e, c.e2) << c.s << "," << c.e;
    }
}

TEST(NormRadians, ReducesAndPairsGetAFullTurnWhenEqual) {
    double a = -Pi / 2;
    NormRadians(a);
    EXPECT_NEAR(a, 3 * Pi / 2, 1e-15);
    a = 5 * Pi;
    NormRadians(a);
    EXPECT_NEAR(a, Pi, 1e-14);

    double s = 1.0, e = 1.0;
    NormRadianPair(s, e);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_NEAR(e, 1.0 + 2 * Pi, 1e-15);
    s = 3 * Pi / 2, e = Pi / 2;  // across 0
    NormRadianPair(s, e);
    EXPECT_NEAR(e, 5 * Pi / 2, 1e-15);
}

TEST(RoundToInt, HalvesToEvenAndSaturatesWithoutMinus32768) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int16_t expected;
    };
    // Results stay within -32767 to 32767, so they can be negated without overflow. A NaN goes to
    // the end that its sign bit names.
    const Case cases[] = {
        {2.5, 2},           {3.5, 4},           {-2.5, -2},         {-3.5, -4},
        {0.4999, 0},        {-0.5, 0},          {1.5, 2},           {2.50001, 3},
        {16383.5, 16384},   {16384.5, 16384},   {16385.5, 16386},   {32766.4, 32766},
        {32766.5, 32766},   {32766.6, 32767},   {32767.0, 32767},   {32767.9, 32767},
        {-32766.6, -32767}, {-32768.0, -32767}, {-32767.5, -32767}, {40000, 32767},
        {-40000, -32767},   {1e300, 32767},     {inf, 32767},       {-inf, -32767},
        {nan, 32767},       {-nan, -32767},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}

TEST(ClampInt, UpperBoundFirstThenLower) {
    int16_t v = 5;
    ClampInt(v, 6, 250);
    EXPECT_EQ(v, 6);
    v = 300;
    ClampInt(v, 6, 250);
    EXPECT_EQ(v, 250);
    v = 300;
    // 300 is first cut to 5 and then raised to 10; the other order would end at 5.
    ClampInt(v, 10, 5);  // crossed bounds: the lower one wins
    EXPECT_EQ(v, 10);
}

TEST(ScaledAngle, MirroringMovesTheDirection) {
    struct Case {
        double d, sx, sy, expected;
    };
    // The direction vector is scaled and the angle taken from the result: 45 degrees at 2:1 gives
    // atan(1/2), about 26.565.
    const Case cases[] = {
        {30, -1, 1, 150}, {30, 1, -1, 330}, {30, 1, 1, 30},
        {0, -1, 1, 180},  {90, 1, -1, 270}, {45, 2, 1, 26.565051177077990},
        {-30, 1, 1, 330},
    };
    for (const Case& c : cases) {
        const double a = ScaledAngle(c.d, c.sx, c.sy);
        EXPECT_NEAR(a, c.expected, 1e-12) << c.d << " " << c.sx << " " << c.sy;
        EXPECT_LT(a, 360.0);
    }
}

TEST(Rotation, OneCurrentRotationUsedUntilSetAgain) {
    ResetGeometry();
    SetRotation(90);
    EXPECT_EQ(CurrentRotation().angle, 90);
    double x = 10, y = 0;
    ApplyRotation(x, y);
    EXPECT_EQ(x, 0.0);  // quarter turns are exact
    EXPECT_EQ(y, 10.0);
    ApplyRotation(x, y);  // the same rotation again
    EXPECT_EQ(x, -10.0);
    EXPECT_EQ(y, 0.0);

    SetRotation(30);
    x = 2, y = 0;
    ApplyRotation(x, y);
    EXPECT_NEAR(x, std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(y, 1.0, 1e-15);

    SetRotation(-90);
    x = 0, y = 1;
    ApplyRotation(x, y);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 0.0);

    ResetGeometry();
    EXPECT_EQ(CurrentRotation().angle, 0);
    EXPECT_EQ(CurrentRotation().m11, 1.0);
}

TEST(AffineToInt, UsesTheOldCoordinatesAndRounds) {
    // A quarter turn plus an offset: y' must come from the old x.
    AffineMatrix m{0, -1, 1, 0, 100.5, -0.5};
    int16_t x = 10, y = 20;
    AffineToInt(x, y, m);
    EXPECT_EQ(x, 80);  // -20 + 100.5 = 80.5 -> 80
    // With the new x of 80 this would be 79.5 and round to 80.
    EXPECT_EQ(y, 10);  // 10 - 0.5 = 9.5 -> 10
    // 100 * 1000 does not fit an int16_t; the result must stop at the limit, not wrap.
    AffineMatrix big{1000, 0, 0, 1000, 0, 0};
    x = -100, y = 100;
    AffineToInt(x, y, big);
    EXPECT_EQ(x, -32767);
    EXPECT_EQ(y, 32767);
}

TEST(PointHelpers, ArithmeticDistancesAndEllipse) {
    RealPoint a{3, 4}, b{1, 1};
    SubPoints(a, b, a);  // out may be an input
    EXPECT_EQ(a.x, 2);
    EXPECT_EQ(a.y, 3);
    // This time the output is the second operand: (2, 3) + (1, 1).
    AddPoints(a, b, b);
    EXPECT_EQ(b.x, 3);
    EXPECT_EQ(b.y, 4);
    ScalePoint(b, 2);
    EXPECT_EQ(PointDistance(RealPoint{0, 0}, b), 10.0);
    // Squaring 1e200 directly would give infinity.
    EXPECT_DOUBLE_EQ(Hypot(1e200, 1e200), std::sqrt(2.0) * 1e200);  // no overflow
    EXPECT_EQ(DotProduct(RealPoint{1, 2}, RealPoint{3, 4}), 11.0);

    IntPoint q;
    RoundPoint(RealPoint{1.5, -40000}, q);
    EXPECT_EQ(q.x, 2);
    EXPECT_EQ(q.y, -32767);

    double x, y;
    EllipsePoint(30, 10, 90, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 10.0);
    double s, c;
    SinCosDeg(-270, s, c);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_NEAR(DegToRad(180), Pi, 1e-15);
    EXPECT_NEAR(RadToDeg(Pi / 2), 90, 1e-13);
    x = 1, y = 0;
    RotateVector(x, y, Pi);
    EXPECT_NEAR(x, -1, 1e-15);
    EXPECT_NEAR(y, 0, 1e-15);
}

TEST(Constants, SetFromExtendedPrecision) {
    InitGeometryConstants();
    EXPECT_EQ(PiHalf(), Pi / 2);
    EXPECT_EQ(TwoPi(), 2 * Pi);
    EXPECT_DOUBLE_EQ(Ln10(), std::log(10.0));
}

}  // namespace
}  // namespace hp
