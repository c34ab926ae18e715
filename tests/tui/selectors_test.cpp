/*
 * Runs the file and directory selectors on real temporary directories and a virtual console, then
 * checks the screens they drew, the values they gave back and the state they left behind. Keys are
 * queued before the call, because a selector runs to its end on that script; Shots() holds the
 * screens along the way, TheScreen() the one that remains. Table tests call SetUp() again inside
 * their loop so that a case starts with its own script and screens. The working directory belongs
 * to the whole process, so the fixture records it first and compares it at the end.
 */
#include "tui/selectors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/window.h"

namespace hp {
namespace {

// The colour that marks the highlighted list cell; HighlightedCell() finds the cursor by this
// attribute alone.
constexpr uint8_t kBarAttr = 0x5E;

// Gives the form a path takes once a selector has changed into it, with symbolic links and ".."
// resolved. The path has to exist, because canonical() throws otherwise.
std::string Real(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

// Zero padding makes the sorted order of the names equal their numeric order: E002 comes before
// E010, whereas E2 would come after E10. This holds up to 999.
std::string Numbered(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "E%03d", n);
    return name;
}

// Keeps one temporary directory per test and a console that SetUp() can renew several times within
// it. Files written before a loop over cases are therefore still there in the later cases.
class SelectorsTest : public ::testing::Test {
  protected:
    // Besides the framework, tests with a table call this by hand for a case. Such a call also
    // records the working directory anew, so whatever is current at that moment becomes what
    // TearDown() expects.
    void SetUp() override {
        vc = &UseVirtualConsole();
        ResetThroughTui();
        InitMouse();
        cwd = std::filesystem::current_path().string();
    }
    // Faults go first, so that one injected by this test cannot reach the next.
    void TearDown() override {
        ClearFaults();
        EXPECT_EQ(std::filesystem::current_path().string(), cwd);  // always changed back
    }

