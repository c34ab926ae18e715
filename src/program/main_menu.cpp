/*
 * Draws the start screen and the main menu window, and runs the job behind each chosen entry until
 * the choice lies outside the table. The window, the dispatch table and the help flag live in one
 * state object that the functions here share. BuildMainMenu turns the current selection into a
 * window image, and DrawStartScreen and RebuildMainMenu put that image on the screen, so an image
 * must be built before the loop starts. The two selection entries change the shared drawing
 * selection and rebuild the menu at once, because the menu shows that selection.
 */
#include "program/main_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_screen.h"
#include "dxfin/import_screen.h"
#include "dxfin/meta_items.h"
#include "dxfout/export.h"
#include "dxfout/export_screen.h"
#include "frame/config.h"
#include "libdoc/catalogue.h"
#include "libdoc/catalogue_screen.h"
#include "platform/cp437.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/menu.h"
#include "tui/selectors.h"

namespace hp {
namespace {

constexpr int kMenuX = 5, kMenuY = 8, kMenuHeight = 15, kMenuMinWidth = 32;

// The selector works on local copies; whatever it leaves in them is stored back, then the menu is
// rebuilt because its text and perhaps its width depend on them.
void RunSelectDrawing() {
    DrawingSelection& sel = TheDrawingSelection();
    std::string name = sel.DrawingName();
    std::string path = sel.DrawingPath();
    SelectDrawing(name, path, Cp(" Name der Zeichnung "));
    sel.SetDrawingName(name);
    sel.SetDrawingPath(path);
    RebuildMainMenu();
}

void RunSelectPath() {
    // The selector's title says "Zeichnungen" although the entry names the library.
    DrawingSelection& sel = TheDrawingSelection();
    std::string path = sel.LibraryPath();
    SelectPath(path, Cp(" Pfad für Zeichnungen "));
    sel.SetLibraryPath(path);
    RebuildMainMenu();
}

// A job adds itself here: its menu entry names its entry point and its start-up.
constexpr MainMenuTable kEntries{{
    {" Archivierung von Zeichnungen", help_page::Archive, ArchiveDrawing, nullptr},
    {" Bibliotheksdokumentation", help_page::Catalogue, LibraryCatalogue, InitLibraryDocumentation},
    {" Einlesen  von DXF-Dateien", help_page::ImportFile, RunDxfImport, InitDxfImport},
    {" Schreiben von DXF-Dateien", help_page::ExportName, ExportDxf, InitDxfExport},
    {" Name der Zeichnung", help_page::Selection, RunSelectDrawing, nullptr},
    {" Pfad für Bibliothek", help_page::Selection, RunSelectPath, nullptr},
}};

// The drawing specification shown in the menu: JoinPath(drawingPath, drawingName), cut to
// what the menu shows.
std::string DrawingSpecification() {
    const DrawingSelection& sel = TheDrawingSelection();
    return CutPath(JoinPath(sel.DrawingPath(), sel.DrawingName()));
}

// Takes only the first CP437 byte of fill, so fill must be a single character; each corner adds
// one more, which makes the line ScreenCols cells wide.
std::string FrameLine(const char* left, const char* fill, const char* right) {
    return Cp(left) + RepeatChar(Cp(fill)[0], ScreenCols - 2) + Cp(right);
}

}  // namespace

const MainMenuTable& MainMenuEntries() {
    return kEntries;
}

MainMenuState& MainMenu() {
    static MainMenuState state;
    return state;
}

void ResetMainMenu() {
    MainMenu() = MainMenuState{};
}

void BuildMainMenu() {
    const std::string spec = DrawingSpecification();
    RefreshWorkingCopies();
    const std::string library = TheDrawingSelection().LibraryPath();
    // Two columns stay free on either side of the longer text, which starts in column 3: a path of
    // 40 characters gives a width of 44, one of 20 gives the minimum of 32.
    const int width =
        std::max(static_cast<int>(std::max(spec.size(), library.size())) + 4, kMenuMinWidth);
    const ColourScheme& c = Colours();
    TextWindow& win = MainMenu().window;
    std::vector<std::string> items;
    for (const MainMenuEntry& e : MainMenu().entries) items.push_back(Cp(e.text));
    InitMenuWindow(win, kMenuX, kMenuY, width, kMenuHeight, static_cast<int>(items.size()),
                   c.mainMenuAttr, c.mainMenuBarAttr, items);
    const std::string rule = RepeatChar(static_cast<char>(0xC4), width - 2);
    PutWindowText(win, 7, 1, c.mainMenuTitleAttr, Cp(" Hilfsprogramme "));
    // Rows 2 to 7 between the title and this rule are six, as many as the table has entries;
    // another entry means moving this row and those below.
    PutWindowText(win, 1, 8, c.mainMenuAttr, Cp("└") + rule + Cp("┘"));
    PutWindowText(win, 3, 8, c.mainMenuTitleAttr, Cp(" ↑↓ wählen   <ESC> Ende "));
    // A blank row across the full width, frame columns included, splits the window into the menu
    // box and the selection box.
    PutWindowText(win, 1, 9, c.mainMenuAttr, std::string(static_cast<size_t>(width), ' '));
    PutWindowText(win, 1, 10, c.mainMenuAttr, Cp("┌") + rule + Cp("┐"));
    PutWindowText(win, 3, 11, c.mainMenuLabelAttr, "Zeichnung :");
    PutWindowText(win, 3, 12, c.drawingPathAttr, spec);
    PutWindowText(win, 3, 13, c.mainMenuLabelAttr, "Bibliothek :");
    PutWindowText(win, 3, 14, c.libraryPathAttr, library);
}

// The old window's area must be cleared before FreeWindow and the new build, since a shorter path
// can make the new window narrower and leave remains of the old one beside it.
void RebuildMainMenu() {
    TextWindow& win = MainMenu().window;
    Screen& s = TheScreen();
    // Both corners are inclusive, hence the -1: a window at column 5 with width 32 covers columns
    // 5 to 36.
    s.SetTextWindow(ScreenRect{win.x, win.y, win.x + win.width - 1, win.y + win.height - 1});
    s.ClearWindow();
    s.SetTextWindow(ScreenRect{});
    FreeWindow(win);
    BuildMainMenu();
    RedrawWindow(win);
}

void DrawStartScreen() {
    const ColourScheme& c = Colours();
    TheScreen().ClearWindow();
    const std::string top = FrameLine("╔", "═", "╗");
    const std::string side = FrameLine("║", " ", "║");
    const std::string separator = FrameLine("╠", "═", "╣");
    const std::string bottom = FrameLine("╚", "═", "╝");
    PutScreenText(1, 1, c.startFrameAttr, top);
    for (int row = 2; row <= 5; ++row) PutScreenText(1, row, c.startFrameAttr, side);
    PutScreenText(1, 6, c.startFrameAttr, separator);
    for (int row = 7; row <= 23; ++row) PutScreenText(1, row, c.startFrameAttr, side);
    PutScreenText(1, 24, c.startFrameAttr, bottom);
    if (MainMenu().helpAvailable)
        PutScreenText(20, 24, c.helpHintAttr, CentreText(" Hilfe : ALT-H oder SHIFT-ALT ", 40));
    PutScreenText(4, 3, c.bannerAttr, CentreText(">>>>   TARVO-CAD   <<<<", 74));
    PutScreenText(4, 4, c.bannerAttr, CentreText("Hilfsprogramme", 74));
    PutScreenText(4, 5, c.bannerAttr, CentreText("V5.05", 74));
    PutScreenText(70, 6, c.drawingPathAttr, " " + TheInstallInfo().StartScreenTextValue() + " ");
    // The menu comes last because it lies on top of the frame's side rows, which were filled with
    // blanks.
    RedrawWindow(MainMenu().window);
}

void MainMenuLoop() {
    for (;;) {
        // Set again on every turn, because the job that ran before left its own help page here.
        HelpPage() = MainMenuHelpPage;
        int status = WindowDone;
        const int choice = SelectMenuItem(MainMenu().window, &status);
        const MainMenuTable& entries = MainMenu().entries;
        // Leaving before the entry is looked up keeps the index in range and the menu's help page
        // set.
        if (choice < 1 || choice > static_cast<int>(entries.size())) return;
        const MainMenuEntry& entry = entries[static_cast<size_t>(choice - 1)];
        HelpPage() = entry.helpPage;
        entry.run();
    }
}

}  // namespace hp
