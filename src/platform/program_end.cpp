#include "platform/program_end.h"

#include <vector>

namespace hp {
namespace {

struct ProgramEndState {
    std::vector<std::function<void()>> handlers;
    int fatalCode = 0;
    std::string fatalText;
    std::string endNote;
};

ProgramEndState& State() {
    static ProgramEndState state;
    return state;
}

}  // namespace

void EndProgram(int status) {
    throw ProgramEnd{status};
}

void InstallExitHandler(std::function<void()> handler) {
    State().handlers.push_back(std::move(handler));
}

void RunExitHandlers() noexcept {
    auto& handlers = State().handlers;
    while (!handlers.empty()) {
        std::function<void()> handler = std::move(handlers.back());
        handlers.pop_back();
        try {
            handler();
        } catch (...) {
            // A handler that ends the program again, runs out of memory or fails in any
            // other way only ends itself: the program is ending already.
        }
    }
}

void FatalError(int code) {
    EndProgram(RecordFatalError(code));
}

int RecordFatalError(int code) {
    State().fatalCode = code;
    return ExitStatusOf(code);
}

int FatalErrorCode() {
    return State().fatalCode;
}
std::string& FatalErrorText() {
    return State().fatalText;
}

void SetEndNote(std::string cp437) {
    State().endNote = std::move(cp437);
}
const std::string& EndNote() {
    return State().endNote;
}

int ExitStatusOf(int code) {
    return code > 255 ? 255 : code;
}

void ResetProgramEnd() {
    State() = ProgramEndState{};
}

}  // namespace hp
