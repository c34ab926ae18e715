#include "scenario/harness.h"

#include <filesystem>
#include <fstream>

#include "demo.h"
#include "frame/config.h"
#include "platform/screen.h"
#include "program/run_program.h"

namespace hp::test {

Scenario::Scenario() : install_(temp_.Path() + "/inst") {
    ResetAllModules();
    demo::WriteInstallation(install_);
    console_ = &UseVirtualConsole();
    console_->SetPaced(true);  // the user answers each prompt after seeing it
}

void Scenario::WriteSelection(std::string_view name, std::string_view drawingPath,
                              std::string_view libraryPath) const {
    DrawingSelection sel;
    sel.SetDrawingName(name);
    sel.SetDrawingPath(drawingPath);
    sel.SetLibraryPath(libraryPath);
    std::ofstream out(File("TRV.FIL"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sel.bytes.data()),
              static_cast<std::streamsize>(sel.bytes.size()));
}

RunResult Scenario::Run(const std::vector<std::string>& args) {
    ResetAllModules();
    RunResult result;
    {
        // The program's own files come from the installation only, not from a TARVO path
        // of the environment the tests run in.
        const ScopedEnv noTarvo("TARVO", std::nullopt);
        ScopedCwd cwd(install_);
        try {
            result.status = RunProgram(args);
        } catch (const ScriptExhausted&) {
            result.scriptExhausted = true;
        }
        result.cwdAfter = std::filesystem::current_path().string();
    }
    result.shots = console_->Shots();
    result.final = TheScreen().Shot();
    return result;
}

}  // namespace hp::test
