#pragma once
// Start-up, the start screen, the main menu with its dispatch, and the program's end.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tui/window.h"

namespace hp {

// The whole program on the current console backend: start-up, the main menu until Esc,
// the exit handlers. Returns the exit status.
int RunProgram(const std::vector<std::string>& args);

// main(): checks for a terminal, installs the terminal backend, runs the program.
int MainOnTerminal(int argc, char** argv);

// The help page of each menu choice 0..6 (84 while the menu waits).
inline constexpr std::array<uint16_t, 7> MenuHelpPages{84, 85, 86, 89, 87, 3, 3};
inline constexpr uint16_t MainMenuHelpPage = 84;

struct MainMenuState {
    TextWindow window;           // MainMenuWindow
    bool helpAvailable = false;  // the help file was opened (shows the hint on the frame)
};
MainMenuState& MainMenu();

// The six item texts (CP437).
std::vector<std::string> MainMenuItems();
// The drawing specification shown in the menu: JoinPath(drawingPath, drawingName).
std::string DrawingSpecification();
// Builds the menu image from the current selection (refreshes the working copies).
void BuildMainMenu();
// Clears the old menu's area, builds the menu anew and draws it.
void RebuildMainMenu();
void DrawStartScreen();
// The menu loop until Esc.
void MainMenuLoop();
// Runs the job of one menu entry (1..6) and returns when it is done.
void RunMenuEntry(int choice);

// Tests: every module back to its start state (the scenario harness calls it before
// each run).
void ResetAllModules();
void ResetMainMenu();

}  // namespace hp
