#include "frame/fonts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "frame/config.h"
#include "frame/text_flags.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "program/modules.h"
#include "support/test_support.h"

namespace hp {
namespace {

class FontsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("TARVO");
        ResetThroughFrame();
    }
    void TearDown() override {
        unsetenv("TARVO");
        ClearFaults();
        SetMemoryBudget(-1);
        ResetFonts();
    }

    // Runs f, which must end the program with a fatal error; returns its code.
    template <typename F>
    int FatalCode(F f) {
        try {
            f();
        } catch (const ProgramEnd&) {
            return FatalErrorCode();
        }
        return 0;
    }

    bool ScreenShows(std::string_view text) const {
        for (int r = 1; r <= ScreenRows; ++r)
            if (TheScreen().RowText(r).find(text) != std::string::npos) return true;
        return false;
    }

    test::TempDir dir;
    test::ScopedCwd cwd{dir.Path()};
};

// A character set file: character c (32..255) has advance width widths[c - 32] and
// 1 + c % 4 words; the stroke words are 0x1234, so a wrong offset reads a wrong width.
std::string CharSetFile(const std::array<int, CharCodeCount>& widths) {
    std::string data;
    for (int c = FirstCharCode; c <= 255; ++c) {
        const int words = 1 + c % 4;
        data += static_cast<char>(widths[static_cast<size_t>(c - FirstCharCode)]);
        data += static_cast<char>(words);
        for (int i = 1; i < words; ++i) data += "\x34\x12";
    }
    data.resize((data.size() + 127) / 128 * 128, '\0');
    return data;
}

std::array<int, CharCodeCount> Widths(int all, std::initializer_list<std::pair<char, int>> some) {
    std::array<int, CharCodeCount> w;
    w.fill(all);
    for (auto [c, width] : some) w[static_cast<size_t>(static_cast<uint8_t>(c) - 32)] = width;
    return w;
}

void SetCharSetNames(std::string_view first, std::string_view second) {
    InstallInfo& info = TheInstallInfo();
    SetPascalString(info.At(InstallInfo::CharSetFile), 15, first);
    SetPascalString(info.At(InstallInfo::AltCharSetFile), 15, second);
}

// ---- SHXUSE.TAB -------------------------------------------------------------------

TEST_F(FontsTest, ShxUseFillsStyleTableAndWidthFileNames) {
    dir.Write("SHXUSE.TAB",
              "; styles\r\n"
              "EARLY early.shx\r\n"
              "\r\n"
              ":1 MYFONT.SWD\r\n"
              "STANDARD txt\r\n"
              "   ROMANS    romans\r\n"
              "VERYLONGSTYLENAME12 longfontfile.shx\r\n"
              ":2\r\n"
              "COMPLEX complex\r\n"
              "#\r\n"
              "X not read\r\n");
    LoadShxUse();
    ASSERT_EQ(StyleCount(), 4);
    const struct {
        const char* name;
        const char* file;
        int font;
    } expected[] = {{"EARLY", "early.shx", 0},
                    {"STANDARD", "txt", 1},
                    {"ROMANS", "romans", 1},
                    {"VERYLONGSTYLENA", "longfontfi", 1},
                    {"COMPLEX", "complex", 2}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(StyleFontTable()[i].styleName, expected[i].name) << i;
        EXPECT_EQ(StyleFontTable()[i].fontFile, expected[i].file) << i;
        EXPECT_EQ(StyleFontTable()[i].fontNumber, expected[i].font) << i;
    }
    EXPECT_EQ(FontWidthFile1(), "MYFONT.SWD");
    EXPECT_EQ(FontWidthFile2(), "ROMANC.SWD");  // ":2" alone names no file

    // The width file named there is read as table 1.
    dir.Write("DEFAULT.SWD", "0,20\r\n32,5\r\n");
    dir.Write("MYFONT.SWD", "0,30\r\n32,7\r\n");
    dir.Write("ROMANS.SWD", "0,40\r\n32,9\r\n");
    LoadSourceFontWidths();
    EXPECT_EQ(SourceFontWidths()[1][0], 30);
    EXPECT_EQ(SourceFontWidths()[1][65], 7);
}

