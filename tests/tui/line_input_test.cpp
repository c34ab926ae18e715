/*
 * Runs scripted keys through the single-line editor and the integer and real fields built on it,
 * then compares the resulting text or value, the key that ended the input, the beeps and the
 * screen. Smaller tests cover the character sets, number formatting and the stepping between
 * fields. Keys have to be queued behind a pause, because an opening field throws away what is
 * already waiting. Insert mode, colours and cursor shape are shared between fields, so looping
 * tests call SetUp again for each case.
 */
#include "tui/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_console.h"
#include "program/modules.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace hp {
namespace {

// Script items: a character, or an extended key as 0x100 + scan code.
constexpr int kHome = 0x100 + scan::Home, kLeft = 0x100 + scan::Left, kRight = 0x100 + scan::Right,
              kEnd = 0x100 + scan::End, kIns = 0x100 + scan::Ins, kDel = 0x100 + scan::Del;
// Screen positions count from 1, while the strings returned by RowText count from 0; that is why
// Field subtracts 1 from the column but not from the row.
constexpr int kFieldX = 10, kFieldY = 5;
constexpr uint8_t kNormalAttr = 0x1E;  // yellow on blue

class LineInputTest : public ::testing::Test {
  protected:
    // The normal attribute and the hidden cursor differ from what an open field uses, so a test
    // can tell whether the editor put both back. The input colours are yellow on black, so only
    // the background differs from the normal attribute.
    void SetUp() override {
        vc = &UseVirtualConsole();
        ResetThroughTui();
        InitMouse();
        TheScreen().SetTextAttr(kNormalAttr);
        TheScreen().SetCursorShape(HiddenCursorShape);
        CurrentInputColours() = InputColours{14, 0};
    }
    // The keys are typed after the field has opened (the editor discards keys that were
    // already waiting).
    void Type(const std::vector<int>& keys) {
        // An empty mouse sample acts as the pause: the discarding at the opening of the field
        // stops here and the keys behind it survive. It also costs one screen shot, which tests
        // that index Shots() must count.
        vc->Mouse(0);
        for (int k : keys) {
            if (k >= 0x100)
                vc->Extended(static_cast<uint8_t>(k - 0x100));
            else
                vc->Key(static_cast<uint8_t>(k));
        }
    }
    static std::string Field(const ScreenShot& shot, int width) {
        return shot.RowText(kFieldY).substr(kFieldX - 1, static_cast<size_t>(width));
    }
    static std::string Field(int width) {
        return TheScreen().RowText(kFieldY).substr(kFieldX - 1, static_cast<size_t>(width));
    }

