/*
 * Runs scripted keystrokes, mouse buttons and mouse motion through the keyboard routines and
 * checks the codes that come out, along with how Alt-H is caught on the way. A test queues events
 * on the virtual console first and then calls a read such as GetKey, which meets them in the order
 * they were queued. GetKey hands back two values, a code in its argument and a return value, and
 * the two often differ. KeyInput() holds state shared by the reads, such as the help hook and the
 * collected motion, so the table tests start afresh for each case.
 */
#include "tui/keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/virtual_console.h"
#include "program/modules.h"
#include "tui/window.h"

namespace hp {
namespace {

class KeysTest : public ::testing::Test {
  protected:
    void SetUp() override { Fresh(); }
    // Called again inside tests, before each table row, so that button state or collected motion
    // from one case cannot influence the next.
    void Fresh() {
        vc = &UseVirtualConsole();
        ResetThroughTui();
        InitMouse();
    }
    VirtualConsole* vc = nullptr;
};

TEST_F(KeysTest, KeysAndMouseButtonsMapToKeyCodes) {
    using Script = std::function<void(VirtualConsole&)>;
    // The scan code is captured by value because the returned script runs long after this lambda's
    // parameter is gone.
    auto ext = [](uint8_t scan) -> Script { return [=](VirtualConsole& v) { v.Extended(scan); }; };
    auto chr = [](uint8_t ch) -> Script { return [=](VirtualConsole& v) { v.Key(ch); }; };
    auto click = [](int buttons) -> Script { return [=](VirtualConsole& v) { v.Click(buttons); }; };
    struct Case {
        const char* name;
        Script script;
        uint8_t key;
        int result;
    };
    // Cursor keys give the same code twice, while F1 and Alt-R leave 0 in the argument and are
    // told apart only by the result. A letter keeps its case in the argument and is upper case in
    // the result. Mouse buttons are bits (1 left, 2 right, 4 middle) and give a key with result 0;
    // 1 and 2 together count as Esc.
    const Case cases[] = {
        {"Home", ext(scan::Home), key::Home, key::Home},
        {"Up", ext(scan::Up), key::Up, key::Up},
        {"PgUp", ext(scan::PgUp), key::PgUp, key::PgUp},
        {"Left", ext(scan::Left), key::Left, key::Left},
        {"Right", ext(scan::Right), key::Right, key::Right},
        {"End", ext(scan::End), key::End, key::End},
        {"Down", ext(scan::Down), key::Down, key::Down},
        {"PgDn", ext(scan::PgDn), key::PgDn, key::PgDn},
        {"Ins", ext(scan::Ins), key::Insert, key::Insert},
        {"Del", ext(scan::Del), key::Delete, key::Delete},
        {"F1", ext(scan::F1), 0, key::F1},
        {"Alt-R", ext(scan::AltR), 0, key::AltR},
        {"Backspace", chr(8), key::Backspace, 8},
        {"Ctrl-Backspace", chr(127), key::CtrlBackspace, 127},
        {"Ctrl-Y", chr(25), key::DeleteToEnd, 25},
        {"Tab", chr(9), key::Tab, 9},
        {"Enter", chr(13), key::Enter, 13},
        {"Esc", chr(27), key::Esc, 27},
        {"a", chr('a'), 'a', 'A'},
        {"umlaut", chr(0x84), 0x84, 0x84},
        {"left click", click(1), key::PgDn, 0},
        {"right click", click(2), key::Enter, 0},
        {"middle click", click(4), key::Esc, 0},
        {"left and right together", click(3), key::Esc, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.script(*vc);
        // 99 is no expected code, so a GetKey that failed to write its argument would be noticed,
        // even where 0 is expected.
        uint8_t k = 99;
        EXPECT_EQ(GetKey(k), c.result);
        EXPECT_EQ(k, c.key);
    }

    Fresh();
    MouseLeftKey() = key::Enter;  // as the file list sets it
    vc->Click(1);
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, key::Enter);
}

TEST_F(KeysTest, AltHOpensHelpAtTheDialogsPageAndIsNeverSeen) {
    std::vector<uint16_t> pages;
    KeyInput().openHelp = [&](uint16_t page) {
        pages.push_back(page);
        vc->Key('x');  // typed after the viewer closed
    };
    HelpPage() = 42;
    vc->Extended(scan::AltH);
    vc->Key('y');  // type-ahead: discarded when help opens
    // All three outcomes are accepted on purpose: 0 would mean that the hot key leaked through,
    // 'y' that the type-ahead survived, and only 'x' that help opened and flushed first.
    EXPECT_EQ(WaitKeyIn({0, 'x', 'y'}), 'x');
    EXPECT_EQ(pages, std::vector<uint16_t>{42});
    EXPECT_EQ(vc->Beeps(), 0);

    // Without a viewer the hot key is swallowed all the same.
    Fresh();
    vc->Extended(scan::AltH);
    vc->Extended(scan::F1);
    vc->Key('z');
    // F1 and 'z' were queued behind Alt-H, so finding nothing here shows that they were dropped
    // with it. Asking for a key is enough to trigger this; no read is needed.
    EXPECT_FALSE(KeyAvailable());
    EXPECT_FALSE(RawKeyPending());
}

TEST_F(KeysTest, AltHInsideTheViewerBeepsAndArrivesAsExtendedKey) {
    bool opened = false;
    KeyInput().openHelp = [&](uint16_t) { opened = true; };
    // Set by hand to stand for a viewer that is already running, which must not be opened a second
    // time.
    KeyInput().helpOpen = true;
    vc->Extended(scan::AltH);
    uint8_t k = 99;
    EXPECT_EQ(GetKey(k), key::AltH);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(vc->Beeps(), 1);
    EXPECT_FALSE(opened);
}

TEST_F(KeysTest, HeldButtonGivesOneKey) {
    // Each Mouse call is one poll. Button 1 is down in three polls running and counts once; the
    // poll with 0 releases it, and only then can the next press give a key.
    vc->Mouse(1);
    vc->Mouse(1);
    vc->Mouse(1);
    vc->Mouse(0);
    vc->Mouse(1);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, key::PgDn);
    GetKey(k);
    EXPECT_EQ(k, key::PgDn) << "second press after the release";
    GetKey(k);
    EXPECT_EQ(k, 'x');
}

TEST_F(KeysTest, MotionAccumulatesOverPolls) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> samples;  // dx, dy per poll
        uint8_t key;                               // first key; 'x' when none fired
    };
    // The expected values fit a quarter of the movement being added per poll, truncated, with a
    // step once the sum exceeds 8. Three polls of 12 give 3 + 3 + 3 = 9 and fire, one of -32 gives
    // exactly -8 and does not, and -3 adds 0 however often it comes.
    const Case cases[] = {
        {"slow right over three polls", {{12, 0}, {12, 0}, {12, 0}}, key::Right},
        {"two polls are not enough", {{12, 0}, {12, 0}}, 'x'},
        {"exactly 8 is not enough", {{-32, 0}}, 'x'},
        {"left", {{-36, 0}}, key::Left},
        {"small steps truncate to nothing", std::vector<std::pair<int, int>>(30, {-3, 0}), 'x'},
        {"up grows MotionY", {{0, -12}, {0, -12}, {0, -12}}, key::Up},
        {"down", {{0, 36}}, key::Down},
        {"vertical wins over horizontal", {{36, 36}}, key::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (auto [dx, dy] : c.samples) vc->Mouse(0, dx, dy);
        vc->Key('x');
        uint8_t k = 0;
        // A key made from motion has result 0, as mouse buttons do, whereas the typed 'x' comes
        // back upper case.
        EXPECT_EQ(GetKey(k), c.key == 'x' ? 'X' : 0);
        EXPECT_EQ(k, c.key);
    }

    // After a step the accumulator starts from zero again.
    Fresh();
    vc->Mouse(0, 36, 0);
    // 36 counts as 9 and fires, then 20 adds 5. Had the 9 been kept, the sum of 14 would have
    // given a second Right before the 'x'.
    vc->Mouse(0, 20, 0);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, key::Right);
    GetKey(k);
    EXPECT_EQ(k, 'x');
    EXPECT_EQ(KeyInput().motionX, 5);
}

