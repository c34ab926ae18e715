// The terminal backend end to end: the terminal check program runs in tmux, which plays
// the user's terminal (80 x 25, UTF-8). The tests look at what tmux shows, at its mode
// flags (alternate screen, cursor, mouse reporting) and at the termios before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string kBinary = HP_BINARY_DIR "/tools/termcheck";

bool HaveTmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and returns its standard output; *status receives the exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        const int rc = pclose(p);
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A tmux server of its own (unique socket), killed at the end.
class Tmux {
  public:
    Tmux() {
        static int serial = 0;
        socket_ = "hp-termcheck-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    }
    ~Tmux() { Run("kill-server"); }

    std::string Run(const std::string& args, int* status = nullptr) const {
        return Shell("env -u TMUX -u LC_ALL -u LC_CTYPE -u NO_COLOR LANG=C.UTF-8 tmux -L " +
                         socket_ + " -f /dev/null " + args + " 2>/dev/null",
                     status);
    }

    // Starts the check program in an 80 x 25 window; the shell around it records the
    // termios before and after and the exit status, and then keeps the pane open.
    void Start(const hp::test::TempDir& dir, const std::string& args = "") {
        const std::string script = "stty -g > " + dir.File("before") + "; " + kBinary + " " + args +
                                   "; echo $? > " + dir.File("status") + "; stty -g > " +
                                   dir.File("after") + "; sleep 600";
        int status = -1;
        Run("new-session -d -s t -x 80 -y 25 " + ShellQuote(script), &status);
        ASSERT_EQ(status, 0) << "tmux did not start";
    }

    std::string Capture(bool escapes = false) const {
        return Run(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t t");
    }
    std::string Flags() const {
        return Trimmed(
            Run("display-message -p -t t "
                "'#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}'"));
    }
    void Keys(const std::string& args) const { Run("send-keys -t t " + args); }

    // The process started by the pane's shell: the check program.
    pid_t ProgramPid() const {
        const long shell = std::atol(Run("display-message -p -t t '#{pane_pid}'").c_str());
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(entry.path() / "stat");
            std::string stat((std::istreambuf_iterator<char>(in)), {});
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(stat.substr(close + 2));
            char state;
            long ppid = 0;
            rest >> state >> ppid;
            if (ppid == shell && stat.find("(termcheck)") != std::string::npos)
                return static_cast<pid_t>(std::atol(stat.c_str()));
        }
        return -1;
    }

    std::string Line(int row) const {
        const auto lines = Lines(Capture());
        return static_cast<int>(lines.size()) >= row ? lines[static_cast<size_t>(row - 1)] : "";
    }
    bool ShowsLine(int row, const std::string& text) const {
        const auto lines = Lines(Capture());
        return static_cast<int>(lines.size()) >= row &&
               lines[static_cast<size_t>(row - 1)].find(text) != std::string::npos;
    }

  private:
    std::string socket_;
};

// One cell of capture-pane -e: the character and its SGR state.
struct ShownCell {
    std::string ch;
    int fg = -1, bg = -1;  // SGR colour codes (30-37, 90-97; 40-47), -1 default
    bool blink = false;
};

// Replays the SGR codes of capture-pane -e into cells (the state carries across lines).
std::vector<std::vector<ShownCell>> ParseCapture(const std::string& text) {
    std::vector<std::vector<ShownCell>> rows(1);
    ShownCell state;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == '\n') {
            rows.emplace_back();
            ++i;
        } else if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            while (j < text.size() && text[j] != 'm') ++j;
            std::istringstream params(text.substr(i + 2, j - i - 2));
            for (std::string p; std::getline(params, p, ';');) {
                const int n = p.empty() ? 0 : std::atoi(p.c_str());
                if (n == 0) {
                    state = ShownCell{};
                } else if (n == 5) {
                    state.blink = true;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    state.fg = n;
                } else if (n == 39) {
                    state.fg = -1;
                } else if (n >= 40 && n <= 47) {
                    state.bg = n;
                } else if (n == 49) {
                    state.bg = -1;
                }
            }
            i = j + 1;
        } else {
            size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            ShownCell cell = state;
            cell.ch = text.substr(i, len);
            rows.back().push_back(cell);
            i += len;
        }
    }
    return rows;
}

std::string ReadTrimmed(const std::string& path) {
    return hp::test::Exists(path) ? Trimmed(hp::test::ReadFile(path)) : std::string();
}

// Starts the check program and waits until it shows its key line.
void StartAndWait(Tmux& tmux, const hp::test::TempDir& dir, const std::string& args = "") {
    ASSERT_TRUE(hp::test::Exists(kBinary)) << kBinary << " is not built";
    tmux.Start(dir, args);
    ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(25, "Nr. 0"); })) << "no key line:\n"
                                                                      << tmux.Capture();
}

// The program has ended with the status and left the terminal as it found it.
void ExpectEndedAndRestored(const Tmux& tmux, const hp::test::TempDir& dir,
                            const std::string& status) {
    auto shown = [&] { return ReadTrimmed(dir.File("status")); };
    ASSERT_TRUE(WaitFor([&] { return !shown().empty(); })) << tmux.Capture();
    EXPECT_EQ(shown(), status);
    EXPECT_EQ(tmux.Flags(), "0 1 0 0") << "alternate screen, cursor, mouse modes";
    ASSERT_TRUE(WaitFor([&] { return !ReadTrimmed(dir.File("after")).empty(); }));
    EXPECT_EQ(ReadTrimmed(dir.File("after")), ReadTrimmed(dir.File("before"))) << "termios";
    EXPECT_EQ(tmux.Capture().find("\u2554"), std::string::npos) << "normal screen shown";
}

class TermcheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        StartAndWait(tmux_, dir_);
    }

    void ExpectEndedAndRestored(const std::string& status) {
        ::ExpectEndedAndRestored(tmux_, dir_, status);
    }

    hp::test::TempDir dir_;
    Tmux tmux_;
};

TEST_F(TermcheckTest, ShowsFramesAndColoursAndReportsKeys) {
    const auto lines = Lines(tmux_.Capture());
    ASSERT_GE(lines.size(), 25u);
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
    EXPECT_NE(lines[13].find("\u255A\u2550"), std::string::npos);
    EXPECT_NE(lines[13].find("\u2502"), std::string::npos);
    EXPECT_NE(lines[19].find("\u2514\u2500"), std::string::npos);
    EXPECT_NE(lines[19].find("\u2518"), std::string::npos);
    EXPECT_NE(lines[2].find("\u2557"), std::string::npos);
    EXPECT_NE(lines[8].find("\u2510"), std::string::npos);

    const auto cells = ParseCapture(tmux_.Capture(true));
    ASSERT_GE(cells.size(), 25u);
    auto at = [&](int col, int row) -> const ShownCell& {
        static const ShownCell none;
        const auto& r = cells[static_cast<size_t>(row - 1)];
        return static_cast<size_t>(col) <= r.size() ? r[static_cast<size_t>(col - 1)] : none;
    };
    struct ColourCase {
        int col, row, fg, bg;
        const char* what;
    };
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
    const KeyCase keys[] = {
        {"Up", "Taste:   0  Erw.:  72"},        {"PgDn", "Taste:   0  Erw.:  81"},
        {"F1", "Taste:   0  Erw.:  59"},        {"M-h", "Taste:   0  Erw.:  35"},
        {"-l \u00E4", "Taste: 132  Erw.:   0"}, {"Home", "Taste:   0  Erw.:  71"},
        {"C-c", "Taste:   3  Erw.:   0"},       {"BSpace", "Taste:   8  Erw.:   0"},
        {"Enter", "Taste:  13  Erw.:   0"},     {"M-r", "Taste:   0  Erw.:  19"},
    };
    int count = 0;
    for (const KeyCase& k : keys) {
        tmux_.Keys(k.keys);
        const std::string nr = "Nr. " + std::to_string(++count);
        ASSERT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, nr); }))
            << k.keys << ": " << tmux_.Line(25);
        EXPECT_TRUE(tmux_.ShowsLine(25, k.shown)) << k.keys << ": " << tmux_.Line(25);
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

    tmux_.Keys("F1");  // the program goes on while the terminal is too small
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    tmux_.Run("resize-window -t t -x 100 -y 30");
    ASSERT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, "Nr. 1"); })) << tmux_.Capture();
    const auto lines = Lines(tmux_.Capture());
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(lines[2].rfind("\u2591\u2591\u2591\u2554", 0), 0u) << "grid at the top left";
    EXPECT_TRUE(tmux_.ShowsLine(25, "Erw.:  59"));
    for (size_t i = 25; i < lines.size(); ++i) EXPECT_EQ(Trimmed(lines[i]), "") << i;

    tmux_.Keys("Escape");
    ExpectEndedAndRestored("0");
}

TEST_F(TermcheckTest, SigtermRestoresTheTerminal) {
    const pid_t pid = tmux_.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ExpectEndedAndRestored(std::to_string(128 + SIGTERM));
}

// Each signal that ends the program, while it holds a half-written replacement of a file:
// the terminal comes back, the temporary goes, the old file stays as it was.
TEST(TermcheckSignals, EndingSignalsRestoreAndRemoveTheTemporary) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (const int sig : {SIGINT, SIGHUP, SIGTERM, SIGUSR1}) {
        SCOPED_TRACE(sig);
        hp::test::TempDir dir;
        const std::string data = dir.MakeDir("data");
        const std::string target = dir.Write("data/haus.bld", "old");
        Tmux tmux;
        StartAndWait(tmux, dir, ShellQuote(data + "/HAUS.BLD"));
        auto entries = [&] {
            return std::distance(std::filesystem::directory_iterator(data),
                                 std::filesystem::directory_iterator());
        };
        ASSERT_EQ(entries(), 2) << "the replacement is being written beside the old file";
        const pid_t pid = tmux.ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        ExpectEndedAndRestored(tmux, dir, std::to_string(128 + sig));
        EXPECT_EQ(entries(), 1) << "the temporary is removed";
        EXPECT_EQ(hp::test::ReadFile(target), "old");
    }
}

TEST_F(TermcheckTest, StopAndContinueRestoreAndRedraw) {
    const pid_t pid = tmux_.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    EXPECT_TRUE(WaitFor([&] { return tmux_.Flags() == "0 1 0 0"; })) << "restored while stopped";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(WaitFor([&] { return tmux_.Flags() == "1 0 1 1"; })) << "set up again";
    EXPECT_TRUE(WaitFor([&] { return tmux_.ShowsLine(3, "\u2554\u2550 Fenster 1"); }))
        << tmux_.Capture();
    tmux_.Keys("Up");
    EXPECT_TRUE(WaitFor([&] { return tmux_.ShowsLine(25, "Erw.:  72  Nr. 1"); }))
        << "keys are read in raw mode again";
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    tmux_.Keys("Escape");
    ExpectEndedAndRestored("0");
}

TEST(Termcheck, WithoutTerminalSaysSoAndFails) {
    ASSERT_TRUE(hp::test::Exists(kBinary)) << kBinary << " is not built";
    int status = -1;
    const std::string out =
        Shell("env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 " + kBinary + " < /dev/null 2>&1", &status);
    EXPECT_EQ(out, "needs a terminal of at least 80 \u00D7 25\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
