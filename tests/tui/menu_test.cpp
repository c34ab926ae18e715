/*
 * Drives the bar menu, the message box and the one-line question with scripted input and compares
 * the screen they leave behind. The virtual console keeps a shot for each event read, which shows
 * what was on screen while the code was waiting. Most tests follow the same path: queue the
 * events, make the blocking call, then check its result, the shots and whether the screen
 * underneath came back. The memory budget is used to make windows fail.
 */
#include "tui/menu.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"

namespace hp {
namespace {

constexpr uint8_t kItem = 0x02, kBar = 0x70;

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override { Fresh(); }
    // The budget is set outside the fixture's own members, so a test that lowers it would starve
    // later ones; -1 lifts the limit.
    void TearDown() override { SetMemoryBudget(-1); }
    void Fresh() {
        vc = &UseVirtualConsole();
        ResetThroughTui();
        InitMouse();
    }
    // Menu at column 5, row 8, 20 wide: items on screen rows 9, 10, 11.
    void BuildMenu() {
        // A failing ASSERT leaves only this helper, and the calling test goes on with an unusable
        // menu.
        ASSERT_EQ(InitMenuWindow(menu, 5, 8, 20, 6, 3, kItem, kBar,
                                 {"Eins", "Zwei", "Ein sehr langer Menuepunkt"}),
                  WindowDone);
    }
    // Screen row of the bar in a shot: the item row painted in the bar colour.
    static int BarRow(const ScreenShot& shot) {
        // Columns 6 and 23 are the first and last inside the frame, so the bar must fill the full
        // width to count. The result is 0 when no row has the bar and -1 when more than one does.
        int found = 0;
        for (int r = 9; r <= 11; ++r)
            if (shot.AttrAt(6, r) == kBar && shot.AttrAt(23, r) == kBar) found = found ? -1 : r;
        return found;
    }

