#include "platform/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_support.h"

namespace hp {
namespace {

TEST(JoinPathTest, Cases) {
    const std::string dir60(60, 'd');
    const struct {
        std::string dir, name, joined;
    } cases[] = {
        {"", "X", "X"},
        {"/", "X", "/X"},
        {"/cad", "X", "/cad/X"},
        {"/cad/", "X", "/cad/X"},
        {"\\CAD\\", "X", "\\CAD/X"},  // a "\" at the end is the separator, written "/"
        {"CAD", "HAUS.BLD", "CAD/HAUS.BLD"},
        {dir60, "HAUS.BLD", dir60 + "/HAUS.BLD"},  // never cut: files open by the whole path
        {std::string(70, 'e'), "X", std::string(70, 'e') + "/X"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir;
    // What is stored or shown is cut explicitly.
    EXPECT_EQ(CutPath(JoinPath(dir60, "HAUS.BLD")), dir60 + "/HAU");
    EXPECT_EQ(CutPath("/cad/X"), "/cad/X");
}

TEST(SplitPathTest, Cases) {
    const struct {
        std::string path, dir, name, ext;
    } cases[] = {
        {"HAUS.BLD", "", "HAUS", ".BLD"},
        {"/cad/HAUS.BLD", "/cad/", "HAUS", ".BLD"},
        {"C:\\DXF\\HAUS.DXF", "C:\\DXF\\", "HAUS", ".DXF"},
        {"/HAUS", "/", "HAUS", ""},
        {"/cad.v2/HAUS", "/cad.v2/", "HAUS", ""},  // a "." of the directory is no extension
        {"/cad/A.B.BLD", "/cad/", "A.B", ".BLD"},
        {"/cad/.BLD", "/cad/", "", ".BLD"},
        {"/cad/HAUS.", "/cad/", "HAUS", "."},
        {"/cad/", "/cad/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
    }
}

using test::ScopedEnv;

TEST(FindProgramFileTest, SearchOrder) {
    test::TempDir cwd, first, second;
    cwd.Write("shxuse.tab", "here");
    first.Write("prolog.dxf", "first");
    first.MakeDir("TARVO.HLP");  // a directory does not hold the file
    second.Write("TARVO.HLP", "help");
    second.Write("prolog.dxf", "second");
    second.Write("SHXUSE.TAB", "there");
    test::ScopedCwd in(cwd.Path());
    {
        ScopedEnv tarvo("TARVO", std::nullopt);
        EXPECT_EQ(FindProgramFile("SHXUSE.TAB"), "SHXUSE.TAB");  // found here: the bare name
        EXPECT_EQ(FindProgramFile("TARVO.HLP"), "TARVO.HLP");    // not found: unchanged
    }
    {
        ScopedEnv tarvo("TARVO", first.Path() + ";;" + second.Path() + "/");
        EXPECT_EQ(FindProgramFile("SHXUSE.TAB"), "SHXUSE.TAB");  // the current directory first
        EXPECT_EQ(FindProgramFile("PROLOG.DXF"), first.Path() + "/PROLOG.DXF");
        EXPECT_EQ(FindProgramFile("TARVO.HLP"), second.Path() + "/TARVO.HLP");
        EXPECT_EQ(FindProgramFile("LAYERS.DEF"), "LAYERS.DEF");
    }
    {
        ScopedEnv tarvo("TARVO", second.Path() + "\\");
        EXPECT_EQ(FindProgramFile("PROLOG.DXF"), second.Path() + "/PROLOG.DXF");
    }
}

TEST(FindProgramFileTest, ResultsBeyondTheJoinLimitAreNotCut) {
    test::TempDir base;
    // A directory name that, joined with the file name, passes 64 but not 79 characters.
    std::string dir = base.Path() + "/";
    dir += std::string(70 - dir.size(), 'l');
    base.MakeDir(dir.substr(base.Path().size() + 1));
    base.Write(dir.substr(base.Path().size() + 1) + "/FONT.SWD", "x");
    base.Write(dir.substr(base.Path().size() + 1) + "/LONGER_FONT.SWD", "x");
    test::ScopedCwd in(base.Path());
    ScopedEnv tarvo("TARVO", dir);
    EXPECT_EQ(FindProgramFile("FONT.SWD"), dir + "/FONT.SWD");
    // Past 79 the joined name would have to be cut into another one: not taken.
    EXPECT_EQ(FindProgramFile("LONGER_FONT.SWD"), "LONGER_FONT.SWD");
}

}  // namespace
}  // namespace hp
