#pragma once
// Scenario tests: the whole program on the virtual console in a fresh demo installation.
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual_console.h"
#include "support/test_support.h"

namespace hp::test {

struct RunResult {
    int status = -1;                // the exit status (-1 when the script ran out)
    bool scriptExhausted = false;   // the program waited for a key the script lacked
    std::vector<ScreenShot> shots;  // the screen at every key read
    ScreenShot final;               // the screen after the program ended
    std::string cwdAfter;           // the working directory when RunProgram returned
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

    // Rewrites TRV.FIL (texts in CP437).
    void WriteSelection(std::string_view name, std::string_view drawingPath,
                        std::string_view libraryPath) const;

    // RunProgram with the installation as working directory and TARVO unset (both
    // restored afterwards), after resetting every module. Keys go to Console() before.
    RunResult Run(const std::vector<std::string>& args = {});

  private:
    TempDir temp_;
    std::string install_;
    VirtualConsole* console_ = nullptr;
};

}  // namespace hp::test