    // List cell k of the page (0..49): its text, trimmed, and whether it is highlighted.
    static std::string CellText(const ScreenShot& shot, int k) {
        // Five cells lie in a row, 14 columns apart, and the first row is 9. Cell 7 is thus on row
        // 10 at string offset 5 + 14 * 2 = 33, with 13 characters of text.
        std::string t = shot.RowText(9 + k / 5).substr(static_cast<size_t>(5 + 14 * (k % 5)), 13);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    // Returns -1 when no cell has the bar colour and -2 when two have it, so a comparison with a
    // cell number also fails if an old highlight was left on the screen. AttrAt() counts columns
    // from 1 while RowText() offsets start at 0, hence 6 here and 5 in CellText().
    static int HighlightedCell(const ScreenShot& shot) {
        int found = -1;
        for (int k = 0; k < 50; ++k)
            if (shot.AttrAt(6 + 14 * (k % 5), 9 + k / 5) == kBarAttr) found = found < 0 ? k : -2;
        return found;
    }
    // Typed keys reach a field only after it opened.
    void Type(const std::string& text) {
        vc->Mouse(0);
        vc->Text(text);
    }
    // Keys of a list: characters, or extended keys as 0x100 + scan code.
    void Keys(const std::vector<int>& keys) {
        for (int k : keys) {
            if (k >= 0x100)
                vc->Extended(static_cast<uint8_t>(k - 0x100));
            else
                vc->Key(static_cast<uint8_t>(k));
        }
    }

    // Set by SetUp(); the fixture only points to the console and does not own it.
    VirtualConsole* vc = nullptr;
    test::TempDir tmp;
    // The directory TearDown() expects. A test that changes directory itself has to correct this
    // before it ends.
    std::string cwd;
};

// Checks which 50 entries are visible and where the highlight lies after cursor moves. Up and Down
// move by 5 entries, Left and Right by 1. A page that follows the cursor starts no later than
// count - 49, so that it stays full: with 60 entries that is 11, with 200 it may be 51.
TEST_F(SelectorsTest, PagesOfSixtyAndTwoHundredEntries) {
    struct Case {
        const char* name;
        // Counts "../" as entry 1, so the files are numbered from 2 and E011 is also the eleventh
        // entry.
        int count;
        std::vector<uint8_t> scans;  // cursor keys
        std::string firstCell;       // the entry at the top of the page afterwards
        int highlighted;             // its cell
    };
    // The long key rows start at entry 1: nine Down reach 46, two Right reach 48, one more Down
    // reaches 53. With 60 entries the page starts at 11 and the cell is 53 - 11 = 42; with 200 it
    // starts at 51 and the cell is 2. Two Left then reach 51, and Up moves to 46, which becomes
    // the top of the page.
    const Case cases[] = {
        {"End shows 11 to 60", 60, {scan::End}, "E011", 49},
        {"Home shows 1 to 50 again", 60, {scan::End, scan::Home}, "../", 0},
        {"Down from 48 to 53, page from 11",
         60,
         {scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down,
          scan::Down, scan::Down, scan::Right, scan::Right, scan::Down},
         "E011",
         42},
        {"with 200 entries the page starts at 51",
         200,
         {scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down,
          scan::Down, scan::Down, scan::Right, scan::Right, scan::Down},
         "E051",
         2},
        {"Up from 51 shows the page from 46",
         200,
         {scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down,
          scan::Down, scan::Down, scan::Right, scan::Right, scan::Down, scan::Left, scan::Left,
          scan::Up},
         "E046",
         0},
        {"Left at the first entry stays", 60, {scan::Left}, "../", 0},
        {"Down past the end stops at the last", 60, {scan::End, scan::Down}, "E011", 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for this case alone; in the fixture's tmp the 200 files of one case would
        // still be listed in the next one with 60.
        test::TempDir dir;
        for (int n = 2; n <= c.count; ++n) dir.Write(Numbered(n), "");
        SetUp();
        for (uint8_t s : c.scans) vc->Extended(s);
        // Esc ends the list after the cursor keys. It must leave both name and path as they were,
        // which the checks after the call confirm.
        vc->Key(27);
        std::string path = dir.Path(), name = "KEEP";
        EXPECT_EQ(BrowseFiles("*.*", false, path, name, " Hinweis "), 27);
        EXPECT_EQ(name, "KEEP");
        EXPECT_EQ(path, dir.Path());
        // The first screen is the list before a cursor key was read, the last one the list after
        // them, just before Esc.
        const ScreenShot& start = vc->Shots().front();
        EXPECT_EQ(CellText(start, 0), "../");
        EXPECT_EQ(CellText(start, 1), "E002");
        EXPECT_EQ(HighlightedCell(start), 0);
        const ScreenShot& end = vc->LastShot();
        EXPECT_EQ(CellText(end, 0), c.firstCell);
        EXPECT_EQ(HighlightedCell(end), c.highlighted);
    }
}

TEST_F(SelectorsTest, ListFrameTitleAndHint) {
    tmp.MakeDir("sub");
    tmp.Write("A.BLD", "");
    vc->Key(27);
    std::string path = tmp.Path(), name;
    BrowseFiles("*.BLD", false, path, name, " Hinweis ");
    const ScreenShot& shot = vc->Shots().front();
    // Window 3..76 x 8..19: frame, " dir/mask " on the top line, the hint centred below.
    EXPECT_EQ(shot.RowText(8).substr(2, 1), "\xDA");
    EXPECT_EQ(shot.RowText(8).substr(4, tmp.Path().size() + 8), " " + tmp.Path() + "/*.BLD ");
    EXPECT_EQ(shot.RowText(19).substr(32, 9), " Hinweis ");
    EXPECT_EQ(shot.AttrAt(5, 8), 0x3E);
    EXPECT_EQ(CellText(shot, 0), "../");
    EXPECT_EQ(CellText(shot, 1), "A.BLD");
    EXPECT_EQ(CellText(shot, 2), "sub/");
    EXPECT_EQ(shot.AttrAt(6 + 14, 9), 0x35);                  // a file
    EXPECT_EQ(shot.AttrAt(6 + 28, 9), 0x31);                  // a directory
    EXPECT_EQ(MouseLeftKey(), key::PgDn);                     // restored after the list
    // The shots were taken while the list was open; this reads the screen after the call has
    // returned.
    EXPECT_EQ(TheScreen().RowText(8), std::string(80, ' '));  // the list is gone again
}

TEST_F(SelectorsTest, ListTitleShowsTheFirst64CharactersOfTheDirectory) {
    std::string deep = tmp.Path() + "/";
    // Fills up to 62 characters. The temporary path with its slash has to be shorter than that,
    // since the subtraction is unsigned.
    deep += std::string(62 - deep.size(), 'd');
    tmp.MakeDir(deep.substr(tmp.Path().size() + 1));
    vc->Key(27);
    std::string path = deep, name;
    BrowseFiles("*.BLD", false, path, name, " Hinweis ");
    // 67 characters are compared: a blank, the 64 of the title, a blank, and the frame line that
    // goes on behind it.
    EXPECT_EQ(vc->Shots().front().RowText(8).substr(4, 67), " " + deep + "/*" + " \xC4");
}

// Shows which entries count as directories and how the mask acts on the others. The mask ignores
// letter case, "*.*" also takes a name without a dot, and the order is by character code, so
// "B.BLD" stands before "a.bld".
TEST_F(SelectorsTest, ReadDirectoryKindsAndOrder) {
    tmp.MakeDir("plain");
    tmp.MakeDir(".hid");
    // Without write permission this directory is listed as if it were a file, like ".hid": both
    // appear under "*.*" without the directory mark, and are absent under "*.BLD" and in path
    // mode.
    const std::string ro = tmp.MakeDir("ro");
    ::chmod(ro.c_str(), 0555);
    tmp.Write("B.BLD", "");
    tmp.Write("AB", "");
    tmp.Write("ABC.BLD", "");
    tmp.Write("a.bld", "");
    struct Case {
        const char* mask;
        bool pathMode;
        std::vector<std::string> entries;  // "/" marks a directory entry
    };
    const Case cases[] = {
        {"*.*", false, {"../", ".hid", "AB", "ABC.BLD", "B.BLD", "a.bld", "plain/", "ro"}},
        {"*.BLD", false, {"../", "ABC.BLD", "B.BLD", "a.bld", "plain/"}},
        {"*.*", true, {"../", "plain/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask + std::string(c.pathMode ? " path mode" : ""));
        std::string dir = tmp.Path();
        FileBrowser b;
        // The browser holds a pointer to the directory string, so dir has to outlive b.
        b.dir = &dir;
        b.mask = c.mask;
        b.pathMode = c.pathMode;
        ReadDirectory(b);
        std::vector<std::string> got;
        for (const BrowserEntry& e : b.entries) got.push_back(e.name + (e.isDir ? "/" : ""));
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(b.count, static_cast<int>(c.entries.size()));
        // Positions count from 1. bottom is the last entry of the visible page, which is the last
        // entry of the list when fewer than 50 exist.
        EXPECT_EQ(b.current, 1);
        EXPECT_EQ(b.bottom, b.count);
    }
    ::chmod(ro.c_str(), 0755);
}

// 300 files and ".." make 301 candidates, of which 255 are kept. That ".." is among them does not
// depend on the order in which the system delivers the names.
TEST_F(SelectorsTest, AtMost255EntriesSorted) {
    for (int n = 1; n <= 300; ++n) tmp.Write(Numbered(n), "");
    std::string dir = tmp.Path();
    FileBrowser b;
    b.dir = &dir;
    b.mask = "*.*";
    ReadDirectory(b);
    // An assertion rather than an expectation, because front() below must not run on an empty
    // list.
    ASSERT_EQ(b.count, 255);
    EXPECT_EQ(b.entries.front().name, "..");  // directories are taken first
    EXPECT_EQ(b.bottom, 50);
    // The strict comparison rules out duplicates as well as a wrong order.
    for (size_t i = 1; i < b.entries.size(); ++i)
        EXPECT_LT(b.entries[i - 1].name, b.entries[i].name);
}

// A directory that does not exist gives a list without even "..". Enter still ends it and is
// returned as 13, so a caller has to look at the name to learn whether something was chosen.
TEST_F(SelectorsTest, ListThatCannotBeReadSaysSo) {
    vc->Key(13);
    std::string path = tmp.File("missing"), name;
    EXPECT_EQ(BrowseFiles("*.*", false, path, name, ""), 13);
    EXPECT_NE(vc->LastShot().RowText(12).find("kein Eintrag gefunden"), std::string::npos);
    EXPECT_EQ(vc->LastShot().AttrAt(3 + 17, 12), 0x31);
    EXPECT_EQ(name, "");
}

TEST_F(SelectorsTest, FileModeWalksIntoDirectoriesAndReturnsTheFile) {
    tmp.MakeDir("sub");
    tmp.Write("sub/HAUS.BLD", "");
    // "..", "sub": enter sub; there "..", "HAUS.BLD": choose the file.
    vc->Extended(scan::Right);
    // Enter on a directory loads its list with the highlight back on "..", which is why another
    // Right is needed to reach the file.
    vc->Key(13);
    vc->Extended(scan::Right);
    vc->Key(13);
    std::string path = tmp.Path(), name;
    EXPECT_EQ(BrowseFiles("*.BLD", false, path, name, ""), 13);
    EXPECT_EQ(name, "HAUS.BLD");
    EXPECT_EQ(path, Real(tmp.File("sub")));
}

// In path mode PgDn moves through the tree while Enter ends the list with the highlighted
// directory, so browsing and accepting use different keys.
TEST_F(SelectorsTest, PathModePgDnOpensAndStaysEnterAccepts) {
    tmp.MakeDir("sub/deeper");
    tmp.MakeDir("other");
    // In sub: "..", "deeper". PgDn on ".." goes up and stays; there "..", "other", "sub":
    // Enter on "other" accepts it.
    vc->Extended(scan::PgDn);
    vc->Extended(scan::Right);
    vc->Key(13);
    std::string path = tmp.File("sub"), scratch;
    EXPECT_EQ(BrowseFiles("*.*", true, path, scratch, ""), 13);
    EXPECT_EQ(path, Real(tmp.File("other")));
    // The second screen is the one drawn after PgDn and before Right, so it shows the parent as
    // first opened.
    const ScreenShot& up = vc->Shots()[1];
    EXPECT_NE(up.RowText(8).find(" " + Real(tmp.Path()) + "/*.* "), std::string::npos);
    EXPECT_EQ(CellText(up, 1), "other/");
    EXPECT_EQ(HighlightedCell(up), 0);  // the highlight starts again on the first entry
}

// A failed change into the highlighted directory must leave path and name untouched in both modes,
// whether the list goes on or ends. The return value is still the key that was pressed, so 13 does
// not prove that the directory was entered.
TEST_F(SelectorsTest, DirectoryThatCannotBeEntered) {
    tmp.MakeDir("sub");
    struct Case {
        const char* name;
        bool pathMode;
        std::vector<int> keys;  // after Right onto "sub"
        uint8_t last;
    };
    const int pgDn = 0x100 + scan::PgDn;
    const Case cases[] = {
        {"path mode: PgDn passes over it and the list goes on", true, {pgDn, 27}, 27},
        {"path mode: Enter still accepts the listed directory", true, {13}, 13},
        {"file mode: Enter ends the list", false, {13}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // which forgets injected faults
        // Makes the change into "sub" fail with code 5 although the directory exists and is
        // listed.
        InjectFault(FileOp::ChangeDir, "/sub", 5);
        vc->Extended(scan::Right);
        Keys(c.keys);
        std::string path = tmp.Path(), name = "KEEP";
        EXPECT_EQ(BrowseFiles("*.*", c.pathMode, path, name, ""), c.last);
        EXPECT_TRUE(vc->ScriptDone());
        EXPECT_EQ(path, tmp.Path());
        EXPECT_EQ(name, "KEEP");
        // Two keys mean that PgDn failed first and the list was shown again with the highlight on
        // cell 0. With Enter alone the last screen still has it on "sub", cell 1.
        EXPECT_EQ(HighlightedCell(vc->LastShot()), c.keys.size() > 1 ? 0 : 1);
    }
}

// When memory does not suffice for the window, BrowseFiles() returns 0, which is no key, and
// leaves the queued Enter unread. The mouse key and the path must be as before.
TEST_F(SelectorsTest, ListWindowThatCannotBeShown) {
    SetMemoryBudget(100);
    vc->Key(13);
    std::string path = tmp.Path(), name = "KEEP";
    const uint8_t last = BrowseFiles("*.*", true, path, name, "");
    // Reset before the checks, so that the small budget covers this one call and not the code that
    // follows.
    SetMemoryBudget(-1);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(vc->ScriptDone());  // no key was read
    EXPECT_EQ(MouseLeftKey(), key::PgDn);
    EXPECT_EQ(TheScreen().RowText(8), std::string(80, ' '));
    EXPECT_EQ(path, tmp.Path());
}

// The answer is narrower than mere existence: true means a file that can also be written.
// Directories and the empty name give false.
TEST_F(SelectorsTest, FileExists) {
    tmp.Write("rw.BLD", "x");
    const std::string ro = tmp.Write("ro.BLD", "x");
    ::chmod(ro.c_str(), 0444);
    tmp.MakeDir("dir");
    EXPECT_TRUE(FileExists(tmp.File("rw.BLD")));
    EXPECT_TRUE(FileExists(tmp.File("RW.bld")));  // letter case resolved
    EXPECT_FALSE(FileExists(ro));                 // read-only counts as missing
    EXPECT_FALSE(FileExists(tmp.File("dir")));
    EXPECT_FALSE(FileExists(tmp.File("none")));
    EXPECT_FALSE(FileExists(""));
}

// On success the argument is replaced by the real name, here ".../LIB/sub/.." by ".../Lib"; on
// failure it keeps its text. That the working directory is unchanged is checked in TearDown().
TEST_F(SelectorsTest, CanonicalDirGivesTheRealNameAndKeepsTheCurrentDirectory) {
    tmp.MakeDir("Lib/Sub");
    std::string path = tmp.Path() + "/LIB/sub/..";
    EXPECT_TRUE(CanonicalDir(path));
    EXPECT_EQ(path, Real(tmp.File("Lib")));
    std::string missing = tmp.File("none");
    EXPECT_FALSE(CanonicalDir(missing));
    EXPECT_EQ(missing, tmp.File("none"));
}

TEST_F(SelectorsTest, CurrentDirectoryThatCannotBeRestoredIsFatal) {
    tmp.MakeDir("sub");
    // Entering "sub" succeeds and the way back fails, because the fault names the directory the
    // test started in.
    InjectFault(FileOp::ChangeDir, Real(cwd), 5);
    std::string path = tmp.File("sub");
    try {
        CanonicalDir(path);
        ADD_FAILURE() << "no program end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 12);
        EXPECT_EQ(FatalErrorCode(), 12);
    }
    // The process is still in "sub" here. The test goes back itself, or TearDown() would report
    // the wrong directory and later tests would start there.
    ClearFaults();
    std::filesystem::current_path(cwd);
}

// The program ends from inside the selector: on the way out the selector window goes and
// the colours come back, as when it ends normally.
TEST_F(SelectorsTest, SelectorLeftByTheProgramEndPutsBackWhatItChanged) {
    tmp.MakeDir("sub");
    PutScreenText(1, 23, 0x07, "under the selector");
    // A colour set on purpose, so that the check below can tell a restored value from one the
    // selector left behind.
    TheScreen().SetTextAttr(0x1E);
    InjectFault(FileOp::ChangeDir, Real(cwd), 5);
    // Ctrl-Y empties the field, then the directory is typed and confirmed. Checking it changes
    // into it, and the return hits the fault while the selector is open.
    Type("\x19" + tmp.File("sub") + "\r");
    std::string path = tmp.Path();
    try {
        SelectPath(path, " Pfad ");
        ADD_FAILURE() << "no program end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 12);
    }
    ClearFaults();
    std::filesystem::current_path(cwd);
    // The exception has already left SelectPath() at this point, so these checks see what was put
    // back while the stack was unwound.
    EXPECT_EQ(TheScreen().RowText(23).substr(0, 18), "under the selector");
    EXPECT_EQ(TheScreen().TextAttr(), 0x1E);
    EXPECT_EQ(CurrentInputColours().bg, 0);  // not the selector's blue
}

// Covers the ways out of the path field: a typed directory, a list, a message, or Esc. A path is
// replaced only by a directory that exists.
TEST_F(SelectorsTest, SelectPath) {
    tmp.MakeDir("Lib");
    tmp.MakeDir("other");
    const std::string start = Real(tmp.Path());
    struct Case {
        const char* name;
        std::string typed;      // replaces the field (Ctrl-Y first)
        std::vector<int> list;  // keys of the list (none: no list)
        std::string result;
        bool message;
    };
    const int right = 0x100 + scan::Right, pgDn = 0x100 + scan::PgDn;
    // In typed text \x11 is PgDn and \x1b is Esc. The list of start holds "..", "Lib" and "other",
    // so one Right reaches "Lib" and two reach "other". In the case with Esc in the list, PgDn has
    // already moved into "Lib", and the old path must come back all the same.
    const Case cases[] = {
        {"an existing directory", start + "/other\r", {}, start + "/other", false},
        {"the letter case is resolved", start + "/LIB\r", {}, start + "/Lib", false},
        {"a missing path keeps the old one", start + "/none\r", {}, start, true},
        {"a star opens the list", start + "/*\r", {right, 13}, start + "/Lib", false},
        {"PgDn opens the list of the parent",
         start + "/Lib\x11",
         {right, right, 13},
         start + "/other",
         false},
        {"Esc in the list keeps the old path", start + "/*\r", {right, pgDn, 27}, start, false},
        {"Esc in the field keeps the old path", start + "/other\x1b", {}, start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Type("\x19" + c.typed);
        Keys(c.list);
        // The message waits for a key of its own; without this Esc the script would run out while
        // it is open.
        if (c.message) Type("\x1b");
        std::string path = start;
        // Read before the call, because the selector changes the text colour while it is open.
        const uint8_t attrBefore = TheScreen().TextAttr();
        SelectPath(path, " Pfad ");
        EXPECT_EQ(path, c.result);
        EXPECT_TRUE(vc->ScriptDone());
        EXPECT_EQ(TheScreen().TextAttr(), attrBefore);
        const ScreenShot& field = vc->Shots().front();
        EXPECT_EQ(field.RowText(22).substr(2, 8), "\xDA\xC4 Pfad ");
        // The 41 characters are two of the frame and 39 of the hint, where the "ä" takes a single
        // byte in CP437.
        EXPECT_EQ(field.RowText(24).substr(2, 41),
                  "\xC0\xC4" + Cp(" links: Verzeichnis, rechts: bestätigt "));
        EXPECT_EQ(field.RowText(22)[57], '\xBF');  // 56 columns wide
        EXPECT_EQ(field.AttrAt(3, 22), 0x75);
        EXPECT_EQ(field.AttrAt(5, 22), 0x70);
        EXPECT_EQ(field.AttrAt(6, 23), MakeAttr(15, 1));  // the field in white on blue
        bool sawMessage = false, sawList = false;
        // Message and list are visible on some of the screens only, so the flags collect over the
        // whole sequence.
        for (const ScreenShot& s : vc->Shots()) {
            sawMessage |= s.RowUtf8(18).find("ungültiger Pfad") != std::string::npos;
            sawList |= s.RowUtf8(19).find("Maus links: Verz. öffnen / Maus rechts: bestätigen") !=
                       std::string::npos;
        }
        EXPECT_EQ(sawMessage, c.message);
        EXPECT_EQ(sawList, !c.list.empty());
        EXPECT_EQ(TheScreen().RowText(23), std::string(80, ' '));  // the selector is gone
    }
}

// Confirms a path without editing it. The length check secures the premise: the path must be over
// 50 characters in a window 56 columns wide, where a shortened display could otherwise be mistaken
// for the value.
TEST_F(SelectorsTest, SelectPathKeepsALongPathLeftAsItWas) {
    const std::string deep = tmp.MakeDir("a-rather-long-directory/and-a-second");
    const std::string start = Real(deep);
    ASSERT_GT(start.size(), 50u);
    Type("\r");
    std::string path = start;
    SelectPath(path, " Pfad ");
    EXPECT_EQ(path, start);
}

// The result is split into a path and a name without ".BLD". A typed directory comes back with a
// slash at its end, one reached by walking through the list without it.
TEST_F(SelectorsTest, SelectDrawing) {
    tmp.Write("HAUS.BLD", "");
    tmp.Write("sub/GARAGE.BLD", "");
    const std::string root = Real(tmp.Path());
    struct Case {
        const char* name;
        std::string typed;      // replaces the field (Ctrl-Y first)
        std::vector<int> list;  // keys of the list (none: no list)
        std::string path, drawing;
    };
    const int right = 0x100 + scan::Right;
    // The root list is "..", "HAUS.BLD", "sub". One Right and Enter choose the drawing; two Right
    // and Enter open "sub", where Right and Enter choose "GARAGE.BLD". A name typed in another
    // letter case is accepted and kept as typed, hence "haus".
    const Case cases[] = {
        {"a full specification of an existing drawing",
         root + "/HAUS.BLD\r",
         {},
         root + "/",
         "HAUS"},
        {"in another letter case", root + "/haus.bld\r", {}, root + "/", "haus"},
        {"a backslash is a separator", root + "\\HAUS.BLD\r", {}, root + "/", "HAUS"},
        {"a star opens the list", root + "/*\r", {right, 13}, root + "/", "HAUS"},
        {"into a directory of the list",
         root + "/*\r",
         {right, right, 13, right, 13},
         Real(tmp.File("sub")),
         "GARAGE"},
        {"a missing drawing opens the list", root + "/NEU.BLD\r", {right, 13}, root + "/", "HAUS"},
        {"PgDn opens the list", root + "/HAUS.BLD\x11", {right, 13}, root + "/", "HAUS"},
        {"Esc in the list keeps both", root + "/*\r", {27}, "/old", "ALT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Type("\x19" + c.typed);
        Keys(c.list);
        // The old values need not exist on disk; they show in the field as "/old/ALT" and have to
        // survive when nothing is chosen.
        std::string name = "ALT", path = "/old";
        SelectDrawing(name, path, " Name der Zeichnung ");
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.drawing);
        EXPECT_TRUE(vc->ScriptDone());
        const ScreenShot& field = vc->Shots().front();
        EXPECT_EQ(field.RowText(23).substr(5, 8), "/old/ALT");
        EXPECT_EQ(field.RowText(22)[70], '\xBF');  // 69 columns wide
        bool sawList = false;
        for (const ScreenShot& s : vc->Shots())
            sawList |= s.RowUtf8(19).find("Maus links = rechts: bestätigen bzw. Verz. öffnen") !=
                       std::string::npos;
        EXPECT_EQ(sawList, !c.list.empty());
    }
}

// What users type from habit: drive letters, a backslash, dots. Nothing may take a path
// that does not exist or a name that was not chosen; dots name directories.
TEST_F(SelectorsTest, DriveLettersBackslashesAndDots) {
    tmp.Write("HAUS.BLD", "");
    tmp.Write("PLAN.DXF", "");
    const std::string sub = tmp.MakeDir("sub");
    const std::string outside = cwd;
    // Makes "sub" current so that relative input such as ".." leads to the directory with the two
    // files. It is undone when the test body ends, which is before TearDown() runs.
    const test::ScopedCwd in(sub);
    const int right = 0x100 + scan::Right;
    enum class Selector { Path, Drawing, FileName };
    struct Case {
        const char* name;
        Selector selector;
        std::string typed;      // replaces the field
        std::vector<int> list;  // keys of the list
        bool message;           // "ungültiger Pfad"
        std::string path, drawing;
    };
    // The same odd input differs by selector: "C:" is an invalid path for SelectPath(), while
    // AskFileName() lists the current directory for it. Where Enter is pressed in an empty list,
    // the old values stay.
    const Case cases[] = {
        {"path C: is no directory", Selector::Path, "C:\r", {}, true, "/old", ""},
        {"path :9 is no directory", Selector::Path, ":9\r", {}, true, "/old", ""},
        {"path .. with PgDn lists the parent",
         Selector::Path,
         "..\x11",
         {right, 13},
         false,
         Real(sub),
         ""},
        {"path backslash is the root", Selector::Path, "\\\r", {}, false, "/", ""},
        {"drawing C:\\ lists nothing and takes nothing",
         Selector::Drawing,
         "C:\\\r",
         {13},
         false,
         "/old",
         "ALT"},
        {"drawing :9\\* the same", Selector::Drawing, ":9\\*\r", {13}, false, "/old", "ALT"},
        {"drawing :9 lists the current directory",
         Selector::Drawing,
         ":9\r",
         {27},
         false,
         "/old",
         "ALT"},
        {"drawing .. lists the parent",
         Selector::Drawing,
         "..\r",
         {right, 13},
         false,
         "../",
         "HAUS"},
        {"file name .. lists the parent",
         Selector::FileName,
         "..\r",
         {right, 13},
         false,
         "../PLAN.DXF",
         ""},
        {"file name C: lists the current directory",
         Selector::FileName,
         "C:\r",
         {27},
         false,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Only SelectDrawing() takes a name, so the others start and end with an empty one.
        std::string path = "/old", name = c.selector == Selector::Drawing ? "ALT" : "";
        // A selector that wants more keys than the case provides throws; caught here, it fails
        // this case and lets the remaining ones run.
        try {
            switch (c.selector) {
                case Selector::Path:
                    Type("\x19" + c.typed);
                    Keys(c.list);
                    if (c.message) Type("\x1b");
                    SelectPath(path, " Pfad ");
                    break;
                case Selector::Drawing:
                    Type("\x19" + c.typed);
                    Keys(c.list);
                    SelectDrawing(name, path, " Name der Zeichnung ");
                    break;
                case Selector::FileName:
                    Type(c.typed);
                    Keys(c.list);
                    // AskFileName() gets its result through the same variable. It starts empty,
                    // which is also why no Ctrl-Y is typed for it.
                    path.clear();
                    AskFileName(path, 1, 2, 60, "Name der DXF-Datei :", ".DXF");
                    break;
            }
        } catch (const ScriptExhausted&) {
            ADD_FAILURE() << "waits for more keys";
        }
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.drawing);
        EXPECT_TRUE(vc->ScriptDone());
        bool sawMessage = false;
        for (const ScreenShot& shot : vc->Shots())
            sawMessage |= shot.RowUtf8(18).find("ungültiger Pfad") != std::string::npos;
        EXPECT_EQ(sawMessage, c.message);
    }
    // The calls of SetUp() in the loop recorded "sub", but the process is back in the outer
    // directory by the time TearDown() compares.
    cwd = outside;  // for the fixture's look at the working directory afterwards
}

// The result is a full file name or empty, and it also replaces what was typed on the screen. A
// missing file, a pattern, Esc or PgDn in the field leads to the list.
TEST_F(SelectorsTest, AskFileName) {
    tmp.Write("PLAN.DXF", "");
    tmp.Write("other.DXF", "");
    tmp.Write("PLAN.DWG", "");
    const std::string root = Real(tmp.Path());
    struct Case {
        const char* name;
        std::string typed;
        std::vector<int> list;  // keys of the list (none: no list)
        // The key that ended the field, not the list: Esc in the field gives 27 even though Enter
        // then chose a file, and Esc in the list still gives 13.
        uint8_t last;
        std::string result;
    };
    const int right = 0x100 + scan::Right;
    // Capitals sort first, so the list is "..", "PLAN.DXF", "other.DXF" and two Right reach the
    // last. ".DXF" is added only to a name without an extension.
    const Case cases[] = {
        {"an existing file", root + "/PLAN.DXF\r", {}, 13, root + "/PLAN.DXF"},
        {"the extension is appended", root + "/PLAN\r", {}, 13, root + "/PLAN.DXF"},
        {"a missing file opens the list", root + "/NONE\r", {right, 13}, 13, root + "/PLAN.DXF"},
        // another extension typed is kept, and the list shows its files
        {"an existing file of another extension", root + "/PLAN.DWG\r", {}, 13, root + "/PLAN.DWG"},
        {"a pattern of another extension", root + "/*.DWG\r", {right, 13}, 13, root + "/PLAN.DWG"},
        {"a missing file of another extension",
         root + "/NONE.DWG\r",
         {right, 13},
         13,
         root + "/PLAN.DWG"},
        {"Esc in the field opens the list",
         root + "/PLAN\x1b",
         {right, right, 13},
         27,
         root + "/other.DXF"},
        {"PgDn opens the list",
         root + "/PLAN.DXF\x11",
         {right, right, 13},
         17,
         root + "/other.DXF"},
        {"Esc in the list leaves the name empty", root + "/*\r", {27}, 13, ""},
        {"an empty list chooses nothing", root + "/none/x\r", {13}, 13, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Type(c.typed);
        Keys(c.list);
        std::string fileName;
        EXPECT_EQ(AskFileName(fileName, 1, 2, 60, "Name der DXF-Datei :", ".DXF"), c.last);
        EXPECT_EQ(fileName, c.result);
        EXPECT_TRUE(vc->ScriptDone());
        // The prompt has 20 characters and the field 60, which together fill the row of 80. The
        // name is padded with blanks, so leftovers of the typed text would show up here.
        EXPECT_EQ(TheScreen().RowText(2),
                  "Name der DXF-Datei :" + c.result + std::string(60 - c.result.size(), ' '));
        // The cursor stands right behind the name; with an empty result that is column 21, the
        // first of the field.
        EXPECT_EQ(TheScreen().CursorCol(), 21 + static_cast<int>(c.result.size()));
    }
}

}  // namespace
}  // namespace hp
