#include "platform/program_end.h"

#include <vector>

namespace hp {
namespace {

struct ProgramEndState {
    std::vector<std::function<void()>> handlers;
    int fatalCode = 0;
    std::string fatalText;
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

void RunExitHandlers() {
    auto& handlers = State().handlers;
    while (!handlers.empty()) {
        auto handler = std::move(handlers.back());
        handlers.pop_back();
        try {
            handler();
        } catch (const ProgramEnd&) {
            // a handler that ends the program again only ends itself
        }
    }
}

void FatalError(int code) {
    State().fatalCode = code;
    EndProgram(ExitStatusOf(code));
}

int FatalErrorCode() {
    return State().fatalCode;
}
std::string& FatalErrorText() {
    return State().fatalText;
}

int ExitStatusOf(int code) {
    return code > 255 ? 255 : code;
}

void ResetProgramEnd() {
    State() = ProgramEndState{};
}

}  // namespace hp
