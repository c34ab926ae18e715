#pragma once
// Code page 437: every text in memory and in files is CP437 bytes; source code holds
// texts in UTF-8 and converts them once with Cp().
#include <cstdint>
#include <string>
#include <string_view>

namespace hp {

// The Unicode character shown for a CP437 byte (0x00 shows as a blank; 0x01-0x1F and
// 0x7F are their glyphs, never control characters).
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t ch);

// The Unicode character of a Windows-1252 byte (0 for the five bytes it leaves out).
char32_t Windows1252ToUnicode(uint8_t byte);

// Decodes one UTF-8 character at s[i] (i < s.size()) and advances i past it (by at least
// one byte). False when the sequence is malformed.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& ch);

// UTF-8 text to CP437; characters without a CP437 byte become '?'.
std::string Cp(std::string_view utf8);

// UTF-8 text to CP437; false (and out unspecified) when a character has no CP437 byte
// or the UTF-8 is malformed.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// CP437 text to UTF-8, each byte through Cp437ToUnicode.
std::string Cp437ToUtf8(std::string_view cp437);

// One Unicode character as UTF-8.
std::string Utf8Encode(char32_t ch);

}  // namespace hp
