/*
 * Does the plane arithmetic of the drawings: angles, rotations, distances and the rounding of
 * reals to 16-bit coordinates. Sines and cosines of angles in degrees go through SinCosDegExt, so
 * quarter turns stay exact, and reals become integers through RoundToInt, which saturates instead
 * of wrapping. One static GeometryState holds the circle constants and the current rotation.
 * SetRotation stores that rotation and ApplyRotation reads it, so a later SetRotation anywhere
 * changes what ApplyRotation does.
 */
#include "geom/geometry.h"

#include <cmath>
#include <utility>

namespace hp {
namespace {

// The precision of the computations: double throughout gives the same drawings and DXF
// files as long double did, at a fraction of the cost of the x87 sine and remainder.
using Ext = double;

constexpr Ext PiExt = 3.141592653589793238462643383279502884;

Ext DegToRadExt(Ext d) {
    return PiExt * d / 180.0;
}

// Sine and cosine of an angle in degrees. The angle is reduced exactly to 0..360 first,
// and the four quarter turns give exact values (cos 90 is 0, not a rounding residue).
void SinCosDegExt(Ext d, Ext& s, Ext& c) {
    Ext r = std::fmod(d, 360.0);
    // fmod keeps the sign of d: -90 stays -90 and becomes 270 here, so it still meets its exact
    // case below.
    if (r < 0) r += 360.0;
    if (r == 0) {
        s = 0, c = 1;
    } else if (r == 90) {
        s = 1, c = 0;
    } else if (r == 180) {
        s = 0, c = -1;
    } else if (r == 270) {
        s = -1, c = 0;
    } else {
        const Ext rad = DegToRadExt(r);
        s = std::sin(rad);
        c = std::cos(rad);
    }
}

// Leaves the rotation alone, so InitGeometryConstants can run without losing a rotation already
// set.
void SetConstants(GeometryState& g) {
    g.piHalf = static_cast<double>(PiExt / 2.0);
    g.twoPi = static_cast<double>(PiExt * 2.0);
    g.ln10 = static_cast<double>(std::log(10.0));
}

// Halves to the even neighbour; |x| < 2^15 here, so every step is exact.
double RoundHalfEven(double x) {
    const double f = std::floor(x);
    const double d = x - f;
    // The parity test decides ties only: 2.5 has the even floor 2 and stays 2, 3.5 goes to 4, and
    // -2.5 has the odd floor -3 and goes to -2.
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) return f + 1.0;
    return f;
}

}  // namespace

GeometryState::GeometryState() {
    SetConstants(*this);
}

GeometryState& Geometry() {
    // Constructed on the first call, so the constants are ready whichever caller comes first.
    static GeometryState state;
    return state;
}

void ResetGeometry() {
    // Unlike InitGeometryConstants, this also puts the rotation back to the identity.
    Geometry() = GeometryState();
}

void InitGeometryConstants() {
    SetConstants(Geometry());
}

void SubPoints(const RealPoint& a, const RealPoint& b, RealPoint& out) {
    const double x = a.x - b.x, y = a.y - b.y;
    out.x = x;
    out.y = y;
}

void AddPoints(const RealPoint& a, const RealPoint& b, RealPoint& out) {
    const double x = a.x + b.x, y = a.y + b.y;
    out.x = x;
    out.y = y;
}

void ScalePoint(RealPoint& p, double f) {
    p.x *= f;
    p.y *= f;
}

double DegToRad(double degrees) {
    return static_cast<double>(DegToRadExt(degrees));
}

double RadToDeg(double radians) {
    return static_cast<double>(180.0 * radians / PiExt);
}

double VectorAngle(double dx, double dy) {
    const GeometryState& g = Geometry();
    Ext r;
    if (std::fabs(dx) < GeometryEpsilon && std::fabs(dy) < GeometryEpsilon) {
        return 0;
    } else if (std::fabs(dx) < GeometryEpsilon) {
        r = dy > 0 ? g.piHalf : -g.piHalf;
    } else {
        // atan covers only -pi/2..pi/2, so the left half-plane needs half a turn more: (-1, -1)
        // gives pi/4 + pi = 5 pi/4. (1, -1) gives -pi/4, which the full turn below lifts to 7
        // pi/4.
        r = std::atan(static_cast<Ext>(dy) / static_cast<Ext>(dx));
        if (dx < 0) r += PiExt;
    }
    if (r < 0) r += g.twoPi;
    const double result = static_cast<double>(r);
    // A direction a hair below +x can round up to a full turn; that is the angle 0.
    return result >= g.twoPi ? 0.0 : result;
}

void NormDegrees(int16_t& a) {
    int v = a % 360;
    if (v < 0) v += 360;
    a = static_cast<int16_t>(v);
}

void NormDegreePair(int16_t& start, int16_t& end) {
    NormDegrees(start);
    NormDegrees(end);
    // Equal angles become a full turn: 90 and 90 give 90 and 450. 350 and 10 give 350 and 370. The
    // end is at most 719, well within 16 bits.
    if (end <= start) end = static_cast<int16_t>(end + 360);
}

