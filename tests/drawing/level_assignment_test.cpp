#include "drawing/level_assignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/config.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace hp {
namespace {

// A fresh directory without LAYERS.DEF, TARVO unset; level l has the installation colour
// l + 10.
class LevelAssignmentLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConfig();
        ResetLevelAssignment();
        for (int level = 0; level < 32; ++level)
            TheInstallInfo().SetU8(InstallInfo::LevelColours + static_cast<size_t>(level),
                                   static_cast<uint8_t>(level + 10));
    }
    void TearDown() override { ResetLevelAssignment(); }
    // The defaults, as a table to write LAYERS.DEF from.
    static LevelAssignmentTable Defaults() {
        ResetLevelAssignment();
        InitLevelAssignment();
        return Levels();
    }
    void WriteLayersDef(const LevelAssignmentTable& t, size_t size = LevelAssignmentSize) {
        dir.Write("LAYERS.DEF", std::string(reinterpret_cast<const char*>(t.bytes.data()), size));
    }
    void Load() {
        ResetLevelAssignment();
        InitLevelAssignment();
    }

    test::TempDir dir;
    test::ScopedCwd cwd{dir.Path()};
    test::ScopedEnv noTarvo{"TARVO", std::nullopt};
};

// LAYERS.DEF replaces the defaults only as a whole record; otherwise the defaults stay.
TEST_F(LevelAssignmentLoadTest, LayersDefIsTakenOnlyWhenComplete) {
    LevelAssignmentTable saved = Defaults();
    saved.SetName(1, 0, "WAND");
    saved.SetColour(1, 0, 200);
    saved.SetName(1, 1, "WAND-S");
    const struct {
        const char* what;
        bool write;
        size_t size;
        bool taken;
    } cases[] = {
        {"missing", false, 0, false},
        {"short by one byte", true, LevelAssignmentSize - 1, false},
        {"empty", true, 0, false},
        {"whole record", true, LevelAssignmentSize, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.write)
            WriteLayersDef(saved, c.size);
        else
            DeleteFile(dir.File("LAYERS.DEF"));
        Load();
        EXPECT_EQ(Levels().Name(1, 0), c.taken ? "WAND" : "1");
        EXPECT_EQ(Levels().Colour(1, 0), c.taken ? 200 : 11);
        EXPECT_EQ(Levels().Name(1, 1), c.taken ? "WAND-S" : "1-S");
    }
    // Bytes past the record are of no concern.
    dir.Write("LAYERS.DEF",
              std::string(reinterpret_cast<const char*>(saved.bytes.data()), LevelAssignmentSize) +
                  "rest");
    Load();
    EXPECT_EQ(Levels().Name(1, 0), "WAND");
}

// An entry whose name or colour no DXF layer can hold takes the default entry of its
// level and line type; the other entries of the file are taken.
TEST_F(LevelAssignmentLoadTest, EntriesNoLayerCanHoldKeepTheirDefaults) {
    const struct {
        std::string name;
        unsigned colour;
        bool taken;
    } cases[] = {
        {"WAND", 200, true},
        {"A B", 1, true},
        {"$-_#&", 255, true},
        {"WAND", 0, false},
        {"WAND", 256, false},
        {"WAND", 65535, false},
        {"", 7, false},
        {"A\x01"
         "B",
         7, false},
        {"TXT\x1a", 7, false},
        {"A\x7f", 7, false},
        {"M\x81LL", 7, true},     // CP437 umlauts go out as Windows-1252 letters
        {Cp("STRAßE"), 7, true},  // and the sharp s
        {Cp("A│B"), 7, false},    // a box-drawing line would need an escape ("\\U+2502")
        {Cp("φ20"), 7, false},    // as the Greek phi
        {"A<B", 7, false},
        {"A>B", 7, false},
        {"A/B", 7, false},
        {"A\\B", 7, false},
        {"A\"B", 7, false},
        {"A:B", 7, false},
        {"A;B", 7, false},
        {"A?B", 7, false},
        {"*", 7, false},
        {"A|B", 7, false},
        {"A=B", 7, false},
        {"A,B", 7, false},
        {"A`B", 7, false},
    };
    LevelAssignmentTable saved = Defaults();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int level = static_cast<int>(i / 3), t = static_cast<int>(i % 3);
        saved.SetName(level, t, cases[i].name);
        saved.SetColour(level, t, static_cast<uint16_t>(cases[i].colour));
    }
    // A length byte beyond the field: the name is read to the end of its field, NUL bytes
    // included.
    const size_t last = LevelAssignmentTable::Offset(31, 2);
    saved.SetName(31, 2, "LANG");
    saved.bytes[last] = 200;
    WriteLayersDef(saved);
    Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int level = static_cast<int>(i / 3), t = static_cast<int>(i % 3);
        SCOPED_TRACE(testing::Message()
                     << "entry " << i << " \"" << cases[i].name << "\" colour " << cases[i].colour);
        EXPECT_EQ(Levels().Name(level, t),
                  cases[i].taken ? cases[i].name : DefaultLevelLayerName(level, t));
        EXPECT_EQ(Levels().Colour(level, t), cases[i].taken ? cases[i].colour : level + 10u);
    }
    EXPECT_EQ(Levels().Name(31, 2), "X-P");
}

// A drawing's own layer table is the table in use for its export: read over the
// installation's (an entry no layer can hold keeps that one), saved to itself and not to
// LAYERS.DEF, and the installation's table is back afterwards. Without one, nothing
// changes.
TEST_F(LevelAssignmentLoadTest, DrawingsOwnTableIsUsedAndSavedWhileItsScopeLives) {
    LevelAssignmentTable own = Defaults();
    own.SetName(1, 0, "WAND");
    own.SetColour(1, 0, 1);
    own.SetName(2, 0, "A<B");
    dir.Write("HAUS.LAY",
              std::string(reinterpret_cast<const char*>(own.bytes.data()), LevelAssignmentSize));
    Load();
    const LevelAssignmentTable installation = Levels();
    {
        const DrawingLayerTableScope scope(dir.File("HAUS.BLD"));
        EXPECT_EQ(Levels().Name(1, 0), "WAND");
        EXPECT_EQ(Levels().Colour(1, 0), 1);
        EXPECT_EQ(Levels().Name(2, 0), "2");
        Levels().SetName(1, 0, "MAUER");
        ASSERT_EQ(WriteLevelAssignment(), 0);
    }
    EXPECT_EQ(Levels().bytes, installation.bytes);
    EXPECT_FALSE(test::Exists(dir.File("LAYERS.DEF")));
    {
        const DrawingLayerTableScope scope(dir.File("HAUS.BLD"));
        EXPECT_EQ(Levels().Name(1, 0), "MAUER");
    }
    {
        const DrawingLayerTableScope scope(dir.File("PLATTE.BLD"));
        EXPECT_EQ(Levels().bytes, installation.bytes);
        Levels().SetName(1, 0, "ROT");
        ASSERT_EQ(WriteLevelAssignment(), 0);
    }
    EXPECT_EQ(Levels().Name(1, 0), "ROT");  // the installation's table, edited as always
    EXPECT_TRUE(test::Exists(dir.File("LAYERS.DEF")));
}

}  // namespace
}  // namespace hp
