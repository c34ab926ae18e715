#include "platform/program_end.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hp
