#pragma once
// The TextFlags bits of texts in drawing files (text and dimension text records, and the
// designation texts of macro references); the fonts use them to measure texts.
#include <cstdint>

namespace hp::TextFlags {

inline constexpr uint8_t Italic = 1;
inline constexpr uint8_t Mirrored = 2;      // runs in -x of its own axes
inline constexpr uint8_t Proportional = 4;  // clear: fixed pitch, one text height per char
inline constexpr uint8_t Condensed = 8;     // widths x 3/4
inline constexpr uint8_t SecondFont = 16;   // clear: first font

}  // namespace hp::TextFlags
