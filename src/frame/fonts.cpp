/*
 * Loads character sets, the style table and width tables into one shared state at start-up, then
 * answers questions about text width, style and rotation from it. The style table comes first
 * because it may name the width files that are read later. A failure while loading ends the
 * program, except that a width file that cannot be opened only stops the width loading. Sines and
 * cosines both come from one table of 91 values, which must be filled before an angle is set.
 */
#include "frame/fonts.h"

#include <cmath>
#include <numbers>

#include "frame/config.h"
#include "frame/errors.h"
#include "frame/text_flags.h"
#include "geom/geometry.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace hp {
namespace {

constexpr size_t ShxUseLineLength = 80;
constexpr size_t WidthLineLength = 15;
// The index of one character set: 224 entries of 2 bytes.
constexpr size_t CharIndexBytes = 448;
constexpr int64_t MemoryAfterLoading = 50000;

// Entry 90 is needed as well, since SinCos reads the cosine of b as the sine of 90 - b. The values
// are computed in long double and rounded to double once.
void FillSineTable(std::array<double, 91>& table) {
    const long double pi = std::numbers::pi_v<long double>;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<double>(std::sin(static_cast<long double>(i) * pi / 180.0L));
}

void StripLeadingBlanks(std::string& s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.erase(0, n);
}

// Follows the definition lengths from word 0. Once an offset leaves the file's data the
// chain is not followed further: that character and all after it keep this offset and
// measure 0.
void BuildCharIndex(CharSet& cs) {
    const size_t words = cs.dataBytes / 2;
    uint32_t offset = 0;
    for (size_t i = 0; i < cs.charIndex.size(); ++i) {
        cs.charIndex[i] = static_cast<uint16_t>(offset);  // at most 223 * 255
        // The high byte of a definition's first word is its length in words: if the bytes at word
        // 0 are 06 05, the next character starts at word 5. The test keeps the read inside the
        // file's data; an odd last byte is not counted as a word.
        if (offset < words) offset += cs.charData[2 * offset + 1];
    }
}

[[noreturn]] void WidthFileFails(std::string_view fileName) {
    // The fatal message is a fixed text without a file name, so the name has to be on the screen
    // before it.
    TheScreen().WriteLn(fileName);
    FatalError(FatalCode::WidthFile);
}

// Reads one width file into the tables [first, last]; false when it cannot be opened.
// The valid flag then describes table `first`.
bool ReadWidthFile(const std::string& name, size_t first, size_t last) {
    auto& s = Fonts();
    const std::string path = FindProgramFile(name);
    TextReader reader(WidthLineLength);
    if (reader.Open(path) != 0) return false;
    WidthLine line;
    while (ReadWidthLine(reader, path, line)) {
        for (size_t t = first; t <= last; ++t) {
            FontWidthTable& table = s.sourceFontWidths[t];
            // A line for code 32 sets the width of all higher codes too, so a file needs to list
            // only the exceptions, and after it. "32,12" followed by "65,18" leaves 65 at 18; in
            // the reverse order 65 ends at 12.
            if (line.code == 32) std::fill(table.begin() + 33, table.end(), line.width);
            table[static_cast<size_t>(line.code)] = line.width;
        }
    }
    const FontWidthTable& table = s.sourceFontWidths[first];
    // The file was laid over what the table already held, so an entry 0 or 32 that it leaves out
    // still counts with its earlier value, such as the one from DEFAULT.SWD.
    s.sourceWidthsValid = table[0] > 0 && table[32] > 0;
    reader.Close();
    return true;
}

// -32768 has no positive counterpart in 16 bits, so it becomes 32767 instead of wrapping back to
// itself.
int16_t Negate(int16_t v) {
    return v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-v);
}

}  // namespace

FontState::FontState() {
    FillSineTable(sineTable);
}

namespace {
// At namespace scope: the export asks for it at every text and arc, a static in the
// function would be guarded at each call.
FontState fontState;
}  // namespace

FontState& Fonts() {
    return fontState;
}

void ResetFonts() {
    // Assigned into the existing object, so references obtained from Fonts() stay valid.
    Fonts() = FontState();
}

