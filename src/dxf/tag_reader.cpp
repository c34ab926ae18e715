#include "dxf/tag_reader.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace hp {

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
    lineEndedByCr_ = false;
    lineEnds_ = LineEnds::Unknown;
    form_ = Form::Unknown;
}

void GroupReader::Stop() {
    source_ = nullptr;
    buffer_ = nullptr;
    size_ = pos_ = len_ = 0;
    endOfData_ = true;
    lineEndedByCr_ = false;
    lineEnds_ = LineEnds::Unknown;
    form_ = Form::Unknown;
    std::vector<char>().swap(own_);
}

int GroupReader::Ensure(size_t n) {
    if (source_ == nullptr) {
        endOfData_ = true;
        return 0;
    }
    while (Available() < n && !endOfData_) {
        // What is left moves to the front, the rest of the buffer is filled behind it.
        std::memmove(buffer_, buffer_ + pos_, Available());
        len_ -= pos_;
        pos_ = 0;
        size_t got = 0;
        const int code = source_->Read(buffer_ + len_, size_ - len_, &got);
        if (code != 0) return code;
        if (got == 0) endOfData_ = true;
        const size_t filled = len_;
        len_ += got;
        if (form_ == Form::Text) CutAtEndOfFileMark(filled);
    }
    return 0;
}

void GroupReader::CutAtEndOfFileMark(size_t from) {
    // Ctrl-Z ends a text file, whatever follows: looked for once per fill, not per line.
    if (from >= len_) return;
    if (const void* mark = std::memchr(buffer_ + from, 26, len_ - from)) {
        len_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_);
        endOfData_ = true;
    }
}

int GroupReader::DetectForm() {
    if (form_ != Form::Unknown) return 0;
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (const int code = Ensure(BinaryDxfSentinel.size() + 2); code != 0) return code;
    const std::string_view start(buffer_ + pos_, Available());
    form_ = Form::Text;
    if (start.starts_with(ByteOrderMark)) {
        pos_ += ByteOrderMark.size();
    } else if (start.starts_with(BinaryDxfSentinel)) {
        pos_ += BinaryDxfSentinel.size();
        // The first group is "0 SECTION" (or a comment): a code of one byte is followed by
        // the S at once, or is the escape 255 of a longer code; a code of two bytes (the
        // files from R13 on) is two zero bytes.
        const auto b0 = static_cast<uint8_t>(start.size() > 22 ? start[22] : 0);
        const auto b1 = static_cast<uint8_t>(start.size() > 23 ? start[23] : 0);
        form_ = b0 == 255 || (b0 == 0 && b1 != 0) ? Form::BinaryShortCodes : Form::BinaryLongCodes;
    }
    if (form_ == Form::Text) {
        CutAtEndOfFileMark(pos_);
        if (const int code = Ensure(std::min<size_t>(size_, 4096)); code != 0) return code;
        DecideLineEnds();
    }
    return 0;
}

void GroupReader::DecideLineEnds() {
    // The file's first line end decides for the whole file: only where it is a lone CR do
    // CRs end lines, so that a CR inside a value of an LF or CR LF file stays in it.
    const char* const begin = buffer_ + pos_;
    const size_t n = Available();
    const void* lf = std::memchr(begin, '\n', n);
    const size_t upTo =
        lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : n;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', upTo));
    if (cr == nullptr) {
        lineEnds_ = lf != nullptr ? LineEnds::LfOrCrLf : LineEnds::Cr;
    } else {
        const bool crLf = cr + 1 < begin + n && cr[1] == '\n';
        lineEnds_ = crLf ? LineEnds::LfOrCrLf : LineEnds::Cr;
    }
}

