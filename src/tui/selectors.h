#pragma once
// File and path selectors: typed names and paths with a browsable list of the
// directories and matching files of one directory as the fallback.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/window.h"

namespace hp {

// One entry of the list: a name as the file system reports it (up to 15 characters)
// and whether it is a plain directory.
struct BrowserEntry {
    std::string name;
    bool isDir = false;
};

inline constexpr int MaxBrowserEntries = 255;
inline constexpr int BrowserPageSize = 50;

// The state of one list run. Entry numbers count from 1.
struct FileBrowser {
    std::vector<BrowserEntry> entries;  // entries[n - 1] is entry n
    int count = 0;
    int current = 1, top = 1, bottom = 0;
    std::string* dir = nullptr;  // the caller's directory, followed while browsing
    std::string mask;            // pattern of the file entries, e.g. "*.BLD"
    bool pathMode = false;       // only directories; a directory is the result
    std::string hint;            // shown on the bottom frame line
    bool dirEntered = false;     // result of the last EnterDirectory
};

struct SelectorState {
    TextWindow listWindow;      // also used by the list dialogs of the jobs
    TextWindow selectorWindow;  // the one-line selector of paths and drawings
};
SelectorState& Selectors();
inline TextWindow& ListWindow() {
    return Selectors().listWindow;
}
void ResetSelectors();

// The name is not empty and names a file that can be opened for reading and writing
// (a file without write permission counts as missing).
bool FileExists(std::string_view name);
// Makes path current for a moment: on success path becomes the full name of that
// directory, on failure the message is shown and path becomes fallback. The current
// directory is always changed back (fatal error 12 when that fails).
void TryEnterDir(std::string& path, std::string_view message, std::string_view fallback);
// path becomes the full name of the directory it names; false when it cannot be entered.
bool CanonicalDir(std::string& path);

// Fills the list with the directories and matching files of *b.dir, sorted by name,
// the page and the highlight on the first entry.
void ReadDirectory(FileBrowser& b);

// Runs the list of dir: directories and the files matching mask (only directories in
// path mode). name receives the chosen file; dir follows the directories entered.
// Returns the key that ended the list (Enter, Esc, PgDn or the left button's key), or
// 0 when the list window cannot be shown.
uint8_t BrowseFiles(std::string_view mask, bool pathMode, std::string& dir, std::string& name,
                    std::string_view hint);

// The directory selector (library path) and the drawing selector (name without
// extension and its directory) of the main menu.
void SelectPath(std::string& path, std::string_view title);
void SelectDrawing(std::string& name, std::string& path, std::string_view title);

// A prompted file name field at (x, y) with the list as fallback; extension (".DXF")
// is appended to a name without one. fileName is empty when nothing was chosen.
uint8_t AskFileName(std::string& fileName, int x, int y, int maxLength, std::string_view prompt,
                    std::string_view extension);

}  // namespace hp
