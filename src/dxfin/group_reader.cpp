/*
 * Holds the single reader state and puts the import's error rules around its line and group reads.
 * A failed read ends the program, while a missing group code is shown with its line and sets the
 * abort flag, which later group reads respect. The tables below turn keywords and line type names
 * into the numbers the parsers work with.
 */
#include "dxfin/group_reader.h"

#include "dxfin/import_job.h"
#include "platform/program_end.h"

namespace hp {

// ---- state

namespace {
// At namespace scope: the reader is asked for at every group, a static in the function
// would be guarded at each call.
DxfReaderState readerState;
}  // namespace

DxfReaderState& DxfReader() {
    return readerState;
}

void ResetDxfReader() {
    DxfReaderState& s = DxfReader();
    s.reader.Stop();
    s.file.Close();
    s.reader.LineNumber() = 0;
    s.importAborted = false;
    s.decoding = DxfTextDecoding{};
}

// ---- reads

namespace {

// What an error of the reader means for the import.
ValueClass Checked(const TagRead& read) {
    // This call does not return. A missing code does return, with a value class, so callers learn
    // of it from ImportAborted alone.
    if (read.error == TagError::ReadFailed) FatalImportError(TagErrorText(read.error));
    if (read.error == TagError::CodeExpected) ReportLineError(TagErrorText(read.error));
    return read.valueClass;
}

}  // namespace

ValueClass ReadValueLine(GroupValue& value) {
    DxfReaderState& s = DxfReader();
    return Checked(s.reader.ReadValueLine(value, s.decoding));
}

ValueClass ReadGroup(GroupValue& value, int16_t& code) {
    // After an abort, value and code stay as the caller left them, so a loop waiting for a certain
    // code must test ImportAborted too.
    if (ImportAborted()) return ValueClass::Text;
    DxfReaderState& s = DxfReader();
    return Checked(s.reader.ReadGroup(value, code, s.decoding));
}

// ---- errors

std::string LineErrorMessage(std::string_view text, uint32_t line) {
    std::string message(text.substr(0, 80));
    message += " in Zeile ";
    message += std::to_string(line);
    message += "  <Esc>";
    return message;
}

void ReportLineError(std::string_view text) {
    // The line number is taken at this moment, so an error has to be reported before the next line
    // is read.
    CurrentImportQuestions().LineError(LineErrorMessage(text, LineNumber()));
    ImportAborted() = true;
}

void FatalImportError(std::string_view text) {
    FatalErrorText() = std::string(text);
    DxfReaderState& s = DxfReader();
    // The reader points to the file as its source, so it stops before the file closes.
    s.reader.Stop();
    s.file.Close();
    FatalError(FatalCode::DxfImport);
}

// ---- tables

namespace {

// The position is the number: each entry must stand where its DxfKeyword constant says, and the
// two places at 30 and 31 keep LWPOLYLINE at 32.
constexpr std::string_view Keywords[] = {
    "LINE",
    "VERTEX",
    "POLYLINE",
    "SEQEND",
    "CIRCLE",
    "ARC",
    "TEXT",
    "INSERT",
    "SOLID",
    "TRACE",
    "ATTRIB",
    "DIMENSION",
    "POINT",
    "SHAPE",
    "3DFACE",
    "3DLINE",
    "BLOCK",
    "ATTDEF",
    "ENDBLK",
    "LAYER",
    "LTYPE",
    "SECTION",
    "ENDSEC",
    "TABLE",
    "ENDTAB",
    "VIEW",
    "HEADER",
    "TABLES",
    "BLOCKS",
    "ENTITIES",
    // 30 and 31 are the kinds of polyline segments, no keywords; the entities of
    // today's files follow.
    "",
    "",
    "LWPOLYLINE",
    "ELLIPSE",
    "MTEXT",
    "SPLINE",
    "HATCH",
    "HELIX",
    "MLINE",
};

struct LineTypeName {
    std::string_view name;
    uint8_t lineType;
};
constexpr LineTypeName LineTypeNames[] = {
    {"CONTINUOUS", 0},  {"AUSGEZOGEN", 0}, {"HIDDEN", 1},      {"VERDECKT", 1}, {"DASHED", 1},
    {"GESTRICHELT", 1}, {"PHANTOM", 1},    {"CENTER", 2},      {"MITTE", 2},    {"DOT", 2},
    {"PUNKT", 2},       {"DASHDOT", 2},    {"STRICHPUNKT", 2}, {"BORDER", 2},   {"RAND", 2},
    {"DIVIDE", 2},      {"GETRENNT", 2},
};

}  // namespace

int KeywordIndex(std::string_view text) {
    if (text.size() < 3) return -1;
    for (size_t i = 0; i < std::size(Keywords); ++i)
        if (Keywords[i] == text) return static_cast<int>(i);
    return -1;
}

std::string_view KeywordName(int index) {
    // The negative test comes before the cast, so the -1 of KeywordIndex gives an empty name.
    if (index < 0 || static_cast<size_t>(index) >= std::size(Keywords)) return {};
    return Keywords[static_cast<size_t>(index)];
}

// The match is exact and case-sensitive: "DASHED" gives 1, "Dashed" gives 0, the same as a
// continuous line.
uint8_t LineTypeOfName(std::string_view name) {
    if (name.size() < 3) return 0;
    for (const LineTypeName& entry : LineTypeNames)
        if (entry.name == name) return entry.lineType;
    return 0;
}

}  // namespace hp
