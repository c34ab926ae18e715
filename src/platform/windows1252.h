#pragma once
// The Windows-1252 code page: the character of each of its bytes, and whether a CP437
// character has a byte there (the layer names of the assignment table must, as every
// file this system writes declares Windows-1252).
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"

namespace hp {

// The Unicode character of each Windows-1252 byte; 0 for the five bytes without one
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
inline constexpr std::array<char32_t, 32> Windows1252High = {
    U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
    0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178',
};

constexpr char32_t Windows1252ToUnicode(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char32_t{byte};
}

// The Windows-1252 byte of a Unicode character, or -1 when Windows-1252 has none.
constexpr int UnicodeToWindows1252(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
    for (size_t i = 0; i < Windows1252High.size(); ++i)
        if (Windows1252High[i] != 0 && Windows1252High[i] == ch) return static_cast<int>(0x80 + i);
    return -1;
}

// Whether CP437 byte b has a Windows-1252 byte. Bytes 0-31, which CP437 shows as glyphs
// but every file reader takes as control characters, count as themselves.
constexpr bool InWindows1252(uint8_t b) {
    return b < 32 || UnicodeToWindows1252(Cp437ToUnicode(b)) >= 0;
}

}  // namespace hp
