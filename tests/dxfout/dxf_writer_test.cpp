#include "dxf/dxf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "drawing/real6.h"  // unit lengths as the drawing header holds them
#include "dxf_test_util.h"
#include "platform/files.h"
#include "platform/virtual_console.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::Ansi;
using test::DxfLines;
using Lines = std::vector<std::string>;

// The reference: printf's exact rounding, then the trimming of the DXF writer.
std::string ReferenceReal(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%13.7f", v);
    std::string s(buf);
    s.erase(0, s.find_first_not_of(' '));
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    if (s == "-0.0") s = "0.0";
    return s;
}

TEST(DxfRealTest, FormatsWithSevenDecimalsTrimmed) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12, "12.0"},
        {0, "0.0"},
        {0.00000004, "0.0"},
        {12.25, "12.25"},
        {-3, "-3.0"},
        {1.0 / 3.0, "0.3333333"},
        {12.5, "12.5"},
        {10, "10.0"},
        {100, "100.0"},
        {-0.25, "-0.25"},
        {0.99999999, "1.0"},
        {-0.0, "0.0"},         // rounded to zero: no sign
        {-0.00000004, "0.0"},  // the same
        {-0.00000006, "-0.0000001"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {std::nan(""), "0.0"},
        {INFINITY, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(DxfRealText(c.value), c.text) << c.value;
}

// Values next to a half of the last decimal, at the ends of the fast path and of the
// integer form: the texts as this exporter has always written them.
TEST(DxfRealTest, PinnedTextsOfTrickyValues) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.00390625, "0.0039062"},  // an exact half: to even
        {5e-8, "0.0"},
        {-5e-8, "0.0"},
        {1.5e-7, "0.0000001"},  // just below the half in binary
        {1e-7, "0.0000001"},
        {0.15, "0.15"},
        {2.675, "2.675"},
        {0.30000000000000004, "0.3"},
        {0.99999995, "0.9999999"},
        {9.99999995, "9.9999999"},
        {1.00000005, "1.0"},
        {123.45678905, "123.456789"},
        {109950.99999995, "109950.9999999"},
        {109951.0, "109951.0"},
        {32767 * 0.1, "3276.7"},
        {-32768 * 0.1, "-3276.8"},
        {1e15, "1000000000000000.0"},
        {4503599627370496.5, "4503599627370496.0"},
        {5e-324, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(DxfRealText(c.value), c.text) << c.value;
}

std::string CoordText(int v, double unitLength) {
    char buf[DxfRealMaxChars];
    return std::string(buf, FormatDxfCoord(v, MakeDxfUnit(unitLength), buf));
}

// A coordinate formatted from its integer value and the unit length has the text of the
// product, for every coordinate and unit lengths with and without an integer form.
TEST(DxfRealTest, CoordinatesFromIntegersGiveTheTextOfTheProduct) {
    const struct {
        int v;
        double unit;
        const char* text;
    } pinned[] = {
        {-32768, 0.1, "-3276.8"},    {32767, 0.1, "3276.7"},
        {1, 0.254, "0.254"},         {3, 1 / 3.0, "1.0"},
        {-1, 1e-8, "0.0"},           {-6, 1e-8, "-0.0000001"},
        {7, 5e-8, "0.0000003"},      {-9999, 2.54, "-25397.46"},
        {32767, 1000, "32767000.0"}, {32767, 1 / 3.0, "10922.3333333"},
    };
    for (const auto& c : pinned) EXPECT_EQ(CoordText(c.v, c.unit), c.text) << c.v << " " << c.unit;

    const double units[] = {0.1,
                            1.0,
                            0.01,
                            0.001,
                            0.254,
                            2.54,
                            25.4,
                            1000,
                            0.05,
                            1 / 3.0,
                            1e-8,
                            5e-8,
                            0.0,
                            -0.1,
                            1e12,
                            std::nan(""),
                            DecodeReal6(EncodeReal6(0.1)),
                            DecodeReal6(EncodeReal6(0.254))};
    for (const double u : units) {
        for (int v = -32768; v <= 32767; ++v)
            ASSERT_EQ(CoordText(v, u), DxfRealText(v * u)) << v << " x " << u;
    }
    EXPECT_GT(MakeDxfUnit(0.1).steps, 0);
    EXPECT_EQ(MakeDxfUnit(1 / 3.0).steps, 0);
}

