// The terminal backend end to end: the terminal check program runs in tmux, which plays
// the user's terminal (80 x 25, UTF-8). The tests look at what tmux shows, at its mode
// flags (alternate screen, cursor, mouse reporting) and at the termios before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "terminal/tmux_session.h"

namespace {

using namespace hp::test::terminal;

// Plays the user from outside, by keys, window resizes and signals, and judges the check program
// by the screen, the mode flags and the records that the shell around it leaves. The fixture gives
// its tests a running program in a tmux server of their own, while the signal test builds a new
// one for each signal and the last test needs no tmux. Row 25 carries a running number, "Nr. n",
// that rises with each accepted key. Tests wait for it after a key before they look further, since
// tmux shows the result some time after the key was sent.
const std::string kBinary = HP_BINARY_DIR "/tools/termcheck";

// Starts the check program and waits until it shows its key line.
void StartAndWait(Tmux& tmux, const hp::test::TempDir& dir, const std::string& args = "") {
    // A failed ASSERT leaves only this helper, not its caller. When SetUp is the caller,
    // googletest sees the fatal failure and does not run the test body.
    ASSERT_TRUE(hp::test::Exists(kBinary)) << kBinary << " is not built";
    tmux.Start(dir, kBinary, args);
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(25, "Nr. 0"); })) << "no key line:\n"
                                                                      << tmux.Capture();
}

class TermcheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        StartAndWait(tmux_, dir_);
    }

    void ExpectEndedAndRestored(const std::string& status) {
        // The qualified name is needed: the member hides the namespace's function, so a plain call
        // would find only this one-argument version.
        hp::test::terminal::ExpectEndedAndRestored(tmux_, dir_, status);
    }

    // Declared before tmux_ and so destroyed after it: the server is killed while the directory
    // that its shell writes to still exists.
    hp::test::TempDir dir_;
    Tmux tmux_;
};

