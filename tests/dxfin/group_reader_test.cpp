// The group reader: classification of value lines, line ends and lengths, line numbers
// in the messages, the lookup tables and the decoding of text values.
#include "dxfin/group_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dxfin/import_fixture.h"
#include "frame/ends.h"
#include "platform/cp437.h"

namespace hp::test {
namespace {

// A source that gives one byte per read.
class Trickle final : public ByteSource {
  public:
    // The bytes are owned here, so a reader that refills from this source gets them one at a time
    // for as long as the object lives.
    explicit Trickle(std::string d) : data_(std::move(d)) {}
    // Sets got to 1 while bytes remain and n leaves room for one, otherwise to 0. The return value
    // 0 means no error, so 0 bytes with it is a plain end of file.
    int Read(char* buffer, size_t n, size_t* got) override {
        *got = pos_ < data_.size() && n > 0 ? 1 : 0;
        if (*got) buffer[0] = data_[pos_++];
        return 0;
    }

  private:
    std::string data_;
    size_t pos_ = 0;
};

class GroupReaderTest : public ImportTest {
  protected:
    // Starts reading from data, as an import does.
    void Read(const std::string& data) {
        // The bytes go into a member first, so that they stay in place for the reads that follow,
        // even when the caller passed a temporary string.
        storage = data;
        source = std::make_unique<MemoryByteSource>(storage);
        DxfReader().reader.Start(*source);
        // The line count and the abort flag live outside the reader and outlast one file. A case
        // that ended in an error leaves the flag set, and ReadGroup would then read nothing of the
        // next case.
        LineNumber() = 0;
        ImportAborted() = false;
    }
    // Reads from data a byte at a time.
    void Trickled(const std::string& data) {
        trickle = std::make_unique<Trickle>(data);
        DxfReader().reader.Start(*trickle);
        LineNumber() = 0;
        ImportAborted() = false;
    }
    // Every group up to the first error: "code=value" each, then the error, if any.
    std::vector<std::string> AllGroups() {
        // Collects groups until ReadGroup aborts. The group that aborts is not listed; its message
        // is appended instead, so a case can compare values and error in one list.
        std::vector<std::string> groups;
        GroupValue v;
        int16_t code = 0;
        // The bound keeps a reader that never reports the end from looping forever. The cases here
        // have far fewer than 50 groups.
        for (int i = 0; i < 50; ++i) {
            ReadGroup(v, code);
            if (ImportAborted()) break;
            groups.push_back(std::to_string(code) + "=" + std::string(v.Text()));
        }
        // Only the first message is kept. The list is then emptied so that the next call in the
        // same test does not pick up an old error.
        if (!q.errors.empty()) groups.push_back(q.errors.front());
        q.errors.clear();
        return groups;
    }
    std::string storage;
    std::unique_ptr<MemoryByteSource> source;
    std::unique_ptr<Trickle> trickle;
};

using GroupList = std::vector<std::string>;

TEST_F(GroupReaderTest, CommentsByteOrderMarkAndLineEnds) {
    struct Case {
        std::string data;
        GroupList groups;
    };
    const std::string end = "Group-Code erwartet in Zeile ";
    const Case cases[] = {
        {"999\nwritten by\n  0\nSECTION\n", {"0=SECTION", end + "5  <Esc>"}},
        {"  0\nLINE\n999\na comment\n  8\nA\n", {"0=LINE", "8=A", end + "7  <Esc>"}},
        {"\xEF\xBB\xBF  0\nSECTION\n", {"0=SECTION", end + "3  <Esc>"}},
        {"  0\rSECTION\r  2\r\nHEADER\r", {"0=SECTION", "2=HEADER", end + "5  <Esc>"}},
        // an empty line between two CRs stays a line
        {"  0\r\rX\r", {"0=", end + "3  <Esc>"}},
        // a byte order mark later on is part of its line
        {"  0\n\xEF\xBB\xBFX\n", {"0=\xEF\xBB\xBFX", end + "3  <Esc>"}},
        // the first line end decides: in an LF or CR LF file a lone CR stays in its value
        {"  0\nTEXT\n  1\nA\rB\n  0\nEOF\n", {"0=TEXT", "1=A\rB", "0=EOF", end + "7  <Esc>"}},
        {"  0\r\nTEXT\r\n  1\r\nA\rB\r\n", {"0=TEXT", "1=A\rB", end + "5  <Esc>"}},
        {"  0\rTEXT\r  1\rA\nB\r", {"0=TEXT", "1=A", end + "5  <Esc>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Read(c.data);
        EXPECT_EQ(AllGroups(), c.groups);
        Trickled(c.data);  // a CR at the end of one read and its LF in the next
        EXPECT_EQ(AllGroups(), c.groups);
    }
}

// A binary DXF file: the sentinel, then each group as its code (one byte, or 255 and
// two bytes; or two bytes) and its value bytes.
struct BinaryGroup {
    int code;
    std::string value;  // the bytes as written
};
// Builds the sentinel and then each group with nothing between them. With short codes 310 (hex
// 136) is written FF 36 01, with long codes 36 01; the code 70 is the single byte 46 or the pair
// 46 00.
std::string BinaryDxf(bool shortCodes, std::initializer_list<BinaryGroup> groups) {
    std::string out(BinaryDxfSentinel);
    for (const BinaryGroup& g : groups) {
        // 255 is excluded because as a single byte it announces a code of two bytes.
        if (shortCodes && g.code < 255) {
            out += static_cast<char>(g.code);
        } else {
            if (shortCodes) out += '\xFF';
            out += static_cast<char>(g.code & 255);
            out += static_cast<char>(g.code >> 8);
        }
        out += g.value;
    }
    return out;
}
template <typename T>
std::string Le(T v) {
    // Copies the bytes in the order of the machine, which is the low-byte-first order of the file
    // on a little-endian host.
    std::string bytes(sizeof v, '\0');
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}
std::string Str(const std::string& s) {
    // The NUL is added as a string of length 1, because appending the literal "\0" would stop at
    // its first character and add nothing.
    return s + std::string(1, '\0');
}

TEST_F(GroupReaderTest, BinaryValuesReadAsTheirLinesWouldInTheTextForm) {
    for (const bool shortCodes : {true, false}) {
        SCOPED_TRACE(shortCodes ? "codes of one byte" : "codes of two bytes");
        // The chunk of group 310 starts with its length 3, and the three bytes after it include 0A
        // and 1A, which in a text file would be a line end and the end of the file. Here they must
        // come through as data. The comment group 999 is skipped by the reader but still moves the
        // line count.
        const std::string data =
            BinaryDxf(shortCodes, {{0, Str("SECTION")},
                                   {999, Str("a comment")},
                                   {70, Le<int16_t>(-3)},
                                   {90, Le<int32_t>(70000)},
                                   {10, Le<double>(1.5)},
                                   {20, Le<double>(-2.0)},
                                   {1, Str("a\nb^c")},
                                   {310, "\x03\x0A\xFF\x1A"},
                                   {290, "\x01"},
                                   {160, Le<int64_t>(5)},
                                   {1071, Le<int32_t>(-7)},
                                   {1040, Le<double>(std::numeric_limits<double>::infinity())},
                                   {1000, Str("x")}});
        for (const bool trickled : {false, true}) {
            trickled ? Trickled(data) : Read(data);
            GroupValue v;
            int16_t code = 0;
            struct Expected {
                int code;
                ValueClass cls;
                std::string text;
                double real;
            };
            // Class and text follow the text form: 70000 does not fit 16 bits and so counts as a
            // real, and an infinite real becomes text. The LF in the string turns into ^J (10 + 64
            // is J) and the caret itself into a caret and a blank, so that decoding the text later
            // restores both. Since v is reused, the 0 expected for texts also shows that the real
            // of the group before does not linger.
            const Expected expected[] = {
                {0, ValueClass::Text, "SECTION", 0},
                {70, ValueClass::Integer, "-3", -3},
                {90, ValueClass::Real, "70000", 70000},  // as the line 70000 reads
                {10, ValueClass::Real, "1.5", 1.5},
                {20, ValueClass::Real, "-2", -2},  // a real, though its text has no point
                {1, ValueClass::Text, "a^Jb^ c", 0},
                {310, ValueClass::Text, "0AFF1A", 0},
                {290, ValueClass::Integer, "1", 1},
                {160, ValueClass::Integer, "5", 5},
                {1071, ValueClass::Integer, "-7", -7},
                {1040, ValueClass::Text, "inf", 0},
                {1000, ValueClass::Text, "x", 0},
            };
            for (const Expected& e : expected) {
                SCOPED_TRACE(e.code);
                EXPECT_EQ(ReadGroup(v, code), e.cls);
                EXPECT_EQ(code, e.code);
                EXPECT_EQ(v.Text(), e.text);
                EXPECT_DOUBLE_EQ(v.real, e.real);
            }
            EXPECT_EQ(LineNumber(), 26u);  // two lines a group, the comment's too
            ReadGroup(v, code);
            ASSERT_EQ(q.errors.size(), 1u);
            EXPECT_EQ(q.errors[0], "Group-Code erwartet in Zeile 27  <Esc>");
            // The next pass expects exactly one message again.
            q.errors.clear();
        }
    }
}

TEST_F(GroupReaderTest, BinaryFilesCutShortOrSpoiledStopBounded) {
    struct Case {
        const char* what;
        std::string data;
        GroupList groups;
    };
    const std::string end = "Group-Code erwartet in Zeile ";
    const Case cases[] = {
        {"a string without its NUL: cut, and the file ends",
         BinaryDxf(false, {{1, std::string(100000, 'A')}}),
         {"1=" + std::string(255, 'A'), end + "3  <Esc>"}},
        {"a caret code at the cut",
         BinaryDxf(false, {{1, Str(std::string(254, 'A') + "\n")}}),
         {"1=" + std::string(254, 'A') + "^", end + "3  <Esc>"}},
        {"a real cut short",
         BinaryDxf(false, {{0, Str("LINE")}, {10, "\0\0\0"}}),
         {"0=LINE", "10=", end + "5  <Esc>"}},
        {"a code beyond 32767",
         BinaryDxf(false, {{0, Str("LINE")}, {40000, Str("X")}}),
         {"0=LINE", end + "3  <Esc>"}},
        {"a code cut short",
         BinaryDxf(true, {{0, Str("LINE")}}) + "\xFF\x01",
         {"0=LINE", end + "3  <Esc>"}},
        {"a chunk longer than the file",
         BinaryDxf(false, {{310, "\xFF\x01\x02"}}),
         {"310=0102", end + "3  <Esc>"}},
        {"the sentinel alone", std::string(BinaryDxfSentinel), {end + "1  <Esc>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read(c.data);
        EXPECT_EQ(AllGroups(), c.groups);
    }
}

TEST(ValueClassification, FollowsTheReaderRules) {
    struct Case {
        const char* text;
        ValueClass cls;
        int16_t integer;
        double real;
    };
    // A number is an optional minus, digits, then optionally a point with digits and an exponent
    // with digits. Without point and exponent it is an integer if it lies within -32768 to 32767,
    // and otherwise a real. The range is judged by value, not by length, so leading zeros do no
    // harm. Whatever strays from this form, such as a plus sign, a trailing blank or hex, is text,
    // and so is a number too large for a double.
    const Case cases[] = {
        {"7", ValueClass::Integer, 7, 7.0},
        {"-12", ValueClass::Integer, -12, -12.0},
        {"-32768", ValueClass::Integer, -32768, -32768.0},
        {"32767", ValueClass::Integer, 32767, 32767.0},
        {"000010", ValueClass::Integer, 10, 10.0},
        {"-0000000000000000000032768", ValueClass::Integer, -32768, -32768.0},
        {"40000", ValueClass::Real, 0, 40000.0},
        {"0000000000000000000040000", ValueClass::Real, 0, 40000.0},
        {"70000", ValueClass::Real, 0, 70000.0},
        {"1.5", ValueClass::Real, 0, 1.5},
        {"1E3", ValueClass::Real, 0, 1000.0},
        {"-2.5e-2", ValueClass::Real, 0, -0.025},
        {"3000000000", ValueClass::Real, 0, 3e9},
        {"1e-999", ValueClass::Real, 0, 0.0},  // too small: zero
        {"+1", ValueClass::Text, 0, 0.0},
        {".5", ValueClass::Text, 0, 0.0},
        {"7 ", ValueClass::Text, 0, 0.0},
        {"1.", ValueClass::Text, 0, 0.0},
        {"1e", ValueClass::Text, 0, 0.0},
        {"-", ValueClass::Text, 0, 0.0},
        {"", ValueClass::Text, 0, 0.0},
        {"LINE", ValueClass::Text, 0, 0.0},
        {"nan", ValueClass::Text, 0, 0.0},
        {"-inf", ValueClass::Text, 0, 0.0},
        {"-nan", ValueClass::Text, 0, 0.0},
        {"0x1A", ValueClass::Text, 0, 0.0},
        {"1e999", ValueClass::Text, 0, 0.0},  // overflows a double
        {"-1e999", ValueClass::Text, 0, 0.0},
        {"12abc", ValueClass::Text, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GroupValue v;
        // The fields start at 99 so that a field ClassifyValue leaves alone shows up: an integer
        // must also set real, a real must zero integer, and a text must zero both.
        v.integer = 99;
        v.real = 99.0;
        EXPECT_EQ(ClassifyValue(c.text, v), c.cls);
        EXPECT_EQ(v.integer, c.integer);
        EXPECT_DOUBLE_EQ(v.real, c.real);
    }
}

TEST_F(GroupReaderTest, ReadsGroupsWithTheirCodeAndValue) {
    // The data mixes CR LF with LF and pads both codes and values with blanks, which must not
    // change how either is classified.
    Read("  0\r\nSECTION\r\n  2\n   LINE\n 10\n1.5\n 70\n    -3\n");
    GroupValue v;
    int16_t code = 0;
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(v.Text(), "SECTION");  // CR LF ends the line
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(v.Text(), "LINE");  // leading blanks removed
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Real);
    EXPECT_EQ(code, 10);
    EXPECT_DOUBLE_EQ(v.real, 1.5);
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Integer);
    EXPECT_EQ(code, 70);
    EXPECT_EQ(v.integer, -3);
    // Four groups are eight lines. No error appears because the test does not ask for a fifth
    // group.
    EXPECT_EQ(LineNumber(), 8u);
    EXPECT_TRUE(q.errors.empty());
}

TEST_F(GroupReaderTest, ACodeLineThatIsNoIntegerStopsWithItsLineNumber) {
    struct Case {
        std::string data;
        std::string message;
    };
    const Case cases[] = {
        {"0 \nLINE\n", "Group-Code erwartet in Zeile 1  <Esc>"},  // blank after the 0
        {"", "Group-Code erwartet in Zeile 1  <Esc>"},            // an empty file
        {"  0\nLINE\n1.5\nX\n", "Group-Code erwartet in Zeile 3  <Esc>"},
        {"  0\nLINE\n40000\nX\n", "Group-Code erwartet in Zeile 3  <Esc>"},
        // the file ends inside a group list: the first line after the end
        {"  0\nLINE\n  8\n0\n", "Group-Code erwartet in Zeile 5  <Esc>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // The recorder lives for the whole test, so the message of the case before has to go
        // first.
        q.errors.clear();
        Read(c.data);
        GroupValue v;
        int16_t code = 0;
        while (!ImportAborted()) ReadGroup(v, code);
        ASSERT_EQ(q.errors.size(), 1u);
        EXPECT_EQ(q.errors[0], c.message);
        // Once aborted, nothing more is read.
        const uint32_t line = LineNumber();
        // A further call must neither count a line nor add a message.
        ReadGroup(v, code);
        EXPECT_EQ(LineNumber(), line);
    }
}

TEST_F(GroupReaderTest, LongLinesAreCutAndCtrlZEndsTheFile) {
    const std::string longValue(300, 'A');
    const std::string data = "  1\n" + longValue + "\r\n  1\n" + std::string(10, ' ') + longValue +
                             "\n  1\nB\x1A  1\nC\n";
    // Whole, and byte by byte through the refills.
    for (const bool trickled : {false, true}) {
        SCOPED_TRACE(trickled);
        q.errors.clear();
        trickled ? Trickled(data) : Read(data);
        GroupValue v;
        int16_t code = 0;
        EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
        EXPECT_EQ(v.Text(), std::string(255, 'A'));
        // The line is cut before its leading blanks go: they count.
        EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
        EXPECT_EQ(v.Text(), std::string(245, 'A'));
        EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
        EXPECT_EQ(v.Text(), "B");
        // After the Ctrl-Z only empty lines come.
        ReadGroup(v, code);
        EXPECT_EQ(q.errors.at(0), "Group-Code erwartet in Zeile 7  <Esc>");
    }
}

TEST_F(GroupReaderTest, LinesSpanningBufferRefillsAreWhole) {
    // Every line crosses refills.
    Trickle t(" 40\r\n2.25\r\n  1\r\nWORT\r\n");
    // Start alone is enough here, because nothing has aborted in this test and no line number is
    // checked.
    DxfReader().reader.Start(t);
    GroupValue v;
    int16_t code = 0;
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Real);
    EXPECT_DOUBLE_EQ(v.real, 2.25);
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
    EXPECT_EQ(v.Text(), "WORT");
    // A value of 254 characters: its CR, the 255th byte kept, is still no part of it.
    const std::string long254(254, 'a');
    // With its CR the line is exactly 255 bytes long and just fits the limit, so the CR has to be
    // taken off after the cut and not left in the value.
    Trickle u("  1\r\n" + long254 + "\r\n  1\r\nB\r\n");
    DxfReader().reader.Start(u);
    EXPECT_EQ(ReadGroup(v, code), ValueClass::Text);
    EXPECT_EQ(v.Text(), long254);
}

TEST_F(GroupReaderTest, AReadErrorEndsTheProgramWithItsText) {
    class Failing final : public ByteSource {
      public:
        // Like the end of a file this gives 0 bytes, but the nonzero return value marks it as an
        // error. It must end the program rather than pass as an empty line.
        int Read(char*, size_t, size_t* got) override {
            *got = 0;
            return 100;
        }
    };
    Failing f;
    DxfReader().reader.Start(f);
    GroupValue v;
    // The call does not return normally; Ends catches the end of the program and gives its exit
    // code, after which the error code and text can be queried.
    EXPECT_EQ(Ends([&] { ReadValueLine(v); }), 255);
    EXPECT_EQ(FatalErrorCode(), 1000);
    EXPECT_EQ(FatalErrorText(), "Datei-Lesefehler der DXF-Quelldatei");
}

TEST(LineErrorMessage, CutsTheTextAndNamesTheLine) {
    // The limit of 80 characters applies to the text alone, before the line number is appended, so
    // a long text never pushes the number out.
    EXPECT_EQ(LineErrorMessage("SECTION erwartet", 12), "SECTION erwartet in Zeile 12  <Esc>");
    EXPECT_EQ(LineErrorMessage(std::string(90, 'x'), 3),
              std::string(80, 'x') + " in Zeile 3  <Esc>");
}

TEST(LookupTables, KeywordsAndLineTypes) {
    // The result is the place in the keyword table, or -1. The numbers pin the order, so an entry
    // put in the middle of the table makes these checks fail.
    EXPECT_EQ(KeywordIndex("LINE"), 0);
    EXPECT_EQ(KeywordIndex("ENTITIES"), 29);
    EXPECT_EQ(KeywordIndex("3DFACE"), 14);
    EXPECT_EQ(KeywordIndex("line"), -1);  // case-sensitive
    EXPECT_EQ(KeywordIndex("LWPOLYLINE"), 32);
    EXPECT_EQ(KeywordIndex("HATCH"), 36);
    EXPECT_EQ(KeywordIndex("IMAGE"), -1);
    EXPECT_EQ(KeywordIndex(""), -1);  // the two places of the segment kinds
    EXPECT_EQ(KeywordIndex("AR"), -1);
    // An unknown name gives 0, the same as CONTINUOUS. Names are compared with their case, so
    // "dashed" ends up there too, while German and English names share a number.
    EXPECT_EQ(LineTypeOfName("CONTINUOUS"), 0);
    EXPECT_EQ(LineTypeOfName("DASHED"), 1);
    EXPECT_EQ(LineTypeOfName("GESTRICHELT"), 1);
    EXPECT_EQ(LineTypeOfName("STRICHPUNKT"), 2);
    EXPECT_EQ(LineTypeOfName("GETRENNT"), 2);
    EXPECT_EQ(LineTypeOfName("dashed"), 0);
    EXPECT_EQ(LineTypeOfName("DOT"), 2);
    EXPECT_EQ(LineTypeOfName("XY"), 0);
}

TEST(DecodeDxfText, PercentAndCaretCodes) {
    // In code page 437, 237 is the glyph φ, which serves as the diameter sign, and 248 is the
    // degree sign.
    const std::string diameter(1, static_cast<char>(237));
    const std::string degree(1, static_cast<char>(248));
    struct Case {
        std::string in, out;
    };
    // After %% comes a letter or three digits: "%%0651" is character 65 followed by a plain 1. The
    // minimum of 5 characters holds for the percent codes only, since "a^Ib" is decoded with 4. A
    // ^M and a ^J side by side, in either order, make one CR, but with text between them they make
    // two. Other control characters vanish.
    const Case cases[] = {
        {"%%c100", "100"},  // lower-case c: removed without a sign
        {"%%C100", diameter + "100"},
        {"R%%D45", "R" + degree + "45"},
        {"%%0651", "A1"},
        {"x%%031y", "xy"},  // 31 is below 32
        {"%%D", "%%D"},     // fewer than 5 characters: unchanged
        {"ab%%", "ab%%"},
        {"abc%%", "abc"},  // a "%%" at the end is deleted
        {"%%P12345", Cp("±12345")},
        {"%%065%%066", "AB"},
        {"ab^M^Jcd", "ab\rcd"},  // one break
        {"ab^J^Mcd", "ab\rcd"},
        {"ab^Mcd^Jef", "ab\rcd\ref"},
        {"a^Ib", "ab"},
        {"a^ b", "a^b"},
        {"ab^", "ab"},
        {std::string("a\tb\x81", 4), "ab" + diameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        DecodeDxfText(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST_F(GroupReaderTest, TwoImportsCountLinesFromOneAgain) {
    const std::string bad = Groups({{0, "SECTION"}, {2, "ENTITIES"}}) + "X\n";
    Import(bad);
    Import(bad);
    ASSERT_EQ(q.errors.size(), 2u);
    EXPECT_EQ(q.errors[0], "Group-Code erwartet in Zeile 5  <Esc>");
    EXPECT_EQ(q.errors[1], q.errors[0]);
}

}  // namespace
}  // namespace hp::test

namespace hp::test {
namespace {

TEST(TextEncodings, ValuesBecomeCodePage437) {
    struct Case {
        DxfTextDecoding decoding;
        std::string in;
        std::string out;  // UTF-8, compared after Cp()
    };
    // The version outweighs the code page: AC1021 means UTF-8 although ANSI_1252 is named as well.
    // Without either, the bytes are left as code page 437.
    const DxfTextDecoding ansi = EncodingOfHeader("AC1009", "ANSI_1252");
    const DxfTextDecoding utf8 = EncodingOfHeader("AC1021", "ANSI_1252");
    const DxfTextDecoding cp437 = EncodingOfHeader("", "");
    // Some literals are split because a hex escape takes every hex digit that follows, so the c of
    // "che" would become part of it. A character without a place in code page 437 becomes a
    // question mark, and so does a broken UTF-8 sequence. An escape \U+ needs four hex digits, in
    // either case, and stays as it is when they are missing; it works under each of the three
    // encodings.
    const Case cases[] = {
        {ansi,
         "K\xFC"
         "che 12 m\xB2",
         "Küche 12 m²"},
        {ansi,
         "Ma\xDF"
         "stab \x80",
         "Maßstab ?"},             // no euro sign
        {ansi, "\x81\x8D", "φ?"},  // undefined bytes
        {utf8,
         "K\xC3\xBC"
         "che \xE2\x82\xAC",
         "Küche ?"},
        {utf8, "bad \xC3", "bad ?"},
        {utf8, "\xE2\x80\xA2", "?"},  // only a control glyph in 437
        {cp437, "\x81", "ü"},         // already code page 437
        {cp437, "T\\U+00FCr \\U+20AC \\U+00", "Tür ? \\U+00"},
        {ansi, "\\U+00e4\xE4", "ää"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        GroupValue v;
        std::copy(c.in.begin(), c.in.end(), v.chars.begin());
        // The length is one byte, so an input may have at most 255 bytes.
        v.length = static_cast<uint8_t>(c.in.size());
        ConvertValueText(v, c.decoding);
        EXPECT_EQ(std::string(v.Text()), Cp(c.out));
    }
    EXPECT_EQ(ansi.encoding, DxfEncoding::SingleByte);
    EXPECT_EQ(utf8.encoding, DxfEncoding::Utf8);
    EXPECT_EQ(cp437.encoding, DxfEncoding::Undeclared);
    // The byte 0x81 is the diameter sign only where the code page leaves it out.
    const struct {
        const char* codePage;
        const char* shown;  // UTF-8
    } byte81[] = {{"ANSI_1252", "φ"}, {"ANSI_1250", "φ"}, {"ANSI_1251", "Ѓ"},
                  {"DOS437", "ü"},    {"DOS850", "ü"},    {"ISO8859-1", "φ"}};
    // Code pages 437 and 850 have ü at 0x81 and 1251 a Cyrillic letter, while 1250 and 1252 leave
    // the place undefined. The version stays the same throughout, so only the code page makes the
    // difference.
    for (const auto& c : byte81) {
        SCOPED_TRACE(c.codePage);
        GroupValue v;
        v.chars[0] = '\x81';
        v.length = 1;
        ConvertValueText(v, EncodingOfHeader("AC1015", c.codePage));
        EXPECT_EQ(std::string(v.Text()), Cp(c.shown));
    }
}

TEST_F(GroupReaderTest, TheHeaderDecidesHowTextsAndNamesAreRead) {
    const std::string entities =
        Section("ENTITIES",
                Groups({{0, "TEXT"}, {40, "1"}, {1, "T\xFCr \x81"}, {0, "INSERT"}, {2, "t\xFCr"}}));
    const std::string blocks = Section(
        "BLOCKS", Groups({{0, "BLOCK"}, {2, "T\xFCR"}, {0, "LINE"}, {11, "1"}, {0, "ENDBLK"}}));
    Import(
        Section("HEADER",
                Groups({{9, "$ACADVER"}, {1, "AC1009"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}})) +
        blocks + entities + EndOfFile());
    ASSERT_EQ(q.drawingItems.size(), 2u);
    EXPECT_EQ(q.drawingItems[0].Text(meta::TextPiece, meta::TextPieceCapacity), Cp("Tür φ"));
    EXPECT_EQ(q.blocks.at(0).descriptor.name, Cp("TüR"));
    // Without a header the same bytes are code page 437 already (and 129 the diameter).
    q = RecordingQuestions();
    // Clears what the first import left behind, so that the missing header is what decides here.
    ResetDxfImportJob();
    Import(entities + EndOfFile());
    // The byte FC passes unchanged, whereas 81 still becomes ED, the diameter sign.
    EXPECT_EQ(q.drawingItems.at(0).Text(meta::TextPiece, meta::TextPieceCapacity), "T\xFCr \xED");
}

}  // namespace
}  // namespace hp::test
