#pragma once
// The DXF group reader: reads a DXF file as groups, group code then value, classifies each
// value as text, integer or real, counts the lines so that every error names its line,
// and stops the import at the first error. Comment groups (999) are passed over. Also the
// keyword, line type and text style tables and the decoding of control sequences in text
// values.
//
// The reader stands on a small byte source (a file or memory), so that tests and fuzzing
// need no files. A text file is read as pairs of lines: lines end with CR LF or LF, or
// with a lone CR in a file whose first line ends so (elsewhere a CR stays in its value); a UTF-8
// byte order mark at the start is passed over; a byte 26 ends the file; a line longer than 255
// characters is cut while it streams by. A binary DXF file (it begins with BinaryDxfSentinel) holds
// the same groups with typed values; each value is handed on as the text its line would hold in the
// text form, so that everything above the reader sees the same groups, and its groups count two
// lines each, as they would there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_pages.h"
#include "platform/files.h"

namespace hp {

// Where the DXF bytes come from. Read gives up to n bytes in *got (0 at the end) and an
// IoCode (0 = success).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual int Read(char* buffer, size_t n, size_t* got) = 0;
};

class FileByteSource final : public ByteSource {
  public:
    int Open(std::string_view path);  // IoCode
    void Close();
    int Read(char* buffer, size_t n, size_t* got) override;

  private:
    File file_;
};

class MemoryByteSource final : public ByteSource {
  public:
    explicit MemoryByteSource(std::string_view data) : data_(data) {}
    int Read(char* buffer, size_t n, size_t* got) override;

  private:
    std::string_view data_;
    size_t pos_ = 0;
};

enum class ValueClass : uint8_t { Text = 0, Integer = 1, Real = 2 };

inline constexpr size_t MaxValueLength = 255;

// The result of one read: all three fields filled at once. For Integer the real holds
// the same number; for Text and Real the integer is 0; for Text the real is 0.0.
struct GroupValue {
    std::array<char, MaxValueLength> chars{};
    uint8_t length = 0;
    int16_t integer = 0;
    double real = 0.0;
    // The value line without its leading blanks (cut to 255).
    std::string_view Text() const { return {chars.data(), length}; }
};

// Lines of the DXF file through a buffer (the 32768-byte text buffer of the import, or
// one of its own). One pass; no allocation per line.
class GroupReader {
  public:
    // Reads from source through buffer (size bytes, at least 256); nullptr: a buffer of
    // its own of DefaultBufferSize bytes.
    void Start(ByteSource& source, char* buffer = nullptr, size_t size = 0);
    void Stop();
    bool Started() const { return source_ != nullptr; }
    static constexpr size_t DefaultBufferSize = 65536;

    // Looks at the start of the data once (the first read does it too): a binary file,
    // or a text file whose byte order mark is passed over. Returns an IoCode.
    int DetectForm();
    // After DetectForm: the data is a binary DXF file.
    bool Binary() const {
        return form_ == Form::BinaryShortCodes || form_ == Form::BinaryLongCodes;
    }

    // Text form: the next line into out (cut to 255 characters; the rest of a longer line
    // is dropped). At the end of the data: an empty line. Returns an IoCode.
    int ReadLine(GroupValue& out);

    // Binary form: the next group code (*present false when the data ended before it;
    // a code beyond 32767 is given as -1). Returns an IoCode.
    int ReadBinaryCode(int16_t& code, bool& present);
    // Binary form: the value of a group with the code, typed by the code's range, as the
    // text of its line (cut to 255 characters; a string runs to its NUL or the end of the
    // data). *real is set for a double, whose number is then in out.real. Returns an
    // IoCode.
    int ReadBinaryValue(int16_t code, GroupValue& out, bool& real);

  private:
    enum class Form : uint8_t { Unknown, Text, BinaryShortCodes, BinaryLongCodes };
    // At least n bytes (n < 256) from pos_ in the buffer, unless the data ends first.
    int Ensure(size_t n);
    size_t Available() const { return len_ - pos_; }
    // Binary form: n bytes (at most 8) little-endian; false when the data ends first.
    int ReadBinaryNumber(size_t n, uint64_t& bits, bool& complete);
    int ReadBinaryString(GroupValue& out);
    ByteSource* source_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0, pos_ = 0, len_ = 0;
    bool endOfData_ = false;
    bool lineEndedByCr_ = false;  // an LF right after it belongs to the same line end
    // Decided by the first line end of the file: a lone CR there makes CR a line end.
    enum class LineEnds : uint8_t { Unknown, LfOrCrLf, Cr };
    LineEnds lineEnds_ = LineEnds::Unknown;
    Form form_ = Form::Unknown;
    std::vector<char> own_;
};

// How the file's texts are written (platform/code_pages.h): as its header declares
// ($DWGCODEPAGE, and UTF-8 from $ACADVER AC1021 on); a file that declares nothing is read
// as code page 437. Escapes \U+XXXX are decoded in any case. The decoding that a header's
// $ACADVER and $DWGCODEPAGE values declare; in a code page that leaves the byte 0x81 out
// (Windows-1252 and most of its kin) that byte is the diameter sign of the texts.
DxfTextDecoding EncodingOfHeader(std::string_view acadver, std::string_view codepage);

// Module state of one import's reading.
struct DxfReaderState {
    FileByteSource file;  // the open DXF file
    GroupReader reader;
    uint32_t lineNumber = 0;     // lines read; after a read, that line's number
    bool importAborted = false;  // set by ReportLineError and by the generation
    DxfTextDecoding decoding;
};
DxfReaderState& DxfReader();
void ResetDxfReader();
inline uint32_t& LineNumber() {
    return DxfReader().lineNumber;
}
inline bool& ImportAborted() {
    return DxfReader().importAborted;
}

// Reads and classifies one line (a read error: FatalImportError).
ValueClass ReadValueLine(GroupValue& value);
// Reads the next group that is no comment: code (-1 when no code was read) and value;
// the class of the value line. While ImportAborted is set it reads nothing.
ValueClass ReadGroup(GroupValue& value, int16_t& code);

// Classification of one value line (without its leading blanks) into value.
ValueClass ClassifyValue(std::string_view text, GroupValue& value);
// A text value in the file's encoding to code page 437, in place; a character that code
// page 437 lacks (or only has as a control glyph) becomes "?".
void ConvertValueText(GroupValue& value, const DxfTextDecoding& decoding);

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
// The first 22 bytes of a binary DXF file.
inline constexpr std::string_view BinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
// 0..38, or -1 (also for texts shorter than 3 characters). Exact, case-sensitive.
int KeywordIndex(std::string_view text);
// The keyword of an index ("" outside the table).
std::string_view KeywordName(int index);
// The LineType (0 solid, 1 dashed, 2 dash-dot) of a DXF line type name; 0 when unknown.
uint8_t LineTypeOfName(std::string_view name);
// TextStyleNumber (the font of a text style name) is the style table's, frame/fonts.h.
// Percent codes, caret codes and control characters of a text value, in place; the
// result holds at most 255 characters; character 13 marks a line break. Character 129
// becomes the diameter sign when byte129IsDiameter: in a file read as code page 437.
// (In a file that declares its code page the byte 0x81, where the code page leaves it
// out, is converted to the diameter sign when it is read, and a "ü" stays a "ü".) "%%C",
// "%%D" and "%%P" are the diameter, degree and plus-minus signs.
void DecodeDxfText(std::string& text, bool byte129IsDiameter = true);

}  // namespace hp