TEST_F(FontsTest, ShxUseStoresOnly21EntriesAndReadsNoFurther) {
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += "STYLE" + std::to_string(i) + " f" + std::to_string(i) + "\n";
    text += "X broken line after the last entry\n:1 LATE.SWD\n";
    dir.Write("SHXUSE.TAB", text);
    LoadShxUse();
    EXPECT_EQ(StyleCount(), 20);
    EXPECT_EQ(StyleFontTable()[20].styleName, "STYLE20");
    EXPECT_EQ(FontWidthFile1(), "ROMANS.SWD");
}

TEST_F(FontsTest, ShxUseErrors) {
    const struct {
        const char* contents;  // nullptr: no file
        int fatal;
    } cases[] = {
        {nullptr, 22},           {"A txt\n", 21},  // style name of one character
        {"  A txt\n", 21},                         // the same after leading blanks
        {"STANDARD\n", 21},                        // no blank, no font file
        {"STANDARD    \n", 21},                    // no font file
        {"AB x\n#\nA txt\n", 0},                   // two characters suffice; "#" ends
        {";A\n:1\nST t\n", 0},
    };
    for (const auto& c : cases) {
        ResetProgramEnd();
        std::filesystem::remove(dir.File("SHXUSE.TAB"));
        if (c.contents) dir.Write("SHXUSE.TAB", c.contents);
        EXPECT_EQ(FatalCode(LoadShxUse), c.fatal) << (c.contents ? c.contents : "(missing)");
    }
    dir.Write("SHXUSE.TAB", "STANDARD txt\n");
    InjectFault(FileOp::Read, "SHXUSE.TAB", 154);
    EXPECT_EQ(FatalCode(LoadShxUse), 22);
}

// The character after the colon minus "0" is the selector: 1 names the first width
// file, every other value the second; the entries after it carry the value.
TEST_F(FontsTest, ShxUseSelectorsOtherThanOneNameTheSecondWidthFile) {
    const struct {
        const char* selector;
        const char* file1;
        const char* file2;
        int font;
    } cases[] = {
        {":1 ONE.SWD", "ONE.SWD", "ROMANC.SWD", 1},
        {":2 TWO.SWD", "ROMANS.SWD", "TWO.SWD", 2},
        {":0 ZERO.SWD", "ROMANS.SWD", "ZERO.SWD", 0},
        {":7 OTHER.SWD", "ROMANS.SWD", "OTHER.SWD", 7},
        {":A   LETTER.SWD", "ROMANS.SWD", "LETTER.SWD", 'A' - '0'},
        {":", "ROMANS.SWD", "ROMANC.SWD", 0},  // a colon alone: 0, as before any selector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        ResetFonts();
        ResetProgramEnd();
        dir.Write("SHXUSE.TAB", std::string(c.selector) + "\r\nSTANDARD txt\r\n");
        EXPECT_EQ(FatalCode(LoadShxUse), 0);
        EXPECT_EQ(FontWidthFile1(), c.file1);
        EXPECT_EQ(FontWidthFile2(), c.file2);
        ASSERT_EQ(StyleCount(), 0);
        EXPECT_EQ(StyleFontTable()[0].fontNumber, c.font);
    }
}

