#pragma once
// Scenario tests: the whole program on the virtual console in a fresh demo installation,
// with a key script, faults and memory budgets for the run, and a record of what the run
// showed, wrote to stderr and left in the installation.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/virtual_console.h"
#include "support/test_support.h"

namespace hp::test {

// The key script of a run, counted: the screen at the read of key n is shot n, so a named
// mark stands for the shot taken when the key after it is read. Every key of the run goes
// through the script for the marks to hold.
class KeyScript {
  public:
    explicit KeyScript(VirtualConsole& vc) : vc_(&vc) {}
    void Key(uint8_t ch);
    void Extended(uint8_t scan);
    void Text(std::string_view cp437);  // one key per byte
    // Chooses main menu entry 1..6 from the first entry, where the bar stands.
    void Entry(int entry);
    // Clears a line input field (Ctrl-Y), types text and leaves the field with Enter.
    void Field(std::string_view cp437);
    // Names the shot taken when the next key is read.
    void Mark(const std::string& name);
    // The number of the shot taken when the next key is read.
    size_t Next() const { return count_; }
    const std::map<std::string, size_t>& Marks() const { return marks_; }

  private:
    VirtualConsole* vc_;
    size_t count_ = 0;
    std::map<std::string, size_t> marks_;
};

// The files of the installation that a run created, changed or removed (paths relative
// to the installation directory, "/" separated, sorted; directories end in "/").
struct FileChanges {
    std::vector<std::string> created, changed, removed;
    bool None() const { return created.empty() && changed.empty() && removed.empty(); }
};

struct RunResult {
    int status = -1;                // the exit status (-1 when the script ran out)
    bool scriptExhausted = false;   // the program waited for a key the script lacked
    std::vector<ScreenShot> shots;  // the screen at every key read
    ScreenShot final;               // the screen after the program ended
    std::string cwdAfter;           // the working directory when RunProgram returned
    // What the run wrote to the standard error output (file descriptor 2). A run that dies
    // leaves it in /tmp/hp-scenario-stderr-PID.txt: look there for a sanitizer's report.
    std::string stderrText;
    FileChanges files;                    // what the run did to the installation's files
    std::map<std::string, size_t> marks;  // the marks of the key script

    // The shot of a mark of the key script (fails the test when there is none).
    const ScreenShot& Shot(const std::string& mark) const;
};

class Scenario {
  public:
    // Resets every module, writes the demo installation into a temporary directory and
    // installs a fresh virtual console.
    Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    const std::string& InstallDir() const { return install_; }
    std::string File(std::string_view name) const { return install_ + "/" + std::string(name); }
    VirtualConsole& Console() { return *console_; }
    // The counted key script of the next run.
    KeyScript& Keys() { return keys_; }

    // Rewrites TRV.FIL (texts in CP437).
    void WriteSelection(std::string_view name, std::string_view drawingPath,
                        std::string_view libraryPath) const;

    // Set-up of the next run only, applied after the module reset: an injected file
    // fault (see InjectFault), a memory budget (see SetMemoryBudget), and any other step.
    void InjectFault(FileOp op, std::string pathSuffix, int code, int times = -1);
    void SetMemoryBudget(int64_t bytes);
    void BeforeRun(std::function<void()> step);

    // RunProgram with the installation as working directory and TARVO unset (both
    // restored afterwards), after resetting every module and applying the set-up. Keys go
    // to Keys() or Console() before. The exit handlers run however the run ends, also
    // when the script runs out.
    RunResult Run(const std::vector<std::string>& args = {});

  private:
    TempDir temp_;
    std::string install_;
    VirtualConsole* console_ = nullptr;
    KeyScript keys_;
    std::vector<std::function<void()>> setUp_;
};

}  // namespace hp::test