TEST_F(KeysTest, MotionOverridesAButtonInTheSamePoll) {
    vc->Mouse(1, 40, 0);
    // The button is still down in this poll, so it is not a new press and gives no PgDn later.
    vc->Mouse(1);
    vc->Key('x');
    uint8_t k = 0;
    GetKey(k);
    EXPECT_EQ(k, key::Right);
    GetKey(k);
    EXPECT_EQ(k, 'x') << "the press was used up by the motion";
}

TEST_F(KeysTest, WaitAnyKeyDropsOneWholeKeystroke) {
    vc->Extended(scan::F1);
    vc->Key('b');
    vc->Key('c');
    WaitAnyKey();
    ASSERT_TRUE(RawKeyPending());
    EXPECT_EQ(ReadRawKey(), 'c');
}

// Raw keys are not mapped, but Alt-H opens help there too and is not delivered (its scan
// code would read as "#").
TEST_F(KeysTest, RawKeysBypassMappingButNotTheHotKey) {
    int opened = 0;
    KeyInput().openHelp = [&](uint16_t) { ++opened; };
    vc->Extended(scan::AltH);
    vc->Mouse(0);  // the Up below is typed after help has opened
    vc->Extended(scan::Up);
    // An extended key arrives as two raw reads, first 0 and then its scan code.
    EXPECT_EQ(ReadRawKey(), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ReadRawKey(), scan::Up);
    // A plain '#' has the same value as the scan code of Alt-H but no leading 0, so it must be
    // delivered and must not open help.
    vc->Key('#');
    EXPECT_EQ(ReadRawKey(), '#');
    EXPECT_EQ(opened, 1);

    // A keystroke looked at by KeyAvailable is still read whole; a flush drops it.
    vc->Extended(scan::Up);
    vc->Extended(scan::Down);
    EXPECT_TRUE(KeyAvailable());
    int extended = 0;
    EXPECT_EQ(ReadKeyCode(extended), key::Up);
    EXPECT_TRUE(KeyAvailable());
    FlushKeyboard();
    EXPECT_FALSE(RawKeyPending());
}

}  // namespace
}  // namespace hp