TEST(DxfRealTest, AgreesWithExactRoundingEverywhere) {
    // Random magnitudes over the whole range of drawing coordinates and beyond, and
    // values right next to a half of the last decimal, where a fast path could go wrong.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> exponent(-9.0, 7.0);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int i = 0; i < 200000; ++i) {
        double v = std::pow(10.0, exponent(rng)) * (sign(rng) ? -1 : 1);
        ASSERT_EQ(DxfRealText(v), ReferenceReal(v)) << v;
        const double half = (std::floor(std::fabs(v) * 1e7) + 0.5) / 1e7;
        for (double w : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
            ASSERT_EQ(DxfRealText(w), ReferenceReal(w)) << w;
        }
    }
    EXPECT_EQ(DxfRealText(1.0 / 256), ReferenceReal(1.0 / 256));  // an exact half
    // The integer parts at each change of their number of digits, and the fractions that
    // round up into them.
    for (const double whole : {0.0, 9.0, 10.0, 99.0, 100.0, 999.0, 1000.0, 9999.0, 10000.0,
                               109950.0, 109951.0, 1e9, 1e15}) {
        for (const double frac : {0.0, 0.5, 0.25, 1e-7, 4.9e-8, 0.9999999, 0.99999996}) {
            for (const double v : {whole + frac, -(whole + frac)})
                ASSERT_EQ(DxfRealText(v), ReferenceReal(v)) << v;
        }
    }
}

TEST(DxfPrimitivesTest, GroupCodesIntegersTextsAndLineEnds) {
    std::string out;
    test::StartCapture(out);
    WriteGroupCode(0);
    WriteGroupCode(10);
    WriteGroupCode(999);
    WriteInt(0);
    WriteInt(1);
    WriteInt(65535);
    WriteText(std::string(100, 'x'));
    WriteText("");
    WriteText("a\r\nb\nc\r");  // a line end inside a value would split the group
    WriteReal(-3);
    test::FinishCapture(out);
    EXPECT_EQ(out, "  0\r\n 10\r\n999\r\n     0\r\n     1\r\n 65535\r\n" + std::string(80, 'x') +
                       "\r\n\r\na  b c \r\n-3.0\r\n");
}

// A value is one line of plain text: every byte below 32 is written as a blank (Ctrl-Z
// above all, which ends a text file for every reader of this system); the others go out
// in Windows-1252, or as the escape of a character that it lacks.
TEST(DxfPrimitivesTest, ControlBytesOfATextAreBlanksTheOthersWindows1252) {
    std::string out;
    test::StartCapture(out);
    for (int b = 0; b < 32; ++b) WriteText(std::string("a") + static_cast<char>(b) + "b");
    WriteText("\x1a\x1a");
    WriteText("\x20\x7f\x81\xed\xff");
    WriteText(Cp("Küche Grundriß ±°"));
    test::FinishCapture(out);
    std::string expected;
    for (int b = 0; b < 32; ++b) expected += "a b\r\n";
    expected += "  \r\n \\U+2302\xFC\\U+03C6\xA0\r\n";
    expected += Ansi("Küche Grundriß ±°") + "\r\n";  // the text codes are TEXT's own
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Ansi("ü φ"), "\xFC \\U+03C6");
}

// The cut to 80 bytes counts the converted bytes and never halves an escape.
TEST(DxfPrimitivesTest, ConvertedTextsAreCutToEightyBytesBetweenCharacters) {
    const std::string x73(73, 'x');
    const struct {
        std::string text, value;
    } cases[] = {
        {x73 + "xxxxxx" + Cp("ää"), x73 + "xxxxxx" + Ansi("ä")},
        {x73 + Cp("─"), x73 + "\\U+2500"},
        {x73 + "x" + Cp("─") + "y", x73 + "x"},
        {Cp("││││││││││││"), Ansi("│││││││││││")},  // 12 characters, 11 fit
    };
    for (const auto& c : cases) {
        std::string out;
        test::StartCapture(out);
        WriteText(c.text);
        test::FinishCapture(out);
        EXPECT_EQ(out, c.value + "\r\n") << c.text.size();
    }
}

