#include "dxfin/group_reader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

#include "dxfin/import_job.h"
#include "platform/code_pages.h"
#include "platform/cp437.h"
#include "platform/program_end.h"

namespace hp {

namespace {

constexpr char DiameterSign = static_cast<char>(237);  // the CAD character set's sign
constexpr char DegreeSign = static_cast<char>(248);
constexpr char PlusMinusSign = static_cast<char>(241);

}  // namespace

// ---- byte sources

int FileByteSource::Open(std::string_view path) {
    return file_.Open(path, OpenMode::Read);
}

void FileByteSource::Close() {
    if (file_.IsOpen()) file_.Close();
}

int FileByteSource::Read(char* buffer, size_t n, size_t* got) {
    return file_.Read(buffer, n, got);
}

int MemoryByteSource::Read(char* buffer, size_t n, size_t* got) {
    const size_t count = std::min(n, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, count);
    pos_ += count;
    *got = count;
    return 0;
}

// ---- lines

void GroupReader::Start(ByteSource& source, char* buffer, size_t size) {
    source_ = &source;
    if (buffer == nullptr || size < 256) {
        own_.resize(DefaultBufferSize);
        buffer_ = own_.data();
        size_ = own_.size();
    } else {
        buffer_ = buffer;
        size_ = size;
    }
    pos_ = len_ = 0;
    endOfData_ = false;
}

void GroupReader::Stop() {
    source_ = nullptr;
    buffer_ = nullptr;
    size_ = pos_ = len_ = 0;
    endOfData_ = true;
    std::vector<char>().swap(own_);
}

int GroupReader::Fill() {
    pos_ = len_ = 0;
    if (source_ == nullptr) {
        endOfData_ = true;
        return 0;
    }
    size_t got = 0;
    const int code = source_->Read(buffer_, size_, &got);
    if (code != 0) return code;
    len_ = got;
    if (got == 0) endOfData_ = true;
    return 0;
}

int GroupReader::ReadLine(GroupValue& out) {
    size_t stored = 0, total = 0;
    auto append = [&](const char* from, size_t n) {
        const size_t room = MaxValueLength - stored;
        const size_t take = std::min(n, room);
        std::memcpy(out.chars.data() + stored, from, take);
        stored += take;
        total += n;
    };
    bool lineEnded = false;
    while (!lineEnded) {
        if (pos_ == len_) {
            if (endOfData_) break;
            if (const int code = Fill(); code != 0) return code;
            if (endOfData_) break;
        }
        const char* start = buffer_ + pos_;
        const size_t avail = len_ - pos_;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', avail));
        size_t span = newline != nullptr ? static_cast<size_t>(newline - start) : avail;
        const char* eofMark = static_cast<const char*>(std::memchr(start, 26, span));
        if (eofMark != nullptr) {
            // Ctrl-Z: the file ends here, whatever follows.
            append(start, static_cast<size_t>(eofMark - start));
            pos_ = len_;
            endOfData_ = true;
            break;
        }
        append(start, span);
        pos_ += span;
        if (newline != nullptr) {
            ++pos_;
            lineEnded = true;
        }
    }
    // CR LF: the CR belongs to the line end (only when it was stored, the line uncut).
    if (stored > 0 && stored == total && out.chars[stored - 1] == '\r') --stored;
    out.length = static_cast<uint8_t>(stored);
    return 0;
}

// ---- state

DxfReaderState& DxfReader() {
    static DxfReaderState state;
    return state;
}

void ResetDxfReader() {
    DxfReaderState& s = DxfReader();
    s.reader.Stop();
    s.file.Close();
    s.lineNumber = 0;
    s.importAborted = false;
    s.decoding = DxfTextDecoding{};
}

// ---- values

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A real as the import accepts it: optional minus, digits, optional fraction of digits,
// optional exponent; nothing else (no "nan", "inf", hexadecimal forms, blanks).
bool IsRealForm(std::string_view t, bool* negativeExponent) {
    size_t i = 0;
    const size_t n = t.size();
    if (i < n && t[i] == '-') ++i;
    const size_t intStart = i;
    while (i < n && IsDigit(t[i])) ++i;
    if (i == intStart) return false;
    if (i < n && t[i] == '.') {
        ++i;
        const size_t fracStart = i;
        while (i < n && IsDigit(t[i])) ++i;
        if (i == fracStart) return false;
    }
    *negativeExponent = false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) *negativeExponent = t[i++] == '-';
        const size_t expStart = i;
        while (i < n && IsDigit(t[i])) ++i;
        if (i == expStart) return false;
    }
    return i == n;
}

}  // namespace

ValueClass ClassifyValue(std::string_view text, GroupValue& value) {
    value.integer = 0;
    value.real = 0.0;
    if (text.empty() || !(text[0] == '-' || IsDigit(text[0]))) return ValueClass::Text;
    const char* first = text.data();
    const char* last = first + text.size();
    int32_t number = 0;
    const auto [intEnd, intErr] = std::from_chars(first, last, number);
    if (intErr == std::errc() && intEnd == last && number >= -32768 && number <= 32767) {
        value.integer = static_cast<int16_t>(number);
        value.real = number;
        return ValueClass::Integer;
    }
    bool negativeExponent = false;
    if (!IsRealForm(text, &negativeExponent)) return ValueClass::Text;
    double real = 0.0;
    const auto [realEnd, realErr] = std::from_chars(first, last, real, std::chars_format::general);
    if (realErr == std::errc() && realEnd == last) {
        value.real = real;
        return ValueClass::Real;
    }
    if (realErr == std::errc::result_out_of_range && negativeExponent) {
        // Too small for a double: it is zero (a mantissa of at most 255 digits with a
        // negative exponent cannot overflow).
        return ValueClass::Real;
    }
    return ValueClass::Text;  // overflows a double
}