// Code 65 has index 33; if its definition starts at word 100, the width is the low four bits of
// byte 200, and a value of 6 means 0.75 of the text height.
int CharSet::AdvanceWidth(uint8_t c) const {
    const size_t index = c < FirstCharCode ? 0 : static_cast<size_t>(c - FirstCharCode);
    const size_t byte = 2 * static_cast<size_t>(charIndex[index]);
    // Covers a chain that ran past the data, and also a set that was never loaded, whose dataBytes
    // is 0.
    if (byte + 2 > dataBytes) return 0;
    return charData[byte] & 0x0F;
}

const CharSet& FontCharSet(int font) {
    return font == 2 ? Fonts().font2 : Fonts().font1;
}

// The first character decides what a line is: "#" ends the table, ";" starts a comment, ":"
// selects a font, and anything else is a style name followed by its font file.
void LoadShxUse() {
    auto& s = Fonts();
    TextReader reader(ShxUseLineLength);  // the first 80 characters of each line
    if (reader.Open(FindProgramFile("SHXUSE.TAB")) != 0) FatalError(FatalCode::ShxUseRead);
    s.styleFontTable = {};
    s.styleCount = -1;
    int16_t selector = 0;
    bool ended = false;
    std::string line;
    // styleCount is the index of the last entry, so reading stops at 20, when all 21 places are
    // filled; later lines are ignored.
    while (!ended && s.styleCount < MaxStyleEntries - 1) {
        int error = 0;
        if (!reader.ReadLine(line, &error)) {
            if (error != 0) FatalError(FatalCode::ShxUseRead);
            break;
        }
        StripLeadingBlanks(line);
        if (line.empty()) continue;  // the format has no empty lines: passed over
        switch (line[0]) {
            case '#':
                ended = true;
                break;
            case ';':
                break;
            case ':': {
                // The character after the colon, minus "0": 1 is the first width file,
                // any other value the second. A colon alone selects 0, as before any
                // selector line.
                selector = line.size() < 2
                               ? int16_t{0}
                               : static_cast<int16_t>(static_cast<uint8_t>(line[1]) - '0');
                // From ":1 ROMANS.SWD" the selector is 1 and the rest, without its blank, is the
                // name of the first width file.
                std::string rest = line.size() > 2 ? line.substr(2) : std::string();
                StripLeadingBlanks(rest);
                // A rest of two characters or fewer is ignored and the width file named before, at
                // first the default, stays.
                if (rest.size() > 2) {
                    if (rest.size() > FontWidthFileCapacity) rest.resize(FontWidthFileCapacity);
                    (selector == 1 ? s.fontWidthFile1 : s.fontWidthFile2) = rest;
                }
                break;
            }
            default: {
                const size_t blank = line.find(' ');
                // The style name needs at least two characters and a blank after it: "A TXT" is a
                // format error, "AB TXT" is accepted.
                if (blank == std::string::npos || blank < 2) FatalError(FatalCode::ShxUseFormat);
                std::string file = line.substr(blank + 1);
                StripLeadingBlanks(file);
                if (file.empty()) FatalError(FatalCode::ShxUseFormat);
                ++s.styleCount;
                StyleFontEntry& entry = s.styleFontTable[static_cast<size_t>(s.styleCount)];
                entry.styleName = line.substr(0, std::min(blank, StyleNameCapacity));
                entry.fontFile = file.substr(0, std::min(file.size(), StyleFontFileCapacity));
                // The entry takes the selector of the nearest colon line above it, so the order of
                // the lines in the file matters.
                entry.fontNumber = selector;
                break;
            }
        }
    }
    reader.Close();
}

