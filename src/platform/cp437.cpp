/*
 * Converts text between UTF-8 and code page 437 by way of single Unicode characters. One 256-entry
 * table gives the character of a byte, and a hash map derived from it gives the byte of a
 * character outside ASCII. Going in, DecodeUtf8 yields a character and UnicodeToCp437 looks up its
 * byte; going out, Cp437ToUnicode and Utf8Encode do the reverse. Utf8ToCp437 and Cp share the
 * inward path and differ only in that the first gives up where the second writes a question mark.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace hp {
namespace {

// Code page 437 with the glyphs of the control range, as a DOS screen shows them.
constexpr std::array<char32_t, 256> kCp437 = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The bytes of the characters outside ASCII (ASCII maps to itself without the table).
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
    // Built by the lambda on the first call and shared, unchanged, by later ones.
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        // The test is on the character, not the byte, so the glyphs of bytes 0x01-0x1F and 0x7F
        // are entered too: byte 0x01 holds U+263A and gets an entry, byte 0x41 holds "A" and gets
        // none.
        for (size_t b = 1; b < kCp437.size(); ++b)
            if (kCp437[b] >= 0x80) t[kCp437[b]] = static_cast<uint8_t>(b);
        // One way only: 0xE1 converts back to U+00DF, so a text with beta does not survive a round
        // trip.
        t[U'\u03B2'] = 0xE1;  // Greek beta is typed for the sharp s as well
        return t;
    }();
    return table;
}

}  // namespace

// The lead byte tells how many continuation bytes follow and supplies the top bits. On failure ch
// may hold a partial value and must not be used.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& ch) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        ch = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        ch = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        ch = b0 & 0x0F;
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        ch = b0 & 0x07;
        extra = 3;
    } else {
        // A continuation byte without a lead, or 0xF8-0xFF: stepping over it keeps the callers'
        // loops moving.
        ++i;
        return false;
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
        // The offending byte is not consumed, so the next call starts on it: for C3 41 this fails
        // with i at the 41, which then decodes as "A".
        if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        ch = (ch << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
    }
    return true;
}

char32_t Windows1252ToUnicode(uint8_t byte) {
    // 0x80-0x9F differ from Latin-1; 0 for the five bytes the code page leaves out.
    static constexpr char32_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char32_t{byte};
}

char32_t Cp437ToUnicode(uint8_t byte) {
    return kCp437[byte];
}

int UnicodeToCp437(char32_t ch) {
    // Control characters keep their value here, so U+0001 and the glyph U+263A both give byte
    // 0x01.
    if (ch < 0x80) return static_cast<int>(ch);
    const auto& table = ReverseTable();
    auto it = table.find(ch);
    return it == table.end() ? -1 : it->second;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
    // Emptied before utf8 is read, so utf8 must not be a view of out.
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        if (!DecodeUtf8(utf8, i, ch)) return false;
        const int b = UnicodeToCp437(ch);
        if (b < 0) return false;
        out.push_back(static_cast<char>(b));
    }
    return true;
}

std::string Cp(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        // A failed decode costs one "?" however many bytes it consumed; C3 41 becomes "?A".
        const bool ok = DecodeUtf8(utf8, i, ch);
        const int b = ok ? UnicodeToCp437(ch) : -1;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

// The length follows from the size of ch, with six bits in each byte after the first: U+00E9
// becomes C3 A9.
std::string Utf8Encode(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
    return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    // Only a lower bound, since characters from U+0080 up take two or three bytes here.
    out.reserve(cp437.size());
    for (char c : cp437) out += Utf8Encode(Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

}  // namespace hp
