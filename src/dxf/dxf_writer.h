#pragma once
// DXF output primitives: every line of an exported DXF file goes through these writers.
// The output goes through one buffer to a sink: the file that is exported, or memory; every group
// is two lines (the group code, then the value), lines end with CR LF. A failing write ends the
// program with fatal error 101 after discarding the file (the file it replaces stays as it was).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/level_assignment.h"
#include "dxf/code_pages.h"
#include "platform/files.h"

namespace hp {

inline constexpr char DxfEndOfFileMark = 26;  // Ctrl-Z, written after EOF without a line end

// The output buffer: 1 MiB where memory allows (one write per megabyte), otherwise the
// 32768-byte text buffer.
inline constexpr size_t DxfBlockSize = size_t{1} << 20;

// Where the written bytes go.
class DxfSink {
  public:
    virtual ~DxfSink() = default;
    // Each an IoCode (0 = success).
    virtual int Write(const char* data, size_t n) = 0;
    virtual int Close() = 0;
    // Throws away what was written; errors are ignored.
    virtual void Discard() = 0;
};

// A new file that replaces the file of its name only when it is closed.
class FileDxfSink final : public DxfSink {
  public:
    int Open(std::string_view path) { return file_.Open(path, OpenMode::Replace); }
    int Write(const char* data, size_t n) override { return file_.Write(data, n); }
    int Close() override { return file_.Close(); }
    void Discard() override { file_.Discard(); }

  private:
    File file_;
};

// Appends to a string (at each flush and at the close).
class MemoryDxfSink final : public DxfSink {
  public:
    explicit MemoryDxfSink(std::string& bytes) : bytes_(bytes) {}
    int Write(const char* data, size_t n) override {
        bytes_.append(data, n);
        return 0;
    }
    int Close() override { return 0; }
    void Discard() override {}

