#pragma once
// The main menu: its entries (item text, help page, job), the menu window with the
// current drawing and library, the start screen, and the loop that dispatches the jobs.
#include <array>
#include <cstdint>
#include <string_view>

#include "tui/help_pages.h"
#include "tui/window.h"

namespace hp {

// One entry of the main menu. A job takes no arguments and returns to the menu when it is
// done; its start-up (nullptr: none) runs once before the start screen is drawn.
struct MainMenuEntry {
    std::string_view text;  // the item text (UTF-8 here, CP437 on the screen)
    uint16_t helpPage;      // HelpPage while the job runs
    void (*run)();
    void (*init)();
};
inline constexpr size_t MainMenuEntryCount = 6;
using MainMenuTable = std::array<MainMenuEntry, MainMenuEntryCount>;
// The entries in menu order: choice 1 is the first.
const MainMenuTable& MainMenuEntries();

// HelpPage while the menu waits (and after Esc).
inline constexpr uint16_t MainMenuHelpPage = help_page::MainMenu;

struct MainMenuState {
    TextWindow window;           // MainMenuWindow
    bool helpAvailable = false;  // the help file was opened (shows the hint on the frame)
    // The entries the loop dispatches: MainMenuEntries(); tests may put other jobs here
    // after the reset.
    MainMenuTable entries = MainMenuEntries();
};
MainMenuState& MainMenu();
void ResetMainMenu();

// Builds the menu image from the current selection (refreshes the working copies).
void BuildMainMenu();
// Clears the old menu's area, builds the menu anew and draws it.
void RebuildMainMenu();
void DrawStartScreen();
// The menu loop until Esc.
void MainMenuLoop();

}  // namespace hp
