#pragma once
// The help viewer: pages of the help file TARVO.HLP shown in a window over the dialog that
// waits for a key, opened by the help hot key from any key wait.
#include <array>
#include <cstdint>

#include "tui/window.h"

namespace hp {

// A help page on disk: a title and 14 text lines, each a length byte and 64 characters.
inline constexpr size_t HelpPageSize = 975;
inline constexpr size_t HelpLineSize = 65;
inline constexpr int HelpTextLines = 14;
inline constexpr size_t HelpTextMax = 64;

// The first help page of each initial letter A..Z, for the letter keys of the viewer.
inline constexpr std::array<uint16_t, 26> RegisterPages{1,  2,  4,  10, 13, 14, 17, 19, 26,
                                                        30, 34, 37, 44, 49, 51, 56, 59, 60,
                                                        61, 64, 71, 73, 84, 92, 95, 99};

struct HelpState {
    bool available = false;  // HelpAvailable: a page could be read and the window made
    uint16_t lastPage = 0;   // LastHelpPage: records of the file - 1
    TextWindow window;       // HelpWindow, made once at start-up
    uint8_t frameAttr = 0x75, textAttr = 0x71, statusAttr = 0x30;
    std::array<uint8_t, HelpPageSize> page{};  // the page buffer
};
HelpState& Help();

// Start-up: reads the current page and makes the window; installs the viewer as the
// key wait's hot-key action when help is available.
void InitHelp();
// Reads page HelpPage() into the page buffer (HelpPage() beyond the last page becomes 0).
bool ReadHelpPage();
// Runs the viewer over the current screen until Esc.
void ShowHelp();
bool HelpAvailable();
bool HelpActive();  // true while the viewer runs

// The page named by the first reference "Seite N" in the text of the page buffer, or -1.
int ReferencedHelpPage();

// The title (0) or text line k (1..14) of the page buffer, cut to its 64 characters.
std::string HelpPageLine(int k);

void ResetHelp();

}  // namespace hp
