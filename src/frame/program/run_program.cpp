/*
 * Hands the arguments after argv[0] to RunProgram and returns its status; argc must be at least 1.
 */
#include "frame/program/run_program.h"

#include <cstdio>

namespace hp {

int RunProgram(const std::vector<std::string>&) { return 0; }

int MainOnTerminal(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunProgram(args);
}

}  // namespace hp
