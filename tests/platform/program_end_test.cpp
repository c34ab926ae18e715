#include "platform/program_end.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace hp {
namespace {

// The exit handlers run once each, the last installed first, also when one of them ends
// the program again; the fatal code is the exit status, capped at 255.
TEST(ProgramEnd, HandlersRunOnceInReverseOrder) {
    ResetProgramEnd();
    std::string ran;
    InstallExitHandler([&] { ran += "a"; });
    InstallExitHandler([&] {
        ran += "b";
        EndProgram(3);
    });
    InstallExitHandler([&] { ran += "c"; });
    RunExitHandlers();
    RunExitHandlers();
    EXPECT_EQ(ran, "cba");

    for (const auto& [code, status] : {std::pair{13, 13}, std::pair{1000, 255}}) {
        try {
            FatalError(code);
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, status);
        }
        EXPECT_EQ(FatalErrorCode(), code);
    }
    ResetProgramEnd();
}

// A handler that fails in any way ends only itself: every other handler still runs, once.
TEST(ProgramEnd, ThrowingHandlerSkipsNoOther) {
    ResetProgramEnd();
    std::string ran;
    InstallExitHandler([&] { ran += "a"; });
    InstallExitHandler([&] {
        ran += "b";
        throw std::bad_alloc();
    });
    InstallExitHandler([&] {
        ran += "c";
        throw std::runtime_error("broken");
    });
    InstallExitHandler([&] {
        ran += "d";
        throw 42;
    });
    InstallExitHandler([&] {
        ran += "e";
        RunExitHandlers();  // runs the rest from within: still once each
    });
    RunExitHandlers();
    RunExitHandlers();
    EXPECT_EQ(ran, "edcba");
}

// The guard runs the handlers however its scope is left, and what passes through goes on.
TEST(ProgramEnd, GuardRunsTheHandlersOnEveryWayOut) {
    struct Foreign {};
    for (int way = 0; way < 2; ++way) {
        ResetProgramEnd();
        int ran = 0;
        InstallExitHandler([&] { ++ran; });
        try {
            const ExitHandlersAtScopeEnd atEnd;
            if (way == 1) throw Foreign{};
        } catch (const Foreign&) {
            EXPECT_EQ(ran, 1);
        }
        EXPECT_EQ(ran, 1) << way;
    }
    ResetProgramEnd();
}

}  // namespace
}  // namespace hp
