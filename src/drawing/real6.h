#pragma once
// The 6-byte real of drawing files: byte 0 the exponent e (bias 129; e = 0 is the value
// 0), bytes 1-5 a 39-bit fraction f, least significant byte first, with the sign in the
// top bit of byte 5: value = (-1)^sign * (1 + f / 2^39) * 2^(e - 129).
#include <array>
#include <cstdint>

namespace hp {

using Real6 = std::array<uint8_t, 6>;

// Exact (every Real6 is a double); exponent byte 0 gives 0 whatever the other bytes.
double DecodeReal6(const Real6& r);
double DecodeReal6(const uint8_t* bytes);

// Rounds to the nearest Real6 (halves to an even fraction); below the smallest Real6
// (2^-128) the nearer of 0 and 2^-128 (half of it gives 0). Magnitudes above the largest,
// and infinities, give the largest Real6 of that sign; not-a-number gives 0.
Real6 EncodeReal6(double value);
void EncodeReal6(double value, uint8_t* bytes);

}  // namespace hp
