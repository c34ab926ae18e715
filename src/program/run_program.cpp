#include "program/run_program.h"

#include <exception>
#include <new>

#include "frame/errors.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "program/main_menu.h"
#include "program/start_up.h"

namespace hp {
namespace {

// Start-up and the menu loop; returns the exit status of every end the program knows.
int RunBody(const std::vector<std::string>& args) {
    try {
        StartUp(args);
        MainMenuLoop();
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const std::bad_alloc&) {
        // Out of memory anywhere ends the program as the memory checks do: fatal error 6,
        // reported by the configuration's exit handler.
        return RecordFatalError(FatalCode::OutOfMemory);
    } catch (const std::exception& e) {
        return RecordInternalError(e.what());
    }
    return 0;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
    int status = 0;
    {
        // The exit handlers run however the body is left, also by an exception that is not
        // the program's own (the end of a test's key script), which passes on after them.
        const ExitHandlersAtScopeEnd atEnd;
        status = RunBody(args);
    }
    // A run-time error is reported after the exit handlers, on the cleared screen.
    if (RunTimeErrorCode() != 0) TheScreen().WriteLn(RunTimeErrorReport());
    if (!EndNote().empty()) TheScreen().WriteLn(EndNote());
    return status;
}

}  // namespace hp