TEST_F(TermcheckTest, ShowsFramesAndColoursAndReportsKeys) {
    const auto lines = Lines(tmux_.Capture());
    ASSERT_GE(lines.size(), 25u);
    // Indexes count from 0, so lines[2] is row 3. rfind with position 0 tests for a prefix, which
    // also fixes the column: three shade cells, then the corner in column 4.
    EXPECT_EQ(lines[2].rfind("\u2591\u2591\u2591\u2554\u2550 Fenster 1 \u2550", 0), 0u) << lines[2];
    EXPECT_NE(lines[5].find("Umlaute: \u00E4\u00F6\u00FC \u00C4\u00D6\u00DC \u00DF"),
              std::string::npos);
    EXPECT_NE(lines[5].find("\u2191\u2193\u2192\u2190"), std::string::npos) << "arrow glyphs";
    // The second window lies over the first.
    EXPECT_EQ(
        lines[8].rfind(
            "\u2591\u2591\u2591\u2551" + std::string(25, ' ') + "\u250C\u2500 Fenster 2 \u2500", 0),
        0u)
        << lines[8];
    // Row 14 has the bottom of window 1 and still a side of window 2, whose own bottom comes in
    // row 20.
    EXPECT_NE(lines[13].find("\u255A\u2550"), std::string::npos);
    EXPECT_NE(lines[13].find("\u2502"), std::string::npos);
    EXPECT_NE(lines[19].find("\u2514\u2500"), std::string::npos);
    EXPECT_NE(lines[19].find("\u2518"), std::string::npos);
    EXPECT_NE(lines[2].find("\u2557"), std::string::npos);
    EXPECT_NE(lines[8].find("\u2510"), std::string::npos);

    const auto cells = ParseCapture(tmux_.Capture(true));
    ASSERT_GE(cells.size(), 25u);
    // Takes column and row from 1, as a terminal counts. A row can hold fewer cells than the
    // screen has columns; a cell past its end reads as blank with default colours. The row is not
    // checked here and relies on the size check above.
    auto at = [&](int col, int row) -> const ShownCell& {
        static const ShownCell none;
        const auto& r = cells[static_cast<size_t>(row - 1)];
        return static_cast<size_t>(col) <= r.size() ? r[static_cast<size_t>(col - 1)] : none;
    };
    struct ColourCase {
        int col, row, fg, bg;
        const char* what;
    };
    // The screen's colour numbers have blue as 1 and red as 4, SGR the reverse, and colours from 8
    // up use the codes from 90. So colour 1 becomes 34, colour 4 becomes 31, and 12 = 8 + 4
    // becomes 91. The samples stand every four columns in row 22 and every six in row 23: colour 9
    // is at 5 + 9 * 4 = 41.
    const ColourCase colours[] = {
        {6, 5, 97, 44, "window 1: white on blue"},
        {33, 11, 93, 41, "window 2: yellow on red"},
        {1, 2, 90, 40, "dark grey shade on black"},
        {1, 25, 30, 47, "key line: black on light grey"},
        {5 + 1 * 4, 22, 34, 40, "colour 1, blue"},
        {5 + 4 * 4, 22, 31, 40, "colour 4, red"},
        {5 + 6 * 4, 22, 33, 40, "colour 6, brown"},
        {5 + 9 * 4, 22, 94, 40, "colour 9, light blue"},
        {5 + 12 * 4, 22, 91, 40, "colour 12, light red"},
        {5 + 14 * 4, 22, 93, 40, "colour 14, yellow"},
        {4 + 1 * 6, 23, 97, 44, "background 1, blue"},
        {4 + 3 * 6, 23, 97, 46, "background 3, cyan"},
    };
    for (const ColourCase& c : colours) {
        EXPECT_EQ(at(c.col, c.row).fg, c.fg) << c.what;
        EXPECT_EQ(at(c.col, c.row).bg, c.bg) << c.what;
    }
    EXPECT_TRUE(at(55, 23).blink) << "blinking sample";
    EXPECT_FALSE(at(6, 5).blink);

    EXPECT_EQ(tmux_.Flags(), "1 0 1 1") << "alternate screen, cursor hidden, mouse modes on";

    struct KeyCase {
        const char* keys;
        const char* shown;
    };
    // Several cases depend on raw mode: C-c must arrive as key 3 instead of raising SIGINT, and
    // Enter as 13, not turned into 10. The umlaut is sent as two UTF-8 bytes but must count as one
    // key.
    const KeyCase keys[] = {
        {"Up", "Taste:   5  Erw.:    5"},        {"PgDn", "Taste:  17  Erw.:   17"},
        {"Down", "Taste:  24  Erw.:   24"},      {"Left", "Taste:  19  Erw.:   19"},
        {"Right", "Taste:   4  Erw.:    4"},     {"End", "Taste:   6  Erw.:    6"},
        {"PgUp", "Taste:  26  Erw.:   26"},      {"IC", "Taste:  22  Erw.:   22"},
        {"DC", "Taste:   7  Erw.:    7"},        {"F1", "Taste:   0  Erw.: 1059"},
        {"M-h", "Taste:   0  Erw.: 1035"},       {"-l \u00E4", "Taste: 132  Erw.:  132"},
        {"-l \u00DF", "Taste: 225  Erw.:  225"}, {"Home", "Taste:   1  Erw.:    1"},
        {"C-c", "Taste:   3  Erw.:    3"},       {"C-y", "Taste:  25  Erw.:   25"},
        {"BSpace", "Taste:   8  Erw.:    8"},    {"Enter", "Taste:  13  Erw.:   13"},
        {"M-r", "Taste:   0  Erw.: 1019"},       {"-l a", "Taste:  97  Erw.:   65"},
    };
    int count = 0;
    for (const KeyCase& k : keys) {
        tmux_.Keys(k.keys);
        const std::string nr = "Nr. " + std::to_string(++count);
        ASSERT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, nr); }))
            << k.keys << ": " << tmux_.Line(25);
        EXPECT_TRUE(tmux_.ShowsLine(25, k.shown)) << k.keys << ": " << tmux_.Line(25);
        // Arrow and Alt keys arrive as sequences that begin with the byte of a lone Escape, so
        // only time tells them apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // past the ESC delay
    }

    tmux_.Keys("Escape");
    ExpectEndedAndRestored("0");
}

