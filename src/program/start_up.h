#pragma once
// Start-up: every module in its fixed order, then the start screen with the main menu.
#include <string>
#include <vector>

namespace hp {

// The text user interface, the geometry constants, the configuration (installation
// files), the jobs, the colour scheme, the main menu and the start screen. A failure ends
// the program through FatalError.
void StartUp(const std::vector<std::string>& args);

// The steps of the start-up that batch use shares. The installation files of the working
// directory: TRV.FIL, the path check, TRV.INF, the fonts (fatal errors 9, 11, 12, 13, ...).
void LoadInstallation();
// Steps 4 to 6: each job's start-up (the jobs of the main menu table).
void StartJobs();

}  // namespace hp
