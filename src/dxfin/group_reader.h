#pragma once
// The import's reading of its DXF file: the one file's tag reader as module state, the
// reads that end the import at the first error (a read error ends the program, a format
// error is shown with its line and stops the import), and the keyword and line type
// tables of the entities.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxf/code_pages.h"
#include "dxf/tag_reader.h"

namespace hp {

// Module state of one import's reading.
struct DxfReaderState {
    FileByteSource file;  // the open DXF file
    TagReader reader;
    bool importAborted = false;  // set by ReportLineError and by the generation
    DxfTextDecoding decoding;
};
DxfReaderState& DxfReader();
void ResetDxfReader();
// Lines read; after a read, that line's number.
inline uint32_t& LineNumber() {
    return DxfReader().reader.LineNumber();
}
inline bool& ImportAborted() {
    return DxfReader().importAborted;
}

// Reads and classifies one line (a read error: FatalImportError).
ValueClass ReadValueLine(GroupValue& value);
// Reads the next group that is no comment: code (-1 when no code was read) and value;
// the class of the value line. While ImportAborted is set it reads nothing.
ValueClass ReadGroup(GroupValue& value, int16_t& code);

// Shows "<text> in Zeile <n>  <Esc>" (text cut to 80, CP437) through the import's
// questions and sets ImportAborted.
void ReportLineError(std::string_view text);
// Ends the program with fatal error 1000 and the text (CP437); the DXF file is closed.
[[noreturn]] void FatalImportError(std::string_view text);
// The message ReportLineError shows.
std::string LineErrorMessage(std::string_view text, uint32_t line);

// The DXF keywords; the indexes are also the MetaItem kinds.
enum DxfKeyword : int {
    KwLine = 0,
    KwVertex = 1,
    KwPolyline = 2,
    KwSeqend = 3,
    KwCircle = 4,
    KwArc = 5,
    KwText = 6,
    KwInsert = 7,
    KwSolid = 8,
    KwTrace = 9,
    KwAttrib = 10,
    KwDimension = 11,
    KwPoint = 12,
    KwShape = 13,
    Kw3dFace = 14,
    Kw3dLine = 15,
    KwBlock = 16,
    KwAttdef = 17,
    KwEndblk = 18,
    KwLayer = 19,
    KwLtype = 20,
    KwSection = 21,
    KwEndsec = 22,
    KwTable = 23,
    KwEndtab = 24,
    KwView = 25,
    KwHeader = 26,
    KwTables = 27,
    KwBlocks = 28,
    KwEntities = 29,
    KwLwpolyline = 32,
    KwEllipse = 33,
    KwMtext = 34,
    KwSpline = 35,
    KwHatch = 36,
    KwHelix = 37,
    KwMline = 38,
};
// 0..38, or -1 (also for texts shorter than 3 characters). Exact, case-sensitive.
int KeywordIndex(std::string_view text);
// The keyword of an index ("" outside the table).
std::string_view KeywordName(int index);
// The LineType (0 solid, 1 dashed, 2 dash-dot) of a DXF line type name; 0 when unknown.
uint8_t LineTypeOfName(std::string_view name);
// TextStyleNumber (the font of a text style name) is the style table's, frame/fonts.h.
}  // namespace hp
