#pragma once
// A tmux server of its own playing the user's terminal (80 x 25, UTF-8) for the tests that
// start real programs: what it shows, its mode flags, the termios before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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

namespace hp::test::terminal {

// tmux is installed and can start a session here (a machine without pseudo-terminals
// cannot play the user's terminal; the tests are skipped there, not failed).
inline bool HaveTmux() {
    static const bool usable = [] {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) return false;
        const std::string socket = "hp-probe-" + std::to_string(getpid());
        const bool started = std::system(("tmux -L " + socket +
                                          " -f /dev/null new-session -d -x 80 -y 25 'sleep 5'"
                                          " >/dev/null 2>&1")
                                             .c_str()) == 0;
        std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());
        return started;
    }();
    return usable;
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command and returns its standard output; *status receives the exit status.
inline std::string Shell(const std::string& command, int* status = nullptr) {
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

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string Trimmed(std::string s) {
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

    // Starts a program in an 80 x 25 window, in workDir (default: the current directory);
    // the shell around it records the termios before and after and the exit status, and
    // then keeps the pane open.
    void Start(const hp::test::TempDir& dir, const std::string& program,
               const std::string& args = "", const std::string& workDir = ".") {
        program_ = std::filesystem::path(program).filename().string();
        const std::string script = "cd " + ShellQuote(workDir) + " && stty -g > " +
                                   dir.File("before") + "; " + program + " " + args +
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

    // The process started by the pane's shell: the program.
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
            if (ppid == shell && stat.find("(" + program_.substr(0, 15) + ")") != std::string::npos)
                return static_cast<pid_t>(std::atol(stat.c_str()));
        }
        return -1;
    }

    std::string Line(int row) const {
        const auto lines = Lines(Capture());
        return static_cast<int>(lines.size()) >= row ? lines[static_cast<size_t>(row - 1)] : "";
    }
    bool ShowsLine(int row, const std::string& text) const {
        return Line(row).find(text) != std::string::npos;
    }

  private:
    std::string socket_;
    std::string program_;
};

// One cell of capture-pane -e: the character and its SGR state.
struct ShownCell {
    std::string ch;
    int fg = -1, bg = -1;  // SGR colour codes (30-37, 90-97; 40-47), -1 default
    bool blink = false;
};

// Replays the SGR codes of capture-pane -e into cells (the state carries across lines).
inline std::vector<std::vector<ShownCell>> ParseCapture(const std::string& text) {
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

inline std::string ReadTrimmed(const std::string& path) {
    return hp::test::Exists(path) ? Trimmed(hp::test::ReadFile(path)) : std::string();
}

// The program has ended with the status and left the terminal as it found it.
inline void ExpectEndedAndRestored(const Tmux& tmux, const hp::test::TempDir& dir,
                                   const std::string& status) {
    auto shown = [&] { return ReadTrimmed(dir.File("status")); };
    ASSERT_TRUE(WaitFor([&] { return !shown().empty(); })) << tmux.Capture();
    EXPECT_EQ(shown(), status);
    EXPECT_EQ(tmux.Flags(), "0 1 0 0") << "alternate screen, cursor, mouse modes";
    ASSERT_TRUE(WaitFor([&] { return !ReadTrimmed(dir.File("after")).empty(); }));
    EXPECT_EQ(ReadTrimmed(dir.File("after")), ReadTrimmed(dir.File("before"))) << "termios";
    EXPECT_EQ(tmux.Capture().find("\u2554"), std::string::npos) << "normal screen shown";
}

}  // namespace hp::test::terminal
