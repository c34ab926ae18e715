#include "dxf/tag_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace hp {
namespace {

// Reads groups until an error or the end of the data ("EOF"); the last read.
TagRead ReadAll(std::string_view data, int& groups) {
    MemoryByteSource source(data);
    TagReader reader;
    reader.Start(source);
    GroupValue value;
    int16_t code = 0;
    groups = 0;
    for (;;) {
        const TagRead read = reader.ReadGroup(value, code, DxfTextDecoding{});
        if (read.error != TagError::None || value.Text() == "EOF") return read;
        ++groups;
    }
}

// The reader stands alone: its errors carry the line where they were found, in text and
// binary files alike, and comments count their lines without being handed on.
TEST(TagReaderTest, ErrorsNameTheirLine) {
    const std::string binaryStart = std::string(BinaryDxfSentinel) + std::string("\0SECTION\0", 9);
    struct Case {
        const char* what;
        std::string data;
        TagError error;
        uint32_t line;
        int groups;
    };
    const Case cases[] = {
        {"text, no error", "  0\nSECTION\n999\nnote\n  0\nEOF\n", TagError::None, 6, 1},
        {"text, a word for a code", "  0\nSECTION\nX\nY\n", TagError::CodeExpected, 3, 1},
        {"text, a real for a code", "999\nc\n1.5\nY\n", TagError::CodeExpected, 3, 0},
        // The data ends after "0 SECTION": the missing code would be line 3.
        {"binary, no code", binaryStart, TagError::CodeExpected, 3, 1},
    };
    for (const Case& c : cases) {
        int groups = 0;
        const TagRead read = ReadAll(c.data, groups);
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.line, c.line) << c.what;
        EXPECT_EQ(groups, c.groups) << c.what;
    }
    EXPECT_EQ(TagErrorText(TagError::CodeExpected), "Group-Code erwartet");
}

class FailingSource final : public ByteSource {
  public:
    int Read(char*, size_t, size_t* got) override {
        *got = 0;
        return 103;
    }
};

TEST(TagReaderTest, ReadErrorOfTheSourceIsHandedOn) {
    FailingSource source;
    TagReader reader;
    reader.Start(source);
    GroupValue value;
    int16_t code = 0;
    const TagRead read = reader.ReadGroup(value, code, DxfTextDecoding{});
    EXPECT_EQ(read.error, TagError::ReadFailed);
    EXPECT_EQ(read.ioCode, 103);
    EXPECT_EQ(code, -1);
}

}  // namespace
// Every real the reader converts is the nearest double of its text, as the general
// conversion gives it, to the last bit (the sign of zero too): texts of many forms around
// the limits of the quick conversion, and random ones.
TEST(TagReaderTest, RealsAreTheNearestDouble) {
    std::vector<std::string> texts = {"0.0",
                                      "-0.0",
                                      "0.1",
                                      "-0.000001",
                                      "9007199254740992",
                                      "9007199254740993",  // 2^53 and one more
                                      "1e22",
                                      "1e23",
                                      "1.5e-22",
                                      "1.5e-23",
                                      "123456789012345678",
                                      "1234567890123456789",
                                      "0.30000000000000004",
                                      "2.2250738585072014e-308",
                                      "4.9e-324",
                                      "1.7976931348623157e308",
                                      "00000000000000000000012.5",
                                      "32768",
                                      "-32769",
                                      "99999.99999999999999999"};
    std::mt19937_64 random(29);
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double d = 0.0;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        // Drawing sizes: values of a few digits before and after the point.
        const double drawing =
            static_cast<double>(static_cast<int64_t>(bits % 2000000001) - 1000000000) /
            std::pow(10.0, static_cast<double>(bits % 10));
        std::snprintf(buffer, sizeof buffer, "%.*g", static_cast<int>(i % 17 + 1), d);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(i % 12), drawing);
        texts.emplace_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%.*E", static_cast<int>(i % 16), drawing);
        texts.emplace_back(buffer);
    }
    size_t checked = 0;
    for (const std::string& text : texts) {
        GroupValue value;
        const ValueClass cls = ClassifyValue(text, value);
        double expected = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        if (error != std::errc() || cls != ValueClass::Real) continue;  // forms seen elsewhere
        ASSERT_EQ(end, text.data() + text.size()) << text;
        ASSERT_EQ(std::memcmp(&value.real, &expected, sizeof expected), 0)
            << text << ": " << value.real << " for " << expected;
        ++checked;
    }
    EXPECT_GT(checked, texts.size() / 2);  // the table is mostly reals
}

}  // namespace hp
