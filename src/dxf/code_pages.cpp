#include "dxf/code_pages.h"

#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/ascii.h"

namespace hp {

namespace {

constexpr uint8_t Unknown = '?';

// A character's CP437 byte; '?' without one, and for the glyphs of control characters
// (a text must not gain a control byte from an escape or a code page).
uint8_t Cp437ByteOf(char32_t ch) {
    const int b = UnicodeToCp437(ch);
    return b < 32 || b == 127 ? Unknown : static_cast<uint8_t>(b);
}

// The number of an "ACnnnn" version, or 0.
int AcadVersionNumber(std::string_view v) {
    if (v.size() != 6 || (v[0] != 'A' && v[0] != 'a') || (v[1] != 'C' && v[1] != 'c')) return 0;
    int n = 0;
    for (size_t i = 2; i < 6; ++i) {
        if (v[i] < '0' || v[i] > '9') return 0;
        n = n * 10 + (v[i] - '0');
    }
    return n;
}

constexpr int FirstUtf8Version = 1021;

// The upper half of a single-byte code page through iconv, one byte at a time (with the
// state flushed, so that code pages with combining marks give their character as well).
// False when iconv does not know the code page.
bool FillFromIconv(const char* name, std::array<uint8_t, 256>& table) {
    iconv_t cd = iconv_open("UTF-32LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int b = 0x80; b < 0x100; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char out[16];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1, outLeft = sizeof out;
        const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const size_t produced = sizeof out - outLeft;
        uint8_t cp = ok ? Unknown : DxfTextDecoding::NoCharacter;
        if (ok && produced == 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(out);
            const char32_t ch =
                char32_t{u[0]} | char32_t{u[1]} << 8 | char32_t{u[2]} << 16 | char32_t{u[3]} << 24;
            cp = Cp437ByteOf(ch);
        }
        table[static_cast<size_t>(b)] = cp;
    }
    iconv_close(cd);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of `digits` hexadecimal digits at s, or -1.
long HexValue(const char* s, size_t digits) {
    long v = 0;
    for (size_t k = 0; k < digits; ++k) {
        const int d = HexDigit(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// An escape "\U+XXXX" (or "\U+XXXXXXXX" for a character beyond U+FFFF; "\u+" taken as
// well) at text[i]: its length (0 when there is none) and its character.
size_t EscapeAt(const char* text, size_t i, size_t n, char32_t& ch) {
    if (n - i < 7 || (text[i + 1] != 'U' && text[i + 1] != 'u') || text[i + 2] != '+') return 0;
    if (n - i >= 11) {
        const long wide = HexValue(text + i + 3, 8);
        if (wide >= 0x10000 && wide <= 0x10FFFF) {
            ch = static_cast<char32_t>(wide);
            return 11;
        }
    }
    const long v = HexValue(text + i + 3, 4);
    if (v < 0) return 0;
    ch = static_cast<char32_t>(v);
    return 7;
}

}  // namespace

DxfTextDecoding DxfDecodingFor(std::string_view acadVer, std::string_view dwgCodePage) {
    DxfTextDecoding d;
    if (AcadVersionNumber(acadVer) >= FirstUtf8Version) {
        // The "%%nnn" codes of such a file name Unicode characters (Latin-1 below 256).
        d.encoding = DxfEncoding::Utf8;
        for (size_t b = 0x80; b < d.bytes.size(); ++b) d.bytes[b] = Cp437ByteOf(char32_t(b));
        return d;
    }
    if (dwgCodePage.empty()) return d;
    d.encoding = DxfEncoding::SingleByte;
    if (EqualIgnoringAsciiCase(dwgCodePage, "DOS437")) return d;
    if (EqualIgnoringAsciiCase(dwgCodePage, "ANSI_1252") ||
        EqualIgnoringAsciiCase(dwgCodePage, "ISO8859-1") ||
        EqualIgnoringAsciiCase(dwgCodePage, "ISO-8859-1")) {
        for (size_t b = 0x80; b < d.bytes.size(); ++b) {
            const char32_t ch = Windows1252ToUnicode(static_cast<uint8_t>(b));
            d.bytes[b] = ch == 0 ? DxfTextDecoding::NoCharacter : Cp437ByteOf(ch);
        }
        return d;
    }
    std::string iconvName;
    if (EqualIgnoringAsciiCase(dwgCodePage, "DOS850")) {
        iconvName = "IBM850";
    } else if (dwgCodePage.size() == 9 &&
               EqualIgnoringAsciiCase(dwgCodePage.substr(0, 8), "ANSI_125") &&
               dwgCodePage[8] >= '0' && dwgCodePage[8] <= '8') {
        iconvName = "CP125" + std::string(1, dwgCodePage[8]);
    }
    if (iconvName.empty() || !FillFromIconv(iconvName.c_str(), d.bytes)) {
        for (size_t b = 0x80; b < d.bytes.size(); ++b) d.bytes[b] = Unknown;
    }
    return d;
}

size_t DecodeDxfChars(char* text, size_t n, const DxfTextDecoding& decoding) {
    // Most values are plain ASCII without a backslash: nothing to do.
    size_t i = 0;
    while (i < n && static_cast<uint8_t>(text[i]) < 0x80 && text[i] != '\\') ++i;
    if (i == n) return n;
    const bool utf8 = decoding.encoding == DxfEncoding::Utf8;
    size_t o = i;  // the output never overtakes the input
    while (i < n) {
        const auto b = static_cast<uint8_t>(text[i]);
        char32_t ch = 0;
        if (b == '\\') {
            if (const size_t len = EscapeAt(text, i, n, ch); len != 0) {
                text[o++] = static_cast<char>(Cp437ByteOf(ch));
                i += len;
                continue;
            }
            text[o++] = text[i++];
        } else if (b < 0x80) {
            text[o++] = text[i++];
        } else if (utf8) {
            const bool ok = DecodeUtf8(std::string_view(text, n), i, ch);
            text[o++] = static_cast<char>(ok ? Cp437ByteOf(ch) : Unknown);
        } else {
            const uint8_t c = decoding.bytes[b];
            text[o++] = static_cast<char>(c == DxfTextDecoding::NoCharacter ? Unknown : c);
            ++i;
        }
    }
    return o;
}

// ---- text values

namespace {

constexpr char DiameterSign = static_cast<char>(237);  // the CAD character set's sign
constexpr char DegreeSign = static_cast<char>(248);
constexpr char PlusMinusSign = static_cast<char>(241);

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

DxfTextDecoding EncodingOfHeader(std::string_view acadver, std::string_view codepage) {
    DxfTextDecoding d = DxfDecodingFor(acadver, codepage);
    if (d.encoding == DxfEncoding::SingleByte && d.bytes[0x81] == DxfTextDecoding::NoCharacter)
        d.bytes[0x81] = static_cast<uint8_t>(DiameterSign);
    return d;
}

namespace {

void DecodePercentCodes(std::string& text) {
    while (text.size() >= 5) {
        const size_t p = text.find("%%");
        if (p == std::string::npos) break;
        const char c = p + 2 < text.size() ? text[p + 2] : '\0';
        if (IsDigit(c)) {
            const std::string digits = text.substr(p + 2, 3);
            text.erase(p, 5);
            bool allDigits = true;
            int n = 0;
            for (char d : digits) {
                if (!IsDigit(d)) allDigits = false;
                n = n * 10 + (d - '0');
            }
            if (allDigits && n >= 32 && n <= 255)
                text.insert(p, 1, static_cast<char>(static_cast<uint8_t>(n)));
        } else {
            text.erase(p, 3);
            if (c == 'C') text.insert(p, 1, DiameterSign);
            if (c == 'D') text.insert(p, 1, DegreeSign);
            if (c == 'P') text.insert(p, 1, PlusMinusSign);
        }
    }
}

void DecodeCaretCodes(std::string& text, bool byte129IsDiameter) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '^') {
            if (i + 1 >= n) break;  // a caret at the end is dropped
            const char next = text[i + 1];
            ++i;
            if (next == ' ') {
                out += '^';
            } else if (next == 'M' || next == 'J') {
                out += '\r';
                const char other = next == 'M' ? 'J' : 'M';
                if (i + 2 < n && text[i + 1] == '^' && text[i + 2] == other) i += 2;
            }
        } else if (c < 32) {
            // control characters are dropped
        } else if (c == 129 && byte129IsDiameter) {
            out += DiameterSign;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() > MaxValueLength) out.resize(MaxValueLength);
    text.swap(out);
}

}  // namespace

void DecodeDxfText(std::string& text, bool byte129IsDiameter) {
    DecodePercentCodes(text);
    DecodeCaretCodes(text, byte129IsDiameter);
}

}  // namespace hp
