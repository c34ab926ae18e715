#include "program/run_program.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "drawing/macro_list.h"
#include "dxfout/dxf_writer.h"
#include "dxfout/entity_writers.h"
#include "dxfout/export.h"
#include "drawing/level_assignment.h"
#include "dxfin/import_job.h"
#include "dxfin/meta_items.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "frame/fonts.h"
#include "geom/geometry.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/terminal_console.h"
#include "platform/terminal_render.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"
#include "tui/selectors.h"
#include "tui/window.h"

namespace hp {
namespace {

constexpr int kMenuX = 5, kMenuY = 8, kMenuHeight = 15, kMenuMinWidth = 32;
constexpr int kMenuItemCount = 6;

// Text colour of the configuration: yellow on a colour display, white otherwise; the
// line input gets the same foreground on black.
void SetConfigurationColours() {
    const int fg = ColourDisplay() ? 14 : 15;
    TheScreen().SetTextAttr(MakeAttr(fg, 0));
    CurrentInputColours() = InputColours{fg, 0};
}

// Step 1: the text user interface.
void StartTextUserInterface() {
    InstallExitHandler(RestoreScreenAtExit);
    InitScreen();
    InitMouse();
    // The help viewer opens its help file and prepares its window here, and sets
    // MainMenu().helpAvailable when the file could be opened.
}

// Step 3: the configuration.
void StartConfiguration() {
    InstallExitHandler(ConfigExitHandler);
    SetConfigurationColours();
    LoadDrawingSelection();
    CheckWorkPaths();
    LoadInstallInfo();
    // SHXUSE.TAB, the character sets, the width tables and the sine table, whose step
    // ends with the check for 50000 free bytes.
    LoadFontsAtStartUp();
    DefaultInputExitKeys() = InputExitKeys();
}

// Steps 4 to 6: the jobs' start-up.
void StartJobs() {
    // DXF export: the default level-to-layer table (installation record, LAYERS.DEF) and
    // its exit handler that closes a drawing file left open.
    InitDxfExport();
    // DXF import: the exit handler that removes its temporary files.
    InitDxfImport();
    // Library documentation: sheet format DIN A4, then the command line options.
}

void StartUp(const std::vector<std::string>& args) {
    Config().commandLine = args;
    StartTextUserInterface();
    InitGeometryConstants();
    StartConfiguration();
    StartJobs();
    AdaptColourScheme();
    BuildMainMenu();
    DrawStartScreen();
}

std::string FrameLine(const char* left, const char* fill, const char* right) {
    return Cp(left) + RepeatChar(Cp(fill)[0], ScreenCols - 2) + Cp(right);
}

// Jobs of the menu entries.
void RunArchive() {
    // ArchiveDrawing
}
void RunLibraryDocumentation() {
    // LibraryCatalogue
}
void RunDxfImportJob() {
    RunDxfImport();
}
void RunDxfExportJob() {
    ExportDxf();
}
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

}  // namespace

MainMenuState& MainMenu() {
    static MainMenuState state;
    return state;
}

std::vector<std::string> MainMenuItems() {
    return {Cp(" Archivierung von Zeichnungen"), Cp(" Bibliotheksdokumentation"),
            Cp(" Einlesen  von DXF-Dateien"),    Cp(" Schreiben von DXF-Dateien"),
            Cp(" Name der Zeichnung"),           Cp(" Pfad für Bibliothek")};
}

std::string DrawingSpecification() {
    const DrawingSelection& sel = TheDrawingSelection();
    return JoinPath(sel.DrawingPath(), sel.DrawingName());
}

void BuildMainMenu() {
    const std::string spec = DrawingSpecification();
    RefreshWorkingCopies();
    const std::string library = TheDrawingSelection().LibraryPath();
    const int width =
        std::max(static_cast<int>(std::max(spec.size(), library.size())) + 4, kMenuMinWidth);
    const ColourScheme& c = Colours();
    TextWindow& win = MainMenu().window;
    InitMenuWindow(win, kMenuX, kMenuY, width, kMenuHeight, kMenuItemCount, c.mainMenuAttr,
                   c.mainMenuBarAttr, MainMenuItems());
    const std::string rule = RepeatChar(static_cast<char>(0xC4), width - 2);
    PutWindowText(win, 7, 1, c.mainMenuTitleAttr, Cp(" Hilfsprogramme "));
    PutWindowText(win, 1, 8, c.mainMenuAttr, Cp("└") + rule + Cp("┘"));
    PutWindowText(win, 3, 8, c.mainMenuTitleAttr, Cp(" ↑↓ wählen   <ESC> Ende "));
    PutWindowText(win, 1, 9, c.mainMenuAttr, std::string(static_cast<size_t>(width), ' '));
    PutWindowText(win, 1, 10, c.mainMenuAttr, Cp("┌") + rule + Cp("┐"));
    PutWindowText(win, 3, 11, c.mainMenuLabelAttr, "Zeichnung :");
    PutWindowText(win, 3, 12, c.drawingPathAttr, spec);
    PutWindowText(win, 3, 13, c.mainMenuLabelAttr, "Bibliothek :");
    PutWindowText(win, 3, 14, c.libraryPathAttr, library);
}

void RebuildMainMenu() {
    TextWindow& win = MainMenu().window;
    Screen& s = TheScreen();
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
    RedrawWindow(MainMenu().window);
}

void RunMenuEntry(int choice) {
    switch (choice) {
        case 1:
            RunArchive();
            break;
        case 2:
            RunLibraryDocumentation();
            break;
        case 3:
            RunDxfImportJob();
            break;
        case 4:
            RunDxfExportJob();
            break;
        case 5:
            RunSelectDrawing();
            break;
        case 6:
            RunSelectPath();
            break;
        default:
            break;
    }
}

void MainMenuLoop() {
    for (;;) {
        HelpPage() = MainMenuHelpPage;
        int status = WindowDone;
        const int choice = SelectMenuItem(MainMenu().window, &status);
        HelpPage() = MenuHelpPages[static_cast<size_t>(std::clamp(choice, 0, 6))];
        if (choice == 0) return;
        RunMenuEntry(choice);
    }
}

int RunProgram(const std::vector<std::string>& args) {
    int status = 0;
    try {
        StartUp(args);
        MainMenuLoop();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    RunExitHandlers();
    // A run-time error is reported after the exit handlers, on the cleared screen.
    if (RunTimeErrorCode() != 0) TheScreen().WriteLn(RunTimeErrorReport());
    return status;
}

namespace {

// A line for the shell, in UTF-8 or, when the locale is not UTF-8, in ASCII look-alikes.
void PrintToShell(std::string_view cp437) {
    std::string text;
    if (DetectTerminalTraits().utf8) {
        text = Cp437ToUtf8(cp437);
    } else {
        for (char c : cp437) text.push_back(AsciiLookAlike(static_cast<uint8_t>(c)));
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int MainOnTerminal(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Cp(argv[i]));
    if (!HaveTerminal()) {
        PrintToShell(Cp("Hilfsprogramme benötigt ein Terminal mit mindestens 80 x 25 Zeichen"));
        return 1;
    }
    std::string error;
    std::unique_ptr<TerminalConsole> terminal = OpenTerminal(error);
    if (!terminal) {
        std::fprintf(stderr, "Hilfsprogramme: %s\n", error.c_str());
        return 1;
    }
    SetBackend(std::move(terminal));
    const int status = RunProgram(args);
    RestoreTerminal();
    SetBackend(nullptr);
    // The screen is gone with the terminal's alternate screen: the one-line report of a
    // run-time error goes to the shell.
    if (RunTimeErrorCode() != 0) PrintToShell(RunTimeErrorReport());
    return status;
}

void ResetMainMenu() {
    MainMenu() = MainMenuState{};
}

void ResetAllModules() {
    ResetProgramEnd();
    ResetFiles();
    SetMemoryBudget(-1);
    ResetWindowState();
    ResetKeyInput();
    ResetGeometry();
    ResetErrorState();
    ResetConfig();
    ResetFonts();
    ResetLineInput();
    ResetSelectors();
    ResetMacroList();
    ResetLevelAssignment();
    ResetDxfOut();
    ResetEntityWriters();
    ResetDxfExport();
    ResetDxfImportJob();
    ResetMainMenu();
    TheScreen().Reset();
}

}  // namespace hp