    VirtualConsole* vc = nullptr;
    TextWindow menu;
};

TEST_F(MenuTest, ItemsAreCutToTheFrame) {
    BuildMenu();
    ShowWindow(menu);
    // Screen columns count from 1 and string positions from 0, so the frame at column 5 starts at
    // index 4.
    EXPECT_EQ(TheScreen().RowText(8).substr(4, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
    // The literal is split after \xB3 because the E of "Eins" is a hex digit and would otherwise
    // become part of the escape.
    EXPECT_EQ(TheScreen().RowText(9).substr(4, 20),
              "\xB3"
              "Eins" +
                  std::string(14, ' ') + "\xB3");
    // 20 columns less the two frame lines leave 18, so the text ends after "Me".
    EXPECT_EQ(TheScreen().RowText(11).substr(4, 20),
              "\xB3"
              "Ein sehr langer Me\xB3");
    EXPECT_EQ(menu.itemCount, 3);
    EXPECT_EQ(menu.barAttr, kBar);
}

TEST_F(MenuTest, KeysMoveTheBarWithWrapAroundAndChoose) {
    using Script = std::function<void(VirtualConsole&)>;
    struct Case {
        const char* name;
        Script script;
        int choice;
        std::vector<int> barRows;  // bar row at each event read
    };
    // The last bar row belongs to the read of the key that ends the menu, so it is the row being
    // chosen. Down and then PgDn gives 9 and 10, hence choice 2. Esc gives 0 wherever the bar
    // stands.
    const Case cases[] = {
        {"Enter on the first", [](VirtualConsole& v) { v.Key(13); }, 1, {9}},
        {"Up on the first goes to the last",
         [](VirtualConsole& v) { v.Extended(scan::Up), v.Key(13); },
         3,
         {9, 11}},
        {"Down on the last goes to the first",
         [](VirtualConsole& v) {
             v.Extended(scan::Down), v.Extended(scan::Down), v.Extended(scan::Down), v.Key(13);
         },
         1,
         {9, 10, 11, 9}},
        {"PgDn chooses",
         [](VirtualConsole& v) { v.Extended(scan::Down), v.Extended(scan::PgDn); },
         2,
         {9, 10}},
        {"other keys are ignored",
         [](VirtualConsole& v) { v.Key('2'), v.Key(9), v.Key(13); },
         1,
         {9, 9, 9}},
        {"Esc", [](VirtualConsole& v) { v.Extended(scan::Down), v.Key(27); }, 0, {9, 10}},
        {"left click", [](VirtualConsole& v) { v.Extended(scan::Down), v.Click(1); }, 2, {9, 10}},
        {"right click", [](VirtualConsole& v) { v.Extended(scan::Up), v.Click(2); }, 3, {9, 11}},
        {"middle click is Esc",
         [](VirtualConsole& v) { v.Extended(scan::Down), v.Click(4); },
         0,
         {9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        BuildMenu();
        const auto before = TheScreen().Cells();
        c.script(*vc);
        // -1 is not a status expected here, so the check fails if SelectMenuItem leaves it
        // unwritten.
        int status = -1;
        EXPECT_EQ(SelectMenuItem(menu, &status), c.choice);
        EXPECT_EQ(status, WindowDone);
        std::vector<int> rows;
        for (const ScreenShot& s : vc->Shots()) rows.push_back(BarRow(s));
        EXPECT_EQ(rows, c.barRows);
        EXPECT_EQ(TheScreen().Cells(), before) << "the screen under the menu is restored";
        // Hiding the menu must keep its saved image, since the same window is shown again by the
        // next call.
        EXPECT_FALSE(menu.image.empty()) << "the menu can run again";
    }
}

TEST_F(MenuTest, BarStartsOnTheFirstItemOnEveryRun) {
    BuildMenu();
    vc->Extended(scan::Down);
    vc->Extended(scan::Down);
    vc->Key(13);
    EXPECT_EQ(SelectMenuItem(menu), 3);
    // The first run ended on item 3; a lone Enter now gives 1, so the old position is not
    // remembered.
    vc->Key(13);
    EXPECT_EQ(SelectMenuItem(menu), 1);
    EXPECT_EQ(BarRow(vc->LastShot()), 9);
}

TEST_F(MenuTest, RefusedWindowGivesChoiceZeroAndStatus255) {
    SetMemoryBudget(10);
    TextWindow small;
    EXPECT_EQ(InitMenuWindow(small, 1, 1, 10, 5, 1, kItem, kBar, {"a"}), WindowRefused);

    SetMemoryBudget(-1);
    BuildMenu();
    // The menu was built without a limit. A budget of just its own size is too small to show it,
    // so this refusal comes from SelectMenuItem and not from InitMenuWindow.
    SetMemoryBudget(menu.size);
    vc->Key(13);
    int status = 0;
    EXPECT_EQ(SelectMenuItem(menu, &status), 0);
    EXPECT_EQ(status, WindowRefused);
    EXPECT_FALSE(vc->ScriptDone()) << "no key is read";
}

TEST_F(MenuTest, MessageBoxGeometry) {
    struct Case {
        std::string text, title;
        int x, width;
    };
    // The box is 4 columns wider than its text: 11 letters give 15, and 100 are cut to 76 to fill
    // the 80 columns. With the title, the single "x" gets 15 instead of 5. Widths 14 and 15 both
    // start at column 33.
    const Case cases[] = {
        {std::string(100, 'a'), "Fehler:", 1, 80},
        {"x", "Fehler:", 33, 15},
        {"Datei fehlt", "", 33, 15},
        {"0123456789", "Warnung:", 33, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10) + " / " + c.title);
        Fresh();
        TheScreen().Set(c.x - 1, 17, Cell{'*', 0x07});
        const auto before = TheScreen().Cells();
        vc->Mouse(0);  // the key comes after the box appeared
        vc->Key(27);
        EXPECT_EQ(MessageBox(c.text, c.title, {27}), 27);
        const ScreenShot& s = vc->LastShot();
        const int right = c.x + c.width - 1;
        EXPECT_EQ(s.RowText(17)[static_cast<size_t>(c.x - 1)], '\xC9');
        EXPECT_EQ(s.RowText(17)[static_cast<size_t>(right - 1)], '\xBB');
        EXPECT_EQ(s.RowText(19)[static_cast<size_t>(c.x - 1)], '\xC8');
        EXPECT_EQ(s.RowText(19)[static_cast<size_t>(right - 1)], '\xBC');
        EXPECT_EQ(s.RowText(18)[static_cast<size_t>(right - 1)], '\xBA');
        // The star placed before the call must still stand directly left of the frame, which shows
        // that the box has not spread. A box at column 1 has no neighbour there.
        if (c.x > 1) {
            EXPECT_EQ(s.RowText(17)[static_cast<size_t>(c.x - 2)], '*');
        }
        const std::string shown = c.text.substr(0, 76);
        // The text starts two columns right of the frame's left edge, after one blank; index c.x +
        // 1 is column c.x + 2.
        EXPECT_EQ(s.RowText(18).substr(static_cast<size_t>(c.x + 1), shown.size()), shown);
        EXPECT_EQ(s.AttrAt(c.x + 2, 18), 0x4F);
        if (!c.title.empty()) {
            EXPECT_EQ(s.RowText(17)[static_cast<size_t>(c.x + 2)], c.title[0]);
            // The title's first letter is at column c.x + 3, so this checks that the blank before
            // it has the title colour too.
            EXPECT_EQ(s.AttrAt(c.x + 2, 17), 0x4E);
            EXPECT_EQ(s.AttrAt(c.x + 3, 17), 0x4E);
        }
        EXPECT_EQ(TheScreen().Cells(), before) << "the box is removed";
    }
}

// Raw keys, but Alt-H opens help as in every wait.
TEST_F(MenuTest, MessageBoxReadsRawKeysAndOpensHelp) {
    bool opened = false;
    KeyInput().openHelp = [&](uint16_t) { opened = true; };
    vc->Key(' ');              // type-ahead: discarded when the box appears
    vc->Mouse(0);              // nothing more is waiting at that moment
    vc->Key(13);               // Enter
    vc->Click(1);              // mouse
    vc->Extended(scan::AltH);  // Alt-H: help, which drops what waits behind it
    // Opening help flushes the keyboard, so without this pause the Up and Esc behind it would be
    // lost and the box would have nothing to end on.
    vc->Mouse(0);
    vc->Extended(scan::Up);  // Up
    vc->Key(27);
    // The space is in the accepted set so that surviving type-ahead would show up as a result of '
    // ' instead of 27.
    EXPECT_EQ(MessageBox("Weiter mit Leertaste", "Warnung:", {27, ' '}), 27);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(vc->ScriptDone());

    vc->Mouse(0);
    vc->Key('n');
    // The key is turned to upper case before it is compared, so sets are written in capitals.
    EXPECT_EQ(MessageBox("Abbrechen?", "", {'J', 'N'}), 'N');

    Display().colourDisplay = false;
    EXPECT_EQ(MessageAttr(), 0x0F);
    EXPECT_EQ(MessageTitleAttr(), 0x07);
}

TEST_F(MenuTest, MessageBoxWithoutMemoryStillWaitsForAKey) {
    SetMemoryBudget(10);
    const auto before = TheScreen().Cells();
    vc->Mouse(0);
    // Enter is not in the set and must be passed over even though no box is visible.
    vc->Key(13);
    vc->Key('j');
    EXPECT_EQ(MessageBox("Zu wenig Speicher", "Fehler:", {'J'}), 'J');
    EXPECT_EQ(vc->LastShot().cells, before) << "no box is drawn";
    EXPECT_EQ(TheScreen().Cells(), before);
}

TEST_F(MenuTest, AskKeyEchoesAcceptedPrintableKeys) {
    const KeySet yesNo{27, 'J', 'N'};
    struct Case {
        const char* name;
        std::function<void(VirtualConsole&)> script;
        uint8_t key;
        int beeps;
        char echo;
    };
    // A refused key beeps and the wait goes on: 'x', F1 and the right click, which stands for
    // Enter, make three beeps before 'n' is taken. Esc is accepted but not printable, so its echo
    // column stays blank.
    const Case cases[] = {
        {"j is J", [](VirtualConsole& v) { v.Key('j'); }, 'J', 0, 'J'},
        {"others beep",
         [](VirtualConsole& v) { v.Key('x'), v.Extended(scan::F1), v.Click(2), v.Key('n'); }, 'N',
         3, 'N'},
        {"Esc without echo", [](VirtualConsole& v) { v.Key(27); }, 27, 0, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The row is filled with '#' so that leftovers would show. The prompt takes 18 columns and
        // the echo 1, and the other 61 must have been cleared.
        PutScreenText(1, 25, 0x07, std::string(80, '#'));
        TheScreen().GotoXY(1, 25);
        c.script(*vc);
        EXPECT_EQ(AskKey("  Abbruch (J/N) ? ", yesNo), c.key);
        EXPECT_EQ(vc->Beeps(), c.beeps);
        EXPECT_EQ(TheScreen().RowText(25),
                  "  Abbruch (J/N) ? " + std::string(1, c.echo) + std::string(61, ' '));
    }
}

}  // namespace
}  // namespace hp
