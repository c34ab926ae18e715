#pragma once
// Character sets, font tables and text rotation: the CAD character sets (only their
// widths are used), the table of DXF text styles (SHXUSE.TAB), the width tables of the
// DXF fonts (*.SWD) and the whole-degree rotation applied to texts and macro geometry.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace hp {

// A CAD character set: the definitions of the characters 32..255 follow each other from
// word 0 of charData (16-bit little-endian words). The first word of a definition holds
// the advance width in eighths of the text height in bits 0-3 of its low byte and the
// number of words of the definition, this word included, in its high byte.
inline constexpr int FirstCharCode = 32;
inline constexpr int CharCodeCount = 224;  // 32..255
inline constexpr size_t CharSetBlockSize = 128;

struct CharSet {
    std::vector<uint8_t> charData;  // the file, in whole 128-byte blocks (zero padded)
    size_t dataBytes = 0;           // bytes that came from the file
    std::array<uint16_t, CharCodeCount> charIndex{};  // word offset of each definition
    // Advance width of character c in eighths of the text height (codes below 32 count
    // as 32). A definition whose first word lies beyond the file's data measures 0.
    int AdvanceWidth(uint8_t c) const;
};

// One entry of the style table read from SHXUSE.TAB.
inline constexpr int MaxStyleEntries = 21;
inline constexpr size_t StyleNameCapacity = 15;
inline constexpr size_t StyleFontFileCapacity = 10;
inline constexpr size_t FontWidthFileCapacity = 64;
struct StyleFontEntry {
    std::string styleName;   // up to 15
    std::string fontFile;    // up to 10
    int16_t fontNumber = 0;  // 1, 2, or 0 for entries before any font selector line
};

// Three width tables of 256 entries: 0 from DEFAULT.SWD, 1 and 2 for the two DXF fonts.
// Entry 0 is the font's reference size, entry 10 its line advance, the others widths.
using FontWidthTable = std::array<uint16_t, 256>;
using FontWidthTables = std::array<FontWidthTable, 3>;

// Whole-degree rotation of texts and macro geometry, counter-clockwise.
struct SinCosValue {
    double sin = 0, cos = 1;
};
struct TextRotation {
    int16_t angle = 0;  // 0..359
    double cos = 1, sin = 0;
};

struct FontState {
    CharSet font1;
    CharSet font2;  // a copy of font1 when no second character set is configured
    FontWidthTables sourceFontWidths{};
    bool sourceWidthsValid = false;
    std::string fontWidthFile1 = "ROMANS.SWD";
    std::string fontWidthFile2 = "ROMANC.SWD";
    std::array<StyleFontEntry, MaxStyleEntries> styleFontTable{};
    int16_t styleCount = -1;             // entries - 1
    std::array<double, 91> sineTable{};  // sin(i degrees), i = 0..90
    TextRotation textRotation;           // the one current rotation (SetTextRotation)
    FontState();
};
FontState& Fonts();
// Back to the state of program start (tables empty, default width file names, angle 0;
// the sine table is filled already so that rotation works without start-up).
void ResetFonts();

inline FontWidthTables& SourceFontWidths() {
    return Fonts().sourceFontWidths;
}
inline bool& SourceWidthsValid() {
    return Fonts().sourceWidthsValid;
}
inline std::string& FontWidthFile1() {
    return Fonts().fontWidthFile1;
}
inline std::string& FontWidthFile2() {
    return Fonts().fontWidthFile2;
}
inline std::array<StyleFontEntry, MaxStyleEntries>& StyleFontTable() {
    return Fonts().styleFontTable;
}
inline int16_t& StyleCount() {
    return Fonts().styleCount;
}
inline int16_t CurrentAngle() {
    return Fonts().textRotation.angle;
}
// The character set of font 1 or 2 (any other number gives font 1).
const CharSet& FontCharSet(int font);

// Start-up, in this order (LoadFontsAtStartUp runs all four).
// SHXUSE.TAB: empty lines are passed over; a font selector other than 0, 1 or 2 is a
// format error, since only those fonts have width tables.
void LoadShxUse();            // fatal 22 (missing or unreadable), 21 (format)
void LoadCharSets();          // fatal 3 (missing), 6 (memory)
void LoadSourceFontWidths();  // fatal 103 (bad line; the file name is shown first)
void BuildSineTable();        // fatal 6 (less than 50000 bytes free)
void LoadFontsAtStartUp();

// Loads one character set file by its name (no search path) as font 1 or 2.
void LoadCharSet(std::string_view fileName, int font);

// Reads one line of a width file: "code,width" (code 0..255, width 0..65535, both
// plain decimal digits after optional leading blanks); false at the end of the
// file. Any other line, or a read error, shows the file name on the screen and ends
// with fatal error 103.
struct WidthLine {
    int code = 0;
    uint16_t width = 0;
};
bool ReadWidthLine(TextReader& reader, std::string_view fileName, WidthLine& out);

// Width of a text (CP437) of height 1 in the CAD character set for the given TextFlags.
double TextWidth(uint8_t flags, std::string_view text);

// The DXF import's lookup: the font number of the first entry named styleName; names
// of 2 characters or fewer, and names not in the table, give 0.
int TextStyleNumber(std::string_view styleName);

// The DXF export's lookup: text := the style name (or the font file) of the first entry
// with that font number; unchanged when no entry has it.
enum class StyleField { StyleName, FontFile };
void StyleOfFont(int font, StyleField which, std::string& text);

SinCosValue SinCos(int angle);  // angle in 0..359 (others are reduced first)
// A rotation by angle (reduced to 0..359) with its sine and cosine from the sine table.
TextRotation TextRotationOf(int angle);
void Rotate(const TextRotation& rotation, double& x, double& y);
// The same on 16-bit integers; for angles other than 0, 90, 180 and 270 the results are
// rounded to the nearest integer and limited to +-32767.
void RotateInt(const TextRotation& rotation, int16_t& x, int16_t& y);

// The one current rotation, for code that sets it immediately before the points it turns.
void SetTextRotation(int angle);
void RotatePoint(double& x, double& y);
void RotateIntPoint(int16_t& x, int16_t& y);

}  // namespace hp
