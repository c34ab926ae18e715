#pragma once
// Tests of code that ends the program.
#include <gtest/gtest.h>

#include <functional>

#include "platform/program_end.h"

namespace hp::test {

// Runs f, which must end the program; returns the exit status.
inline int Ends(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
}

}  // namespace hp::test
