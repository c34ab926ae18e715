// The loaders of the installation files on arbitrary contents: the first byte chooses the
// file (TRV.FIL, TRV.INF, a character set, SHXUSE.TAB, a width file, LAYERS.DEF, TARVO.HLP),
// the rest is its contents. Each loader either takes the file or ends the program the way
// it does for a bad file; what it took is then used as the program would use it.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/level_assignment.h"
#include "frame/config.h"
#include "frame/fonts.h"
#include "fuzz_support.h"
#include "platform/virtual_console.h"
#include "program/main_menu.h"
#include "tui/help.h"
#include "tui/keys.h"

namespace {

using hp::fuzz::RunGuarded;
using hp::fuzz::Scratch;

void LoadSelection(std::string_view contents) {
    Scratch::Get().Write("TRV.FIL", contents);
    RunGuarded([] {
        hp::LoadDrawingSelection();
        hp::RefreshWorkingCopies();
        hp::BuildMainMenu();
        hp::DrawStartScreen();
    });
}

void LoadInstallation(std::string_view contents) {
    Scratch::Get().Write("TRV.INF", contents);
    RunGuarded([] {
        hp::LoadInstallInfo();
        (void)hp::TheInstallInfo().StartScreenTextValue();
        (void)hp::TheInstallInfo().CharSetFileName();
        hp::InitLevelAssignment();
    });
}

void LoadCharacterSet(std::string_view contents) {
    Scratch::Get().Write("TRV.CHR", contents);
    RunGuarded([] {
        hp::LoadCharSet("TRV.CHR", 1);
        hp::LoadCharSet("TRV.CHR", 2);
        std::string all;
        for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
        for (uint8_t flags = 0; flags < 8; ++flags) (void)hp::TextWidth(flags, all);
    });
}

void LoadStyles(std::string_view contents) {
    Scratch::Get().Write("SHXUSE.TAB", contents);
    RunGuarded([] {
        hp::LoadShxUse();
        for (int font = 0; font < 3; ++font) {
            std::string text;
            hp::StyleOfFont(font, hp::StyleField{}, text);
        }
        (void)hp::TextStyleNumber("STANDARD");
    });
}

void LoadWidths(std::string_view contents) {
    // The same contents as the default widths and as both DXF font width files.
    for (const char* name : {"DEFAULT.SWD", "ROMANS.SWD", "ROMANC.SWD"})
        Scratch::Get().Write(name, contents);
    RunGuarded([] {
        hp::FontWidthFile1() = "ROMANS.SWD";
        hp::FontWidthFile2() = "ROMANC.SWD";
        hp::LoadSourceFontWidths();
    });
}

void LoadLayers(std::string_view contents) {
    Scratch::Get().Write("LAYERS.DEF", contents);
    RunGuarded([] { hp::InitLevelAssignment(); });
}

void LoadHelp(std::string_view contents, hp::VirtualConsole& vc) {
    Scratch::Get().Write("TARVO.HLP", contents);
    // The viewer pages through the file and leaves.
    for (int i = 0; i < 3; ++i) vc.Extended(0x51);
    vc.Key('Z');
    vc.Extended(0x49);
    vc.Key(27);
    RunGuarded([] {
        hp::InitHelp();
        hp::HelpPage() = 0;
        hp::ShowHelp();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    hp::VirtualConsole& vc = hp::fuzz::FreshRun();
    const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 7) {
        case 0:
            LoadSelection(contents);
            break;
        case 1:
            LoadInstallation(contents);
            break;
        case 2:
            LoadCharacterSet(contents);
            break;
        case 3:
            LoadStyles(contents);
            break;
        case 4:
            LoadWidths(contents);
            break;
        case 5:
            LoadLayers(contents);
            break;
        default:
            LoadHelp(contents, vc);
            break;
    }
    return 0;
}
