#include "dxf/tag_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
}  // namespace hp
