#pragma once
// The DXF tag reader: reads a DXF file as groups, group code then value, classifies each
// value as text, integer or real and converts a text value to CP437, counts the lines so
// that every error names its line, and passes comment groups (999) over. It knows no
// job: a caller decides what an error means.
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

#include "dxf/code_pages.h"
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

// The result of one read: all three fields filled at once. For Integer the real holds
// the same number; for Text and Real the integer is 0; for Text the real is 0.0.
// The characters are a view into the reader's buffer where the line lies whole in it
// (valid until the next read), else in chars.
struct GroupValue {
    GroupValue() = default;
    GroupValue(const GroupValue& other) { *this = other; }
    GroupValue& operator=(const GroupValue& other) {
        chars = other.chars;
        // A text in the other's own characters points into these; one in the read buffer
        // stays where it is.
        const bool own = other.text >= other.chars.data() &&
                         other.text <= other.chars.data() + other.chars.size();
        text = own ? chars.data() + (other.text - other.chars.data()) : other.text;
        length = other.length;
        integer = other.integer;
        real = other.real;
        return *this;
    }
    std::array<char, MaxValueLength> chars{};
    char* text = chars.data();
    uint8_t length = 0;
    int16_t integer = 0;
    double real = 0.0;
    // The value line without its leading blanks (cut to 255).
    std::string_view Text() const { return {text, length}; }
    // The characters are written into chars.
    char* OwnChars() {
        text = chars.data();
        return text;
    }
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
    // is dropped), without its leading blanks when dropLeadingBlanks is set (they count
    // towards the 255). At the end of the data: an empty line. Returns an IoCode.
    int ReadLine(GroupValue& out, bool dropLeadingBlanks = false);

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
    // At least n bytes (n at most the buffer's size) from pos_ in the buffer, unless the
    // data ends first.
    int Ensure(size_t n);
    // ReadLine for every case: the form still to be found, a line ending by a CR at the
    // end of the buffer, or a line that crosses it.
    int ReadLineAnyway(GroupValue& out, bool dropLeadingBlanks);
    // Text form: the data ends at a Ctrl-Z at or after from.
    void CutAtEndOfFileMark(size_t from);
    size_t Available() const { return len_ - pos_; }
    // Binary form: n bytes (at most 8) little-endian; false when the data ends first.
    int ReadBinaryNumber(size_t n, uint64_t& bits, bool& complete);
    int ReadBinaryString(GroupValue& out);
    ByteSource* source_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0, pos_ = 0, len_ = 0;
    bool endOfData_ = false;
    // Decided by the first line end of the file: a lone CR there makes CR a line end.
    enum class LineEnds : uint8_t { Unknown, LfOrCrLf, Cr };
    void DecideLineEnds();
    // The end of the line from p on, by the file's line ends; end when it is not in the buffer.
    const char* LineEnd(const char* p, const char* end) const;
    // The length of the value from p to its line end, without the CR of a CR LF.
    size_t ValueLength(const char* p, const char* lineEnd) const {
        const size_t n = static_cast<size_t>(lineEnd - p);
        return lineEnds_ == LineEnds::LfOrCrLf && n > 0 && lineEnd[-1] == '\r' ? n - 1 : n;
    }
    bool lineEndedByCr_ = false;  // an LF right after it belongs to the same line end
    LineEnds lineEnds_ = LineEnds::Unknown;
    Form form_ = Form::Unknown;
    std::vector<char> own_;
};

// The first 22 bytes of a binary DXF file.
inline constexpr std::string_view BinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Classification of one value line (without its leading blanks) into value.
ValueClass ClassifyValue(std::string_view text, GroupValue& value);
// A text value in the file's encoding to code page 437, in place; a character that code
// page 437 lacks (or only has as a control glyph) becomes "?".
void ConvertValueText(GroupValue& value, const DxfTextDecoding& decoding);

// What went wrong in a read: the byte source failed (its IoCode in TagRead::ioCode), or
// a group code was expected where the line (or the binary data) holds none.
enum class TagError : uint8_t { None, ReadFailed, CodeExpected };
// The message of an error, as the import reports it (CP437).
std::string_view TagErrorText(TagError error);

// The outcome of one read: the class of the value line, and the error with the number
// of the line where it was found.
struct TagRead {
    ValueClass valueClass = ValueClass::Text;
    TagError error = TagError::None;
    int ioCode = 0;     // with ReadFailed
    uint32_t line = 0;  // the line read last (with an error: the line of the error)
};

// Groups of one DXF file, with their line numbers. One pass; no allocation per group.
class TagReader {
  public:
    // Reads from source through buffer (as GroupReader::Start); the line count restarts.
    void Start(ByteSource& source, char* buffer = nullptr, size_t size = 0) {
        lines_.Start(source, buffer, size);
        lineNumber_ = 0;
    }
    void Stop() { lines_.Stop(); }
    bool Started() const { return lines_.Started(); }

    // Lines read; after a read, that line's number. A caller that reads in pieces may
    // set it.
    uint32_t& LineNumber() { return lineNumber_; }

    // Reads one line of a text file as a value, a text converted by decoding.
    TagRead ReadValueLine(GroupValue& value, const DxfTextDecoding& decoding);
    // Reads the next group that is no comment: code (-1 when no code was read) and value,
    // a text converted by decoding. Text and binary files alike.
    TagRead ReadGroup(GroupValue& value, int16_t& code, const DxfTextDecoding& decoding);

  private:
    TagRead ReadBinaryGroup(GroupValue& value, int16_t& code, const DxfTextDecoding& decoding);
    TagRead Failed(int ioCode) const {
        return {ValueClass::Text, TagError::ReadFailed, ioCode, lineNumber_};
    }
    GroupReader lines_;
    uint32_t lineNumber_ = 0;
};

}  // namespace hp