void LoadCharSet(std::string_view fileName, int font) {
    File file;
    if (file.Open(fileName, OpenMode::Read) != 0) FatalError(FatalCode::CharSetMissing);
    uint64_t size = 0;
    if (int code = file.Size(&size); code != 0) RunTimeIoError(code, fileName);
    // There is at least one byte of padding, even when the size is a multiple of 128: 300 bytes
    // and 256 bytes both take 3 blocks, and an empty file takes 1.
    const uint64_t blocks = size / CharSetBlockSize + 1;
    const uint64_t needed = blocks * CharSetBlockSize + CharIndexBytes;
    if (FreeMemory() <= static_cast<int64_t>(needed)) FatalError(FatalCode::OutOfMemory);

    CharSet cs;
    cs.charData.assign(blocks * CharSetBlockSize, 0);
    if (size > 0) {
        if (int code = file.ReadExact(cs.charData.data(), size); code != 0)
            RunTimeIoError(code, fileName);
    }
    // The size without padding, set before the index is built, so that the zero bytes at the end
    // are not read as definitions.
    cs.dataBytes = size;
    BuildCharIndex(cs);
    if (int code = file.Close(); code != 0) RunTimeIoError(code, fileName);
    (font == 2 ? Fonts().font2 : Fonts().font1) = std::move(cs);
}

// The second name counts only when the first is set. In the other cases font 2 becomes a copy, so
// a text that asks for the second font can still be measured; loading font 1 again later does not
// change that copy.
void LoadCharSets() {
    auto& s = Fonts();
    const InstallInfo& info = TheInstallInfo();
    const std::string name = info.CharSetFileName();
    if (!name.empty()) {
        LoadCharSet(name, 1);
        const std::string alt = info.AltCharSetFileName();
        if (!alt.empty())
            LoadCharSet(alt, 2);
        else
            s.font2 = s.font1;
    } else {
        LoadCharSet("TRV.CHR", 1);
        s.font2 = s.font1;
    }
}

bool ReadWidthLine(TextReader& reader, std::string_view fileName, WidthLine& out) {
    std::string line;
    int error = 0;
    if (!reader.ReadLine(line, &error)) {
        if (error != 0) WidthFileFails(fileName);
        return false;
    }
    if (line.size() > WidthLineLength) line.resize(WidthLineLength);
    const size_t comma = line.find(',');
    // An empty line has no comma either, so it ends the program, unlike in SHXUSE.TAB.
    if (comma == std::string::npos) WidthFileFails(fileName);
    // Both parts whole decimal numbers: leading blanks allowed, no sign, nothing after.
    const auto code = ParseInteger(std::string_view(line).substr(0, comma), 0, 255, false);
    const auto width = ParseInteger(std::string_view(line).substr(comma + 1), 0, UINT16_MAX, false);
    if (!code || !width) WidthFileFails(fileName);
    out.code = static_cast<int>(*code);
    out.width = static_cast<uint16_t>(*width);
    return true;
}

// DEFAULT.SWD fills all three tables, then each font's own file is laid over its table. If the
// first of these cannot be opened, the second is not tried and both tables keep the default
// widths. LoadShxUse must have run before, as it may change the two names.
void LoadSourceFontWidths() {
    auto& s = Fonts();
    s.sourceFontWidths = {};
    s.sourceWidthsValid = false;
    if (!ReadWidthFile("DEFAULT.SWD", 0, 2)) return;
    if (!ReadWidthFile(s.fontWidthFile1, 1, 1)) return;
    ReadWidthFile(s.fontWidthFile2, 2, 2);
}

void BuildSineTable() {
    FillSineTable(Fonts().sineTable);
    // Reads the sine table, so it has to follow the fill.
    SetTextRotation(0);
    // Comes last in the start-up order, so it measures what is left once all tables are loaded.
    if (FreeMemory() < MemoryAfterLoading) FatalError(FatalCode::OutOfMemory);
}

void LoadFontsAtStartUp() {
    LoadShxUse();
    LoadCharSets();
    LoadSourceFontWidths();
    BuildSineTable();
}

double TextWidth(uint8_t flags, std::string_view text) {
    const CharSet& cs = FontCharSet((flags & TextFlags::SecondFont) ? 2 : 1);
    uint64_t w = 0;
    if (flags & TextFlags::Proportional) {
        for (char c : text) w += static_cast<uint64_t>(cs.AdvanceWidth(static_cast<uint8_t>(c)));
    } else {
        // Without proportional spacing each character takes 8 eighths, the full text height.
        w = 8 * static_cast<uint64_t>(text.size());
    }
    // Whole-number division drops the remainder: a sum of 7 eighths gives 21 / 4 = 5, a width of
    // 0.625.
    if (flags & TextFlags::Condensed) w = 3 * w / 4;
    const double result = static_cast<double>(w) * 0.125;
    return (flags & TextFlags::Mirrored) ? -result : result;
}

