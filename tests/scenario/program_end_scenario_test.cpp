// The ends of the program that no job plans: running out of memory, a fault of the
// program itself and a key script that runs out all put the screen back and run every
// exit handler; injected faults and memory budgets reach a job's own error paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "dxfout/export.h"
#include "dxfout/export_screen.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "program/main_menu.h"
#include "scenario/harness.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace hp::test {
namespace {

// What the exit handlers left behind: the handler installed before all others (it runs
// last) and the failing one that the job installs (it runs first).
struct Ends {
    int lastHandler = 0;
    int jobHandler = 0;
    int fault = 0;  // what the job throws: 0 bad_alloc, 1 out_of_range, 2 nothing
};
Ends& TheEnds() {
    static Ends ends;
    return ends;
}

// A job that leaves what jobs leave (its window shown, its colours, a file being
// replaced, a failing exit handler, a line on stderr) and then fails.
void FailingJob() {
    TextWindow win;
    InitWindow(win, 5, 5, 40, 10, 0x1E);
    ShowWindow(win);
    TheScreen().SetTextAttr(0x4E);
    File replacing;
    ASSERT_EQ(replacing.Open("NEU.DXF", OpenMode::Replace), 0);
    InstallExitHandler([] {
        ++TheEnds().jobHandler;
        throw std::runtime_error("the job's handler fails too");
    });
    std::fputs("Meldung\n", stderr);
    switch (TheEnds().fault) {
        case 0:
            throw std::bad_alloc();
        case 1:
            throw std::out_of_range("vector::_M_range_check");
        default:
            WaitAnyKey();  // the script has no key left
    }
}

TEST(ProgramEnd, FaultInAJobRestoresTheScreenAndRunsEveryExitHandler) {
    const struct {
        const char* what;
        int fault;
        int status;
        bool exhausted;
        const char* report;  // the fatal report waiting for a key, or the run-time report
    } cases[] = {
        {"out of memory", 0, 6, false, "nicht genug Speicher"},
        {"fault of the program", 1, 255, false,
         "Laufzeitfehler 255: interner Fehler (vector::_M_range_check)"},
        {"script runs out", 2, -1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TheEnds() = Ends{0, 0, c.fault};
        Scenario sc;
        sc.BeforeRun([] {
            InstallExitHandler([] { ++TheEnds().lastHandler; });
            MainMenu().entries[0].run = FailingJob;
        });
        KeyScript& keys = sc.Keys();
        keys.Entry(1);
        keys.Mark("after the job");
        if (c.fault == 0) keys.Key(' ');  // the fatal report waits for a key
        const RunResult r = sc.Run();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.scriptExhausted, c.exhausted);
        EXPECT_EQ(TheEnds().lastHandler, 1);
        EXPECT_EQ(TheEnds().jobHandler, 1);
        EXPECT_TRUE(r.files.None()) << "the file being replaced stays as it was";
        EXPECT_EQ(r.stderrText, "Meldung\n");
        // The screen as the program found it: cursor shape, normal attribute, cleared.
        EXPECT_TRUE(r.final.cursorVisible);
        EXPECT_EQ(TheScreen().CursorShape(), StartCursorShape());
        EXPECT_EQ(TheScreen().TextAttr(), StartTextAttr);
        if (c.fault == 0) {
            ASSERT_EQ(r.shots.size(), 2u);
            const ScreenShot& report = r.Shot("after the job");
            EXPECT_EQ(report.RowUtf8(2).substr(0, 21), "nicht genug Speicher ");
            EXPECT_EQ(report.RowText(3).substr(0, 27), "Weiter : Irgendeine Taste !");
        } else {
            // The fault's report, or nothing, on the cleared screen.
            const std::string first = r.final.RowText(1);
            EXPECT_EQ(first.substr(0, std::string(c.report).size()), c.report);
            for (int row = 2; row <= 25; ++row)
                EXPECT_EQ(r.final.RowText(row), std::string(80, ' ')) << row;
        }
    }
}

// Faults and budgets set for a run are in force when the job runs, after the reset of
// the modules: the export meets a full disk, or too little memory for its text buffer.
TEST(ProgramEnd, InjectedFaultsAndBudgetsReachTheJob) {
    const struct {
        const char* what;
        bool diskFull;
        int status;
        const char* message;
    } cases[] = {
        {"disk full", true, 101, "Schreibfehler beim Erzeugen der DXF-Datei"},
        {"memory short", false, 6, "nicht genug Speicher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario sc;
        sc.WriteSelection("HAUS", "ZEICHNG", "MAKROS");
        if (c.diskFull) {
            sc.InjectFault(FileOp::Write, "HAUS.DXF", 101);
        } else {
            // Start-up needs 50000 free bytes; the export's text buffer 32768 of 20000.
            sc.BeforeRun([] {
                MainMenu().entries[3].run = [] {
                    SetMemoryBudget(20000);
                    ExportDxf();
                };
            });
        }
        KeyScript& keys = sc.Keys();
        keys.Entry(4);
        keys.Key(key::Enter);                // the proposed name ZEICHNG/HAUS.DXF
        if (c.diskFull) keys.Key(key::Esc);  // the layer dialog
        keys.Mark("report");
        keys.Key(' ');
        const RunResult r = sc.Run();
        EXPECT_FALSE(r.scriptExhausted);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.Shot("report").RowUtf8(2).substr(0, std::string(c.message).size()), c.message);
        EXPECT_TRUE(r.files.None()) << "no DXF file and no temporary one";
    }
}

// The harness tells what a run created, changed and removed in the installation; a FIFO
// there is listed without being opened.
TEST(ProgramEnd, RunListsTheFilesItChanged) {
    Scenario sc;
    sc.WriteSelection("HAUS", "ZEICHNG", "MAKROS");
    ASSERT_EQ(mkfifo(sc.File("ROHR").c_str(), 0600), 0);
    sc.BeforeRun([] {
        MainMenu().entries[0].run = [] {
            File f;
            f.Open("ZEICHNG/NEU.BLD", OpenMode::Create);
            f.Close();
            File g;
            g.Open("TRV.INF", OpenMode::ReadWrite);
            g.Write("x", 1);
            g.Close();
            DeleteFile("SHXUSE.TAB");
            mkfifo("ZEICHNG/ROHR", 0600);
        };
    });
    KeyScript& keys = sc.Keys();
    keys.Entry(1);
    keys.Key(key::Esc);
    const RunResult r = sc.Run();
    EXPECT_EQ(r.files.created, (std::vector<std::string>{"ZEICHNG/NEU.BLD", "ZEICHNG/ROHR"}));
    EXPECT_EQ(r.files.changed, std::vector<std::string>{"TRV.INF"});
    EXPECT_EQ(r.files.removed, std::vector<std::string>{"SHXUSE.TAB"});
}

}  // namespace
}  // namespace hp::test
