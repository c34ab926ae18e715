#include "dxf/dxf_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "drawing/records.h"  // LevelAtPosition
#include "frame/errors.h"
#include "frame/fonts.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/system.h"  // FreeMemory

namespace hp {

namespace {

constexpr size_t TemplateLineCapacity = 255;

// What a font placeholder writes when the style table has no entry for that font: the
// style that every DXF reader knows, with its usual font file.
constexpr std::string_view DefaultStyleName = "STANDARD";
constexpr std::string_view DefaultStyleFile = "txt";

[[noreturn]] void FailWrite() {
    DiscardDxfOut();
    FatalError(FatalCode::DxfWrite);
}

// Writes the buffered bytes; 0 or the IoCode of the write.
int FlushBuffer(DxfOutState& out) {
    if (out.used == 0) return 0;
    const int code = out.sink->Write(out.buffer, out.used);
    out.used = 0;
    return code;
}

constexpr char Digits2[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* PutTwoDigits(char* p, uint32_t v) {
    std::memcpy(p, Digits2 + 2 * v, 2);
    return p + 2;
}

// Right-aligns the decimal digits of value in a field of width characters.
inline char* PutPadded(char* p, int value, int width) {
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, value);
    const auto len = static_cast<int>(res.ptr - digits);
    for (int i = len; i < width; ++i) *p++ = ' ';
    std::memcpy(p, digits, static_cast<size_t>(len));
    return p + len;
}

// The decimal digits of n; those of drawing sizes (below 10000) by pairs.
inline char* PutWhole(char* p, uint64_t n) {
    if (n >= 10000u) return std::to_chars(p, p + 24, n).ptr;
    const auto v = static_cast<uint32_t>(n);
    if (v < 100u) {
        if (v < 10u) {
            *p = static_cast<char>('0' + v);
            return p + 1;
        }
        return PutTwoDigits(p, v);
    }
    const uint32_t high = v / 100u;
    if (high < 10u)
        *p++ = static_cast<char>('0' + high);
    else
        p = PutTwoDigits(p, high);
    return PutTwoDigits(p, v % 100u);
}

// n / 10^7 written as integer part, ".", 7 decimals with trailing zeros trimmed to one
// decimal; "-" in front when negative and n is not 0.
inline char* PutScaled(char* p, uint64_t n, bool negative) {
    const uint64_t whole = n / 10000000u;
    const auto frac = static_cast<uint32_t>(n % 10000000u);
    if (negative && n != 0) *p++ = '-';
    p = PutWhole(p, whole);
    *p++ = '.';
    if (frac == 0) {
        *p = '0';
        return p + 1;
    }
    const uint32_t high = frac / 10000u, low = frac % 10000u;  // 3 and 4 digits
    p[0] = static_cast<char>('0' + high / 100u);
    PutTwoDigits(p + 1, high % 100u);
    PutTwoDigits(p + 3, low / 100u);
    PutTwoDigits(p + 5, low % 100u);
    int keep = 7;
    while (p[keep - 1] == '0') --keep;  // frac is not 0: a digit other than 0 stays
    return p + keep;
}

constexpr auto MakeGroupCodeLines() {
    std::array<std::array<char, 8>, 1000> lines{};
    for (int code = 0; code < 1000; ++code) {
        auto& l = lines[static_cast<size_t>(code)];
        l[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
        l[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
        l[2] = static_cast<char>('0' + code % 10);
        l[3] = '\r';
        l[4] = '\n';
    }
    return lines;
}

// The 1 MiB block where it leaves as much memory free again; otherwise the text buffer,
// whose lack is fatal error 6.
void TakeBuffer(DxfOutState& out) {
    if (FreeMemory() > static_cast<int64_t>(2 * DxfBlockSize)) {
        out.block.assign(DxfBlockSize, 0);
        out.buffer = out.block.data();
        out.size = DxfBlockSize;
    } else {
        out.buffer = AcquireTextBuffer();
        out.size = TextBufferSize;
    }
}

void ReleaseBuffer(DxfOutState& out) {
    if (out.buffer == nullptr) return;
    if (out.buffer == out.block.data()) {
        out.block.clear();
        out.block.shrink_to_fit();
    } else {
        ReleaseTextBuffer();
    }
    out.buffer = nullptr;
    out.size = 0;
}

}  // namespace

namespace {
// At namespace scope: asked for at every group, a static in the function would be
// guarded at each call.
DxfOutState outState;
}  // namespace

DxfOutState& DxfOut() {
    return outState;
}

void ResetDxfOut() {
    DiscardDxfOut();
    DxfOut() = DxfOutState{};
}

int OpenDxfOut(std::string_view path) {
    DxfOutState& out = DxfOut();
    if (out.open) DiscardDxfOut();
    TakeBuffer(out);
    out.used = 0;
    const int code = out.file.Open(path);
    if (code != 0) {
        ReleaseBuffer(out);
        return code;
    }
    out.sink = &out.file;
    out.open = true;
    return 0;
}

void OpenDxfOut(DxfSink& sink) {
    DxfOutState& out = DxfOut();
    if (out.open) DiscardDxfOut();
    TakeBuffer(out);
    out.used = 0;
    out.sink = &sink;
    out.open = true;
}

void WriteDxfByte(char c) {
    DxfGroups(1).Rendered(std::string_view(&c, 1));
}

int CloseDxfOut() {
    DxfOutState& out = DxfOut();
    if (!out.open) return 0;
    if (FlushBuffer(out) != 0) FailWrite();
    DxfSink& sink = *out.sink;
    const int code = sink.Close();
    out.open = false;
    out.sink = nullptr;
    ReleaseBuffer(out);
    if (code == IoAlreadyThere) return code;  // the temporary is gone, the other file stays
    if (code != 0) {
        sink.Discard();  // a failed close must not leave the temporary behind
        FatalError(FatalCode::DxfWrite);
    }
    return 0;
}

void DiscardDxfOut() {
    DxfOutState& out = DxfOut();
    if (out.sink != nullptr) out.sink->Discard();
    out.file.Discard();  // a file that outlived its output (a failed close)
    ReleaseBuffer(out);
    out.used = 0;
    out.open = false;
    out.sink = nullptr;
}

namespace dxf_detail {

constinit const std::array<std::array<char, 8>, 1000> GroupCodeLines = MakeGroupCodeLines();

char* Reserve(DxfOutState& out, size_t n) {
    if (!out.open) FailWrite();  // writing without an open file is a write error
    if (out.used + n > out.size) {
        if (FlushBuffer(out) != 0) FailWrite();
    }
    return out.buffer + out.used;
}

char* PutPaddedCode(char* p, int code) {
    return PutLineEnd(PutPadded(p, code, 3));
}

char* PutIntValue(char* p, uint16_t value) {
    return PutLineEnd(PutPadded(p, value, 6));
}

char* PutLayerValue(char* p, int level, int lineType) {
    if (level == BlockLevel) {
        p[0] = '0';
        return PutLineEnd(p + 1);
    }
    if (lineType < 0 || lineType > 2) lineType = 0;
    // The name field straight from the table: its length byte, then 15 characters.
    const uint8_t* field =
        Levels().bytes.data() + LevelAssignmentTable::Offset(level & 31, lineType);
    const size_t n = std::min<size_t>(field[0], 15);
    const std::string_view name(reinterpret_cast<const char*>(field + 1), n);
    return PutLineEnd(PutChars(p, name, DxfNameChars, DxfLayerLimit));
}

}  // namespace dxf_detail

void WriteGroupCode(int16_t code) {
    DxfGroups(DxfCodeRoom).Code(code);
}

void WriteText(std::string_view text) {
    DxfGroups(DxfTextRoom).TextValue(text);
}

void WriteName(std::string_view name) {
    DxfGroups(DxfTextRoom).TextValue(name, DxfNameChars);
}

void WriteInt(uint16_t value) {
    DxfGroups(DxfIntRoom).IntValue(value);
}

size_t FormatDxfReal(double value, char* out) {
    char* p = out;
    if (!std::isfinite(value)) {
        std::memcpy(p, "0.0", 3);
        return 3;
    }
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    // Fast path: a x 10^7 below 2^40 carries an error far below 10^-3, so the rounding
    // to 7 decimals is the exact one unless the value lies next to a half.
    if (a < 109951.0) {
        const double scaled = a * 1e7;
        // Below 2^40 the conversion truncates exactly: the floor, without a call.
        auto n = static_cast<uint64_t>(scaled);
        const double frac = scaled - static_cast<double>(n);
        if (std::fabs(frac - 0.5) > 1e-3) {
            if (frac > 0.5) ++n;
            return static_cast<size_t>(PutScaled(p, n, negative) - out);
        }
    }
    // Exact decimal rounding of the binary value.
    char buf[DxfRealMaxChars];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 7);
    auto len = static_cast<size_t>(res.ptr - buf);
    bool zero = true;
    for (size_t i = 0; i < len; ++i) {
        if (buf[i] != '0' && buf[i] != '.') {
            zero = false;
            break;
        }
    }
    if (negative && !zero) *p++ = '-';
    while (len > 2 && buf[len - 1] == '0' && buf[len - 2] != '.') --len;
    std::memcpy(p, buf, len);
    return static_cast<size_t>(p + len - out);
}

std::string DxfRealText(double value) {
    char buf[DxfRealMaxChars];
    return std::string(buf, FormatDxfReal(value, buf));
}

DxfUnit MakeDxfUnit(double unitLength) {
    DxfUnit unit;
    unit.length = unitLength;
    // v x length, rounded to 7 decimals, is v x steps / 10^7 when length lies within
    // 10^-13 of steps / 10^7: for |v| <= 32768 the product then differs from that decimal
    // by less than 10^-8 (with its own rounding), far from the half of the last decimal
    // at 5 x 10^-8. Lengths above 1000 mm are not worth the case.
    if (!(unitLength > 0 && unitLength <= 1000)) return unit;
    const double steps = std::round(unitLength * 1e7);
    if (std::fabs(unitLength * 1e7 - steps) <= 1e-6) unit.steps = static_cast<int64_t>(steps);
    return unit;
}

size_t FormatDxfCoord(int v, const DxfUnit& unit, char* out) {
    if (unit.steps == 0 || v < -32768 || v > 32768) return FormatDxfReal(v * unit.length, out);
    const auto n = static_cast<uint64_t>(v < 0 ? -v : v) * static_cast<uint64_t>(unit.steps);
    return static_cast<size_t>(PutScaled(out, n, v < 0) - out);
}

void WriteReal(double value) {
    DxfGroups(DxfRealMaxChars + 2).RealValue(value);
}

void WriteLayer(int level, int lineType) {
    DxfGroups(DxfLayerRoom).Layer(level, lineType);
}

void BeginSection(std::string_view name) {
    WriteGroup(0, "SECTION");
    WriteGroup(2, name);
}

void EndSection() {
    WriteGroup(0, "ENDSEC");
}

void WriteHeaderSection() {
    BeginSection("HEADER");
    WriteGroup(999, "TARVO-CAD 4.x DXF Output");
    WriteGroup(9, "$ACADVER");
    WriteGroup(1, "AC1009");
    WriteGroup(9, "$DWGCODEPAGE");
    WriteGroup(3, "ANSI_1252");
    // Drawing units are millimetres: without these, today's programs guess the scale.
    WriteGroup(9, "$INSUNITS");
    WriteGroupInt(70, 4);
    WriteGroup(9, "$MEASUREMENT");
    WriteGroupInt(70, 1);
    EndSection();
}

void BeginBlocks() {
    BeginSection("BLOCKS");
}

void BeginEntities() {
    BeginSection("ENTITIES");
}

void WriteFileEnd() {
    EndSection();
    WriteGroup(0, "EOF");
}

void BuildLayerList(std::vector<LayerListEntry>& list) {
    list.clear();
    LevelAssignmentTable& table = Levels();
    for (int position = 1; position <= 32; ++position) {
        const int level = LevelAtPosition(position);
        for (int lineType = 0; lineType <= 2; ++lineType) {
            if (!table.InUse(level, lineType)) continue;
            std::string name = table.Name(level, lineType);
            bool found = false;
            for (const LayerListEntry& e : list) {
                if (e.name == name) {
                    table.SetColour(level, lineType, e.colour);
                    found = true;
                    break;
                }
            }
            if (!found) {
                list.push_back(
                    LayerListEntry{std::move(name), table.Colour(level, lineType), lineType});
            }
        }
    }
}

namespace {

void WriteLayerEntry(const LayerListEntry& e) {
    WriteGroup(0, "LAYER");
    WriteGroupName(2, e.name);
    WriteGroupInt(70, 64);
    WriteGroupInt(62, e.colour);
    WriteGroup(6, e.lineType == 1 ? "HIDDEN" : e.lineType == 2 ? "DASHDOT" : "CONTINUOUS");
}

void WriteFontPlaceholder(int font, StyleField which) {
    std::string text(which == StyleField::StyleName ? DefaultStyleName : DefaultStyleFile);
    StyleOfFont(font, which, text);
    WriteName(text);
}

[[noreturn]] void FailTemplate() {
    DiscardDxfOut();
    FatalError(FatalCode::PrologRead);
}

}  // namespace

void WriteProlog() {
    TextReader reader(TemplateLineCapacity);  // a longer line is cut as it streams by
    if (reader.Open(FindProgramFile("PROLOG.DXF")) != 0) FailTemplate();
    std::string line;
    std::vector<LayerListEntry> list;
    int error = 0;
    while (reader.ReadLine(line, &error)) {
        if (line.empty() || line[0] != '&') {
            WriteText(line);
            continue;
        }
        if (line == "&N_LAYERS") {
            BuildLayerList(list);
            WriteInt(static_cast<uint16_t>(list.size() + 1));
        } else if (line == "&EBENENZUORDNUNG") {
            BuildLayerList(list);
            for (const LayerListEntry& e : list) WriteLayerEntry(e);
        } else if (line == "&FONT1NAME") {
            WriteFontPlaceholder(1, StyleField::StyleName);
        } else if (line == "&FONT2NAME") {
            WriteFontPlaceholder(2, StyleField::StyleName);
        } else if (line == "&FONT1FILE") {
            WriteFontPlaceholder(1, StyleField::FontFile);
        } else if (line == "&FONT2FILE") {
            WriteFontPlaceholder(2, StyleField::FontFile);
        }
        // any other "&" line is dropped
    }
    if (error != 0) FailTemplate();
    reader.Close();
}

}  // namespace hp
