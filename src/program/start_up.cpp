#include "program/start_up.h"

#include "frame/config.h"
#include "frame/fonts.h"
#include "frame/frame_screen.h"
#include "geom/geometry.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "program/main_menu.h"
#include "tui/help.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/window.h"

namespace hp {
namespace {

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
    InitHelp();
    MainMenu().helpAvailable = HelpAvailable();
}

// Step 3: the configuration.
void StartConfiguration() {
    InstallExitHandler(ConfigExitHandler);
    SetConfigurationColours();
    LoadInstallation();
    DefaultInputExitKeys() = InputExitKeys();
}

}  // namespace

void LoadInstallation() {
    LoadDrawingSelection();
    CheckWorkPaths();
    LoadInstallInfo();
    // SHXUSE.TAB, the character sets, the width tables and the sine table, whose step
    // ends with the check for 50000 free bytes.
    LoadFontsAtStartUp();
}

// The jobs start in the reverse order of the menu (the DXF export, the import, the
// library documentation), so that at the end the import's exit handler runs before the
// export's.
void StartJobs() {
    const MainMenuTable& entries = MainMenu().entries;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (e->init) e->init();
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

}  // namespace hp
