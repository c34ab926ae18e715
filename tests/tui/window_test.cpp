/*
 * Checks text windows, direct screen output, the colour and cursor stacks with their guards, and
 * screen start-up on a virtual console. InitWindow builds an image off screen, the frame and text
 * calls draw into it, ShowWindow saves the cells beneath and displays it, HideWindow puts those
 * cells back, and FreeWindow drops image and saved cells. The screen is shared state, so
 * overlapping windows and nested saves have to be undone in reverse order. Several tests compare
 * the whole screen, so that a stray write shows wherever it lands.
 */
#include "tui/window.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"

namespace hp {
namespace {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vc = &UseVirtualConsole();
        ResetThroughTui();
    }
    // Runs even after a failed ASSERT, so a small memory budget set by one test does not reach the
    // next.
    void TearDown() override { SetMemoryBudget(-1); }

    // Every cell different from its neighbours, so a misplaced cell shows.
    static void FillScreen() {
        // One column further changes the character by 1 and one row further by 7, before the wrap
        // at 90. Cell 1, 1 gets '!' + 8, which is ')', with attribute 2.
        for (int r = 1; r <= ScreenRows; ++r)
            for (int c = 1; c <= ScreenCols; ++c)
                TheScreen().Set(c, r,
                                Cell{static_cast<uint8_t>('!' + (r * 7 + c) % 90),
                                     static_cast<uint8_t>((r + c) & 0x7F)});
    }
    // The image is stored row by row, one column wider than the window: at width 30, row 2 starts
    // at index 31. The extra column is part of the result, which is why the expected rows end in
    // an added space.
    static std::string ImageRow(const TextWindow& w, int row) {
        std::string s;
        for (int c = 1; c <= w.width + 1; ++c)
            s.push_back(static_cast<char>(
                w.image[static_cast<size_t>((row - 1) * (w.width + 1) + c - 1)].ch));
        return s;
    }

    VirtualConsole* vc = nullptr;
};

TEST_F(WindowTest, OverlappingWindowsHiddenInReverseOrderRestoreTheScreen) {
    FillScreen();
    const auto original = TheScreen().Cells();

    TextWindow a, b;
    ASSERT_EQ(InitWindow(a, 5, 3, 30, 10, 0x1F), WindowDone);
    DrawWindowFrame(a, 0x1F, 1);
    PutWindowText(a, 2, 2, 0x1E, "Fenster A");
    // A covers columns 5 to 34 and rows 3 to 12, B columns 20 to 59 and rows 8 to 19, so they
    // share columns 20 to 34 on rows 8 to 12.
    ASSERT_EQ(InitWindow(b, 20, 8, 40, 12, 0x4F), WindowDone);
    DrawWindowFrame(b, 0x4F, 2);
    EXPECT_EQ(TheScreen().Cells(), original) << "InitWindow must not touch the screen";

    ASSERT_EQ(ShowWindow(a), WindowDone);
    EXPECT_TRUE(a.shown);
    // Position 2, 2 in the window is column 5 + 2 - 1 = 6 and row 3 + 2 - 1 = 4 on the screen.
    EXPECT_EQ(TheScreen().Get(6, 4), (Cell{'F', 0x1E}));
    // Column 35 is one past the right edge of A and still has to show the original cell, which is
    // index 2 * 80 + 34 = 194.
    EXPECT_EQ(TheScreen().Get(35, 3), original[2 * ScreenCols + 34]) << "extra column is shown";
    const auto withA = TheScreen().Cells();

    ASSERT_EQ(ShowWindow(b), WindowDone);
    EXPECT_EQ(TheScreen().Get(20, 8), (Cell{0xC9, 0x4F}));
    EXPECT_EQ(TheScreen().Get(59, 19), (Cell{0xBC, 0x4F}));
    EXPECT_EQ(TheScreen().Get(6, 4), (Cell{'F', 0x1E})) << "uncovered part of A stays";

    // B goes first because the cells it saved include part of A. In the other order, hiding B
    // would bring that part of A back.
    EXPECT_EQ(HideWindow(b), WindowDone);
    EXPECT_EQ(TheScreen().Cells(), withA);
    EXPECT_EQ(HideWindow(a), WindowDone);
    EXPECT_EQ(TheScreen().Cells(), original);
    EXPECT_FALSE(a.shown);
    EXPECT_TRUE(a.saved.empty());

    // A hidden window keeps its image and can be shown again.
    EXPECT_EQ(ShowWindow(a), WindowDone);
    EXPECT_EQ(TheScreen().Cells(), withA);
}

