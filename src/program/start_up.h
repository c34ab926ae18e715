#pragma once
// Start-up: every module in its fixed order, then the start screen with the main menu.
#include <string>
#include <vector>

namespace hp {

// The text user interface, the geometry constants, the configuration (installation
// files), the jobs, the colour scheme, the main menu and the start screen. A failure ends
// the program through FatalError.
void StartUp(const std::vector<std::string>& args);

}  // namespace hp
