#include "program/terminal_main.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/errors.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "platform/terminal_console.h"
#include "platform/terminal_render.h"
#include "program/command_line.h"
#include "program/run_program.h"

namespace hp {
namespace {

// A line for the shell, in UTF-8 or, when the locale is not UTF-8, in ASCII look-alikes.
void PrintToShell(std::string_view cp437) {
    std::string text;
    if (DetectTerminalTraits().utf8) {
        text = Cp437ToUtf8(cp437);
    } else {
        for (char c : cp437) text.push_back(AsciiLookAlike(static_cast<uint8_t>(c)));
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int MainOnTerminal(int argc, char** argv) {
    const std::vector<std::string> utf8Args(argv + 1, argv + argc);
    // Batch use needs no terminal.
    if (IsBatchCommand(utf8Args)) return RunCommandLine(utf8Args);
    std::vector<std::string> args;
    for (const std::string& a : utf8Args) args.push_back(Cp(a));
    if (!HaveTerminal()) {
        PrintToShell(Cp("Hilfsprogramme benötigt ein Terminal mit mindestens 80 x 25 Zeichen"));
        return 1;
    }
    std::string error;
    std::unique_ptr<TerminalConsole> terminal = OpenTerminal(error);
    if (!terminal) {
        std::fprintf(stderr, "Hilfsprogramme: %s\n", error.c_str());
        return 1;
    }
    SetBackend(std::move(terminal));
    const int status = RunProgram(args);
    RestoreTerminal();
    SetBackend(nullptr);
    // The screen is gone with the terminal's alternate screen: the one-line report of a
    // run-time error goes to the shell.
    if (RunTimeErrorCode() != 0) PrintToShell(RunTimeErrorReport());
    if (!EndNote().empty()) PrintToShell(EndNote());
    return status;
}

}  // namespace hp
