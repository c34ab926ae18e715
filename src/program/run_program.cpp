#include "program/run_program.h"

#include "frame/errors.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "program/main_menu.h"
#include "program/start_up.h"

namespace hp {

int RunProgram(const std::vector<std::string>& args) {
    int status = 0;
    try {
        StartUp(args);
        MainMenuLoop();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    RunExitHandlers();
    // A run-time error is reported after the exit handlers, on the cleared screen.
    if (RunTimeErrorCode() != 0) TheScreen().WriteLn(RunTimeErrorReport());
    return status;
}

}  // namespace hp
