/*
 * Runs the library catalogue in a text window and puts its questions and progress on the screen.
 * LibraryCatalogue opens the window, builds a request from the LibDoc settings and passes
 * RunCatalogue a ScreenCatalogueQuestions, whose overrides are called back as the run reaches the
 * format, the library, the sheets and the macros. The overrides write at the cursor of the one
 * current text window and share sheetRow_ for the two progress lines. Colours and cursor are
 * pushed first and popped last, around the life of the window.
 */
#include "libdoc/catalogue_screen.h"

#include <string>

#include "frame/config.h"
#include "geom/geometry.h"
#include "libdoc/catalogue_texts.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "tui/help_pages.h"
#include "tui/keys.h"
#include "tui/menu.h"

namespace hp {
namespace {

// The job's window and its text area (inside the frame).
constexpr int WindowX = 5, WindowY = 5, WindowWidth = 70, WindowHeight = 17;
constexpr ScreenRect TextArea{6, 6, 73, 21};
// The format menu.
constexpr int MenuX = 8, MenuY = 7, MenuWidth = 27, MenuHeight = 5;

// Keeps the message readable before the window is taken down.
constexpr int CancelDelayMs = 1000;
constexpr int NoSheetDelayMs = 800;

Screen& Out() {
    return TheScreen();
}

// The formats in the order of the menu: the one of the command line first.
std::array<int, 3> MenuOrder() {
    // The menu lines and the lookup of the chosen item both use this order, so optionFormat must
    // not change between them. With 3 the menu shows A3, A4, A2, and choice 2 means format 4.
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

void ShowLine(int row, std::string_view text) {
    Out().GotoXY(1, row);
    // Without clearing, a short macro name would leave the tail of a longer one behind it.
    Out().ClearToEol();
    Out().Write(text);
}

void ErrorBox(const std::string& text) {
    MessageBox(text, "Fehler:", KeySet{key::Esc, ' '});
}

}  // namespace

// The menu is filled here, once, from the optionFormat of this moment.
ScreenCatalogueQuestions::ScreenCatalogueQuestions() {
    BuildFormatMenu(formatMenu_);
}

ScreenCatalogueQuestions::~ScreenCatalogueQuestions() {
    FreeWindow(formatMenu_);
}

int ScreenCatalogueQuestions::SheetRow() {
    // Zero means not fixed yet. The first sheet fixes the row below the text written so far: with
    // the cursor on row 9, sheets show on row 10 and macros on row 11. Asking the cursor each time
    // would let the lines creep down, since ShowLine moves it.
    if (sheetRow_ == 0) sheetRow_ = Out().WhereY() + 1;
    return sheetRow_;
}

Go ScreenCatalogueQuestions::ChooseFormat(int& format) {
    HelpPage() = help_page::Catalogue;
    const int choice = SelectMenuItem(formatMenu_);
    // Choices count from 1. Any other value leaves format untouched and stops the run before the
    // library is read.
    if (choice >= 1 && choice <= 3) {
        format = MenuOrder()[static_cast<size_t>(choice - 1)];
        return Go::On;
    }
    Cancelled();
    return Go::Stop;
}

void ScreenCatalogueQuestions::FormatChosen(const SheetFormat& f, const SheetLayout& l) {
    // Sheet lengths are in tenths of a millimetre: a width of 2970 prints as 297. The height
    // includes lineH because the heading line stands above the cell grid.
    Out().WriteLn(std::string(catalogue_text::FormatPrefix) + std::to_string(f.number) + " ( " +
                  std::to_string(RoundToInt(f.width * 0.1)) + "*" +
                  std::to_string(RoundToInt((f.height + l.lineH) * 0.1)) + " mm )");
}

void ScreenCatalogueQuestions::ReadingLibrary(std::string_view dir) {
    Out().WriteLn();
    Out().WriteLn(std::string(catalogue_text::LibraryPath) + std::string(dir));
    Out().WriteLn("Einlesen ..... ");
}

void ScreenCatalogueQuestions::SortingNames() {
    Out().WriteLn("Sortieren .....");
}

void ScreenCatalogueQuestions::LibraryEmpty() {
    ErrorBox(Cp(catalogue_text::LibraryEmpty) + " -  <ESC>");
}

void ScreenCatalogueQuestions::SheetStarted(const SheetTarget& sheet) {
    ShowLine(SheetRow(), std::string(catalogue_text::CreatingSheet) + sheet.path);
}

Go ScreenCatalogueQuestions::ReplaceSheet(const SheetTarget& sheet) {
    const uint8_t answer = MessageBox(sheet.file + Cp(" schon vorhanden ! Überschreiben (J/N) ?"),
                                      "Warnung:", KeySet{'J', 'N', key::Esc});
    // Both N and Esc end the whole run, not just this sheet; sheets finished earlier stay.
    if (answer == 'J') return Go::On;
    // ShowLine left the cursor behind the sheet's path, so the message needs a line of its own.
    Out().WriteLn();
    Cancelled();
    return Go::Stop;
}

void ScreenCatalogueQuestions::SheetNotCreated(const SheetTarget& sheet) {
    ErrorBox(sheet.file + std::string(catalogue_text::SheetNotCreated) + " - <ESC>");
}

void ScreenCatalogueQuestions::MacroStarted(std::string_view macroFile) {
    ShowLine(SheetRow() + 1, macroFile);
}

void ScreenCatalogueQuestions::WriteFailed(const SheetTarget&) {
    ErrorBox(std::string(catalogue_text::WriteFailed) + " - <ESC>");
}

void ScreenCatalogueQuestions::ShowSummary(const CatalogueResult& result) {
    // The run ended at its first sheet and the reason has already been shown, so a short pause is
    // enough. A run that stops at sheet 3 still reports the 2 sheets completed before it.
    if (result.sheets == 0) {
        DelayMs(NoSheetDelayMs);
        return;
    }
    Screen& out = Out();
    out.WriteLn();
    out.WriteLn();
    out.WriteLn(std::string(catalogue_text::SheetsWritten) + std::to_string(result.sheets));
    out.Write(std::string(catalogue_text::MacrosPlaced) + std::to_string(result.macros));
    out.WriteLn();
    out.WriteLn();
    out.WriteLn("Weiter : <irgendeine Taste>");
    WaitAnyKey();
}

void LibraryCatalogue() {
    PushColours();
    PushCursor();
    const uint8_t attr = ColourDisplay() ? 0x71 : 0x70;
    const uint8_t titleAttr = 0x70;
    TextWindow window;
    InitWindow(window, WindowX, WindowY, WindowWidth, WindowHeight, attr);
    DrawWindowFrame(window, attr, 1);
    PutWindowText(window, 7, 1, titleAttr, " Bibliotheksdokumentation ");
    ShowWindow(window);
    {
        // Lives in its own block so that its menu window is freed before the job window beneath
        // it.
        ScreenCatalogueQuestions questions;
        SetTextColours(1, 7, 14, 1);
        Out().SetTextWindow(TextArea);
        Out().GotoXY(1, 2);

        const LibDocState& s = LibDoc();
        const CatalogueRequest request{LibraryDir(), DrawingDir(), s.optionFormat,
                                       s.maxMagnification};
        const CatalogueResult result = RunCatalogue(request, questions);
        // Format 0 means cancelled and keeps the former setting. optionFormat is not changed, so
        // the next menu starts with the command line's format again.
        if (result.format != 0) SetCatalogueFormat(result.format);
        // The user's drawing is the last sheet begun, as after every run of the menu.
        if (!result.lastSheet.name.empty()) DrawingName() = result.lastSheet.name;
        // In these two cases no sheet was begun and the user has already been told; every other
        // end may have finished sheets to report.
        if (result.end != CatalogueEnd::FormatCancelled && result.end != CatalogueEnd::LibraryEmpty)
            questions.ShowSummary(result);
    }  // the format menu is released
    HideWindow(window);
    FreeWindow(window);
    PopCursor();
    PopColours();
}

}  // namespace hp