void NormRadians(double& a) {
    const Ext turn = Geometry().twoPi;
    const Ext q = static_cast<Ext>(a) / turn;
    // Truncation keeps the sign: -pi/2 is -0.25 turns, r is -pi/2, and the added turn makes it 3
    // pi/2.
    Ext r = (q - std::trunc(q)) * turn;
    if (r < 0) r += turn;
    a = static_cast<double>(r);
}

void NormRadianPair(double& start, double& end) {
    NormRadians(start);
    NormRadians(end);
    // The tolerance turns ends that differ only by rounding noise into a full circle instead of an
    // empty arc.
    if (end - start <= GeometryEpsilon) end += Geometry().twoPi;
}

void RotateVector(double& x, double& y, double r) {
    const Ext c = std::cos(static_cast<Ext>(r)), s = std::sin(static_cast<Ext>(r));
    // Both results are computed before either is stored, because the new y still needs the old x.
    const Ext nx = x * c - y * s, ny = x * s + y * c;
    x = static_cast<double>(nx);
    y = static_cast<double>(ny);
}

double Hypot(double a, double b) {
    // long double: the squares of values beyond 1e154 would overflow a double.
    const long double la = a, lb = b;
    return static_cast<double>(std::sqrt(la * la + lb * lb));
}

double Distance(double x1, double y1, double x2, double y2) {
    return Hypot(x2 - x1, y2 - y1);
}

double PointDistance(const RealPoint& p, const RealPoint& q) {
    return Distance(p.x, p.y, q.x, q.y);
}

double DotProduct(const RealPoint& p, const RealPoint& q) {
    return static_cast<double>(static_cast<Ext>(p.x) * q.x + static_cast<Ext>(p.y) * q.y);
}

void SwapReals(double& a, double& b) {
    std::swap(a, b);
}

void SwapInts(int16_t& a, int16_t& b) {
    std::swap(a, b);
}

int16_t RoundToInt(double x) {
    const double m = std::fabs(x);
    // Also false for not-a-number, which goes to the saturation below.
    if (m < 32767.0) return static_cast<int16_t>(RoundHalfEven(x));
    // signbit also reads the sign of a not-a-number, for which x < 0 would be false.
    return std::signbit(x) ? int16_t{-32767} : int16_t{32767};
}

void RoundPoint(const RealPoint& p, IntPoint& q) {
    q.x = RoundToInt(p.x);
    q.y = RoundToInt(p.y);
}

void ClampInt(int16_t& v, int16_t lo, int16_t hi) {
    if (v > hi) v = hi;
    // Tested last, so lo wins when the bounds are crossed: 5 with lo 10 and hi 3 ends as 10.
    if (v < lo) v = lo;
}

void SinCosDeg(double degrees, double& s, double& c) {
    Ext ls, lc;
    SinCosDegExt(degrees, ls, lc);
    s = static_cast<double>(ls);
    c = static_cast<double>(lc);
}

// t is the ellipse parameter, not the direction of the point: a = 2, b = 1, t = 45 gives about
// (1.414, 0.707), which lies at about 26.57 degrees.
void EllipsePoint(double a, double b, double t, double& x, double& y) {
    Ext s, c;
    SinCosDegExt(t, s, c);
    x = static_cast<double>(a * c);
    y = static_cast<double>(b * s);
}

Rotation RotationOf(double degrees) {
    Ext s, c;
    SinCosDegExt(degrees, s, c);
    Rotation r;
    r.angle = degrees;
    r.m11 = static_cast<double>(c);
    r.m12 = static_cast<double>(-s);
    r.m21 = static_cast<double>(s);
    r.m22 = static_cast<double>(c);
    return r;
}

void SetRotation(double degrees) {
    Geometry().rotation = RotationOf(degrees);
}

void ApplyRotation(double& x, double& y) {
    Rotate(Geometry().rotation, x, y);
}

void Rotate(const Rotation& r, double& x, double& y) {
    const Ext nx = static_cast<Ext>(r.m11) * x + static_cast<Ext>(r.m12) * y;
    const Ext ny = static_cast<Ext>(r.m21) * x + static_cast<Ext>(r.m22) * y;
    x = static_cast<double>(nx);
    y = static_cast<double>(ny);
}

double ScaledAngle(double degrees, double sx, double sy) {
    Ext s, c;
    SinCosDegExt(degrees, s, c);
    // Scaling the unit vector bends the angle: 45 degrees with sx = 2, sy = 1 becomes about 26.57.
    // A negative factor mirrors it: 30 degrees with sx = -1, sy = 1 becomes 150.
    double d = RadToDeg(VectorAngle(static_cast<double>(c * sx), static_cast<double>(s * sy)));
    // VectorAngle stays below 2 pi, but the conversion to degrees can still round up to 360.
    if (d >= 360.0) d -= 360.0;
    return d;
}

void AffineToInt(int16_t& x, int16_t& y, const AffineMatrix& m) {
    const Ext ox = x, oy = y;
    const Ext nx = m.a * ox + m.b * oy + m.e;
    const Ext ny = m.c * ox + m.d * oy + m.f;
    x = RoundToInt(static_cast<double>(nx));
    y = RoundToInt(static_cast<double>(ny));
}

}  // namespace hp
