#pragma once
// The code pages of DXF files. Inside the program every text is CP437 (cp437.h); a DXF
// file that this system writes declares Windows-1252 (ANSI_1252), the code page that
// every current DXF reader assumes, and holds a character that Windows-1252 lacks as the
// DXF escape "\U+XXXX" of its Unicode code point. A file that is read is decoded from
// what it declares: UTF-8, a single-byte code page, or CP437 when it declares nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/windows1252.h"

namespace hp {

// The most characters a DXF value holds: a longer line is cut when it is read.
inline constexpr size_t MaxValueLength = 255;

// ---- CP437 out

// What one CP437 byte becomes in a DXF file: up to 7 bytes (its Windows-1252 byte, or
// "\U+XXXX"), padded so that a writer can copy all 8 bytes of an entry and move on by
// its length.
struct DxfOutChar {
    uint8_t length = 0;
    std::array<char, 7> bytes{};
};
using DxfOutTable = std::array<DxfOutChar, 256>;

// The escape of a character that the file's code page lacks: "\U+" and four upper-case
// hexadecimal digits (every character of CP437 lies below U+10000).
constexpr DxfOutChar DxfEscape(char32_t ch) {
    constexpr char Hex[] = "0123456789ABCDEF";
    DxfOutChar out;
    out.length = 7;
    out.bytes = {
        '\\',        'U', '+', Hex[(ch >> 12) & 15], Hex[(ch >> 8) & 15], Hex[(ch >> 4) & 15],
        Hex[ch & 15]};
    return out;
}

constexpr DxfOutChar DxfOutBytes(std::string_view s) {
    DxfOutChar out;
    out.length = static_cast<uint8_t>(s.size());
    for (size_t i = 0; i < s.size() && i < out.bytes.size(); ++i) out.bytes[i] = s[i];
    return out;
}

// CP437 to Windows-1252: every byte of 32 and above as its character there, or as its
// escape; bytes 0-31, which CP437 shows as glyphs but every file reader takes as
// control characters, are left to the caller (here: themselves).
constexpr DxfOutTable MakeCp437ToWindows1252() {
    DxfOutTable t{};
    for (size_t b = 0; b < t.size(); ++b) {
        const auto byte = static_cast<uint8_t>(b);
        const int w = byte < 32 ? byte : UnicodeToWindows1252(Cp437ToUnicode(byte));
        if (w >= 0) {
            t[b].length = 1;
            t[b].bytes[0] = static_cast<char>(w);
        } else {
            t[b] = DxfEscape(Cp437ToUnicode(byte));
        }
    }
    return t;
}
inline constexpr DxfOutTable Cp437ToWindows1252 = MakeCp437ToWindows1252();

// ---- DXF in

// How the texts of a DXF file are decoded to CP437.
enum class DxfEncoding : uint8_t {
    Undeclared,  // no code page declared: CP437, as this system's older exports
    SingleByte,  // the code page of $DWGCODEPAGE, through the byte table
    Utf8,        // $ACADVER AC1021 and later
};
struct DxfTextDecoding {
    // A byte of the table that stands for no character of the code page (it is read as
    // '?'); a reader may give such a byte a meaning of its own.
    static constexpr uint8_t NoCharacter = 0;

    DxfEncoding encoding = DxfEncoding::Undeclared;
    // The CP437 byte of each byte of the file's code page: '?' where CP437 lacks the
    // character (or has it only as the glyph of a control character), NoCharacter where
    // the code page has none.
    std::array<uint8_t, 256> bytes = IdentityBytes();

    static constexpr std::array<uint8_t, 256> IdentityBytes() {
        std::array<uint8_t, 256> t{};
        for (size_t b = 0; b < t.size(); ++b) t[b] = static_cast<uint8_t>(b);
        return t;
    }
};

// The decoding of a file with these header values ("" for a variable the file does not
// have): UTF-8 from $ACADVER AC1021 on; otherwise the code page of $DWGCODEPAGE
// (ANSI_1250 to ANSI_1258, DOS437, DOS850, and ISO8859-1 read as ANSI_1252; any letter
// case). A declared code page that is not one of these gives '?' for every byte above
// 127. Builds its table once (the code pages other than ANSI_1252 and DOS437 through
// iconv).
DxfTextDecoding DxfDecodingFor(std::string_view acadVer, std::string_view dwgCodePage);

// Rewrites text[0..n) in place to CP437 and returns its new length (never longer): the
// bytes through the decoding, each "\U+XXXX" escape (any case of the U and of its four
// hexadecimal digits; eight digits for a character beyond U+FFFF) as its character. A
// character that CP437 lacks or has only as the glyph of a control character (below 32,
// and 127), a byte that the code page leaves out, and each byte of malformed UTF-8
// become '?'. Does not allocate.
size_t DecodeDxfChars(char* text, size_t n, const DxfTextDecoding& decoding);

// The decoding that a header's $ACADVER and $DWGCODEPAGE values declare (DxfDecodingFor);
// in a code page that leaves the byte 0x81 out (Windows-1252 and most of its kin) that
// byte is the diameter sign of the texts.
DxfTextDecoding EncodingOfHeader(std::string_view acadver, std::string_view codepage);

// Percent codes, caret codes and control characters of a text value, in place; the
// result holds at most 255 characters; character 13 marks a line break. Character 129
// becomes the diameter sign when byte129IsDiameter: in a file read as code page 437.
// (In a file that declares its code page the byte 0x81, where the code page leaves it
// out, is converted to the diameter sign when it is read, and a "ü" stays a "ü".) "%%C",
// "%%D" and "%%P" are the diameter, degree and plus-minus signs.
void DecodeDxfText(std::string& text, bool byte129IsDiameter = true);

}  // namespace hp