ValueClass ReadValueLine(GroupValue& value) {
    DxfReaderState& s = DxfReader();
    value.integer = 0;
    value.real = 0.0;
    if (s.reader.ReadLine(value) != 0) FatalImportError("Datei-Lesefehler der DXF-Quelldatei");
    ++s.lineNumber;
    size_t blanks = 0;
    while (blanks < value.length && value.chars[blanks] == ' ') ++blanks;
    if (blanks > 0) {
        std::memmove(value.chars.data(), value.chars.data() + blanks, value.length - blanks);
        value.length = static_cast<uint8_t>(value.length - blanks);
    }
    const ValueClass cls = ClassifyValue(value.Text(), value);
    if (cls == ValueClass::Text) ConvertValueText(value, s.decoding);
    return cls;
}

ValueClass ReadGroup(GroupValue& value, int16_t& code) {
    if (ImportAborted()) return ValueClass::Text;
    code = -1;
    if (ReadValueLine(value) != ValueClass::Integer) {
        if (LineNumber() == 1 && value.Text() == BinaryDxfSentinel) {
            CurrentImportQuestions().LineError(
                Cp("DXF-Datei im Binärformat, nur ASCII-DXF lesbar  <Esc>"));
            ImportAborted() = true;
            return ValueClass::Text;
        }
        ReportLineError("Group-Code erwartet");
        return ValueClass::Text;
    }
    code = value.integer;
    return ReadValueLine(value);
}

// ---- text encodings

DxfTextDecoding EncodingOfHeader(std::string_view acadver, std::string_view codepage) {
    DxfTextDecoding d = DxfDecodingFor(acadver, codepage);
    if (d.encoding == DxfEncoding::SingleByte && d.bytes[0x81] == DxfTextDecoding::NoCharacter)
        d.bytes[0x81] = static_cast<uint8_t>(DiameterSign);
    return d;
}

void ConvertValueText(GroupValue& value, const DxfTextDecoding& decoding) {
    value.length = static_cast<uint8_t>(DecodeDxfChars(value.chars.data(), value.length, decoding));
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
    CurrentImportQuestions().LineError(LineErrorMessage(text, LineNumber()));
    ImportAborted() = true;
}

void FatalImportError(std::string_view text) {
    FatalErrorText() = std::string(text);
    DxfReaderState& s = DxfReader();
    s.reader.Stop();
    s.file.Close();
    FatalError(1000);
}

// ---- tables

namespace {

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
    if (index < 0 || static_cast<size_t>(index) >= std::size(Keywords)) return {};
    return Keywords[static_cast<size_t>(index)];
}

uint8_t LineTypeOfName(std::string_view name) {
    if (name.size() < 3) return 0;
    for (const LineTypeName& entry : LineTypeNames)
        if (entry.name == name) return entry.lineType;
    return 0;
}

// ---- text values

namespace {

void DecodePercentCodes(std::string& text) {
    while (text.size() >= 5) {
        const size_t p = text.find("%%");
        if (p == std::string::npos) break;
        const char c = p + 2 < text.size() ? text[p + 2] : '\0';
        if (IsDigit(c)) {
            const std::string digits = text.substr(p + 2, 3);
            text.erase(p, 5);
            bool allDigits = true;
            int n = 0;
            for (char d : digits) {
                if (!IsDigit(d)) allDigits = false;
                n = n * 10 + (d - '0');
            }
            if (allDigits && n >= 32 && n <= 255)
                text.insert(p, 1, static_cast<char>(static_cast<uint8_t>(n)));
        } else {
            text.erase(p, 3);
            if (c == 'C') text.insert(p, 1, DiameterSign);
            if (c == 'D') text.insert(p, 1, DegreeSign);
            if (c == 'P') text.insert(p, 1, PlusMinusSign);
        }
    }
}

void DecodeCaretCodes(std::string& text, bool byte129IsDiameter) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '^') {
            if (i + 1 >= n) break;  // a caret at the end is dropped
            const char next = text[i + 1];
            ++i;
            if (next == ' ') {
                out += '^';
            } else if (next == 'M' || next == 'J') {
                out += '\r';
                const char other = next == 'M' ? 'J' : 'M';
                if (i + 2 < n && text[i + 1] == '^' && text[i + 2] == other) i += 2;
            }
        } else if (c < 32) {
            // control characters are dropped
        } else if (c == 129 && byte129IsDiameter) {
            out += DiameterSign;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() > MaxValueLength) out.resize(MaxValueLength);
    text.swap(out);
}

}  // namespace

void DecodeDxfText(std::string& text, bool byte129IsDiameter) {
    DecodePercentCodes(text);
    DecodeCaretCodes(text, byte129IsDiameter);
}

}  // namespace hp