TEST_F(TermcheckTest, SmallTerminalShowsNoticeAndResizeRedraws) {
    tmux_.Run("resize-window -t t -x 60 -y 20");
    ASSERT_TRUE(WaitFor([&] {
        return tmux_.ShowsLine(1, "needs 80 \u00D7 25, have 60 \u00D7 20");
    })) << tmux_.Capture();
    EXPECT_EQ(tmux_.Capture().find("\u2554"), std::string::npos) << "only the notice";

    // Keys typed unseen are dropped, not acted on and not kept for later.
    tmux_.Keys("F1");
    tmux_.Keys("-l x");
    // Gives the program time to read both keys while the window is still too small; read after the
    // resize, they would rightly count.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    tmux_.Run("resize-window -t t -x 100 -y 30");
    ASSERT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, "Nr. 0"); })) << tmux_.Capture();
    // The first match may come before a kept key is handled, so the line is looked at again after
    // a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(tmux_.ShowsLine(25, "Nr. 0")) << tmux_.Line(25);
    tmux_.Keys("F1");  // seen again: acted on
    ASSERT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, "Nr. 1"); })) << tmux_.Capture();
    const auto lines = Lines(tmux_.Capture());
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[2].rfind("\u2591\u2591\u2591\u2554", 0), 0u) << "grid at the top left";
    EXPECT_TRUE(tmux_.ShowsLine(25, "Erw.: 1059"));
    // Index 25 is row 26: what lies below the 25-row grid must be blank.
    for (size_t i = 25; i < lines.size(); ++i) EXPECT_EQ(Trimmed(lines[i]), "") << i;

    tmux_.Keys("Escape");
    ExpectEndedAndRestored("0");
}

TEST_F(TermcheckTest, SigtermRestoresTheTerminal) {
    const pid_t pid = tmux_.ProgramPid();
    // ProgramPid returns -1 when it finds no process, and kill with -1 would signal every process
    // the user may signal.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The shell reports 128 plus the signal's number, here 128 + 15 = 143.
    ExpectEndedAndRestored(std::to_string(128 + SIGTERM));
}

// Each signal that ends the program, while it holds a half-written replacement of a file:
// the terminal comes back, the temporary goes, the old file stays as it was.
TEST(TermcheckSignals, EndingSignalsRestoreAndRemoveTheTemporary) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::vector<int> signals{SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1, SIGABRT};
#ifndef __SANITIZE_ADDRESS__
    signals.push_back(SIGSEGV);  // AddressSanitizer takes this one over with its own report
#endif
    for (const int sig : signals) {
        SCOPED_TRACE(sig);
        hp::test::TempDir dir;
        // A directory apart from the shell's records, which would otherwise be counted as entries.
        const std::string data = dir.MakeDir("data");
        const std::string target = dir.Write("data/haus.bld", "old");
        Tmux tmux;
        StartAndWait(tmux, dir, ShellQuote(data + "/HAUS.BLD"));
        // Checked before the signal, as the later count of 1 proves a removal only if the
        // temporary was there.
        ASSERT_EQ(hp::test::EntryCount(data), 2u)
            << "the replacement is being written beside the old file";
        const pid_t pid = tmux.ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        ExpectEndedAndRestored(tmux, dir, std::to_string(128 + sig));
        EXPECT_EQ(hp::test::EntryCount(data), 1u) << "the temporary is removed";
        EXPECT_EQ(hp::test::ReadFile(target), "old");
    }
}

TEST_F(TermcheckTest, StopAndContinueRestoreAndRedraw) {
    const pid_t pid = tmux_.ProgramPid();
    ASSERT_GT(pid, 0);
    // SIGTSTP can be caught, unlike SIGSTOP, so the program can restore the terminal before it
    // stops.
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    EXPECT_TRUE(WaitFor([&] { return tmux_.Flags() == "0 1 0 0"; })) << "restored while stopped";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(WaitFor([&] { return tmux_.Flags() == "1 0 1 1"; })) << "set up again";
    EXPECT_TRUE(WaitFor([&] { return tmux_.ShowsLine(3, "\u2554\u2550 Fenster 1"); }))
        << tmux_.Capture();
    tmux_.Keys("Up");
    // Nr. 1 also shows that stopping and continuing counted as no key.
    EXPECT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, "Erw.:    5  Nr. 1"); }))
        << "keys are read in raw mode again";
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    tmux_.Keys("Escape");
    ExpectEndedAndRestored("0");
}

TEST(Termcheck, WithoutTerminalSaysSoAndFails) {
    ASSERT_TRUE(hp::test::Exists(kBinary)) << kBinary << " is not built";
    // Stays -1 if the command cannot be started, and Shell also gives -1 for an end by signal, so
    // 1 means an ordinary exit.
    int status = -1;
    const std::string out =
        Shell("env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 " + kBinary + " < /dev/null 2>&1", &status);
    EXPECT_EQ(out, "needs a terminal of at least 80 \u00D7 25\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
