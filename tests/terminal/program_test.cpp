// The program itself in a real terminal: started in a demo installation, it shows the
// start screen in colour, answers the keys that tmux sends, and Esc leaves the terminal
// as it was.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "terminal/tmux_session.h"

namespace {

using namespace hp::test::terminal;

const std::string kProgram = HP_BINARY_DIR "/hilfsprogramme";
const std::string kMakeDemo = HP_BINARY_DIR "/tools/make_demo";

TEST(Program, StartScreenMenuAndEscInATerminal) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(hp::test::Exists(kProgram) && hp::test::Exists(kMakeDemo));
    hp::test::TempDir dir;
    const std::string install = dir.File("inst");
    ASSERT_EQ(std::system((kMakeDemo + " " + ShellQuote(install)).c_str()), 0);

    Tmux tmux;
    tmux.Start(dir, kProgram, "", install);
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(9, "Archivierung von Zeichnungen"); }))
        << tmux.Capture();
    EXPECT_EQ(tmux.Line(1).rfind("\u2554\u2550\u2550", 0), 0u) << tmux.Line(1);
    EXPECT_NE(tmux.Line(3).find(">>>>   TARVO-CAD   <<<<"), std::string::npos);
    EXPECT_NE(tmux.Line(6).find(" Demo "), std::string::npos);
    EXPECT_NE(tmux.Line(8).find("\u250C\u2500\u2500\u2500\u2500\u2500 Hilfsprogramme "),
              std::string::npos);
    EXPECT_NE(tmux.Line(15).find(" \u2191\u2193 w\u00E4hlen   <ESC> Ende "), std::string::npos);
    EXPECT_NE(tmux.Line(19).find(install + "/ZEICHNG/HAUS"), std::string::npos);
    EXPECT_EQ(tmux.Flags(), "1 0 1 1") << "alternate screen, cursor hidden, mouse modes";

    // The banner is light green (10 → SGR 92) and the bar black on light grey.
    const auto cells = ParseCapture(tmux.Capture(true));
    ASSERT_GE(cells.size(), 9u);
    ASSERT_GE(cells[2].size(), 40u);
    EXPECT_EQ(cells[2][30].fg, 92);
    ASSERT_GE(cells[8].size(), 10u);
    EXPECT_EQ(cells[8][6].bg, 47) << "the highlight bar on the first item";

    // Down moves the bar; entry 5 opens the drawing selector; Esc twice back to the menu.
    tmux.Keys("Down");
    ASSERT_TRUE(WaitFor([&] { return ParseCapture(tmux.Capture(true))[9][6].bg == 47; }));
    tmux.Keys("Up");
    for (int i = 0; i < 4; ++i) tmux.Keys("Down");
    tmux.Keys("Enter");
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(22, " Name der Zeichnung "); }))
        << tmux.Capture();
    tmux.Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(9, "HAUS.BLD"); })) << tmux.Capture();
    tmux.Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(9, "Archivierung"); })) << tmux.Capture();

    // Alt-H (Escape h as the terminal sends it) opens the main menu's help page over the
    // menu; Esc closes it and the menu goes on.
    tmux.Keys("Escape h");
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(6, " Wegweiser: das Hauptmen\u00FC "); }))
        << tmux.Capture();
    EXPECT_NE(tmux.Line(21).find(" <PgUp>,<PgDn> - ALT-R:Register - <ESC>:Ende "),
              std::string::npos);
    tmux.Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return !tmux.ShowsLine(6, "Wegweiser"); })) << tmux.Capture();
    EXPECT_TRUE(tmux.ShowsLine(9, "Archivierung"));

    tmux.Keys("Escape");
    ExpectEndedAndRestored(tmux, dir, "0");
}

}  // namespace