  private:
    std::string& bytes_;
};

struct DxfOutState {
    FileDxfSink file;         // the sink of OpenDxfOut(path)
    DxfSink* sink = nullptr;  // where the output goes while it is open
    std::vector<char> block;  // the 1 MiB buffer, when it is used
    char* buffer = nullptr;   // block or the text buffer
    size_t size = 0;          // bytes of the buffer
    size_t used = 0;          // bytes waiting in the buffer
    bool open = false;        // between OpenDxfOut and Close/Discard
};
DxfOutState& DxfOut();
// Discards an open output (the old file stays) and releases the buffer.
void ResetDxfOut();

// Takes the output buffer (fatal error 6 when not even the text buffer fits in memory)
// and creates the file as a replacement: the old file is replaced only by CloseDxfOut.
// Returns the IoCode of the open (0 = success); on failure the buffer is released again.
int OpenDxfOut(std::string_view path);
// The same output into any sink (memory, say), which must outlive the output.
void OpenDxfOut(DxfSink& sink);
// Appends one byte without a line end (the closing Ctrl-Z).
void WriteDxfByte(char c);
// Writes what is buffered, closes (the file replaces the old one) and releases the
// buffer. A write or close error discards the file and ends with fatal error 101. A new
// file whose name another file took meanwhile is thrown away: IoAlreadyThere (else 0).
int CloseDxfOut();
// Closes and removes what was written (an aborted export): the old file stays untouched.
// Errors are ignored.
void DiscardDxfOut();

// The text of a real as WriteReal writes it: fixed with 7 decimals, trailing zeros
// removed down to one decimal ("12.0", "-0.25", "0.3333333"). A value that rounds to 0
// is "0.0" (no sign); a value that is not finite is written as "0.0" too.
// out must hold DxfRealMaxChars characters; returns the length.
inline constexpr size_t DxfRealMaxChars = 352;
size_t FormatDxfReal(double value, char* out);
std::string DxfRealText(double value);

// The unit length of an export (millimetres per coordinate unit) and, where it has one,
// its integer form: the number of 10^-7 mm steps in a unit. A coordinate v then has the
// text of v x steps steps, the same text that FormatDxfReal gives for v x length.
struct DxfUnit {
    double length = 1.0;
    int64_t steps = 0;  // 0: no integer form
};
DxfUnit MakeDxfUnit(double unitLength);
// The text of v x unit.length as FormatDxfReal writes it; out as there.
size_t FormatDxfCoord(int v, const DxfUnit& unit, char* out);

// Room that one group takes at the most in the output: the code line, then the value.
// A converted text is cut to 80 bytes, a layer name is 15 characters of one byte each;
// each may overwrite 6 bytes beyond its end before the line end goes there (PutChars).
inline constexpr size_t DxfCodeRoom = 8;  // "-32768" and the line end
inline constexpr size_t DxfRealRoom = DxfCodeRoom + DxfRealMaxChars + 2;
inline constexpr size_t DxfIntRoom = DxfCodeRoom + 8;
inline constexpr size_t DxfTextLimit = 80;
inline constexpr size_t DxfTextRoom = DxfCodeRoom + DxfTextLimit + 6 + 2;
inline constexpr size_t DxfLayerLimit = 15;
inline constexpr size_t DxfLayerRoom = DxfCodeRoom + DxfLayerLimit + 6 + 2;

// The bytes of a DXF value: CP437 converted to Windows-1252 (the file declares
// ANSI_1252), a character that Windows-1252 lacks as "\U+XXXX". A value is one line of
// plain text: a CR or LF byte (a damaged drawing text, say) would split the group, and a
// Ctrl-Z ends the file for every reader of this system, so every byte below 32 is written
// as a blank.
constexpr DxfOutTable MakeDxfValueChars() {
    DxfOutTable t = Cp437ToWindows1252;
    for (size_t b = 0; b < 32; ++b) t[b] = DxfOutBytes(" ");
    return t;
}
inline constexpr DxfOutTable DxfValueChars = MakeDxfValueChars();

// The bytes of a DXF name (layer, block, text style): as those of a value, but a
// character that Windows-1252 lacks becomes "_", since no reader takes an escape in a
// name (ezdxf refuses the whole file).
inline constexpr char DxfNameStandIn = '_';
constexpr DxfOutTable MakeDxfNameChars() {
    DxfOutTable t = DxfValueChars;
    for (DxfOutChar& e : t)
        if (e.length > 1) e = DxfOutBytes(std::string_view(&DxfNameStandIn, 1));
    return t;
}
inline constexpr DxfOutTable DxfNameChars = MakeDxfNameChars();

namespace dxf_detail {
extern const std::array<std::array<char, 8>, 1000> GroupCodeLines;  // "  0\r\n" ...
char* Reserve(DxfOutState& out, size_t n);
char* PutPaddedCode(char* p, int code);
char* PutIntValue(char* p, uint16_t value);

inline char* PutLineEnd(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}
inline char* PutCode(char* p, int16_t code) {
    if (code < 0 || code > 999) return PutPaddedCode(p, code);
    std::memcpy(p, GroupCodeLines[static_cast<size_t>(code)].data(), 8);
    return p + 5;
}
// Each byte of text through its entry of chars, as long as the output stays within limit
// bytes: an entry that would pass it is left out, and all after it (no half escape).
// Copies whole entries, so up to 6 bytes beyond the limit are overwritten.
inline char* PutChars(char* p, std::string_view text, const DxfOutTable& chars, size_t limit) {
    char* const end = p + limit;
    for (const char ch : text) {
        const DxfOutChar& e = chars[static_cast<uint8_t>(ch)];
        if (e.length > static_cast<size_t>(end - p)) break;
        std::memcpy(p, e.bytes.data(), e.bytes.size());
        p += e.length;
    }
    return p;
}
inline char* PutTextValue(char* p, std::string_view text,
                          const DxfOutTable& chars = DxfValueChars) {
    return PutLineEnd(PutChars(p, text, chars, DxfTextLimit));
}
char* PutLayerValue(char* p, int level, int lineType);
}  // namespace dxf_detail

// A run of groups written straight into the output buffer: the room for all of them is
// taken at the start (flushing the buffer when needed), so the groups themselves need no
// test. The room must cover what is written: the sum of the Dxf...Room figures, or the
// length of a pre-rendered run.
class DxfGroups {
  public:
    explicit DxfGroups(size_t room) : out_(DxfOut()), p_(dxf_detail::Reserve(out_, room)) {}
    ~DxfGroups() { out_.used = static_cast<size_t>(p_ - out_.buffer); }
    DxfGroups(const DxfGroups&) = delete;
    DxfGroups& operator=(const DxfGroups&) = delete;