TEST_F(WindowTest, FrameStylesAndNarrowWindows) {
    struct Case {
        int width, height, style;
        std::vector<std::string> rows;  // image rows, without the extra column
    };
    // Styles 0 and 7 draw the same single line as 1, while 2 draws the double one. A width of 2
    // leaves no line between the corners, and a height of 2 leaves no sides.
    const Case cases[] = {
        {2, 4, 1, {"\xDA\xBF", "\xB3\xB3", "\xB3\xB3", "\xC0\xD9"}},
        {4, 2, 0, {"\xDA\xC4\xC4\xBF", "\xC0\xC4\xC4\xD9"}},
        {5, 3, 2, {"\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xC8\xCD\xCD\xCD\xBC"}},
        {3, 3, 7, {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " style " << c.style);
        TextWindow w;
        ASSERT_EQ(InitWindow(w, 1, 1, c.width, c.height, 0x07), WindowDone);
        DrawWindowFrame(w, 0x30, c.style);
        for (int r = 1; r <= c.height; ++r)
            EXPECT_EQ(ImageRow(w, r), c.rows[static_cast<size_t>(r - 1)] + " ") << "row " << r;
        // The image has one more row below the window, which the frame must leave alone.
        EXPECT_EQ(ImageRow(w, c.height + 1), std::string(static_cast<size_t>(c.width + 1), ' '));
        EXPECT_EQ(w.image[0].attr, 0x30);
    }
}

TEST_F(WindowTest, PutWindowTextIsCutToTheWindow) {
    TextWindow w;
    ASSERT_EQ(InitWindow(w, 1, 1, 30, 5, 0x07), WindowDone);
    const std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
    PutWindowText(w, 1, 2, 0x1F, forty);
    EXPECT_EQ(ImageRow(w, 2), forty.substr(0, 30) + " ");
    EXPECT_EQ(ImageRow(w, 3), std::string(31, ' ')) << "nothing spills into the next row";

    // A text that starts further right is dropped at the last column, not wrapped.
    PutWindowText(w, 25, 4, 0x1F, "abcdefghij");
    // Columns 25 to 30 have room for six of the ten characters.
    EXPECT_EQ(ImageRow(w, 4), std::string(24, ' ') + "abcdef" + " ");
    EXPECT_EQ(ImageRow(w, 5), std::string(31, ' '));

    const auto before = w.image;
    // The image does have a sixth row, the extra one, so the limit has to come from the window's
    // height of 5 and not from the size of the image.
    PutWindowText(w, 1, 6, 0x1F, "below");  // row below the window
    PutWindowText(w, 1, 0, 0x1F, "above");
    EXPECT_EQ(w.image, before);

    // Without InitWindow there is no image, and the drawing calls must do nothing instead of
    // indexing into an empty one.
    TextWindow none;
    PutWindowText(none, 1, 1, 0x1F, "x");
    DrawWindowFrame(none, 0x1F, 1);
    EXPECT_TRUE(none.image.empty());
}

TEST_F(WindowTest, RefusalsChangeNothing) {
    TextWindow w;
    EXPECT_EQ(HideWindow(w), WindowRefused) << "not shown";
    EXPECT_EQ(ShowWindow(w), WindowRefused) << "no image";

    // size = 11 * 6 * 2 = 132 bytes: refused unless it is smaller than the free memory.
    SetMemoryBudget(132);
    EXPECT_EQ(InitWindow(w, 3, 4, 10, 5, 0x1F), WindowRefused);
    EXPECT_TRUE(w.image.empty());
    EXPECT_EQ(w.width, 0);
    SetMemoryBudget(133);
    ASSERT_EQ(InitWindow(w, 3, 4, 10, 5, 0x1F), WindowDone);
    EXPECT_EQ(w.size, 132);
    EXPECT_EQ(w.image.size(), 66u);

    FillScreen();
    const auto original = TheScreen().Cells();
    // Showing needs memory too, for the cells underneath, so a window that could be created may
    // still be refused here. It then stays hidden, and HideWindow has nothing to put back.
    SetMemoryBudget(132);
    EXPECT_EQ(ShowWindow(w), WindowRefused);
    EXPECT_FALSE(w.shown);
    EXPECT_EQ(TheScreen().Cells(), original);
    EXPECT_EQ(HideWindow(w), WindowRefused);
    EXPECT_EQ(TheScreen().Cells(), original);

    // FreeWindow of a shown window releases it without restoring the screen.
    SetMemoryBudget(-1);
    ASSERT_EQ(ShowWindow(w), WindowDone);
    const auto shown = TheScreen().Cells();
    FreeWindow(w);
    EXPECT_TRUE(w.image.empty());
    EXPECT_TRUE(w.saved.empty());
    EXPECT_EQ(TheScreen().Cells(), shown);
    EXPECT_EQ(HideWindow(w), WindowRefused);
}

TEST_F(WindowTest, ScreenTextWrapsRowByRowAndStopsAtTheLastCell) {
    // Columns 77 to 80 take "abcd", and the rest goes on at the start of row 2.
    PutScreenText(77, 1, 0x1E, "abcdefgh");
    EXPECT_EQ(TheScreen().RowText(1).substr(76), "abcd");
    EXPECT_EQ(TheScreen().RowText(2).substr(0, 5), "efgh ");
    EXPECT_EQ(TheScreen().Get(1, 2).attr, 0x1E);

    const auto before = TheScreen().Cells();
    PutScreenText(79, 25, 0x1E, "xyz");
    EXPECT_EQ(TheScreen().RowText(25).substr(78), "xy");
    EXPECT_EQ(TheScreen().Get(1, 1), before[0]) << "no wrap to the top";

    PutScreenText(1, 3, 0x1E, std::string(100, 'q'));
    EXPECT_EQ(TheScreen().RowText(3), std::string(80, 'q'));
    EXPECT_EQ(TheScreen().RowText(4), std::string(80, ' ')) << "at most 80 characters";

    // Only attributes change: 'd' at the end of row 1 and 'e' at the start of row 2 stay, and the
    // count of 2 ends before the next cell.
    PaintScreenAttr(80, 1, 0x70, 2);
    EXPECT_EQ(TheScreen().Get(80, 1), (Cell{'d', 0x70}));
    EXPECT_EQ(TheScreen().Get(1, 2), (Cell{'e', 0x70}));
    EXPECT_EQ(TheScreen().Get(2, 2).attr, 0x1E);
}

TEST_F(WindowTest, TextHelpers) {
    // The five spare columns are split into 2 and 3, with the odd one on the right. A text wider
    // than the field comes back uncut, and a width above 80 counts as 80.
    EXPECT_EQ(CentreText("abc", 8), "  abc   ");
    EXPECT_EQ(CentreText("abc", 3), "abc");
    EXPECT_EQ(CentreText("abc", 2), "abc");
    EXPECT_EQ(CentreText("", 90), std::string(80, ' '));
    EXPECT_EQ(RepeatChar('-', -3), "");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', 200).size(), 80u);
    // '{' comes directly after 'z' in the character set, so it tests the upper end of the range
    // that is converted.
    EXPECT_EQ(UpperCaseText("a\x84z{ M"), "A\x84Z{ M");                      // the umlaut stays
    EXPECT_EQ(UpperCaseText(std::string(100, 'a')), std::string(100, 'A'));  // never cut
}

TEST_F(WindowTest, MakeAttrAndTextColours) {
    EXPECT_EQ(MakeAttr(14, 1), 0x1E);
    // The foreground's low four bits give 0x0F, background 4 gives 0x40 and a foreground of 16 or
    // more adds 0x80, together 0xCF.
    EXPECT_EQ(MakeAttr(15 + 16, 4), 0xCF);  // colours 16..31 blink
    EXPECT_EQ(MakeAttr(7, 9), 0x17);        // background has three bits

    // Without a colour display the numbers are reduced to normal or inverse: text becomes 0x07 or
    // 0x70, input 15 on 0 or 0 on 7. With one they are used as given, so 14 on 1 is 0x1E.
    struct Case {
        bool colour;
        int fg, bg, inputFg, inputBg;
        uint8_t textAttr;
        int wantInputFg, wantInputBg;
    };
    // clang-format off
    const Case cases[] = {
        {false, 15, 1, 15, 1, 0x07, 15, 0},
        {false, 1, 7, 14, 1, 0x70, 15, 0},
        {false, 7, 0, 0, 7, 0x07, 0, 7},
        {false, 4, 7, 4, 4, 0x70, 0, 7},  // equal bits: inverse
        {false, 3, 2, 9, 8, 0x70, 0, 7},  // bits, not numbers, are compared
        {true, 14, 1, 14, 0, 0x1E, 14, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fg << "," << c.bg << "," << c.inputFg << ","
                                        << c.inputBg << (c.colour ? " colour" : " mono"));
        Display().colourDisplay = c.colour;
        SetTextColours(c.fg, c.bg, c.inputFg, c.inputBg);
        EXPECT_EQ(TheScreen().TextAttr(), c.textAttr);
        EXPECT_EQ(CurrentInputColours().fg, c.wantInputFg);
        EXPECT_EQ(CurrentInputColours().bg, c.wantInputBg);
    }
}

TEST_F(WindowTest, ColourAndCursorStacksRestore) {
    SetTextColours(14, 1, 14, 0);
    // A push saves the text attribute and the input colours together. The pops give 0 on 7 first,
    // then 14 on 1; the colours 4 on 2 were set after the last push and are simply replaced.
    PushColours();
    SetTextColours(0, 7, 1, 3);
    PushColours();
    SetTextColours(4, 2, 5, 6);
    PopColours();
    EXPECT_EQ(TheScreen().TextAttr(), 0x70);
    EXPECT_EQ(CurrentInputColours().fg, 1);
    PopColours();
    EXPECT_EQ(TheScreen().TextAttr(), 0x1E);
    EXPECT_EQ(CurrentInputColours().fg, 14);
    EXPECT_EQ(CurrentInputColours().bg, 0);

    TheScreen().SetTextWindow(ScreenRect{10, 5, 40, 20});
    TheScreen().GotoXY(3, 4);
    PushCursor();
    TheScreen().SetTextWindow(ScreenRect{});
    TheScreen().GotoXY(70, 25);
    PopCursor();
    EXPECT_EQ(TheScreen().TextWindow(), (ScreenRect{10, 5, 40, 20}));
    EXPECT_EQ(TheScreen().WhereX(), 3);
    EXPECT_EQ(TheScreen().WhereY(), 4);
}

// Sixteen saves nest; one more is a fault of the program, not a save that is lost.
TEST_F(WindowTest, StacksHoldSixteenAndRefuseMore) {
    for (int i = 0; i < SaveStackDepth; ++i) {
        // The loop index serves as the attribute, so a later pop shows which save it returned.
        TheScreen().SetTextAttr(static_cast<uint8_t>(i));
        PushColours();
        PushCursor();
    }
    EXPECT_THROW(PushColours(), std::logic_error);
    EXPECT_THROW(PushCursor(), std::logic_error);
    EXPECT_THROW(ColoursGuard{}, std::logic_error);
    TheScreen().SetTextAttr(0x70);
    PopColours();
    EXPECT_EQ(TheScreen().TextAttr(), SaveStackDepth - 1);  // the last push, not a lost one
    // Starts at 1 because one colour save is already gone. The cursor stack is one pop behind,
    // which the single PopCursor after the loop makes up.
    for (int i = 1; i < SaveStackDepth; ++i) {
        PopColours();
        PopCursor();
    }
    PopCursor();
    EXPECT_EQ(TheScreen().TextAttr(), 0);
    EXPECT_THROW(PopColours(), std::logic_error);
    EXPECT_THROW(PopCursor(), std::logic_error);
}

// However a dialog's scope is left, its guards put back the screen under its window, the
// colours, the text window with the cursor and the cursor shape, innermost first.
TEST_F(WindowTest, GuardsPutBackWhatTheScopeChanged) {
    FillScreen();
    const ScreenShot before = TheScreen().Shot();
    SetTextColours(14, 1, 14, 0);
    TheScreen().SetTextWindow(ScreenRect{10, 5, 40, 20});
    TheScreen().GotoXY(3, 4);
    TheScreen().SetCursorShape(0x0607);
    // Declared outside the try block so that both can be examined after the guards have run.
    TextWindow outer, inner;
    ASSERT_EQ(InitWindow(outer, 5, 5, 30, 10, 0x1F), WindowDone);
    ASSERT_EQ(InitWindow(inner, 20, 8, 30, 10, 0x4F), WindowDone);
    try {
        // Locals are destroyed in reverse order of declaration, so inner is hidden before outer,
        // as their overlap requires. Keep preserves the image of outer for another showing, while
        // the default frees that of inner.
        const ColoursGuard colours;
        const CursorGuard cursor;
        const CursorShapeGuard shape;
        const WindowShown first(outer, WindowShown::Image::Keep);
        SetTextColours(0, 7, 1, 3);
        TheScreen().SetTextWindow(ScreenRect{});
        TheScreen().GotoXY(70, 25);
        TheScreen().SetCursorShape(HiddenCursorShape);
        const WindowShown second(inner);
        {
            const TextAttrGuard attr;
            TheScreen().SetTextAttr(0x42);
        }
        EXPECT_EQ(TheScreen().TextAttr(), 0x70);
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(TheScreen().Shot().cells, before.cells);
    EXPECT_EQ(TheScreen().TextAttr(), 0x1E);
    EXPECT_EQ(CurrentInputColours().fg, 14);
    EXPECT_EQ(CurrentInputColours().bg, 0);
    EXPECT_EQ(TheScreen().TextWindow(), (ScreenRect{10, 5, 40, 20}));
    EXPECT_EQ(TheScreen().WhereX(), 3);
    EXPECT_EQ(TheScreen().WhereY(), 4);
    EXPECT_EQ(TheScreen().CursorShape(), 0x0607);
    EXPECT_FALSE(outer.shown);
    EXPECT_FALSE(outer.image.empty());  // kept
    EXPECT_TRUE(inner.image.empty());   // freed
}

TEST_F(WindowTest, StartUpDetectsTheDisplayAndHidesTheCursor) {
    struct Case {
        int mode;
        bool monoAdapter, colourMemory, colourDisplay;
    };
    // In these cases colour memory is missing only when mode 7 meets a mono adapter, and only mode
    // 3 counts as a colour display. Mode 2 therefore has colour memory but gets the scheme without
    // colours.
    const Case cases[] = {
        {3, false, true, true},  {3, true, true, true},   {2, true, true, false},
        {7, true, false, false}, {7, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mono " << c.monoAdapter);
        ResetWindowState();
        TheScreen().Reset();
        // The display has to be set before InitScreen, which detects it, and AdaptColourScheme
        // comes last because it chooses by the result.
        vc->SetDisplay(DisplayInfo{c.mode, c.monoAdapter});
        InitScreen();
        EXPECT_EQ(Display().colourMemory, c.colourMemory);
        EXPECT_EQ(ColourDisplay(), c.colourDisplay);
        EXPECT_FALSE(TheScreen().CursorVisible());
        AdaptColourScheme();
        EXPECT_EQ(Colours().mainMenuAttr, c.colourDisplay ? 0x02 : 0x0F);
        EXPECT_EQ(Colours().selectorAttr, c.colourDisplay ? 0x75 : 0x70);
    }

    TheScreen().SetTextAttr(0x4E);
    // InitScreen has hidden the cursor, so leaving has to bring back the shape from the start as
    // well as the starting attribute, whatever was set last.
    RestoreScreenAtExit();
    EXPECT_EQ(GetCursorShape(), 0x0607);
    EXPECT_EQ(StartCursorShape(), 0x0607);
    EXPECT_EQ(TheScreen().TextAttr(), StartTextAttr);
}

}  // namespace
}  // namespace hp
