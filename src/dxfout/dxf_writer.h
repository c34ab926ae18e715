#pragma once
// DXF output primitives: every line of an exported DXF file goes through these writers.
// The file is written through the 32768-byte text buffer; every group is two lines (the
// group code, then the value), lines end with CR LF. A failing write ends the program
// with fatal error 101 after discarding the file (the file it replaces stays as it was).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxfout/layer_dialog.h"
#include "platform/files.h"

namespace hp {

inline constexpr char DxfEndOfFileMark = 26;  // Ctrl-Z, written after EOF without a line end

struct DxfOutState {
    File file;
    char* buffer = nullptr;          // the text buffer, TextBufferSize bytes
    size_t used = 0;                 // bytes waiting in the buffer
    bool open = false;               // between OpenDxfOut/CaptureDxfOut and Close/Discard
    std::string* capture = nullptr;  // tests: output goes here instead of a file
};
DxfOutState& DxfOut();
// Discards an open output (the old file stays) and releases the buffer.
void ResetDxfOut();

// Takes the text buffer (fatal error 6 when memory is short) and creates the file as a
// replacement: the old file is replaced only by CloseDxfOut. Returns the IoCode of the
// open (0 = success); on failure the buffer is released again.
int OpenDxfOut(std::string_view path);
// Tests: the same output into a string (appended to at each flush and at the close).
void CaptureDxfOut(std::string& sink);
// Appends one byte without a line end (the closing Ctrl-Z).
void WriteDxfByte(char c);
// Writes what is buffered, closes (the file replaces the old one) and releases the
// buffer. A write or close error discards the file and ends with fatal error 101.
void CloseDxfOut();
// Closes and removes what was written (an aborted export): the old file stays untouched.
// Errors are ignored.
void DiscardDxfOut();

// The value writers; each writes one line.
void WriteGroupCode(int16_t code);      // right-aligned in 3 characters
void WriteText(std::string_view text);  // cut to 80 characters; CR and LF become blanks
void WriteInt(uint16_t value);          // right-aligned in 6 characters
void WriteReal(double value);           // 7 decimals, trailing zeros trimmed to one
// Code and value, the pairs the entity writers use.
inline void WriteGroup(int16_t code, std::string_view text) {
    WriteGroupCode(code);
    WriteText(text);
}
inline void WriteGroupInt(int16_t code, uint16_t value) {
    WriteGroupCode(code);
    WriteInt(value);
}
inline void WriteGroupReal(int16_t code, double value) {
    WriteGroupCode(code);
    WriteReal(value);
}

// The text of a real as WriteReal writes it: fixed with 7 decimals, trailing zeros
// removed down to one decimal ("12.0", "-0.25", "0.3333333"). A value that rounds to 0
// is "0.0" (no sign); a value that is not finite is written as "0.0" too.
// out must hold DxfRealMaxChars characters; returns the length.
inline constexpr size_t DxfRealMaxChars = 352;
size_t FormatDxfReal(double value, char* out);
std::string DxfRealText(double value);

// Group 8 and the layer name: level 50 is layer "0"; otherwise the name of the level's
// assignment entry (level modulo 32, a line type above 2 counts as 0).
inline constexpr int BlockLevel = 50;
void WriteLayer(int level, int lineType);

void BeginSection(std::string_view name);  // 0 SECTION, 2 name
void EndSection();                         // 0 ENDSEC
void WriteHeaderSection();                 // the HEADER section with the 999 comment
void BeginBlocks();
void BeginEntities();
void WriteFileEnd();  // ENDSEC, EOF

// Runs the level-to-layer dialog with the usage sets of the export, then copies
// PROLOG.DXF (found with FindProgramFile) with its placeholder lines replaced: the layer
// count, the LAYER entries, the style names and font files. Template errors end the
// program with fatal error 100.
void WriteProlog(const LevelUsage& usage);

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