    VirtualConsole* vc = nullptr;
};

TEST_F(LineInputTest, EditingKeys) {
    const KeySet exits{key::Enter, key::Esc};
    const KeySet chars = FileNameChars();
    struct Case {
        const char* name;
        std::string text;
        // Width of the field in characters. The text passed in may be longer.
        int maxLength;
        std::vector<int> keys;
        std::string result;
        // Rejected keys and cursor moves that cannot be carried out; each counts one beep.
        int beeps;
        // The exit key that EditLine returns.
        uint8_t last;
    };
    // The cursor starts on the first character in overwrite mode. For "abcd", Right steps behind
    // the a, and X and Y replace b and c, giving "aXYd". After Ins the same X pushes the rest
    // along, and a field of 4 loses its d: "aXbc". A text of 8 in a field of 5 stays whole if only
    // Enter is pressed, but the first edit works on the visible "abcde", so Delete leaves "bcde"
    // and "fgh" is gone.
    const Case cases[] = {
        {"overwrite replaces", "abcd", 6, {kRight, 'X', 'Y', 13}, "aXYd", 0, 13},
        {"overwrite appends at the end", "ab", 6, {kEnd, 'c', 'd', 13}, "abcd", 0, 13},
        {"insert into a full field drops the last",
         "abcd",
         4,
         {kIns, kRight, 'X', 13},
         "aXbc",
         0,
         13},
        {"typing at the end of a full field beeps", "abcd", 4, {kEnd, 'x', 13}, "abcd", 1, 13},
        {"Backspace at the start beeps", "ab", 5, {8, 13}, "ab", 1, 13},
        {"Right at the end beeps", "ab", 5, {kEnd, kRight, 13}, "ab", 1, 13},
        {"Left at the start beeps", "ab", 5, {kLeft, 13}, "ab", 1, 13},
        {"Backspace removes before the cursor", "abcd", 5, {kEnd, kLeft, 8, 13}, "abd", 0, 13},
        {"Ctrl-Backspace too", "abcd", 5, {kEnd, 127, 13}, "abc", 0, 13},
        {"Delete removes after the cursor", "abcd", 5, {kRight, kDel, 13}, "acd", 0, 13},
        {"Delete at the end does nothing", "ab", 5, {kEnd, kDel, 13}, "ab", 0, 13},
        {"Ctrl-Y cuts from the cursor on", "abcdef", 8, {kRight, kRight, 25, 13}, "ab", 0, 13},
        {"Home and End", "abc", 5, {kEnd, 'X', kHome, 'Y', 13}, "YbcX", 0, 13},
        {"a key neither allowed nor exit beeps", "ab", 5, {'!', 0x100 + scan::F1, 27}, "ab", 2, 27},
        {"a longer text left as shown is kept whole", "abcdefgh", 5, {13}, "abcdefgh", 0, 13},
        {"a longer text edited is cut to the field", "abcdefgh", 5, {kDel, 13}, "bcde", 0, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case: insert mode outlives a field, so the case that presses Ins would
        // otherwise change the results of those after it.
        SetUp();
        Type(c.keys);
        std::string text = c.text;
        EXPECT_EQ(EditLine(text, c.maxLength, kFieldX, kFieldY, exits, chars), c.last);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(vc->Beeps(), c.beeps);
        // Proves that the editor did not stop early and leave keys unread.
        EXPECT_TRUE(vc->ScriptDone());
    }
}

// Replies of the terminal (a title report, a colour or status answer) never reach a field.
TEST_F(LineInputTest, TerminalStringsLeaveTheFieldUnchanged) {
    // Each reply starts with Esc and an introducer and ends with BEL or with Esc and a backslash.
    // The field accepts letters, digits and the backslash, so a reply read as typing would show up
    // in the text.
    for (const char* reply : {"\x1b]0;title\x07", "\x1b]l Titel 0815\x1b\\", "\x1bP1$r0;1m\x1b\\",
                              "\x1b_Gi=31;OK\x1b\\", "\x1b^pm\x1b\\"}) {
        SCOPED_TRACE(reply);
        SetUp();
        vc->Mouse(0);
        vc->TerminalBytes(std::string(reply) + "x\r");
        std::string text = "ab";
        EXPECT_EQ(
            EditLine(text, 20, kFieldX, kFieldY, KeySet{key::Enter}, FileNameChars() | PathChars()),
            key::Enter);
        // Overwrite mode puts the x on top of the a.
        EXPECT_EQ(text, "xb");  // only the key after the reply was typed
        EXPECT_EQ(vc->Beeps(), 0);
        EXPECT_TRUE(vc->ScriptDone());
    }
}

TEST_F(LineInputTest, AllowedExitKeyIsInsertedThenEnds) {
    // The point is both an allowed character and an exit key here. Insertion comes first, so the
    // text already holds it when the field closes.
    Type({kEnd, '.', 'z'});
    std::string text = "ab";
    EXPECT_EQ(
        EditLine(text, 5, kFieldX, kFieldY, KeySet{key::Enter, '.'}, FileNameChars() | PathChars()),
        '.');
    EXPECT_EQ(text, "ab.");
    EXPECT_FALSE(vc->ScriptDone());  // the "z" was never read
}

TEST_F(LineInputTest, FieldColoursFillAndCursor) {
    Type({kEnd, 'c', 13});
    std::string text = "ab";
    EditLine(text, 5, kFieldX, kFieldY, KeySet{key::Enter}, FileNameChars());

    // While editing: the text and fill characters in the input colours, the cursor shown
    // with the start-up shape at the insertion point.
    const ScreenShot& first = vc->Shots()[1];  // reading End
    // Shot 0 belongs to the pause, so shot 1 is the first key, taken before that key takes effect.
    // Reading six columns shows that the fill stops after the five of the field.
    EXPECT_EQ(Field(first, 6), "ab___ ");
    EXPECT_EQ(first.AttrAt(kFieldX, kFieldY), MakeAttr(14, 0));
    EXPECT_EQ(first.AttrAt(kFieldX + 4, kFieldY), MakeAttr(14, 0));
    EXPECT_TRUE(first.cursorVisible);
    EXPECT_EQ(first.cursorCol, kFieldX);
    const ScreenShot& typing = vc->Shots()[2];  // reading "c"
    // End puts the cursor behind "ab", two columns right of the start, where the next character
    // will go.
    EXPECT_EQ(typing.cursorCol, kFieldX + 2);
    EXPECT_EQ(Field(vc->Shots()[3], 5), "abc__");

    // Afterwards: text and blanks in the normal colour, cursor as before, colour back.
    EXPECT_EQ(Field(6), "abc   ");
    // Covers all five columns, including the two that held fill characters and now hold blanks.
    for (int c = kFieldX; c < kFieldX + 5; ++c)
        EXPECT_EQ(TheScreen().Get(c, kFieldY).attr, kNormalAttr);
    EXPECT_EQ(TheScreen().TextAttr(), kNormalAttr);
    EXPECT_EQ(TheScreen().CursorShape(), HiddenCursorShape);
}

TEST_F(LineInputTest, InsertModeStaysForLaterFields) {
    Type({kIns, 'X', 13});
    std::string first = "ab";
    EditLine(first, 5, kFieldX, kFieldY, KeySet{key::Enter}, FileNameChars());
    // Overwrite mode would have given "Xb".
    EXPECT_EQ(first, "Xab");
    EXPECT_FALSE(OverwriteMode());

    Type({'Y', 13});
    std::string second = "cd";
    EditLine(second, 5, kFieldX, kFieldY + 1, KeySet{key::Enter}, FileNameChars());
    // No Ins was typed for this field; the mode left by the first one makes the difference between
    // "Ycd" and "Yd".
    EXPECT_EQ(second, "Ycd");
}

TEST_F(LineInputTest, StartValues) {
    EXPECT_TRUE(OverwriteMode());
    const KeySet exits{key::Up, key::Tab, key::Enter, key::PgDn, key::Down, key::PgUp, key::Esc};
    EXPECT_EQ(InputExitKeys(), exits);
    EXPECT_EQ(DefaultInputExitKeys(), exits);
    // Left has to stay out of the set, because it moves the cursor inside the field.
    EXPECT_FALSE(InputExitKeys().Has(key::Left));

    // Holds both ends of the digit and letter ranges, so a range that is one short fails.
    const std::string fileChars = "#$&-09AZ_az";
    for (char ch : fileChars) EXPECT_TRUE(FileNameChars().Has(static_cast<uint8_t>(ch))) << ch;
    for (char ch : std::string("*./:\\")) {
        // The two sets do not overlap on these characters; a field that takes whole paths needs
        // the union of both.
        EXPECT_TRUE(PathChars().Has(static_cast<uint8_t>(ch))) << ch;
        EXPECT_FALSE(FileNameChars().Has(static_cast<uint8_t>(ch))) << ch;
    }
    for (char ch : std::string(" !%+.@["))
        EXPECT_FALSE(FileNameChars().Has(static_cast<uint8_t>(ch)));
    EXPECT_TRUE(IntegerChars().Has('-') && IntegerChars().Has('7'));
    EXPECT_FALSE(IntegerChars().Has('.'));
    EXPECT_TRUE(RealChars().Has('.') && RealChars().Has('-') && RealChars().Has('0'));
    // Without e and + a real number cannot be typed in exponent form.
    EXPECT_FALSE(RealChars().Has('e') || RealChars().Has('+'));
}

TEST_F(LineInputTest, EditIntegerLeavesOnlyWithAValidNumber) {
    struct Case {
        const char* name;
        // A refused value opens the field again, and opening discards waiting keys, so the keys of
        // each new attempt form a run with its own pause.
        std::vector<std::vector<int>> runs;  // keys of each run of the field
        int16_t result;
        uint8_t last;
        int beeps;
        std::vector<std::string> fieldAtStart;  // the field as each run opened
    };
    // The field is two wide, starts at 42 and accepts 1 to 99; key 25 at the start clears it. A 0
    // is out of range, so 42 comes back. In "1-" the minus is an allowed character but cannot
    // stand there, so the text is cut to "1", and End and 3 make it 13. Esc is checked like Enter:
    // after a 0 it does not leave until the field shows a valid number.
    const Case cases[] = {
        {"a valid number", {{25, '7', 13}}, 7, 13, 0, {"42"}},
        {"out of range shows the value passed in again",
         {{25, '0', 13}, {13}},
         42,
         13,
         1,
         {"42", "42"}},
        {"a letter cannot be typed", {{25, '1', 'a', 13}}, 1, 13, 1, {"42"}},
        {"an empty field beeps and stays empty", {{25, 13}, {'7', 13}}, 7, 13, 1, {"42", "__"}},
        {"a bad character cuts the text before it",
         {{25, '1', '-', 13}, {kEnd, '3', 13}},
         13,
         13,
         1,
         {"42", "1_"}},
        {"Esc still gives a valid number", {{25, '0', 27}, {27}}, 42, 27, 1, {"42", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& run : c.runs) Type(run);
        int16_t value = 42;
        EXPECT_EQ(EditInteger(value, 2, kFieldX, kFieldY, 1, 99), c.last);
        EXPECT_EQ(value, c.result);
        EXPECT_EQ(vc->Beeps(), c.beeps);
        // The shot at the pause before each run shows the field as that run opened.
        size_t shot = 0;
        for (size_t r = 0; r < c.runs.size(); ++r) {
            EXPECT_EQ(Field(vc->Shots()[shot], 2), c.fieldAtStart[r]) << "run " << r;
            // One shot for the pause and one for each key. A first run of three keys takes shots 0
            // to 3, so the second run opens at shot 4.
            shot += 1 + c.runs[r].size();
        }
    }
}

TEST_F(LineInputTest, EditIntegerWiderThanItsField) {
    // A colour of 200 in a two-digit field: shown cut, but passing through keeps it.
    Type({13});
    int16_t value = 200;
    // The untouched text keeps its third digit although only "20" is visible, so Enter parses the
    // full 200.
    EXPECT_EQ(EditInteger(value, 2, kFieldX, kFieldY, 1, 255), 13);
    EXPECT_EQ(value, 200);
    EXPECT_EQ(Field(vc->Shots()[1], 3), "20 ");
    EXPECT_EQ(vc->Beeps(), 0);
}

TEST_F(LineInputTest, EditIntegerOutsideSixteenBits) {
    Type({25, '9', '9', '9', '9', '9', 13});
    Type({13});
    int16_t value = 5;
    // 99999 has to be refused before it is narrowed: cut to 16 bits it would become -31073, which
    // lies inside this range and would be accepted.
    EditInteger(value, 6, kFieldX, kFieldY, -32768, 32767);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(vc->Beeps(), 1);
}

TEST_F(LineInputTest, EditReal) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> runs;
        double result;
        int beeps;
    };
    // With "1.2.3" the text is cut before the second point, the field beeps and opens again with
    // "1.2", and the next Enter accepts that. 20 lies above the limit of 10, so the old 2.5
    // returns.
    const Case cases[] = {
        {"the value as shown", {{13}}, 2.5, 0},
        {"a typed value", {{25, '-', '0', '.', '7', '5', 13}}, -0.75, 0},
        {"a second point cuts the text", {{25, '1', '.', '2', '.', '3', 13}, {13}}, 1.2, 1},
        {"out of range restores the value", {{25, '2', '0', 13}, {13}}, 2.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& run : c.runs) Type(run);
        double value = 2.5;
        EditReal(value, 9, kFieldX, kFieldY, -10.0, 10.0);
        EXPECT_DOUBLE_EQ(value, c.result);
        EXPECT_EQ(vc->Beeps(), c.beeps);
    }
    // Looks at the last case, whose 2.5 is still on the screen, padded with blanks to the nine
    // columns of the field.
    EXPECT_EQ(Field(9), "2.5      ");
}

TEST(FormatRealTest, Cases) {
    struct Case {
        double value;
        int maxLength;
        const char* text;
    };
    // A whole number keeps one decimal, 3.0 as "3.0". Text beyond the maximum length is cut and
    // not rounded: 123.456 in 5 characters is "123.4", where rounding would give "123.5".
    const Case cases[] = {
        {123.456, 5, "123.4"},        {2.5, 13, "2.5"}, {3.0, 13, "3.0"},
        {0.1234567, 13, "0.1234567"}, {0.0, 13, "0.0"}, {-1.25, 13, "-1.25"},
        {1234567.5, 20, "1234567.5"}, {10.0, 2, "10"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatReal(c.value, c.maxLength), c.text) << c.value;
}

TEST(StepFieldIndexTest, TwoFields) {
    struct Case {
        int index;
        uint8_t key;
        int next;
        bool leave;
    };
    // With two fields, Enter and PgDn go from 1 to 2, and on 2 they leave with the index back at
    // 1. Tab, Down and Up wrap around without leaving. PgUp on field 1 leaves, and Esc leaves with
    // the index unchanged.
    const Case cases[] = {
        {2, key::Enter, 1, true}, {1, key::Enter, 2, false}, {1, key::Tab, 2, false},
        {2, key::Tab, 1, false},  {2, key::Down, 1, false},  {1, key::Up, 2, false},
        {2, key::Up, 1, false},   {2, key::PgDn, 1, true},   {1, key::PgDn, 2, false},
        {1, key::PgUp, 1, true},  {2, key::Esc, 2, true},
    };
    for (const Case& c : cases) {
        int index = c.index;
        EXPECT_EQ(StepFieldIndex(index, 2, 1, c.key), c.leave) << c.index << " " << int{c.key};
        EXPECT_EQ(index, c.next) << c.index << " " << int{c.key};
    }
}

}  // namespace
}  // namespace hp
