#pragma once
// Program end: EndProgram unwinds to main (or the scenario harness) by an exception; the
// exit handlers run there once each, last installed first, whatever the others do.
#include <functional>
#include <string>

namespace hp {

struct ProgramEnd {
    int status;
};

[[noreturn]] void EndProgram(int status);

void InstallExitHandler(std::function<void()> handler);
// Runs every installed handler once, in reverse order of installation, then forgets
// them. A handler that ends the program again or throws anything is left, and the next
// one runs.
void RunExitHandlers() noexcept;

// Runs the exit handlers when the scope is left, however it is left (an exception that
// is not the program's own still passes on after them).
class ExitHandlersAtScopeEnd {
  public:
    ExitHandlersAtScopeEnd() = default;
    ExitHandlersAtScopeEnd(const ExitHandlersAtScopeEnd&) = delete;
    ExitHandlersAtScopeEnd& operator=(const ExitHandlersAtScopeEnd&) = delete;
    ~ExitHandlersAtScopeEnd() { RunExitHandlers(); }
};

// The fatal errors of the program, by the code they end it with. Their messages are the
// frame's (FatalErrorMessage); the codes live here so that every level can end with one.
enum class FatalCode : int {
    CharSetMissing = 3,
    OutOfMemory = 6,
    NoInstallInfo = 9,  // TRV.INF
    NoSelection = 11,   // TRV.FIL
    ProgramPath = 12,   // the program's directory cannot be entered or named
    WorkPath = 13,      // the drawing or macro directory cannot be entered
    ShxUseFormat = 21,
    ShxUseRead = 22,
    PrologRead = 100,
    DxfWrite = 101,
    WidthFile = 103,
    TooManyMacros = 205,  // a drawing with more distinct macros than the archive holds
    DxfImport = 1000,     // the import's reader: the text is FatalErrorText()
};

// Records the fatal error code (printed by the configuration's exit handler) and ends
// the program with it as exit status.
[[noreturn]] void FatalError(int code);
[[noreturn]] inline void FatalError(FatalCode code) {
    FatalError(static_cast<int>(code));
}
// Records the code without ending (the program's end has begun already, as after running
// out of memory); returns the exit status.
int RecordFatalError(int code);
inline int RecordFatalError(FatalCode code) {
    return RecordFatalError(static_cast<int>(code));
}
int FatalErrorCode();
// Text shown for fatal error 1000.
std::string& FatalErrorText();

// A line that a job leaves for after the end (CP437; empty: none): the program writes it
// on the screen that the exit handlers have cleared, and the terminal main to the shell,
// so that a job that ends the program says why after the screen is gone.
void SetEndNote(std::string cp437);
const std::string& EndNote();

// Exit status for a code: codes above 255 end with 255.
int ExitStatusOf(int code);

// Tests: forget handlers and the recorded code.
void ResetProgramEnd();

}  // namespace hp