// The comparison is exact, including case. A result of 0 does not prove that the name is absent,
// as entries above the first selector line carry 0 too.
int TextStyleNumber(std::string_view styleName) {
    if (styleName.size() <= 2) return 0;
    const auto& s = Fonts();
    for (int i = 0; i <= s.styleCount; ++i) {
        const StyleFontEntry& entry = s.styleFontTable[static_cast<size_t>(i)];
        if (entry.styleName == styleName) return entry.fontNumber;
    }
    return 0;
}

void StyleOfFont(int font, StyleField which, std::string& text) {
    const auto& s = Fonts();
    for (int i = 0; i <= s.styleCount; ++i) {
        const StyleFontEntry& entry = s.styleFontTable[static_cast<size_t>(i)];
        if (entry.fontNumber == font) {
            text = which == StyleField::StyleName ? entry.styleName : entry.fontFile;
            return;
        }
    }
}

SinCosValue SinCos(int angle) {
    int b = angle % 360;
    // The remainder keeps the sign of the angle: -30 stays -30 and becomes 330 here.
    if (b < 0) b += 360;
    const auto& t = Fonts().sineTable;
    const auto at = [&t](int i) { return t[static_cast<size_t>(i)]; };
    if (b < 90) return {at(b), at(90 - b)};
    if (b < 180) return {at(180 - b), -at(b - 90)};
    if (b < 270) return {-at(b - 180), -at(270 - b)};
    // For 330 the sine is -t[30] = -0.5 and the cosine t[60], about 0.866.
    return {-at(360 - b), at(b - 270)};
}

// The angle is reduced before it is stored because Rotate and RotateInt compare it with 90, 180
// and 270: -90 must arrive there as 270.
TextRotation TextRotationOf(int angle) {
    int a = angle % 360;
    if (a < 0) a += 360;
    const SinCosValue sc = SinCos(a);
    return TextRotation{static_cast<int16_t>(a), sc.cos, sc.sin};
}

void Rotate(const TextRotation& r, double& x, double& y) {
    // Both results need both old coordinates, so they are copied before x is overwritten.
    const double ox = x, oy = y;
    // Right angles only swap and negate, without any multiplication: (3, 1) turned by 90 becomes
    // (-1, 3).
    switch (r.angle) {
        case 0:
            return;
        case 90:
            x = -oy, y = ox;
            return;
        case 180:
            x = -ox, y = -oy;
            return;
        case 270:
            x = oy, y = -ox;
            return;
        default:
            x = ox * r.cos - oy * r.sin;
            y = ox * r.sin + oy * r.cos;
    }
}

void RotateInt(const TextRotation& r, int16_t& x, int16_t& y) {
    const int16_t ox = x, oy = y;
    switch (r.angle) {
        case 0:
            return;
        case 90:
            x = Negate(oy), y = ox;
            return;
        case 180:
            x = Negate(ox), y = Negate(oy);
            return;
        case 270:
            x = oy, y = Negate(ox);
            return;
        default:
            // At 45 degrees (10, 0) gives 7.07 for both coordinates, stored as (7, 7).
            x = RoundToInt(ox * r.cos - oy * r.sin);
            y = RoundToInt(ox * r.sin + oy * r.cos);
    }
}

void SetTextRotation(int angle) {
    // Sine and cosine are stored with the angle, so turning many points needs no further table
    // lookups.
    Fonts().textRotation = TextRotationOf(angle);
}

void RotatePoint(double& x, double& y) {
    Rotate(Fonts().textRotation, x, y);
}

void RotateIntPoint(int16_t& x, int16_t& y) {
    RotateInt(Fonts().textRotation, x, y);
}

}  // namespace hp