    // Groups already written out as lines ("  0\r\nVERTEX\r\n").
    void Rendered(std::string_view lines) {
        std::memcpy(p_, lines.data(), lines.size());
        p_ += lines.size();
    }
    void Code(int16_t code) { p_ = dxf_detail::PutCode(p_, code); }
    void TextValue(std::string_view text, const DxfOutTable& chars = DxfValueChars) {
        p_ = dxf_detail::PutTextValue(p_, text, chars);
    }
    void RealValue(double value) { p_ = dxf_detail::PutLineEnd(p_ + FormatDxfReal(value, p_)); }
    void IntValue(uint16_t value) { p_ = dxf_detail::PutIntValue(p_, value); }

    void Text(int16_t code, std::string_view text, const DxfOutTable& chars = DxfValueChars) {
        Code(code);
        TextValue(text, chars);
    }
    void Real(int16_t code, double value) {
        Code(code);
        RealValue(value);
    }
    // The coordinate v x unit length.
    void Coord(int16_t code, int v, const DxfUnit& unit) {
        Code(code);
        p_ = dxf_detail::PutLineEnd(p_ + FormatDxfCoord(v, unit, p_));
    }
    void Int(int16_t code, uint16_t value) {
        Code(code);
        IntValue(value);
    }
    // Group 8 and the layer name (WriteLayer).
    void Layer(int level, int lineType) {
        std::memcpy(p_, "  8\r\n", 5);
        p_ = dxf_detail::PutLayerValue(p_ + 5, level, lineType);
    }

  private:
    DxfOutState& out_;
    char* p_;
};

// The value writers; each writes one line.
void WriteGroupCode(int16_t code);  // right-aligned in 3 characters
// Converted to Windows-1252 and cut to 80 bytes (DxfValueChars).
void WriteText(std::string_view text);
// A name, converted by DxfNameChars and cut to 80 bytes.
void WriteName(std::string_view name);
void WriteInt(uint16_t value);  // right-aligned in 6 characters
void WriteReal(double value);   // 7 decimals, trailing zeros trimmed to one
// Code and value, the pairs the entity writers use.
inline void WriteGroup(int16_t code, std::string_view text) {
    DxfGroups(DxfTextRoom).Text(code, text);
}
inline void WriteGroupName(int16_t code, std::string_view name) {
    DxfGroups(DxfTextRoom).Text(code, name, DxfNameChars);
}
inline void WriteGroupInt(int16_t code, uint16_t value) {
    DxfGroups(DxfIntRoom).Int(code, value);
}
inline void WriteGroupReal(int16_t code, double value) {
    DxfGroups(DxfRealRoom).Real(code, value);
}

// Group 8 and the layer name: level 50 is layer "0"; otherwise the name of the level's
// assignment entry (level modulo 32, a line type above 2 counts as 0).
inline constexpr int BlockLevel = 50;
void WriteLayer(int level, int lineType);

void BeginSection(std::string_view name);  // 0 SECTION, 2 name
void EndSection();                         // 0 ENDSEC
// The HEADER section: the 999 comment, $ACADVER AC1009, $DWGCODEPAGE ANSI_1252, and the
// unit: $INSUNITS 4 (millimetres) and $MEASUREMENT 1 (metric).
void WriteHeaderSection();
void BeginBlocks();
void BeginEntities();
void WriteFileEnd();  // ENDSEC, EOF

// Copies PROLOG.DXF (found with FindProgramFile) with its placeholder lines replaced: the
// layer count and the LAYER entries of the in-use assignment entries, the style names and
// font files. Template errors end the program with fatal error 100.
void WriteProlog();

// One distinct layer of the LAYER table.
struct LayerListEntry {
    std::string name;
    uint16_t colour = 0;
    int lineType = 0;
};
// The distinct layer names of the in-use assignment entries in list position order
// (levels 1..7, 0, 8..31; line types 0, 1, 2). An entry whose name is already listed
// takes over the colour of the listed one in the assignment table.
void BuildLayerList(std::vector<LayerListEntry>& list);

}  // namespace hp
