// Start-up, the start screen with the main menu, leaving with Esc, and the fatal ends of
// start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "drawing/real6.h"
#include "frame/config.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "program/main_menu.h"
#include "program/modules.h"
#include "scenario/harness.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace hp::test {
namespace {

// Scan codes of the arrow keys, sent with Extended(). Most tests here play keys through a
// Scenario, while two draw straight onto the global screen and must reset the modules themselves
// first.
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50;

// The start screen of the demo installation with TRV.FIL naming ZEICHNG/HAUS and MAKROS.
const char* const kStartScreen[25] = {
    R"(╔══════════════════════════════════════════════════════════════════════════════╗)",
    R"(║                                                                              ║)",
    R"(║                           >>>>   TARVO-CAD   <<<<                            ║)",
    R"(║                                Hilfsprogramme                                ║)",
    R"(║                                    V5.05                                     ║)",
    R"(╠════════════════════════════════════════════════════════════════════ Demo ════╣)",
    R"(║                                                                              ║)",
    R"(║   ┌───── Hilfsprogramme ─────────┐                                           ║)",
    R"(║   │ Archivierung von Zeichnungen │                                           ║)",
    R"(║   │ Bibliotheksdokumentation     │                                           ║)",
    R"(║   │ Einlesen  von DXF-Dateien    │                                           ║)",
    R"(║   │ Schreiben von DXF-Dateien    │                                           ║)",
    R"(║   │ Name der Zeichnung           │                                           ║)",
    R"(║   │ Pfad für Bibliothek          │                                           ║)",
    R"(║   └─ ↑↓ wählen   <ESC> Ende ─────┘                                           ║)",
    R"(║                                                                              ║)",
    R"(║   ┌──────────────────────────────┐                                           ║)",
    R"(║   │ Zeichnung :                  │                                           ║)",
    R"(║   │ ZEICHNG/HAUS                 │                                           ║)",
    R"(║   │ Bibliothek :                 │                                           ║)",
    R"(║   │ MAKROS                       │                                           ║)",
    R"(║   └──────────────────────────────┘                                           ║)",
    R"(║                                                                              ║)",
    R"(╚══════════════════      Hilfe : ALT-H oder SHIFT-ALT      ════════════════════╝)",
    R"(                                                                                )",
};

// The row of the highlight bar in a menu shot (0: none).
int BarRow(const ScreenShot& shot) {
    // Rows 9 to 14 hold the six entries. The bar is recognised by its attribute 0x70 in column 6,
    // the first cell inside the menu frame.
    for (int row = 9; row <= 14; ++row)
        if (shot.AttrAt(6, row) == 0x70) return row;
    return 0;
}

// Binary mode keeps the "\r\n" of the caller as it is, and an existing file is replaced.
void WriteText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Looks at the heading on row 4, not at the menu title on row 8, which holds the same word.
bool ShowsStartScreen(const ScreenShot& shot) {
    return shot.RowUtf8(4).find("Hilfsprogramme") != std::string::npos;
}

TEST(Startup, StartScreenOnAColourDisplay) {
    Scenario sc;
    // Relative paths make the expected screen independent of the directory the test installation
    // lies in.
    sc.WriteSelection("HAUS", "ZEICHNG", "MAKROS");
    sc.Console().Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    ASSERT_EQ(r.shots.size(), 1u);
    const ScreenShot& shot = r.shots[0];
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(shot.RowUtf8(row), kStartScreen[row - 1]) << "row " << row;
    // The arrows are the CP437 codes 0x18 and 0x19, which are control characters in ASCII. The raw
    // bytes are checked as well, because the comparison above sees them after the conversion to
    // UTF-8.
    EXPECT_EQ(static_cast<uint8_t>(shot.RowText(15)[7]), 0x18);
    EXPECT_EQ(static_cast<uint8_t>(shot.RowText(15)[8]), 0x19);
    // One or two cells for each differently coloured part. The low four bits are the text colour
    // and the high ones the background, so 0x0E is yellow on black and 0x70 is the black on grey
    // bar, which fills columns 6 to 35 between the frame cells at 5 and 36.
    const struct {
        int col, row;
        uint8_t attr;
        const char* what;
    } cells[] = {
        {1, 1, 0x07, "frame"},
        {80, 24, 0x07, "frame"},
        {29, 3, 0x0A, "banner"},
        {38, 5, 0x0A, "banner"},
        {70, 6, 0x0C, "row 6 text"},
        {75, 6, 0x0C, "row 6 text"},
        {5, 8, 0x02, "menu frame"},
        {11, 8, 0x0E, "title"},
        {6, 9, 0x70, "bar"},
        {35, 9, 0x70, "bar"},
        {5, 9, 0x02, "menu frame"},
        {6, 10, 0x02, "item"},
        {7, 15, 0x0E, "key hint"},
        {5, 16, 0x02, "blank row"},
        {7, 18, 0x0E, "label"},
        {7, 19, 0x0C, "drawing"},
        {7, 20, 0x0E, "label"},
        {7, 21, 0x07, "library"},
        {36, 22, 0x02, "menu frame"},
        {1, 25, 0x0E, "status line, cleared in the configuration's text colour"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(shot.AttrAt(c.col, c.row), c.attr) << c.what << " " << c.col << "," << c.row;
    EXPECT_FALSE(shot.cursorVisible);
}

TEST(Startup, MonochromeUsesOnlyTheThreeAttributes) {
    Scenario sc;
    sc.Console().SetDisplay({7, true});
    sc.Console().Key(27);
    const RunResult r = sc.Run();
    ASSERT_EQ(r.shots.size(), 1u);
    const ScreenShot& shot = r.shots[0];
    // Gathering the attributes in a set reports a wrong one once and not for each cell that has
    // it.
    std::set<int> seen;
    for (const Cell& cell : shot.cells) seen.insert(cell.attr);
    for (int attr : seen) EXPECT_TRUE(attr == 0x0F || attr == 0x07 || attr == 0x70) << attr;
    EXPECT_EQ(shot.AttrAt(1, 1), 0x0F);   // frame
    EXPECT_EQ(shot.AttrAt(6, 9), 0x70);   // bar
    EXPECT_EQ(shot.AttrAt(7, 19), 0x07);  // drawing
}

TEST(Startup, MenuWidthFollowsTheLongerPath) {
    const std::string dir49(49, 'Z');
    // The width is the longer path plus 4: 49 + 1 + 14 = 64 characters give 68, a library path of
    // 49 gives 53, and two empty paths fall back to the minimum of 32. The right edges are then
    // columns 72, 57 and 36.
    const struct {
        std::string name, drawingPath, libraryPath, spec;
        int width;
    } cases[] = {
        {"GRUNDRISS12345", dir49, "MAKROS", dir49 + "/GRUNDRISS12345", 68},
        {"HAUS", "ZEICHNG", dir49, "ZEICHNG/HAUS", 53},
        {"", "", "", "", 32},
    };
    for (const auto& c : cases) {
        Scenario sc;
        // The directory has to exist before the run, because start-up ends with an error when a
        // selected path is missing.
        std::filesystem::create_directories(sc.File(dir49));
        sc.WriteSelection(c.name, c.drawingPath, c.libraryPath);
        sc.Console().Key(27);
        const RunResult r = sc.Run();
        ASSERT_EQ(r.shots.size(), 1u) << c.spec;
        const ScreenShot& shot = r.shots[0];
        const int right = 5 + c.width - 1;
        EXPECT_EQ(Cp437ToUtf8(shot.RowText(8).substr(static_cast<size_t>(right - 1), 1)), "┐")
            << c.spec;
        EXPECT_EQ(Cp437ToUtf8(shot.RowText(22).substr(static_cast<size_t>(right - 1), 1)), "┘")
            << c.spec;
        // With an empty specification this still checks that the first cell of the line is blank.
        EXPECT_EQ(shot.RowText(19).substr(6, c.spec.size() + 1), c.spec + " ") << c.spec;
        // The name is cut to ten characters here, "GRUNDRISS1" for the first case, while the menu
        // shows all fourteen.
        EXPECT_EQ(DrawingName(), c.name.substr(0, 10));
    }
}

TEST(Startup, BarWrapsAndStartsOnTheFirstItemAfterAJob) {
    Scenario sc;
    VirtualConsole& vc = sc.Console();
    vc.Extended(kScanUp);    // first -> last
    vc.Extended(kScanDown);  // last -> first
    // From the first entry four steps down reach the fifth, on row 13.
    for (int i = 0; i < 4; ++i) vc.Extended(kScanDown);
    vc.Key(13);  // entry 5, the drawing selector
    vc.Key(27);  // leaves the field, which opens the list
    vc.Key(27);  // leaves the list
    vc.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    // Ten keys give ten shots, and r.shots[n] is the screen after n keys: index 1 follows the Up
    // key, index 2 the Down key and index 6 the last of the four steps.
    ASSERT_EQ(r.shots.size(), 10u);
    EXPECT_EQ(BarRow(r.shots[0]), 9);
    EXPECT_EQ(BarRow(r.shots[1]), 14);
    EXPECT_EQ(BarRow(r.shots[2]), 9);
    EXPECT_EQ(BarRow(r.shots[3]), 10);
    EXPECT_EQ(BarRow(r.shots[6]), 13);
    // after the job the menu waits again with the bar on the first item
    EXPECT_EQ(BarRow(r.shots.back()), 9);
    // The heading stays visible even while the selector or its list is open over the screen.
    for (const ScreenShot& shot : r.shots) EXPECT_TRUE(ShowsStartScreen(shot));
}

// Each entry runs its job with the entry's help page; the menu waits with page 84.
TEST(Startup, EntriesRunTheirJobsWithTheirHelpPages) {
    // Static, so that the lambdas below reach it without a capture. It is cleared first because a
    // repeated run of the test in the same process would find the old pages.
    static std::vector<int> pages;
    pages.clear();
    Scenario sc;
    // Replaces the job of every entry with one that records the current help page, so no real job
    // runs and no further keys are needed between the entries.
    sc.BeforeRun([] {
        for (MainMenuEntry& e : MainMenu().entries) e.run = [] { pages.push_back(HelpPage()); };
    });
    KeyScript& keys = sc.Keys();
    for (int entry = 1; entry <= 6; ++entry) keys.Entry(entry);
    keys.Key(27);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    // In the order of the entries, not of the pages: the third entry has page 89 and the fourth
    // 87, and both selection entries share page 3.
    EXPECT_EQ(pages, (std::vector<int>{85, 86, 89, 87, 3, 3}));
    EXPECT_EQ(HelpPage(), 84);
}

TEST(Startup, EscEndsWithAClearedScreenAndTheCursorBack) {
    Scenario sc;
    sc.Console().Key(27);
    const RunResult r = sc.Run();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.scriptExhausted);
    // The final screen is taken after the program has ended, unlike the shots, which belong to the
    // waits for keys.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.final.RowText(row), std::string(80, ' '));
    EXPECT_TRUE(r.final.cursorVisible);
    EXPECT_EQ(r.final.cursorCol, 1);
    EXPECT_EQ(r.final.cursorRow, 1);
    // Compares the directories themselves and not their spelling, so a link in the path makes no
    // difference.
    EXPECT_TRUE(std::filesystem::equivalent(r.cwdAfter, sc.InstallDir()));
}

TEST(Startup, FatalErrorsBeforeTheStartScreen) {
    // Each case damages a fresh installation through spoil and then expects the exit status and
    // the message of the step that notices it.
    const struct {
        const char* what;
        std::function<void(Scenario&)> spoil;
        int status;
        const char* message;
    } cases[] = {
        {"no TRV.FIL", [](Scenario& sc) { std::filesystem::remove(sc.File("TRV.FIL")); }, 11,
         "TRV.FIL nicht gefunden "},
        {"no TRV.INF", [](Scenario& sc) { std::filesystem::remove(sc.File("TRV.INF")); }, 9,
         "TRV.INF nicht gefunden"},
        {"no library", [](Scenario& sc) { sc.WriteSelection("HAUS", "ZEICHNG", "FEHLT"); }, 13,
         "Zeichnungs-/Macro-Pfad ungültig"},
        {"no drawing dir",
         [](Scenario& sc) {
             // Both paths are absolute and the library is the right one, so the missing drawing
             // directory is the sole fault.
             sc.WriteSelection("HAUS", sc.InstallDir() + "/FEHLT", sc.InstallDir() + "/MAKROS");
         },
         13, "Zeichnungs-/Macro-Pfad ungültig"},
        {"no SHXUSE.TAB", [](Scenario& sc) { std::filesystem::remove(sc.File("SHXUSE.TAB")); }, 22,
         "Lesefehler beim Lesen SHXUSE.TAB"},
        {"no character set", [](Scenario& sc) { std::filesystem::remove(sc.File("TRV2.CHR")); }, 3,
         "Zeichensatz nicht gefunden"},
        {"bad width file", [](Scenario& sc) { WriteText(sc.File("DEFAULT.SWD"), "0;210\r\n"); },
         103, "Lesefehler/Format-Fehler in Zeichbreiten-Datei"},
        // Several faults at once: the first step of start-up that meets one reports it.
        {"TRV.FIL before TRV.INF",
         [](Scenario& sc) {
             // These pairs fix the order of the checks: TRV.FIL (11), the selected paths (13),
             // TRV.INF (9), SHXUSE.TAB (22), the character sets (3) and the width files (103). If
             // start-up steps are moved, the later fault of a pair is reported and its case fails.
             std::filesystem::remove(sc.File("TRV.FIL"));
             std::filesystem::remove(sc.File("TRV.INF"));
         },
         11, "TRV.FIL nicht gefunden "},
        {"paths before TRV.INF",
         [](Scenario& sc) {
             // The path fault has to win although TRV.INF is missing too, so status 13 comes
             // before 9.
             sc.WriteSelection("HAUS", "ZEICHNG", "FEHLT");
             std::filesystem::remove(sc.File("TRV.INF"));
         },
         13, "Zeichnungs-/Macro-Pfad ungültig"},
        {"TRV.INF before SHXUSE.TAB",
         [](Scenario& sc) {
             std::filesystem::remove(sc.File("TRV.INF"));
             std::filesystem::remove(sc.File("SHXUSE.TAB"));
         },
         9, "TRV.INF nicht gefunden"},
        {"SHXUSE.TAB before the character sets",
         [](Scenario& sc) {
             std::filesystem::remove(sc.File("SHXUSE.TAB"));
             // The single fault above removes TRV2.CHR and this pair TRV.CHR; the loss of either
             // ends with status 3 when nothing fails earlier.
             std::filesystem::remove(sc.File("TRV.CHR"));
         },
         22, "Lesefehler beim Lesen SHXUSE.TAB"},
        {"character sets before the width files",
         [](Scenario& sc) {
             std::filesystem::remove(sc.File("TRV.CHR"));
             WriteText(sc.File("DEFAULT.SWD"), "0;210\r\n");
         },
         3, "Zeichensatz nicht gefunden"},
    };
    for (const auto& c : cases) {
        Scenario sc;
        // The damage must be done before Run(), which reads the installation.
        c.spoil(sc);
        // One key answers the request below the message. If the program waited again, the script
        // would run out and the test would fail.
        sc.Console().Key(' ');
        const RunResult r = sc.Run();
        EXPECT_FALSE(r.scriptExhausted) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        ASSERT_EQ(r.shots.size(), 1u) << c.what;
        const ScreenShot& report = r.shots[0];
        EXPECT_EQ(report.RowText(1), std::string(80, ' ')) << c.what;
        // The padding is counted in CP437 bytes, one for each column. "Zeichnungs-/Macro-Pfad
        // ungültig" covers 31 columns but has 32 bytes in UTF-8, so its own size would give one
        // blank too few.
        EXPECT_EQ(report.RowUtf8(2), c.message + std::string(80 - Cp(c.message).size(), ' '))
            << c.what;
        EXPECT_EQ(report.RowText(3).substr(0, 28), "Weiter : Irgendeine Taste ! ") << c.what;
        EXPECT_EQ(report.AttrAt(1, 2), 0x0F) << c.what;
        EXPECT_TRUE(std::filesystem::equivalent(r.cwdAfter, sc.InstallDir())) << c.what;
        EXPECT_TRUE(r.final.cursorVisible) << c.what;
    }
}

// A file that exists but is too short ends differently from a missing one: status 100 in place of
// 9, the message on row 1 in place of row 2, and no wait for a key, which is why no key is
// scripted.
TEST(Startup, ShortInstallationRecordIsARunTimeError) {
    Scenario sc;
    // The whole record is read first, as the file is then removed and written again with its first
    // 1140 bytes.
    const std::string info = ReadFile(sc.File("TRV.INF"));
    std::filesystem::remove(sc.File("TRV.INF"));
    std::ofstream(sc.File("TRV.INF"), std::ios::binary) << info.substr(0, 1140);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 100);
    EXPECT_TRUE(r.shots.empty());  // nothing waited for a key
    EXPECT_EQ(r.final.RowText(1).substr(0, 56),
              "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei TRV.INF ");
}

TEST(Startup, HelpHintOnlyWithHelp) {
    // No Scenario here: the modules are global, so whatever an earlier test left in them has to go
    // before the menu is built.
    ResetAllModules();
    MainMenu().helpAvailable = true;
    BuildMainMenu();
    DrawStartScreen();
    // The hint has 30 characters and is centred in 40, with 5 blanks on each side, in columns 20
    // to 59. The colour is checked at both ends, and the cells at 19 and 60 must still be the
    // double line of the frame.
    const std::string hint = CentreText(" Hilfe : ALT-H oder SHIFT-ALT ", 40);
    EXPECT_EQ(TheScreen().RowText(24).substr(19, 40), hint);
    EXPECT_EQ(TheScreen().Get(20, 24).attr, 0x31);
    EXPECT_EQ(TheScreen().Get(59, 24).attr, 0x31);
    EXPECT_EQ(TheScreen().Get(19, 24).ch, 0xCD);
    EXPECT_EQ(TheScreen().Get(60, 24).ch, 0xCD);
}

TEST(Startup, RebuiltMenuLeavesNoRemainsOfTheWiderOne) {
    ResetAllModules();
    TheDrawingSelection().SetDrawingName("HAUS");
    TheDrawingSelection().SetDrawingPath(std::string(60, 'P'));
    BuildMainMenu();
    DrawStartScreen();
    // Fatal, because without a wide menu on the screen the blank cells checked further down would
    // prove nothing. Its corner is at column 72.
    ASSERT_EQ(TheScreen().Get(5 + 68 - 1, 8).ch, 0xBF);
    TheDrawingSelection().SetDrawingPath("KURZ");
    // The start screen is not drawn again, so the rebuild itself has to wipe columns 37 to 79 of
    // the wider menu.
    RebuildMainMenu();
    const std::string row8 = TheScreen().RowText(8);
    EXPECT_EQ(static_cast<uint8_t>(row8[35]), 0xBF);  // the new corner at column 36
    EXPECT_EQ(row8.substr(36, 43), std::string(43, ' '));
    EXPECT_EQ(TheScreen().RowText(19).substr(6, 10), "KURZ/HAUS ");
    // The rebuild must also leave the text window at its default, or later output would land in
    // the area of the menu.
    EXPECT_EQ(TheScreen().TextWindow(), ScreenRect{});
}

TEST(Startup, DemoInstallationRecords) {
    Scenario sc;
    const std::string info = ReadFile(sc.File("TRV.INF"));
    ASSERT_EQ(info.size(), InstallInfoSize);
    // The length 6 has to be given for these byte strings: the one for 1.0 contains zero bytes,
    // and a string built without it would end at the first of them.
    EXPECT_EQ(info.substr(10, 6), std::string("\x7D\xCD\xCC\xCC\xCC\x4C", 6));   // 0.1
    EXPECT_EQ(info.substr(957, 6), std::string("\x81\x00\x00\x00\x00\x00", 6));  // 1.0
    EXPECT_EQ(ReadFile(sc.File("TRV.FIL")).size(), DrawingSelectionSize);
    EXPECT_TRUE(std::filesystem::is_directory(sc.File("ZEICHNG")));
    EXPECT_TRUE(std::filesystem::is_directory(sc.File("MAKROS")));
}

}  // namespace
}  // namespace hp::test