// Neither a FIFO (whose open would wait for a writer) nor a file of NUL bytes without a
// line end (what a crash can leave) holds the program up: both end it at once.
TEST_F(FontsTest, ShxUseThatIsNoFileOrHasNoLineEnd) {
    const test::Deadline deadline(20);
    ASSERT_EQ(mkfifo(dir.File("SHXUSE.TAB").c_str(), 0666), 0);
    EXPECT_EQ(FatalCode(LoadShxUse), 22);
    std::filesystem::remove(dir.File("SHXUSE.TAB"));

    ResetProgramEnd();
    test::WriteZeroFile(dir.File("SHXUSE.TAB"), size_t{100} << 20);
    const size_t before = test::PeakMemoryBytes();
    EXPECT_EQ(FatalCode(LoadShxUse), 21);  // the first 80 NUL bytes are no entry
    if (test::MemoryFiguresMeaningful()) {
        EXPECT_LT(test::PeakMemoryBytes() - before, size_t{8} << 20);
    }
}

TEST_F(FontsTest, StyleLookups) {
    dir.Write("SHXUSE.TAB",
              "EARLY e\nAB ab\n:1\nSTANDARD txt\nROMANS romans\n:2\nCOMPLEX complex\n");
    LoadShxUse();
    const struct {
        const char* name;
        int font;
    } numbers[] = {{"ROMANS", 1}, {"COMPLEX", 2}, {"EARLY", 0}, {"romans", 0},
                   {"AB", 0},     {"NONE", 0},    {"", 0}};
    for (const auto& c : numbers) EXPECT_EQ(TextStyleNumber(c.name), c.font) << c.name;

    std::string text = "keep";
    StyleOfFont(1, StyleField::StyleName, text);
    EXPECT_EQ(text, "STANDARD");
    StyleOfFont(2, StyleField::FontFile, text);
    EXPECT_EQ(text, "complex");
    StyleOfFont(0, StyleField::FontFile, text);
    EXPECT_EQ(text, "e");
    text = "keep";
    StyleOfFont(3, StyleField::StyleName, text);
    EXPECT_EQ(text, "keep");
}

// ---- Width files ------------------------------------------------------------------

TEST_F(FontsTest, WidthFileCodeSpaceFillsTheRest) {
    dir.Write("DEFAULT.SWD",
              "0,21\r\n10,30\n32,10\r\n65,12\r\n7,0000000000009junk\x1a"
              "9,9\r\n");
    LoadSourceFontWidths();
    for (size_t t = 0; t < 3; ++t) {
        const FontWidthTable& w = SourceFontWidths()[t];
        EXPECT_EQ(w[0], 21);
        EXPECT_EQ(w[10], 30);
        EXPECT_EQ(w[7], 9);  // only the first 15 characters of a line count
        EXPECT_EQ(w[9], 0);  // after the end-of-file byte
        EXPECT_EQ(w[31], 0);
        EXPECT_EQ(w[32], 10);
        for (size_t c = 33; c < 256; ++c) EXPECT_EQ(w[c], c == 65 ? 12 : 10) << t << " " << c;
    }
    EXPECT_TRUE(SourceWidthsValid());
}

TEST_F(FontsTest, BadWidthLineShowsFileNameAndEnds) {
    for (const char* bad :
         {"65;12", "256,3", "x8", "65,12 ", "65,-1", ",5", "65,", "65,70000", ""}) {
        ResetProgramEnd();
        TheScreen().Reset();
        dir.Write("DEFAULT.SWD", std::string("0,21\r\n") + bad + "\r\n32,10\r\n");
        EXPECT_EQ(FatalCode(LoadSourceFontWidths), 103) << bad;
        EXPECT_TRUE(ScreenShows("DEFAULT.SWD")) << bad;
    }
    dir.Write("DEFAULT.SWD", "0,21\r\n32,10\r\n");
    dir.Write("ROMANS.SWD", "0,21\r\n32,10\r\n");
    InjectFault(FileOp::Read, "ROMANS.SWD", 154);
    ResetProgramEnd();
    TheScreen().Reset();
    EXPECT_EQ(FatalCode(LoadSourceFontWidths), 103);
    EXPECT_TRUE(ScreenShows("ROMANS.SWD"));
}

