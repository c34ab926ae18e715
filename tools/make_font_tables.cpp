// Generates the font files of the installation from the public-domain Hershey Roman
// fonts (.jhf files, e.g. of Debian's hershey-fonts-data):
//
//   DEFAULT.SWD, ROMANS.SWD  width table of Roman simplex
//   ROMANC.SWD               width table of Roman complex
//   TRV.CHR, TRV2.CHR        CAD character sets (font 1 simplex, font 2 complex)
//   SHXUSE.TAB               DXF text styles of the two fonts
//   HERSHEY.TXT              the acknowledgement that must accompany the font data
//
// Usage: make_font_tables [--hershey DIR] [--simplex FILE] [--complex FILE] [--out DIR]
// (defaults /usr/share/hershey-fonts, rowmans.jhf, timesr.jhf — the complex Roman
// glyphs with serifs — and the data/ folder of the source tree). Run by hand; the output
// is kept in the repository so that no build needs the package.
//
// Hershey coordinates: x and y relative to "R", y downwards; capitals stand between
// y = -12 and the base line y = 9, so the text height (cap height) is 21 units.
//
// Width files: "code,width" lines (CR LF): "0,210" the reference size (cap height x 10),
// "10,350" the line advance (5/3 of the text height), "32,w" the blank (which also gives
// every code not listed its width), then the widths of the other characters x 10.
//
// Character sets: the definitions of the characters 32..255 one after the other. First
// word: advance width in eighths of the text height (bits 0-3 of the low byte, 0..15)
// and the number of words of the definition in the high byte. Then one word per vertex:
// low byte x (units from the left bound), high byte y (units above the base line), both
// signed; the word 0x8080 lifts the pen before each stroke but the first. Zero bytes
// pad the file to whole 128-byte blocks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "demo.h"
#include "platform/numbers.h"

namespace {

constexpr int CapHeight = 21;
constexpr int BaseLine = 9;
constexpr int WidthScale = 10;
constexpr int LineAdvance = 35;  // 5/3 of the cap height
constexpr uint16_t PenUp = 0x8080;

struct Vertex {
    int x, y;
};
using Stroke = std::vector<Vertex>;

struct Glyph {
    int left = 0, right = 0;
    std::vector<Stroke> strokes;
    int Advance() const { return right - left; }
};

[[noreturn]] void Fail(const std::string& text) {
    std::cerr << "make_font_tables: " << text << "\n";
    std::exit(1);
}

// One glyph per entry: 5 characters number, 3 characters vertex count, then the pairs
// (the first is the left and right bound). Long glyphs may continue on further lines.
std::vector<Glyph> ReadJhf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(line);
    }
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < lines.size();) {
        std::string entry = lines[i++];
        if (entry.find_first_not_of(' ') == std::string::npos) continue;
        if (entry.size() < 10) Fail(path + ": short glyph line");
        const auto parsed = hp::ParseInteger(std::string_view(entry).substr(5, 3), 1, 999, false);
        if (!parsed) Fail(path + ": bad vertex count");
        const int count = static_cast<int>(*parsed);
        const size_t needed = 8 + 2 * static_cast<size_t>(count);
        while (entry.size() < needed && i < lines.size()) entry += lines[i++];
        if (entry.size() < needed) Fail(path + ": glyph data ends early");
        Glyph g;
        g.left = entry[8] - 'R';
        g.right = entry[9] - 'R';
        Stroke stroke;
        for (int v = 1; v < count; ++v) {
            const char cx = entry[8 + 2 * static_cast<size_t>(v)];
            const char cy = entry[9 + 2 * static_cast<size_t>(v)];
            if (cx == ' ' && cy == 'R') {
                if (!stroke.empty()) g.strokes.push_back(stroke);
                stroke.clear();
            } else {
                stroke.push_back({cx - 'R', cy - 'R'});
            }
        }
        if (!stroke.empty()) g.strokes.push_back(stroke);
        glyphs.push_back(g);
    }
    if (glyphs.size() < 95) Fail(path + ": fewer than 95 glyphs (32..126)");
    return glyphs;
}

Stroke Dot(int x, int y) {
    return {{x, y - 1}, {x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y - 1}};
}

Stroke Circle(double cx, double cy, double r, int segments) {
    Stroke s;
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        s.push_back({static_cast<int>(std::lround(cx + r * std::cos(a))),
                     static_cast<int>(std::lround(cy - r * std::sin(a)))});
    }
    return s;
}

