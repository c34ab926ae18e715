// Main menu entries 5 and 6: choosing the drawing and the library path, typed or from
// the list, and the menu that follows the new selection at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/config.h"
#include "platform/cp437.h"
#include "scenario/harness.h"

namespace hp::test {
namespace {

// Each test writes its whole key script first, then Run() plays it, and the checks read the shots
// afterwards. One shot is taken for each key the program waits for, before that key acts, so
// r.shots[0] is the untouched start screen and a Mark names the screen that waits for the next
// scripted key.
constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanRight = 0x4D;

// The column of the main menu's top right corner (0: none).
int MenuRight(const ScreenShot& shot) {
    // Rows and columns count from 1 but the row string from 0, so column col is row[col - 1]. The
    // bytes are CP437, and the cast is needed because a signed char would hold 0xBF as a negative
    // number and match nothing.
    const std::string row = shot.RowText(8);
    for (int col = 6; col < 80; ++col)
        if (static_cast<uint8_t>(row[static_cast<size_t>(col - 1)]) == 0xBF) return col;
    return 0;
}

// The menu in the shot is as wide as the longer of spec and library plus 4 (at least
// 32), closed on the right on every frame row, with nothing of a wider menu beside it,
// and shows spec and library.
void ExpectMenu(const ScreenShot& shot, const std::string& spec, const std::string& library,
                const std::string& what) {
    // With "ZEICHNG/HAUS" (12) and "MAKROS" (6) the sum is 16, so the minimum of 32 holds and the
    // right edge is column 5 + 32 - 1 = 36. A path of 40 characters gives width 44 and column 48.
    const size_t width = std::max<size_t>(std::max(spec.size(), library.size()) + 4, 32);
    const int right = 5 + static_cast<int>(width) - 1;
    EXPECT_EQ(MenuRight(shot), right) << what;
    const auto at = [&](int row) {
        return static_cast<uint8_t>(shot.RowText(row)[static_cast<size_t>(right - 1)]);
    };
    EXPECT_EQ(at(15), 0xD9) << what;  // item box
    EXPECT_EQ(at(17), 0xBF) << what;  // status box
    EXPECT_EQ(at(22), 0xD9) << what;
    // Index right is the column after the menu's edge, and 79 - right cells end at column 79, just
    // before the outer frame in column 80. For right = 36 these are columns 37 to 79. The longer
    // path may have at most 71 characters, or the count goes negative.
    for (int row : {8, 15, 17, 22})
        EXPECT_EQ(shot.RowText(row).substr(static_cast<size_t>(right), 79 - right),
                  std::string(static_cast<size_t>(79 - right), ' '))
            << what << " row " << row;
    // The blank after the path proves that it ends there: the tail of a longer path drawn before
    // would fail the comparison.
    EXPECT_EQ(shot.RowText(19).substr(6, spec.size() + 1), spec + " ") << what;
    EXPECT_EQ(shot.RowText(21).substr(6, library.size() + 1), library + " ") << what;
}

// The list has its search pattern in its title on row 8, "*.BLD" for drawings and "*.*" for
// directories. The selector field sits on rows 22 to 24 and does not count as a list.
bool ShowsList(const ScreenShot& shot) {
    return shot.RowText(8).find("*.BLD") != std::string::npos ||
           shot.RowText(8).find("*.*") != std::string::npos;
}

// Resolves symbolic links, so a temporary directory reached through a link compares equal to the
// path the program shows. It throws if the directory does not exist.
std::string RealDir(const std::string& dir) {
    return std::filesystem::canonical(dir).string();
}

TEST(Selection, DrawingTypedInFullIsTakenWithoutTheList) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    // Read before the run, so that the last check can tell whether the program rewrote the file.
    const std::string storedSelection = ReadFile(sc.File("TRV.FIL"));
    KeyScript& keys = sc.Keys();
    keys.Entry(5);
    keys.Mark("selector");
    keys.Field(inst + "/ZEICHNG/PLATTE.BLD");
    keys.Mark("wider");
    keys.Entry(5);
    // A relative path this time: the menu has to show it as typed, and its frame has to shrink
    // from the width of the PLATTE path to that of the library path.
    keys.Field("ZEICHNG/HAUS.BLD");
    keys.Mark("narrower");
    keys.Key(kEsc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    // Fatal, because a key too many or too few would shift the marks and the checks below would
    // look at the wrong screens.
    ASSERT_EQ(r.shots.size(), keys.Next());

    const std::string library = inst + "/MAKROS";
    ExpectMenu(r.shots[0], inst + "/ZEICHNG/HAUS", library, "at start");

    // The selector: 69 columns from column 3, the title and the hint on its frame, the
    // current specification in the field.
    const ScreenShot& sel = r.Shot("selector");
    EXPECT_EQ(sel.RowText(22).substr(2, 2), "\xDA\xC4");
    EXPECT_EQ(sel.RowText(22).substr(4, 20), Cp(" Name der Zeichnung "));
    // Index 70 is column 71, the last of the 69 columns that begin at column 3.
    EXPECT_EQ(sel.RowText(22)[70], static_cast<char>(0xBF));
    // Cp turns the text into CP437, where the umlaut is one byte. That makes the hint 39 bytes
    // long, the same as its columns on the screen.
    EXPECT_EQ(sel.RowText(24).substr(4, 39), Cp(" links: Verzeichnis, rechts: bestätigt "));
    const std::string spec = inst + "/ZEICHNG/HAUS";
    // The field is 63 cells wide from column 6, filled up with underscores. The specification must
    // not be longer than that, or the unsigned subtraction wraps.
    EXPECT_EQ(sel.RowText(23).substr(5, 63), spec + std::string(63 - spec.size(), '_'));
    EXPECT_TRUE(sel.cursorVisible);
    EXPECT_EQ(sel.cursorCol, 6);
    EXPECT_EQ(sel.cursorRow, 23);

    ExpectMenu(r.Shot("wider"), inst + "/ZEICHNG/PLATTE", library, "wider");
    ExpectMenu(r.Shot("narrower"), "ZEICHNG/HAUS", library, "narrower");
    for (size_t i = 0; i < r.shots.size(); ++i) EXPECT_FALSE(ShowsList(r.shots[i])) << i;

    // The selection is global state that outlives the run. The typed text is split after its last
    // slash and the extension is dropped.
    EXPECT_EQ(TheDrawingSelection().DrawingName(), "HAUS");
    EXPECT_EQ(TheDrawingSelection().DrawingPath(), "ZEICHNG/");
    EXPECT_EQ(ReadFile(sc.File("TRV.FIL")), storedSelection);  // the selection is not saved
}

TEST(Selection, WildcardOrMissingDrawingOpensTheList) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    KeyScript& keys = sc.Keys();
    // A name without its extension names no file: the list, left with Esc.
    keys.Entry(5);
    keys.Field(inst + "/ZEICHNG/PLATTE");
    keys.Mark("missing");
    keys.Key(kEsc);
    keys.Mark("unchanged");
    // The wildcard: the list of the drawing directory; the third entry is chosen.
    keys.Entry(5);
    keys.Field(inst + "/ZEICHNG/*");
    keys.Mark("list");
    // The bar starts on "../", so two steps to the right pass HAUS.BLD and reach PLATTE.BLD.
    keys.Extended(kScanRight);
    keys.Extended(kScanRight);
    keys.Key(kEnter);
    keys.Mark("chosen");
    keys.Key(kEsc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.shots.size(), keys.Next());

