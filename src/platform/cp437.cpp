#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace hp {
namespace {

// The bytes of the characters outside ASCII (ASCII maps to itself without the table).
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        for (size_t b = 1; b < Cp437Chars.size(); ++b)
            if (Cp437Chars[b] >= 0x80) t[Cp437Chars[b]] = static_cast<uint8_t>(b);
        t[U'\u03B2'] = 0xE1;  // Greek beta is typed for the sharp s as well
        return t;
    }();
    return table;
}

}  // namespace

bool DecodeUtf8(std::string_view s, size_t& i, char32_t& ch) {
    const auto b0 = static_cast<uint8_t>(s[i++]);
    ch = b0;
    if (b0 < 0x80) return true;
    size_t extra = 0;
    char32_t least = 0;  // the smallest character of that length (no overlong forms)
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        least = 0x10000;
    } else {
        return false;
    }
    if (s.size() - i < extra) return false;
    char32_t c = b0 & (0x3Fu >> extra);
    for (size_t k = 0; k < extra; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra;
    ch = c;
    return true;
}

int UnicodeToCp437(char32_t ch) {
    if (ch < 0x80) return static_cast<int>(ch);
    const auto& table = ReverseTable();
    auto it = table.find(ch);
    return it == table.end() ? -1 : it->second;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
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
        const bool ok = DecodeUtf8(utf8, i, ch);
        const int b = ok ? UnicodeToCp437(ch) : -1;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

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
    out.reserve(cp437.size());
    for (char c : cp437) out += Utf8Encode(Cp437ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

}  // namespace hp
