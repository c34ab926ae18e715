#pragma once
// Program end: EndProgram unwinds to main (or the scenario harness) by an exception; the
// exit handlers run there once each, last installed first.
#include <functional>
#include <string>

namespace hp {

struct ProgramEnd {
    int status;
};

[[noreturn]] void EndProgram(int status);

void InstallExitHandler(std::function<void()> handler);
// Runs every installed handler once, in reverse order of installation, then forgets
// them. A handler that itself ends the program is left and the next one runs.
void RunExitHandlers();

// Records the fatal error code (printed by the configuration's exit handler) and ends
// the program with it as exit status.
[[noreturn]] void FatalError(int code);
int FatalErrorCode();
// Text shown for fatal error 1000.
std::string& FatalErrorText();

// Exit status for a code: codes above 255 end with 255.
int ExitStatusOf(int code);

// Tests: forget handlers and the recorded code.
void ResetProgramEnd();

}  // namespace hp
