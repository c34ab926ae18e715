// The program in a real terminal, ended by a signal in the middle of a long job: a DXF
// export of a drawing of a million elements, a DXF import of a million lines while it
// writes the drawing file. The terminal comes back as it was, the job's temporary files
// go, and the file that the job was replacing stays as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "terminal/tmux_session.h"

namespace {

using namespace hp::test::terminal;
using hp::test::EntryNames;
using hp::test::TempDir;

const std::string kProgram = HP_BINARY_DIR "/hilfsprogramme";
const std::string kMakeDemo = HP_BINARY_DIR "/tools/make_demo";

// The signals that end the program, and one of a crash.
std::vector<int> EndingSignals() {
    std::vector<int> signals{SIGTERM, SIGHUP, SIGINT};
#ifdef __SANITIZE_ADDRESS__
    signals.push_back(SIGABRT);  // AddressSanitizer takes SIGSEGV over with its own report
#else
    signals.push_back(SIGSEGV);
#endif
    return signals;
}

// Waits (polling the directory every millisecond) for a file whose name starts with the
// prefix and that holds at least one byte; false after the timeout.
bool WaitForFileStarting(const std::string& dir, const std::string& prefix, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && e.file_size(ec) > 0 && !ec) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class SignalDuringJob : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(hp::test::Exists(kProgram) && hp::test::Exists(kMakeDemo));
        ASSERT_EQ(std::system((kMakeDemo + " " + ShellQuote(install_) + " >/dev/null").c_str()), 0);
    }

    // For each signal: the program started in the installation, the job brought to its
    // long part by `start`, which waits until the job writes `prefix...` in `dir`; then
    // the signal, and the checks.
    void EndEachRun(const std::function<void(const Tmux&)>& start, const std::string& dir,
                    const std::string& prefix, const std::string& keptFile) {
        const std::vector<std::string> install = EntryNames(install_);
        const std::vector<std::string> files = EntryNames(dir);
        const std::string kept = hp::test::ReadFile(keptFile);
        for (const int sig : EndingSignals()) {
            SCOPED_TRACE(sig);
            TempDir term;  // the shell's records of the terminal and the exit status
            Tmux tmux;
            tmux.Start(term, kProgram, "", install_);
            ASSERT_TRUE(WaitFor([&] { return tmux.ShowsLine(9, "Archivierung von Zeichnungen"); }))
                << tmux.Capture();
            start(tmux);
            ASSERT_TRUE(WaitForFileStarting(dir, prefix, 60000)) << tmux.Capture();
            const pid_t pid = tmux.ProgramPid();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, sig), 0);
            ExpectEndedAndRestored(tmux, term, std::to_string(128 + sig));
            EXPECT_EQ(EntryNames(install_), install) << "the import's temporary files are gone";
            EXPECT_EQ(EntryNames(dir), files) << "the temporary of the replacement is gone";
            EXPECT_EQ(hp::test::ReadFile(keptFile), kept) << "the old file is as it was";
        }
    }

    // Waits for the text anywhere on the screen, then sends the keys.
    static bool Shows(const Tmux& tmux, const std::string& text) {
        return tmux.Capture().find(text) != std::string::npos;
    }
    static void WhenShown(const Tmux& tmux, const std::string& text, const std::string& keys) {
        ASSERT_TRUE(WaitFor([&] { return Shows(tmux, text); }, 60000)) << tmux.Capture();
        tmux.Keys(keys);
    }

    TempDir dir_;
    const std::string install_ = dir_.File("inst");
};

TEST_F(SignalDuringJob, ExportOfAMillionElements) {
    // HAUS with its elements over and over, about 40 MB; an older HAUS.DXF.
    const std::string drawing = install_ + "/ZEICHNG/HAUS.BLD";
    const std::string haus = hp::test::ReadFile(drawing);
    const std::string prologue = haus.substr(0, 5 * 37), elements = haus.substr(5 * 37);
    {
        std::ofstream out(drawing, std::ios::binary | std::ios::trunc);
        out << prologue;
        for (size_t size = 0; size < (40u << 20); size += elements.size()) out << elements;
    }
    std::ofstream(install_ + "/ZEICHNG/HAUS.DXF") << "old";

    EndEachRun(
        [](const Tmux& tmux) {
            for (int i = 0; i < 3; ++i) tmux.Keys("Down");
            tmux.Keys("Enter");
            WhenShown(tmux, "Dateiname :", "Enter");  // the proposed HAUS.DXF
            WhenShown(tmux, "schon vorhanden", "J");
            WhenShown(tmux, "Layer-Belegung", "Escape");
        },
        install_ + "/ZEICHNG", ".HAUS.DXF.~", install_ + "/ZEICHNG/HAUS.DXF");
}

TEST_F(SignalDuringJob, ImportOfAMillionLinesWhileTheDrawingIsWritten) {
    {
        std::ofstream dxf(install_ + "/DXF/BIG.DXF", std::ios::binary);
        dxf << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 1000000; ++i)
            dxf << "0\nLINE\n8\n0\n10\n"
                << i % 1000 << ".5\n20\n2.5\n11\n100.25\n21\n"
                << i % 777 << ".75\n";
        dxf << "0\nENDSEC\n0\nEOF\n";
    }
    std::ofstream(install_ + "/DXF/BIG.BLD") << "old";

    EndEachRun(
        [](const Tmux& tmux) {
            for (int i = 0; i < 2; ++i) tmux.Keys("Down");
            tmux.Keys("Enter");
            WhenShown(tmux, "Name der DXF-Datei", "DXF/BIG.DXF Enter");
            WhenShown(tmux, "Basis-Einheit", "Enter");
            WhenShown(tmux, "normieren", "Enter");
            WhenShown(tmux, "Dateiname:", "Enter");
            WhenShown(tmux, "existiert schon", "J");
        },
        install_ + "/DXF", ".BIG.BLD.~", install_ + "/DXF/BIG.BLD");
}

}  // namespace