TEST_F(FontsTest, MissingWidthFilesStopTheLoading) {
    // No DEFAULT.SWD: nothing is read, not even the width files that exist.
    dir.Write("ROMANS.SWD", "0,21\r\n32,10\r\n");
    LoadSourceFontWidths();
    EXPECT_FALSE(SourceWidthsValid());
    EXPECT_EQ(SourceFontWidths()[1][0], 0);

    // No ROMANS.SWD: ROMANC.SWD is not read; the flag tells of DEFAULT.SWD.
    std::filesystem::remove(dir.File("ROMANS.SWD"));
    dir.Write("DEFAULT.SWD", "0,21\r\n32,10\r\n");
    dir.Write("ROMANC.SWD", "0,99\r\n32,99\r\n");
    LoadSourceFontWidths();
    EXPECT_TRUE(SourceWidthsValid());
    EXPECT_EQ(SourceFontWidths()[2][0], 21);

    // The flag describes the last file read: ROMANC.SWD without a width for the blank.
    // The width files are found along TARVO as well.
    dir.Write("LIB/ROMANS.SWD", "0,30\r\n32,8\r\n");
    dir.Write("ROMANC.SWD", "0,99\r\n32,0\r\n65,99\r\n");
    setenv("TARVO", dir.File("LIB").c_str(), 1);
    LoadSourceFontWidths();
    EXPECT_EQ(SourceFontWidths()[1][66], 8);
    EXPECT_EQ(SourceFontWidths()[2][65], 99);
    EXPECT_EQ(SourceFontWidths()[2][66], 0);
    EXPECT_FALSE(SourceWidthsValid());
}

// ---- Character sets and text widths -----------------------------------------------