// The characters of the font by CP437 code: ASCII 32..126 from the file, the German
// umlauts as their base letters with two dots, "ß" as the capital B, the diameter and
// degree signs drawn here. Codes without a glyph are left out (they take the blank).
std::map<int, Glyph> FontGlyphs(const std::vector<Glyph>& file) {
    std::map<int, Glyph> font;
    for (int c = 32; c <= 126; ++c) font[c] = file[static_cast<size_t>(c - 32)];
    const struct {
        int code;
        char base;
    } umlauts[] = {{0x81, 'u'}, {0x84, 'a'}, {0x94, 'o'}, {0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'}};
    for (const auto& u : umlauts) {
        Glyph g = font[u.base];
        const bool capital = u.base < 'a';
        const int mid = (g.left + g.right) / 2;
        const int dx = capital ? 4 : 3;
        const int y = capital ? -15 : -11;
        g.strokes.push_back(Dot(mid - dx, y));
        g.strokes.push_back(Dot(mid + dx, y));
        font[u.code] = g;
    }
    font[0xE1] = font['B'];
    Glyph degree;  // a small circle at the top, 14 units wide
    degree.left = -7, degree.right = 7;
    degree.strokes.push_back(Circle(0, -8, 4, 12));
    font[0xF8] = degree;
    Glyph diameter;  // a circle crossed by a slash, as wide as the capital O
    diameter.left = font['O'].left, diameter.right = font['O'].right;
    diameter.strokes.push_back(Circle(0, -2, 7, 24));
    diameter.strokes.push_back({{-8, 7}, {8, -11}});
    font[0xED] = diameter;
    return font;
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) Fail("cannot write " + path);
    std::cout << path << " (" << data.size() << " bytes)\n";
}

std::string WidthFile(const std::map<int, Glyph>& font) {
    std::ostringstream s;
    s << "0," << CapHeight * WidthScale << "\r\n";
    s << "10," << LineAdvance * WidthScale << "\r\n";
    for (const auto& [code, g] : font) s << code << "," << g.Advance() * WidthScale << "\r\n";
    return s.str();
}

void PutWord(std::string& out, uint16_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
}

std::string CharSet(const std::map<int, Glyph>& font) {
    const Glyph& blank = font.at(32);
    std::string out;
    for (int c = 32; c <= 255; ++c) {
        const auto it = font.find(c);
        const Glyph& g = it == font.end() ? blank : it->second;
        std::vector<uint16_t> words;
        if (it != font.end()) {
            for (size_t s = 0; s < g.strokes.size(); ++s) {
                if (s > 0) words.push_back(PenUp);
                for (const Vertex& v : g.strokes[s]) {
                    const int x = v.x - g.left, y = BaseLine - v.y;
                    if (x < -127 || x > 127 || y < -127 || y > 127) Fail("vertex out of range");
                    words.push_back(static_cast<uint16_t>((x & 0xFF) | ((y & 0xFF) << 8)));
                }
            }
        }
        if (words.size() > 254) Fail("glyph " + std::to_string(c) + " has too many vertices");
        const long eighths = std::lround(8.0 * g.Advance() / CapHeight);
        const int width = static_cast<int>(std::clamp(eighths, 0L, 15L));
        PutWord(out, static_cast<uint16_t>(width | static_cast<int>(words.size() + 1) << 8));
        for (uint16_t w : words) PutWord(out, w);
    }
    out.resize((out.size() + 127) / 128 * 128, '\0');
    return out;
}

const char* const ShxUse =
    "; DXF text styles and font files of the TARVO-CAD fonts 1 and 2\r\n"
    ":1 ROMANS.SWD\r\n"
    "STANDARD txt\r\n"
    "ROMANS romans\r\n"
    "SIMPLEX simplex\r\n"
    ":2 ROMANC.SWD\r\n"
    "ROMANC romanc\r\n"
    "COMPLEX complex\r\n"
    "#\r\n";

const char* const Acknowledgement =
    "The font files TRV.CHR, TRV2.CHR, DEFAULT.SWD, ROMANS.SWD and ROMANC.SWD are\r\n"
    "derived from the Hershey fonts (Roman simplex and Roman complex).\r\n"
    "\r\n"
    "- The Hershey Fonts were originally created by Dr.\r\n"
    "  A. V. Hershey while working at the U. S.\r\n"
    "  National Bureau of Standards.\r\n"
    "- The format of the Font data in this distribution\r\n"
    "  was originally created by\r\n"
    "      James Hurt\r\n"
    "      Cognition, Inc.\r\n"
    "      900 Technology Park Drive\r\n"
    "      Billerica, MA 01821\r\n"
    "      (mit-eddie!ci-dandelion!hurt)\r\n";

}  // namespace

int main(int argc, char** argv) {
    std::string hershey = "/usr/share/hershey-fonts";
    std::string simplex = "rowmans.jhf";
    std::string complex = "timesr.jhf";
    std::string out = hp::demo::DataDir();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Fail(
                "usage: make_font_tables [--hershey DIR] [--simplex FILE] "
                "[--complex FILE] [--out DIR]");
        const std::string value = argv[++i];
        if (arg == "--hershey")
            hershey = value;
        else if (arg == "--simplex")
            simplex = value;
        else if (arg == "--complex")
            complex = value;
        else if (arg == "--out")
            out = value;
        else
            Fail("unknown option " + arg);
    }
    const auto path = [&](const std::string& name) {
        return name.find('/') == std::string::npos ? hershey + "/" + name : name;
    };
    const auto simplexFont = FontGlyphs(ReadJhf(path(simplex)));
    const auto complexFont = FontGlyphs(ReadJhf(path(complex)));

    WriteFile(out + "/DEFAULT.SWD", WidthFile(simplexFont));
    WriteFile(out + "/ROMANS.SWD", WidthFile(simplexFont));
    WriteFile(out + "/ROMANC.SWD", WidthFile(complexFont));
    WriteFile(out + "/TRV.CHR", CharSet(simplexFont));
    WriteFile(out + "/TRV2.CHR", CharSet(complexFont));
    WriteFile(out + "/SHXUSE.TAB", ShxUse);
    WriteFile(out + "/HERSHEY.TXT", Acknowledgement);
    return 0;
}