    const std::string library = inst + "/MAKROS";
    const std::string hint = Cp(" Maus links = rechts: bestätigen bzw. Verz. öffnen ");
    // Both ways must lead to the same list: a name that matches no file falls back to the pattern
    // of its directory.
    for (const char* at : {"missing", "list"}) {
        const ScreenShot& shot = r.Shot(at);
        EXPECT_EQ(shot.RowText(8).substr(2, 2), "\xDA\xC4") << at;
        EXPECT_EQ(shot.RowText(8).substr(4, inst.size() + 16), " " + inst + "/ZEICHNG/*.BLD ")
            << at;
        // Three entries of 14 cells each, 42 in all, with the parent directory first.
        EXPECT_EQ(shot.RowText(9).substr(5, 42), "../           HAUS.BLD      PLATTE.BLD    ")
            << at;
        // Corner, 8 lines, the hint of 51 cells, 13 lines and corner make 74 cells, columns 3 to
        // 76.
        EXPECT_EQ(shot.RowText(19).substr(2, 74),
                  "\xC0" + std::string(8, '\xC4') + hint + std::string(13, '\xC4') + "\xD9")
            << at;
    }
    ExpectMenu(r.Shot("unchanged"), inst + "/ZEICHNG/HAUS", library, "Esc in the list");
    ExpectMenu(r.Shot("chosen"), inst + "/ZEICHNG/PLATTE", library, "chosen from the list");
    EXPECT_EQ(TheDrawingSelection().DrawingName(), "PLATTE");
    EXPECT_EQ(TheDrawingSelection().DrawingPath(), inst + "/ZEICHNG/");
}

TEST(Selection, LibraryPathIsCheckedAndShownAsTheRealDirectory) {
    struct Case {
        const char* what;
        std::string typed;  // below the installation directory unless absolute
        bool invalid;
        std::string shown;  // below the real installation directory, or the old path
    };
    // Upper and lower case are ignored when the directory is looked up, but the menu shows the
    // spelling on the disk: "/makros" becomes "/MAKROS" and "/BILDER" becomes "/bilder".
    const Case cases[] = {
        {"missing", "/FEHLT", true, ""},
        {"wrong case", "/makros", false, "/MAKROS"},
        {"upper case of a lower-case dir", "/BILDER", false, "/bilder"},
        {"relative", "zeichng", false, "/ZEICHNG"},
    };
    for (const Case& c : cases) {
        Scenario sc;
        const std::string inst = sc.InstallDir();
        std::filesystem::create_directory(sc.File("bilder"));
        KeyScript& keys = sc.Keys();
        keys.Entry(6);
        keys.Mark("selector");
        keys.Field(c.typed[0] == '/' ? inst + c.typed : c.typed);
        // For a valid path no box opens and no key lies between the two marks, so "box" and "menu"
        // name the same shot. For the invalid one Esc first closes the error box.
        keys.Mark("box");
        if (c.invalid) keys.Key(kEsc);
        keys.Mark("menu");
        keys.Key(kEsc);
        const RunResult r = sc.Run();
        ASSERT_FALSE(r.scriptExhausted) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        ASSERT_EQ(r.shots.size(), keys.Next()) << c.what;

        const ScreenShot& sel = r.Shot("selector");
        EXPECT_EQ(sel.RowText(22).substr(4, 22), Cp(" Pfad für Zeichnungen ")) << c.what;
        EXPECT_EQ(sel.RowText(22)[57], static_cast<char>(0xBF)) << c.what;
        const std::string library = inst + "/MAKROS";
        EXPECT_EQ(sel.RowText(23).substr(5, 50), library + std::string(50 - library.size(), '_'))
            << c.what;

        const bool boxShown = r.Shot("box").Text().find("ungültiger Pfad") != std::string::npos;
        EXPECT_EQ(boxShown, c.invalid) << c.what;
        if (c.invalid) {
            EXPECT_NE(r.Shot("box").Text().find("Fehler:"), std::string::npos);
        }
        // A rejected path leaves the old one exactly as stored. An accepted one is replaced by its
        // real directory, even where it was typed relative.
        const std::string shown = c.invalid ? library : RealDir(inst) + c.shown;
        ExpectMenu(r.Shot("menu"), inst + "/ZEICHNG/HAUS", shown, c.what);
        EXPECT_FALSE(ShowsList(r.Shot("menu"))) << c.what;
        EXPECT_EQ(TheDrawingSelection().LibraryPath(), shown) << c.what;
    }
}

TEST(Selection, LibraryWildcardOpensTheDirectoryList) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    std::filesystem::create_directories(sc.File("WAHL/ALT"));
    std::filesystem::create_directories(sc.File("WAHL/neu"));
    std::ofstream(sc.File("WAHL/DATEI.BLD")) << "x";  // no file in path mode
    KeyScript& keys = sc.Keys();
    keys.Entry(6);
    keys.Field(inst + "/WAHL/*");
    keys.Mark("list");
    keys.Extended(kScanRight);
    keys.Extended(kScanRight);
    keys.Key(kEnter);  // opens and accepts "neu"
    keys.Mark("menu");
    keys.Key(kEsc);
    const RunResult r = sc.Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.shots.size(), keys.Next());

    const ScreenShot& shot = r.Shot("list");
    EXPECT_EQ(shot.RowText(8).substr(4, inst.size() + 11), " " + inst + "/WAHL/*.* ");
    // Directories carry a trailing slash in the list, and DATEI.BLD must be missing from it. The
    // accepted path below has no slash at its end.
    EXPECT_EQ(shot.RowText(9).substr(5, 42), "../           ALT/          neu/          ");
    const std::string shown = RealDir(inst) + "/WAHL/neu";
    ExpectMenu(r.Shot("menu"), inst + "/ZEICHNG/HAUS", shown, "chosen from the list");
    EXPECT_EQ(TheDrawingSelection().LibraryPath(), shown);
}

}  // namespace
}  // namespace hp::test