TEST_F(FontsTest, TextWidthByFlags) {
    dir.Write("FONT1.CHR", CharSetFile(Widths(5, {{'A', 6}, {'B', 4}, {'i', 2}, {'\xff', 15}})));
    dir.Write("FONT2.CHR", CharSetFile(Widths(3, {{'A', 10}})));
    SetCharSetNames("FONT1.CHR", "FONT2.CHR");
    LoadCharSets();
    using namespace TextFlags;
    const struct {
        uint8_t flags;
        const char* text;
        double width;
    } cases[] = {
        {0, "abc", 3.0},
        {Condensed, "abc", 2.25},
        {Mirrored, "abc", -3.0},
        {Proportional, "AiB", 1.5},                // (6 + 2 + 4) / 8
        {Proportional | Condensed, "AiB", 1.125},  // 12 * 3 / 4 = 9
        {Proportional | Condensed, "i", 0.125},    // 2 * 3 / 4 = 1 (integer)
        {Proportional | Mirrored, "AiB", -1.5},
        {Proportional, "\x01\xff", 2.5},          // below 32 counts as the blank
        {Proportional | SecondFont, "AiB", 2.0},  // (10 + 3 + 3) / 8
        {SecondFont, "AiB", 3.0},
        {Proportional, "", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TextWidth(c.flags, c.text), c.width) << int(c.flags) << " " << c.text;

    // Without a second character set font 2 is font 1.
    SetCharSetNames("FONT1.CHR", "");
    LoadCharSets();
    EXPECT_DOUBLE_EQ(TextWidth(Proportional | SecondFont, "AiB"), 1.5);
}

TEST_F(FontsTest, CharSetNamesAndErrors) {
    // No name in the installation record: TRV.CHR for both fonts.
    dir.Write("TRV.CHR", CharSetFile(Widths(7, {})));
    SetCharSetNames("", "OTHER.CHR");
    LoadCharSets();
    EXPECT_DOUBLE_EQ(TextWidth(TextFlags::Proportional | TextFlags::SecondFont, "a"), 0.875);

    SetCharSetNames("MISSING.CHR", "");
    EXPECT_EQ(FatalCode(LoadCharSets), 3);
    ResetProgramEnd();
    SetCharSetNames("TRV.CHR", "MISSING.CHR");
    EXPECT_EQ(FatalCode(LoadCharSets), 3);

    // The file is not searched along TARVO.
    ResetProgramEnd();
    dir.Write("LIB/LIBONLY.CHR", CharSetFile(Widths(7, {})));
    setenv("TARVO", dir.File("LIB").c_str(), 1);
    SetCharSetNames("LIBONLY.CHR", "");
    EXPECT_EQ(FatalCode(LoadCharSets), 3);

    // Memory: more than (blocks + 1) * 128 + 448 bytes must be free.
    const auto size = CharSetFile(Widths(7, {})).size();
    const int64_t needed = static_cast<int64_t>(size / 128 + 1) * 128 + 448;
    SetCharSetNames("TRV.CHR", "");
    ResetProgramEnd();
    SetMemoryBudget(needed);
    EXPECT_EQ(FatalCode(LoadCharSets), 6);
    SetMemoryBudget(needed + 1);
    LoadCharSets();
}

TEST_F(FontsTest, TruncatedCharSetMeasuresOnlyWhatItHolds) {
    const std::string full = CharSetFile(Widths(5, {{'C', 6}}));
    // Offsets of the definitions of 'C' and 'D' (each character c has 1 + c % 4 words).
    size_t offsetC = 0;
    for (int c = 32; c < 'C'; ++c) offsetC += 2 * static_cast<size_t>(1 + c % 4);
    const size_t offsetD = offsetC + 2 * (1 + 'C' % 4);
    using namespace TextFlags;
    const struct {
        std::string data;
        double widthCDZ;  // proportional width of "CDZ"
    } cases[] = {
        {full.substr(0, offsetD + 2), (6 + 5 + 0) / 8.0},  // ends after D's first word
        {full.substr(0, offsetD + 1), 6 / 8.0},            // half of D's first word
        {full.substr(0, offsetC), 0.0},
        {std::string(), 0.0},
    };
    for (const auto& c : cases) {
        dir.Write("CUT.CHR", c.data);
        SetCharSetNames("CUT.CHR", "");
        LoadCharSets();
        EXPECT_DOUBLE_EQ(TextWidth(Proportional, "CDZ"), c.widthCDZ) << c.data.size();
        EXPECT_DOUBLE_EQ(TextWidth(Proportional, "\xff"), 0.0);
        EXPECT_DOUBLE_EQ(TextWidth(0, "CDZ"), 3.0);
    }

    // A definition that claims more words than the file holds: the next offset lies far
    // beyond the data and the memory reserved for it.
    std::string data = std::string("\x04\xff", 2) + "\x03\x01";
    dir.Write("CUT.CHR", data);
    LoadCharSets();
    EXPECT_DOUBLE_EQ(TextWidth(Proportional, " !\"z"), 0.5);
}

// ---- Rotation ---------------------------------------------------------------------

TEST_F(FontsTest, SinCosMatchesTheFourQuadrants) {
    BuildSineTable();
    for (int a = -360; a < 720; ++a) {
        const SinCosValue v = SinCos(a);
        const double r = a * std::numbers::pi / 180.0;
        EXPECT_NEAR(v.sin, std::sin(r), 1e-14) << a;
        EXPECT_NEAR(v.cos, std::cos(r), 1e-14) << a;
    }
    EXPECT_EQ(SinCos(90).sin, 1.0);
    EXPECT_EQ(SinCos(210).sin, -0.5);
}

TEST_F(FontsTest, TextRotation) {
    BuildSineTable();
    const struct {
        int angle;
        int16_t current;
        double x, y;  // (1, 2) rotated
    } cases[] = {
        {0, 0, 1, 2},
        {90, 90, -2, 1},
        {-90, 270, 2, -1},
        {180, 180, -1, -2},
        {720, 0, 1, 2},
        {-450, 270, 2, -1},
        {30, 30, std::sqrt(3.0) / 2 - 1, 0.5 + std::sqrt(3.0)},
    };
    for (const auto& c : cases) {
        SetTextRotation(c.angle);
        EXPECT_EQ(CurrentAngle(), c.current) << c.angle;
        double x = 1, y = 2;
        RotatePoint(x, y);
        EXPECT_NEAR(x, c.x, 1e-12) << c.angle;
        EXPECT_NEAR(y, c.y, 1e-12) << c.angle;
    }
    SetTextRotation(-90);
    double x = 1, y = 0;
    RotatePoint(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, -1.0);

    const struct {
        int angle;
        int16_t x, y, rx, ry;
    } ints[] = {
        {30, 100, 0, 87, 50},       {90, 100, 7, -7, 100},
        {90, 5, -32768, 32767, 5},                                 // the negation saturates
        {270, -32768, 1, 1, 32767}, {45, 32767, 32767, 0, 32767},  // 46339 is limited
        {135, 1, 1, -1, 0},                                        // (-1.414.., 0)
    };
    for (const auto& c : ints) {
        SetTextRotation(c.angle);
        int16_t ix = c.x, iy = c.y;
        RotateIntPoint(ix, iy);
        EXPECT_EQ(ix, c.rx) << c.angle << " " << c.x << " " << c.y;
        EXPECT_EQ(iy, c.ry) << c.angle << " " << c.x << " " << c.y;
    }

    // The sine table step sets the angle back to 0 and checks the memory left.
    BuildSineTable();
    EXPECT_EQ(CurrentAngle(), 0);
    SetMemoryBudget(49999);
    EXPECT_EQ(FatalCode(BuildSineTable), 6);
}

// ---- The installation's own font files --------------------------------------------

TEST_F(FontsTest, StartUpLoadsTheDemoFontFiles) {
    for (const char* name :
         {"SHXUSE.TAB", "DEFAULT.SWD", "ROMANS.SWD", "ROMANC.SWD", "TRV.CHR", "TRV2.CHR"})
        std::filesystem::copy_file(std::string(HP_SOURCE_DIR) + "/data/" + name, dir.File(name));
    SetCharSetNames("TRV.CHR", "TRV2.CHR");
    SetTextRotation(45);
    LoadFontsAtStartUp();
    EXPECT_EQ(CurrentAngle(), 0);
    EXPECT_TRUE(SourceWidthsValid());
    EXPECT_EQ(TextStyleNumber("STANDARD"), 1);
    EXPECT_EQ(TextStyleNumber("ROMANC"), 2);
    std::string file;
    StyleOfFont(2, StyleField::FontFile, file);
    EXPECT_EQ(file, "romanc");
    for (size_t t = 0; t < 3; ++t) {
        const FontWidthTable& w = SourceFontWidths()[t];
        EXPECT_GT(w[0], 0u) << t;
        EXPECT_GT(w[10], w[0]) << t;  // the line advance exceeds the text height
        EXPECT_EQ(w[0x84], w['a']) << t;
        EXPECT_EQ(w[0x9A], w['U']) << t;
        EXPECT_GT(w['W'], w['i']) << t;
    }
    using namespace TextFlags;
    for (uint8_t font : {uint8_t{0}, SecondFont}) {
        // Proportional widths lie near the DXF fonts' widths and differ per character.
        const double i = TextWidth(Proportional | font, "i");
        const double w = TextWidth(Proportional | font, "W");
        EXPECT_GT(w, 2 * i) << int(font);
        const auto& table = SourceFontWidths()[font ? 2 : 1];
        const double dxfW = double(table['W']) / table[0];
        EXPECT_NEAR(w, dxfW, 0.0625 + 1e-9) << int(font);
        EXPECT_DOUBLE_EQ(TextWidth(Proportional | font, "\x81"),
                         TextWidth(Proportional | font, "u"));
    }
    EXPECT_NE(TextWidth(Proportional, "Hamburg"), TextWidth(Proportional | SecondFont, "Hamburg"));
}

}  // namespace
}  // namespace hp
