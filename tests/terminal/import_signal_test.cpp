// The program in a real terminal, ended by SIGTERM in the middle of a DXF import (while it
// asks for the drawing file name, with $$DXF$$.MTA written): the temporary file goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "terminal/tmux_session.h"

namespace {

using namespace hp::test::terminal;

// Walks through the import dialogs as a user would, waiting for each prompt before answering it,
// until the program asks for the name to save under. It then compares the number of temporary
// files in the installation directory before and after the signal. The status file written by the
// shell around the program marks the moment when that second count is valid.
const std::string kProgram = HP_BINARY_DIR "/hilfsprogramme";
const std::string kMakeDemo = HP_BINARY_DIR "/tools/make_demo";

int Temporaries(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("$$DXF$$.", 0) == 0) ++n;
    return n;
}

TEST(ImportSignal, SigtermDuringAnImportRemovesItsTemporaryFile) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    hp::test::TempDir dir;
    const std::string install = dir.File("inst");
    ASSERT_EQ(std::system((kMakeDemo + " " + ShellQuote(install)).c_str()), 0);
    ASSERT_TRUE(hp::test::Exists(install + "/DXF/GRUNDRIS.DXF"));

    Tmux tmux;
    tmux.Start(dir, kProgram, "", install);
    const auto shows = [&](const std::string& text) {
        return WaitFor([&] { return tmux.Capture().find(text) != std::string::npos; });
    };
    ASSERT_TRUE(shows("Archivierung von Zeichnungen")) << tmux.Capture();
    tmux.Keys("Down");
    tmux.Keys("Down");
    tmux.Keys("Enter");
    ASSERT_TRUE(shows("Name der DXF-Datei :")) << tmux.Capture();
    // With -l, tmux types the text literally instead of looking it up as a key name. The relative
    // path works because the program was started in the installation directory.
    tmux.Keys("-l DXF/GRUNDRIS.DXF");
    tmux.Keys("Enter");
    ASSERT_TRUE(shows(" Layer-Zuordnung ")) << tmux.Capture();
    tmux.Keys("Escape");
    ASSERT_TRUE(shows("BLOCKS zu Gruppen zerlegen :")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(shows("Basis-Einheit")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(shows("normieren:")) << tmux.Capture();
    tmux.Keys("Enter");
    ASSERT_TRUE(shows("Dateiname:")) << tmux.Capture();
    // Without exactly one file here, the zero after the signal would prove nothing.
    EXPECT_EQ(Temporaries(install), 1);

    const pid_t pid = tmux.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The shell writes the status only once the program has ended, so no cleanup can still be
    // running when the files are counted again.
    ASSERT_TRUE(WaitFor([&] { return !hp::test::ReadFile(dir.File("status")).empty(); }))
        << tmux.Capture();
    EXPECT_EQ(hp::test::ReadFile(dir.File("status")), "143\n");  // ended by SIGTERM
    EXPECT_EQ(Temporaries(install), 0);
}

}  // namespace