TEST(DxfPrimitivesTest, SectionsAndLayers) {
    std::string out;
    test::StartCapture(out);
    Levels().SetName(1, 0, "WALLS");
    Levels().SetName(1, 1, "WALLS-S");
    Levels().SetName(0, 0, "ZERO");
    WriteHeaderSection();
    BeginBlocks();
    WriteLayer(50, 2);  // block level: "0" whatever the table says
    WriteLayer(1, 1);
    WriteLayer(33, 7);  // level modulo 32, line type above 2 counts as solid
    WriteLayer(32, 0);
    WriteFileEnd();
    test::FinishCapture(out);
    EXPECT_EQ(DxfLines(out),
              (Lines{"  0", "SECTION",      "  2", "HEADER",    "999", "TARVO-CAD 4.x DXF Output",
                     "  9", "$ACADVER",     "  1", "AC1009",    "  9", "$DWGCODEPAGE",
                     "  3", "ANSI_1252",    "  9", "$INSUNITS", " 70", "     4",
                     "  9", "$MEASUREMENT", " 70", "     1",    "  0", "ENDSEC",
                     "  0", "SECTION",      "  2", "BLOCKS",    "  8", "0",
                     "  8", "WALLS-S",      "  8", "WALLS",     "  8", "ZERO",
                     "  0", "ENDSEC",       "  0", "EOF"}));
}

// Layer names go out in Windows-1252 like every name; a character that it lacks (no
// entry of LAYERS.DEF can hold one, but the table can) is written as "_", since no
// reader takes an escape in a name.
TEST(DxfPrimitivesTest, LayerNamesInWindows1252) {
    std::string out;
    test::StartCapture(out);
    Levels().SetName(2, 0, Cp("KÜCHE"));
    Levels().SetName(3, 0, Cp("┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼"));
    WriteLayer(2, 0);
    WriteLayer(3, 0);
    test::FinishCapture(out);
    EXPECT_EQ(DxfLines(out), (Lines{"  8", Ansi("KÜCHE"), "  8", std::string(15, '_')}));
}

TEST(DxfPrimitivesTest, LargeOutputPassesThroughTheBufferIntact) {
    std::string out;
    test::StartCapture(out);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        WriteGroupCode(10);
        WriteReal(i * 0.5);
        expected += " 10\r\n" + DxfRealText(i * 0.5) + "\r\n";
    }
    test::FinishCapture(out);
    EXPECT_EQ(out, expected);
}

class DxfFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ResetWriters();
        ClearFaults();
    }
    void TearDown() override {
        ClearFaults();
        ResetDxfOut();
    }
    test::TempDir dir;
};

TEST_F(DxfFileTest, ClosedFileReplacesTheOldOneWithCtrlZAtTheEnd) {
    const std::string path = dir.Write("OUT.DXF", "old contents");
    ASSERT_EQ(OpenDxfOut(path), 0);
    WriteGroup(0, "EOF");
    EXPECT_EQ(test::ReadFile(path), "old contents");  // nothing replaced before the close
    WriteDxfByte(DxfEndOfFileMark);
    CloseDxfOut();
    EXPECT_EQ(test::ReadFile(path), "  0\r\nEOF\r\n\x1a");
}

TEST_F(DxfFileTest, DiscardedExportLeavesTheOldFileUntouched) {
    const std::string path = dir.Write("OUT.DXF", "old contents");
    ASSERT_EQ(OpenDxfOut(path), 0);
    for (int i = 0; i < 5000; ++i) WriteGroup(999, "some text that fills the buffer");
    DiscardDxfOut();
    EXPECT_EQ(test::ReadFile(path), "old contents");
    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(dir.Path(), "*.*", entries), 0);
    int files = 0;
    for (const DirEntry& e : entries) files += (e.attr & AttrDirectory) ? 0 : 1;
    EXPECT_EQ(files, 1) << "the temporary file was left behind";
}

