#include "drawing/real6.h"

#include <cmath>

namespace hp {
namespace {

constexpr double FractionScale = 549755813888.0;  // 2^39
constexpr uint64_t FractionMask = (uint64_t{1} << 39) - 1;

}  // namespace

double DecodeReal6(const uint8_t* bytes) {
    const int e = bytes[0];
    if (e == 0) return 0.0;
    uint64_t f = 0;
    for (int i = 5; i >= 1; --i) f = (f << 8) | bytes[i];
    const bool negative = (f >> 39) & 1;
    f &= FractionMask;
    const double v = std::ldexp(1.0 + static_cast<double>(f) / FractionScale, e - 129);
    return negative ? -v : v;
}

double DecodeReal6(const Real6& r) {
    return DecodeReal6(r.data());
}

void EncodeReal6(double value, uint8_t* bytes) {
    for (int i = 0; i < 6; ++i) bytes[i] = 0;
    if (std::isnan(value) || value == 0.0) return;
    const bool negative = std::signbit(value);
    int e;
    uint64_t f;
    if (std::isinf(value)) {
        e = 255;
        f = FractionMask;
    } else {
        int k;
        const double m = std::frexp(std::fabs(value), &k);  // value = m * 2^k, 0.5 <= m < 1
        e = k + 128;                                        // = (2m) * 2^(e - 129)
        // (2m - 1) * 2^39 is exact in a double; nearbyint rounds halves to even.
        const double scaled = std::nearbyint((2.0 * m - 1.0) * FractionScale);
        f = static_cast<uint64_t>(scaled);
        if (f > FractionMask) {  // rounded up to the next power of two
            f = 0;
            ++e;
        }
        if (e < 1) {
            // Below the smallest Real6 (2^-128): the nearer of 0 and 2^-128.
            if (std::fabs(value) <= std::ldexp(1.0, -129)) return;
            e = 1;
            f = 0;
        }
        if (e > 255) {  // above the largest: saturate
            e = 255;
            f = FractionMask;
        }
    }
    if (negative) f |= uint64_t{1} << 39;
    bytes[0] = static_cast<uint8_t>(e);
    for (int i = 1; i <= 5; ++i) {
        bytes[i] = static_cast<uint8_t>(f & 0xFF);
        f >>= 8;
    }
}

Real6 EncodeReal6(double value) {
    Real6 r{};
    EncodeReal6(value, r.data());
    return r;
}

}  // namespace hp
