#pragma once
// The whole program on the current console backend.
#include <string>
#include <vector>

namespace hp {

// Start-up, the main menu until Esc, the exit handlers. Returns the exit status.
int RunProgram(const std::vector<std::string>& args);

}  // namespace hp