TEST_F(DxfFileTest, WriteErrorDiscardsTheFileAndEndsWithFatalError101) {
    const std::string path = dir.Write("OUT.DXF", "old contents");
    ASSERT_EQ(OpenDxfOut(path), 0);
    InjectFault(FileOp::Write, "OUT.DXF", 101);
    try {
        // More than the largest buffer holds: the first flush meets the error.
        for (size_t i = 0; i < DxfBlockSize / 16; ++i)
            WriteGroup(999, "some text that fills the buffer");
        FAIL() << "the write error was not reported";
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(FatalErrorCode(), 101);
    EXPECT_FALSE(DxfOut().open);
    ClearFaults();
    EXPECT_EQ(test::ReadFile(path), "old contents");
}

TEST_F(DxfFileTest, WriteErrorAtTheCloseIsFatalToo) {
    const std::string path = dir.File("NEW.DXF");
    ASSERT_EQ(OpenDxfOut(path), 0);
    WriteGroup(0, "EOF");
    InjectFault(FileOp::Write, "NEW.DXF", 101);
    EXPECT_THROW(CloseDxfOut(), ProgramEnd);
    EXPECT_EQ(FatalErrorCode(), 101);
    EXPECT_FALSE(test::Exists(path));
}

// The prolog: a template with every placeholder, copied with the usage sets of an export.
class DxfPrologTest : public ::testing::Test {
  protected:
    void SetUp() override { test::StartCapture(out); }
    void TearDown() override { ResetDxfOut(); }
    void WriteTemplate(const std::string& text) { dir.Write("PROLOG.DXF", text); }
    Lines RunProlog(const LevelUsage& usage) {
        test::ScopedCwd cwd(dir.Path());
        MarkLevelsInUse(usage);
        WriteProlog();
        test::FinishCapture(out);
        return DxfLines(out);
    }
    test::TempDir dir;
    std::string out;
};

TEST_F(DxfPrologTest, PlaceholdersAreReplacedAndOtherLinesCopied) {
    WriteTemplate(" 70\r\n&N_LAYERS\r\n&N_LAYERS \r\n&EBENENZUORDNUNG\r\n&UNKNOWN\r\n" +
                  std::string(100, 'y') +
                  "\r\n&FONT1NAME\r\n&FONT1FILE\r\n&FONT2NAME\r\n&FONT2FILE\r\nlast\n");
    StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
    StyleCount() = 0;
    // Level 1 solid and level B (9) dashed share a name; level 8 (0) dash-dot is listed
    // after level 1 and before B in position order.
    Levels().SetName(1, 0, "SHARED");
    Levels().SetColour(1, 0, 3);
    Levels().SetName(9, 1, "SHARED");
    Levels().SetColour(9, 1, 5);
    Levels().SetName(0, 2, "NULL");
    Levels().SetColour(0, 2, 4);
    LevelUsage usage;
    usage.Add(9, 1);
    usage.Add(0, 2);
    usage.Add(1, 0);

    const Lines expected = {" 70",
                            "     3",
                            "  0",
                            "LAYER",
                            "  2",
                            "SHARED",
                            " 70",
                            "    64",
                            " 62",
                            "     3",
                            "  6",
                            "CONTINUOUS",
                            "  0",
                            "LAYER",
                            "  2",
                            "NULL",
                            " 70",
                            "    64",
                            " 62",
                            "     4",
                            "  6",
                            "DASHDOT",
                            std::string(80, 'y'),
                            "ROMANS",
                            "romans",
                            "STANDARD",
                            "txt",
                            "last"};
    EXPECT_EQ(RunProlog(usage), expected);
    EXPECT_EQ(Levels().Colour(9, 1), 3) << "the shared name takes the first entry's colour";
}

TEST_F(DxfPrologTest, NoLevelInUseGivesOneLayerAndNoEntries) {
    WriteTemplate("&N_LAYERS\r\n&EBENENZUORDNUNG\r\nEND\r\n");
    EXPECT_EQ(RunProlog(LevelUsage{}), (Lines{"     1", "END"}));
}

TEST_F(DxfPrologTest, MissingTemplateIsFatalError100) {
    EXPECT_THROW(RunProlog(LevelUsage{}), ProgramEnd);
    EXPECT_EQ(FatalErrorCode(), 100);
}

TEST_F(DxfPrologTest, UnreadableTemplateIsFatalError100NotAShortTable) {
    WriteTemplate("  0\r\nSECTION\r\n");
    InjectFault(FileOp::Read, "PROLOG.DXF", 154);
    EXPECT_THROW(RunProlog(LevelUsage{}), ProgramEnd);
    ClearFaults();
    EXPECT_EQ(FatalErrorCode(), 100);
    EXPECT_FALSE(DxfOut().open);
}

}  // namespace
}  // namespace hp