namespace {

// The first LF or CR from p on (a CR ends a line as well, alone or before its LF), or end:
// eight bytes at a time while eight are there.
[[gnu::always_inline]] inline const char* FindLineEnd(const char* p, const char* end) {
    constexpr uint64_t Ones = 0x0101010101010101ULL, Highs = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const uint64_t lf = word ^ (Ones * '\n'), cr = word ^ (Ones * '\r');
        // The high bit of each byte that is 0 in lf or cr; the lowest is exact.
        const uint64_t found = (((lf - Ones) & ~lf) | ((cr - Ones) & ~cr)) & Highs;
        if (found != 0) return p + std::countr_zero(found) / 8;
    }
    while (p != end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// The first LF from p on, or end (the files whose lines end in LF or CR LF).
[[gnu::always_inline]] inline const char* FindLf(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return lf != nullptr ? static_cast<const char*>(lf) : end;
}

}  // namespace

const char* GroupReader::LineEnd(const char* p, const char* end) const {
    return lineEnds_ == LineEnds::LfOrCrLf ? FindLf(p, end) : FindLineEnd(p, end);
}

int GroupReader::ReadLine(GroupValue& out, bool dropLeadingBlanks) {
    // The usual line: known form, whole in the buffer. Everything else the general way.
    if (form_ != Form::Text) return ReadLineAnyway(out, dropLeadingBlanks);
    const char* const end = buffer_ + len_;
    const char* const begin =
        buffer_ + pos_ + (lineEndedByCr_ && pos_ < len_ && buffer_[pos_] == '\n');
    const char* p = begin;
    if (dropLeadingBlanks) {
        while (p != end && *p == ' ') ++p;
    }
    const char* const lineEnd = LineEnd(p, end);
    if (lineEnd == end) return ReadLineAnyway(out, dropLeadingBlanks);
    const size_t blanks = static_cast<size_t>(p - begin);
    const size_t room = MaxValueLength - std::min(blanks, MaxValueLength);
    out.text = buffer_ + (p - buffer_);
    out.length = static_cast<uint8_t>(std::min(ValueLength(p, lineEnd), room));
    lineEndedByCr_ = *lineEnd == '\r';
    pos_ = static_cast<size_t>(lineEnd - buffer_) + 1;
    return 0;
}

int GroupReader::ReadLineAnyway(GroupValue& out, bool dropLeadingBlanks) {
    if (form_ == Form::Unknown) {
        if (const int code = DetectForm(); code != 0) return code;
    }
    if (lineEndedByCr_) {
        lineEndedByCr_ = false;
        if (const int code = Ensure(1); code != 0) return code;
        if (Available() > 0 && buffer_[pos_] == '\n') ++pos_;
    }
    size_t stored = 0;
    // The characters of the line still kept: the line is cut at 255 before its leading
    // blanks go, so that they count.
    size_t room = MaxValueLength;
    bool leading = dropLeadingBlanks;
    bool crStoredAtFillEnd = false;
    for (;;) {
        if (pos_ == len_) {
            if (const int code = Ensure(1); code != 0) return code;
            if (pos_ == len_) break;
        }
        const char* const begin = buffer_ + pos_;
        const char* const end = buffer_ + len_;
        const char* p = begin;
        if (leading) {
            while (p != end && *p == ' ') ++p;
            room -= std::min(room, static_cast<size_t>(p - begin));
            if (p == end) {
                pos_ = len_;
                continue;
            }
            leading = false;
        }
        const char* const lineEnd = LineEnd(p, end);
        const size_t take =
            std::min(lineEnd != end ? ValueLength(p, lineEnd) : static_cast<size_t>(end - p), room);
        if (stored == 0 && lineEnd != end) {
            // The line lies whole in the buffer: handed out where it is.
            out.text = buffer_ + (p - buffer_);
            out.length = static_cast<uint8_t>(take);
            lineEndedByCr_ = *lineEnd == '\r';
            pos_ = static_cast<size_t>(lineEnd - buffer_) + 1;
            return 0;
        }
        // The CR of a CR LF whose LF comes with the next fill was stored: it goes then.
        if (lineEnd == p && crStoredAtFillEnd) --stored;
        std::memcpy(out.chars.data() + stored, p, take);
        stored += take;
        room -= take;
        const size_t next = static_cast<size_t>(lineEnd - buffer_);
        if (lineEnd != end) {
            lineEndedByCr_ = *lineEnd == '\r';
            pos_ = next + 1;
            break;
        }
        crStoredAtFillEnd = lineEnds_ == LineEnds::LfOrCrLf && take > 0 &&
                            take == static_cast<size_t>(end - p) && end[-1] == '\r';
        pos_ = next;
    }
    out.OwnChars();
    out.length = static_cast<uint8_t>(stored);
    return 0;
}

// ---- binary groups

namespace {

// How a binary file writes the value of a group code.
enum class BinaryType : uint8_t { String, Double, Int16, Int32, Int64, Bool, Chunk };

BinaryType BinaryTypeOfCode(int code) {
    auto in = [code](int first, int last) { return code >= first && code <= last; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return BinaryType::Double;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
        in(1060, 1070))
        return BinaryType::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return BinaryType::Int32;
    if (in(160, 169)) return BinaryType::Int64;
    if (in(290, 299)) return BinaryType::Bool;
    if (in(310, 319) || code == 1004) return BinaryType::Chunk;
    return BinaryType::String;
}

void SetValueText(GroupValue& out, std::string_view text) {
    const size_t n = std::min(text.size(), MaxValueLength);
    std::memcpy(out.OwnChars(), text.data(), n);
    out.length = static_cast<uint8_t>(n);
}

}  // namespace

int GroupReader::ReadBinaryNumber(size_t n, uint64_t& bits, bool& complete) {
    if (const int code = Ensure(n); code != 0) return code;
    complete = Available() >= n;
    const size_t take = std::min(n, Available());
    bits = 0;
    for (size_t i = 0; i < take; ++i)
        bits |= uint64_t{static_cast<uint8_t>(buffer_[pos_ + i])} << (8 * i);
    pos_ += take;
    return 0;
}

int GroupReader::ReadBinaryString(GroupValue& out) {
    out.OwnChars();
    size_t stored = 0;
    for (;;) {
        if (Available() == 0) {
            if (const int code = Ensure(1); code != 0) return code;
            if (Available() == 0) break;  // no NUL before the end: the string ends there
        }
        const char* start = buffer_ + pos_;
        const char* nul = static_cast<const char*>(std::memchr(start, 0, Available()));
        const size_t span = nul != nullptr ? static_cast<size_t>(nul - start) : Available();
        // Control characters and the caret as the text form writes them ("^J", "^ ").
        for (size_t i = 0; i < span && stored < MaxValueLength; ++i) {
            const auto c = static_cast<uint8_t>(start[i]);
            if (c < 32 || c == '^') {
                out.chars[stored++] = '^';
                if (stored == MaxValueLength) break;
                out.chars[stored++] = c == '^' ? ' ' : static_cast<char>(c + 64);
            } else {
                out.chars[stored++] = static_cast<char>(c);
            }
        }
        pos_ += span;
        if (nul != nullptr) {
            ++pos_;
            break;
        }
    }
    out.length = static_cast<uint8_t>(stored);
    return 0;
}

int GroupReader::ReadBinaryCode(int16_t& code, bool& present) {
    if (const int io = DetectForm(); io != 0) return io;
    uint64_t bits = 0;
    bool complete = false;
    const bool shortCodes = form_ == Form::BinaryShortCodes;
    if (const int io = ReadBinaryNumber(shortCodes ? 1 : 2, bits, complete); io != 0) return io;
    if (complete && shortCodes && bits == 255) {
        if (const int io = ReadBinaryNumber(2, bits, complete); io != 0) return io;
    }
    present = complete;
    code = bits <= 32767 ? static_cast<int16_t>(bits) : int16_t{-1};
    return 0;
}

int GroupReader::ReadBinaryValue(int16_t code, GroupValue& out, bool& real) {
    real = false;
    out.OwnChars();
    out.length = 0;
    const BinaryType type = BinaryTypeOfCode(code);
    if (type == BinaryType::String) return ReadBinaryString(out);
    uint64_t bits = 0;
    bool complete = false;
    char text[32];
    if (type == BinaryType::Chunk) {
        if (const int io = ReadBinaryNumber(1, bits, complete); io != 0) return io;
        // The bytes as the text form writes them: two hexadecimal digits each.
        constexpr char Hex[] = "0123456789ABCDEF";
        size_t stored = 0;
        for (uint64_t left = bits; left > 0; --left) {
            uint64_t byte = 0;
            if (const int io = ReadBinaryNumber(1, byte, complete); io != 0) return io;
            if (!complete) break;
            if (stored + 2 <= MaxValueLength) {
                out.chars[stored++] = Hex[byte >> 4];
                out.chars[stored++] = Hex[byte & 15];
            }
        }
        out.length = static_cast<uint8_t>(stored);
        return 0;
    }
    const size_t width = type == BinaryType::Double || type == BinaryType::Int64 ? 8
                         : type == BinaryType::Int32                             ? 4
                         : type == BinaryType::Int16                             ? 2
                                                                                 : 1;
    if (const int io = ReadBinaryNumber(width, bits, complete); io != 0) return io;
    if (!complete) return 0;  // the data ended: an empty value, as at the end of a text file
    std::to_chars_result r{};
    switch (type) {
        case BinaryType::Double: {
            double d = 0.0;
            std::memcpy(&d, &bits, sizeof d);
            r = std::to_chars(text, text + sizeof text, d);
            real = true;
            out.real = d;
            break;
        }
        case BinaryType::Int16:
            r = std::to_chars(text, text + sizeof text, static_cast<int16_t>(bits));
            break;
        case BinaryType::Int32:
            r = std::to_chars(text, text + sizeof text, static_cast<int32_t>(bits));
            break;
        case BinaryType::Int64:
            r = std::to_chars(text, text + sizeof text, static_cast<int64_t>(bits));
            break;
        default:
            r = std::to_chars(text, text + sizeof text, static_cast<unsigned>(bits));
            break;
    }
    SetValueText(out, std::string_view(text, static_cast<size_t>(r.ptr - text)));
    return 0;
}

// ---- values

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Powers of ten a double holds exactly.
constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// One pass over the text. Accepted: optional minus, digits, optional fraction of digits,
// optional exponent; nothing else (no "nan", "inf", hexadecimal forms, blanks). Digits
// alone within -32768..32767 are an integer, every other accepted form a real.
ValueClass ClassifyValue(std::string_view text, GroupValue& value) {
    value.integer = 0;
    value.real = 0.0;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p == end) return ValueClass::Text;
    const bool negative = *p == '-';
    if (negative) ++p;
    // The digits as one number: exact while there are at most 19 of them (else the
    // general conversion takes over).
    uint64_t mantissa = 0;
    int scale = 0;  // the power of ten the mantissa is multiplied with
    const char* const intStart = p;
    while (p != end && *p == '0') ++p;  // leading zeros add no digits
    const char* const significant = p;
    for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (p == intStart) return ValueClass::Text;
    size_t digits = static_cast<size_t>(p - significant);
    if (p == end && digits <= 5) {
        const int32_t number =
            negative ? -static_cast<int32_t>(mantissa) : static_cast<int32_t>(mantissa);
        if (number >= -32768 && number <= 32767) {
            value.integer = static_cast<int16_t>(number);
            value.real = static_cast<double>(number);
            return ValueClass::Integer;
        }
    }
    if (p != end && *p == '.') {
        ++p;
        const char* const fracStart = p;
        for (; p != end && IsDigit(*p); ++p)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        if (p == fracStart) return ValueClass::Text;
        scale = -static_cast<int>(p - fracStart);
        digits += static_cast<size_t>(p - fracStart);
    }
    bool negativeExponent = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        const char* const expStart = p;
        int exponent = 0;
        for (; p != end && IsDigit(*p); ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (p == expStart) return ValueClass::Text;
        scale += negativeExponent ? -exponent : exponent;
    }
    if (p != end) return ValueClass::Text;
    // A mantissa a double holds exactly and a power of ten it holds exactly: one
    // multiplication or division, rounded once, is the nearest double.
    constexpr uint64_t ExactMantissa = uint64_t{1} << 53;
    if (digits <= 19 && mantissa <= ExactMantissa && scale >= -22 && scale <= 22) {
        double real = static_cast<double>(mantissa);
        real = scale < 0 ? real / ExactPowersOfTen[-scale] : real * ExactPowersOfTen[scale];
        value.real = negative ? -real : real;
        return ValueClass::Real;
    }
    double real = 0.0;
    const auto [realEnd, realErr] =
        std::from_chars(text.data(), end, real, std::chars_format::general);
    if (realErr == std::errc() && realEnd == end) {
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

// ---- groups

namespace {

// A value as its line reads (leading blanks already removed): classified, a text
// converted.
ValueClass ClassifyLine(GroupValue& value, const DxfTextDecoding& decoding) {
    const ValueClass cls = ClassifyValue(value.Text(), value);
    if (cls == ValueClass::Text) ConvertValueText(value, decoding);
    return cls;
}

// A binary value without its leading blanks, as its text line would be read.
void DropLeadingBlanks(GroupValue& value) {
    size_t blanks = 0;
    while (blanks < value.length && value.text[blanks] == ' ') ++blanks;
    value.text += blanks;
    value.length = static_cast<uint8_t>(value.length - blanks);
}

// The code line's usual form, up to four digits: its number, or -1 for any other line
// (then the general classification decides).
int SmallCode(const GroupValue& line) {
    if (line.length == 0 || line.length > 4) return -1;
    int code = 0;
    for (size_t i = 0; i < line.length; ++i) {
        const char c = line.text[i];
        if (!IsDigit(c)) return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

}  // namespace

void ConvertValueText(GroupValue& value, const DxfTextDecoding& decoding) {
    value.length = static_cast<uint8_t>(DecodeDxfChars(value.text, value.length, decoding));
}

std::string_view TagErrorText(TagError error) {
    switch (error) {
        case TagError::None:
            return {};
        case TagError::ReadFailed:
            return "Datei-Lesefehler der DXF-Quelldatei";
        case TagError::CodeExpected:
            return "Group-Code erwartet";
    }
    return {};
}

TagRead TagReader::ReadValueLine(GroupValue& value, const DxfTextDecoding& decoding) {
    value.integer = 0;
    value.real = 0.0;
    if (const int io = lines_.ReadLine(value, true); io != 0) return Failed(io);
    ++lineNumber_;
    return {ClassifyLine(value, decoding), TagError::None, 0, lineNumber_};
}

// One group of a binary file, counted as its two lines.
TagRead TagReader::ReadBinaryGroup(GroupValue& value, int16_t& code,
                                   const DxfTextDecoding& decoding) {
    value.integer = 0;
    value.real = 0.0;
    bool present = false;
    ++lineNumber_;
    if (const int io = lines_.ReadBinaryCode(code, present); io != 0) return Failed(io);
    if (!present || code < 0) {
        code = -1;
        return {ValueClass::Text, TagError::CodeExpected, 0, lineNumber_};
    }
    ++lineNumber_;
    bool real = false;
    if (const int io = lines_.ReadBinaryValue(code, value, real); io != 0) return Failed(io);
    if (real && std::isfinite(value.real))
        return {ValueClass::Real, TagError::None, 0, lineNumber_};
    // A non-finite double is text, as its line would be.
    DropLeadingBlanks(value);
    return {ClassifyLine(value, decoding), TagError::None, 0, lineNumber_};
}

TagRead TagReader::ReadGroup(GroupValue& value, int16_t& code, const DxfTextDecoding& decoding) {
    constexpr int16_t CommentCode = 999;
    code = -1;
    if (const int io = lines_.DetectForm(); io != 0) return Failed(io);
    if (lines_.Binary()) {
        TagRead read;
        do {
            read = ReadBinaryGroup(value, code, decoding);
            if (read.error != TagError::None) return read;
        } while (code == CommentCode);
        return read;
    }
    for (;;) {
        code = -1;
        if (const int io = lines_.ReadLine(value, true); io != 0) return Failed(io);
        ++lineNumber_;
        if (const int small = SmallCode(value); small >= 0) {
            code = static_cast<int16_t>(small);
        } else {
            if (ClassifyValue(value.Text(), value) != ValueClass::Integer)
                return {ValueClass::Text, TagError::CodeExpected, 0, lineNumber_};
            code = value.integer;
        }
        value.integer = 0;
        value.real = 0.0;
        if (const int io = lines_.ReadLine(value, true); io != 0) return Failed(io);
        ++lineNumber_;
        // A comment's value is passed over unread.
        if (code != CommentCode)
            return {ClassifyLine(value, decoding), TagError::None, 0, lineNumber_};
    }
}

}  // namespace hp
