/*
 * Runs the library documentation as a windowed job and supplies the dialog through which it talks
 * to the user. LibraryCatalogue saves colours and cursor, builds the window and the format menu,
 * hands the dialog to WriteLibraryCatalogue, then undoes the set-up. The dialog is a set of
 * callbacks that capture nothing. They share the menu and the row of the sheet line through
 * LibDoc(), so both must be prepared before the run starts.
 */
#include "libdoc/catalogue_screen.h"

#include <string>

#include "frame/config.h"
#include "geom/geometry.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/keys.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace hp {
namespace {

// The job's window and its text area (inside the frame).
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr ScreenRect TextArea{6, 6, 73, 21};
// The format menu.
constexpr int MenuX = 8, MenuY = 7, MenuWidth = 27, MenuHeight = 5;

constexpr int CancelDelayMs = 1000;
constexpr int NoSheetDelayMs = 800;

Screen& Out() {
    return TheScreen();
}

// The formats in the order of the menu: the one of the command line first.
std::array<int, 3> MenuOrder() {
    // Any value other than 3 or 2 falls back to the order 4, 3, 2.
    switch (LibDoc().optionFormat) {
        case 3:
            return {3, 4, 2};
        case 2:
            return {2, 3, 4};
        default:
            return {4, 3, 2};
    }
}

void BuildFormatMenu(TextWindow& menu) {
    const ColourScheme& c = Colours();
    std::vector<std::string> items;
    for (const int format : MenuOrder()) items.push_back(" DIN A" + std::to_string(format));
    InitMenuWindow(menu, MenuX, MenuY, MenuWidth, MenuHeight, 3, c.formatMenuAttr,
                   c.formatMenuBarAttr, items);
    PutWindowText(menu, 7, 1, c.formatMenuTitleAttr, " Format ");
    PutWindowText(menu, 3, 5, c.formatMenuTitleAttr, Cp(" ↑↓ wählen  <ESC> Ende "));
}

void Cancelled() {
    Out().WriteLn("abgebrochen");
    DelayMs(CancelDelayMs);
}

// The row of the sheet line: the one after the cursor's when the first sheet begins.
int SheetRow() {
    // Zero means that no row is fixed yet. The row is stored because ShowLine moves the cursor:
    // with the cursor on row 6 the sheet line gets row 7 and the macro line row 8, and asking the
    // cursor again would give row 9.
    int& row = LibDoc().sheetRow;
    if (row == 0) row = Out().WhereY() + 1;
    return row;
}

void ShowLine(int row, std::string_view text) {
    Out().GotoXY(1, row);
    // Without this, a shorter name would leave the tail of a longer one standing.
    Out().ClearToEol();
    Out().Write(text);
}

}  // namespace

CatalogueDialog ScreenCatalogueDialog() {
    CatalogueDialog d;
    d.chooseFormat = [] {
        const int choice = SelectMenuItem(LibDoc().formatMenu);
        // The choice counts from 1 in menu order, so with optionFormat 3 the second item gives
        // format 4. The order is worked out again here, so optionFormat must not change after the
        // menu is built. Any other choice is a cancel and returns 0.
        if (choice >= 1 && choice <= 3) return MenuOrder()[static_cast<size_t>(choice - 1)];
        Cancelled();
        return 0;
    };
    d.formatChosen = [](const SheetFormat& f, const SheetLayout& l) {
        // Sizes are held in tenths of a millimetre: a width of 2100 is shown as 210. The height
        // includes one extra lineH.
        Out().WriteLn("Format : A" + std::to_string(f.number) + " ( " +
                      std::to_string(RoundToInt(f.width * 0.1)) + "*" +
                      std::to_string(RoundToInt((f.height + l.lineH) * 0.1)) + " mm )");
    };
    d.readingLibrary = [](std::string_view dir) {
        Out().WriteLn();
        Out().WriteLn("Bibliotheks-Pfad : " + std::string(dir));
        Out().WriteLn("Einlesen ..... ");
    };
    d.sortingNames = [] { Out().WriteLn("Sortieren ....."); };
    d.libraryEmpty = [] {
        MessageBox(Cp("Bibliothek enhält keine Dateien -  <ESC>"),
                   "Fehler:", KeySet{key::Esc, ' '});
    };
    d.sheetStarted = [](std::string_view path) {
        ShowLine(SheetRow(), "Erzeugung der Datei : " + std::string(path));
    };
    d.replaceSheet = [](std::string_view sheetFile) {
        const uint8_t answer =
            MessageBox(std::string(sheetFile) + Cp(" schon vorhanden ! Überschreiben (J/N) ?"),
                       "Warnung:", KeySet{'J', 'N', key::Esc});
        // N and Esc both count as a refusal.
        if (answer == 'J') return true;
        // ShowLine leaves its line open, so the cancel message needs a line break first.
        Out().WriteLn();
        Cancelled();
        return false;
    };
    d.sheetNotCreated = [](std::string_view sheetFile) {
        MessageBox(std::string(sheetFile) + " konnte nicht angelegt werden - <ESC>",
                   "Fehler:", KeySet{key::Esc, ' '});
    };
    d.macroStarted = [](std::string_view macroFile) { ShowLine(SheetRow() + 1, macroFile); };
    d.writeFailed = [] {
        MessageBox("Schreibfehler bei der Zeichnungsgenerierung - <ESC>",
                   "Fehler:", KeySet{key::Esc, ' '});
    };
    d.finished = [](int sheets, int macros) {
        // Without a sheet there is no summary and no key to wait for, just a short pause.
        if (sheets == 0) {
            DelayMs(NoSheetDelayMs);
            return;
        }
        Screen& out = Out();
        out.WriteLn();
        out.WriteLn();
        out.WriteLn("Anzahl der erzeugten Dateien LIBDOCxx.BLD : " + std::to_string(sheets));
        out.Write("Anzahl der dokumentierten Macros : " + std::to_string(macros));
        out.WriteLn();
        out.WriteLn();
        out.WriteLn("Weiter : <irgendeine Taste>");
        WaitAnyKey();
    };
    return d;
}

void LibraryCatalogue() {
    LibDocState& s = LibDoc();
    PushColours();
    PushCursor();
    const uint8_t attr = ColourDisplay() ? 0x71 : 0x70;
    const uint8_t titleAttr = 0x70;
    InitWindow(s.window, WindowX, WindowY, WindowWidth, WindowHeight, attr);
    DrawWindowFrame(s.window, attr, 1);
    PutWindowText(s.window, 7, 1, titleAttr, " Bibliotheksdokumentation ");
    ShowWindow(s.window);
    BuildFormatMenu(s.formatMenu);

    SetTextColours(1, 7, 14, 1);
    Out().SetTextWindow(TextArea);
    Out().GotoXY(1, 2);
    // Makes SheetRow take its row from this run's cursor, not from an earlier run.
    s.sheetRow = 0;

    WriteLibraryCatalogue(ScreenCatalogueDialog());

    // The menu is freed only after the run, because chooseFormat uses it. Cursor and colours are
    // popped in the reverse order of their pushes.
    FreeWindow(s.formatMenu);
    HideWindow(s.window);
    FreeWindow(s.window);
    PopCursor();
    PopColours();
}

}  // namespace hp
