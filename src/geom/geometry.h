#pragma once
// Geometry and number helpers: point arithmetic on real points, angles in degrees and
// radians, the one current rotation, distances, and rounding of reals to the 16-bit
// coordinates of the drawing format. Pure arithmetic: this module knows no record.
// Computations run in double; distances in extended precision (long double), so that
// no square overflows.
#include <cstdint>

namespace hp {

struct RealPoint {
    double x = 0, y = 0;
};
struct IntPoint {
    int16_t x = 0, y = 0;
};

// The coefficients of an affine map: x' = a·x + b·y + e, y' = c·x + d·y + f.
struct AffineMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

inline constexpr double GeometryEpsilon = 1e-10;

// The current rotation: angle in degrees and the matrix (cos, -sin; sin, cos).
struct Rotation {
    double angle = 0;
    double m11 = 1, m12 = 0;  // cos a, -sin a
    double m21 = 0, m22 = 1;  // sin a,  cos a
};

struct GeometryState {
    double piHalf;
    double twoPi;
    double ln10;
    Rotation rotation;
    GeometryState();
};
GeometryState& Geometry();
void ResetGeometry();

// Sets pi/2, 2 pi and ln 10 from extended-precision values (once at start-up; the
// state holds the same values from its construction on).
void InitGeometryConstants();
inline double PiHalf() {
    return Geometry().piHalf;
}
inline double TwoPi() {
    return Geometry().twoPi;
}
inline double Ln10() {
    return Geometry().ln10;
}

// out := a - b (out may be a or b); out := a + b; p := p * f.
void SubPoints(const RealPoint& a, const RealPoint& b, RealPoint& out);
void AddPoints(const RealPoint& a, const RealPoint& b, RealPoint& out);
void ScalePoint(RealPoint& p, double f);

double DegToRad(double degrees);
double RadToDeg(double radians);

// Direction of (dx, dy) in radians, 0 <= result < 2 pi; the zero vector gives 0.
double VectorAngle(double dx, double dy);

// a := a mod 360 in 0..359.
void NormDegrees(int16_t& a);
// Both into 0..359; then end := end + 360 when end <= start.
void NormDegreePair(int16_t& start, int16_t& end);
// a := frac(a / 2 pi) * 2 pi, plus 2 pi when negative.
void NormRadians(double& a);
// Both normalised; end := end + 2 pi when end - start <= GeometryEpsilon.
void NormRadianPair(double& start, double& end);

// (x, y) rotated by r radians.
void RotateVector(double& x, double& y, double r);

double Hypot(double a, double b);
double Distance(double x1, double y1, double x2, double y2);
double PointDistance(const RealPoint& p, const RealPoint& q);
double DotProduct(const RealPoint& p, const RealPoint& q);
void SwapReals(double& a, double& b);
void SwapInts(int16_t& a, int16_t& b);

// Nearest integer, halves to the even neighbour; |x| >= 32767 (and infinities and
// not-a-number) give 32767 or -32767 by the sign bit. Never -32768.
int16_t RoundToInt(double x);
void RoundPoint(const RealPoint& p, IntPoint& q);
// v := hi when v > hi; then v := lo when v < lo.
void ClampInt(int16_t& v, int16_t lo, int16_t hi);

void SinCosDeg(double degrees, double& s, double& c);
// x := a cos t, y := b sin t (t in degrees).
void EllipsePoint(double a, double b, double t, double& x, double& y);

// A rotation by degrees, and (x, y) turned by it.
Rotation RotationOf(double degrees);
void Rotate(const Rotation& rotation, double& x, double& y);

// The one current rotation: every caller sets it immediately before the points it
// rotates.
void SetRotation(double degrees);
void ApplyRotation(double& x, double& y);
inline const Rotation& CurrentRotation() {
    return Geometry().rotation;
}

// Direction in degrees (0 <= result < 360) of (cos d * sx, sin d * sy).
double ScaledAngle(double degrees, double sx, double sy);

// With the old x and y: x := RoundToInt(a x + b y + e), y := RoundToInt(c x + d y + f).
void AffineToInt(int16_t& x, int16_t& y, const AffineMatrix& m);

}  // namespace hp
