#pragma once
#include <string>
#include <vector>

namespace hp {

// The whole program on the current console backend: start-up, the main menu until Esc,
// the exit handlers. Returns the exit status.
int RunProgram(const std::vector<std::string>& args);

// main(): checks for a terminal, installs the terminal backend, runs the program.
int MainOnTerminal(int argc, char** argv);

}  // namespace hp
