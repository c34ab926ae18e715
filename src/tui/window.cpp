/*
 * Composes framed text windows in a private image of character cells and copies that image to the
 * screen, first keeping the covered cells so that hiding can put them back. A window goes through
 * InitWindow, drawing into the image, ShowWindow, HideWindow and FreeWindow; drawing after it is
 * shown needs RedrawWindow to appear. Direct screen writing bypasses the images. Display flags,
 * colour scheme, input colours and both save stacks live in one static state, so InitScreen has to
 * set the flags before AdaptColourScheme reads them.
 */
#include "tui/window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "platform/console.h"
#include "platform/system.h"

namespace hp {
namespace {

constexpr int kStackDepth = SaveStackDepth;
// Longest text, in characters, that the writing and text-building functions here handle; the rest
// is cut off without an error.
constexpr size_t kMaxText = 80;

struct ColourEntry {
    uint8_t textAttr = StartTextAttr;
    InputColours input;
};

struct CursorEntry {
    ScreenRect rect;
    int x = 1, y = 1;
};

struct WindowState {
    DisplayFlags display;
    ColourScheme scheme;
    InputColours input;
    std::array<ColourEntry, kStackDepth> colourStack{};
    // Number of entries in use, and so also the index of the next free one.
    int colourDepth = 0;
    std::array<CursorEntry, kStackDepth> cursorStack{};
    int cursorDepth = 0;
    // Stands in until InitScreen reads the real shape.
    uint16_t startCursorShape = 0x0607;
};

WindowState& State() {
    static WindowState state;
    return state;
}

// Number of significant bits of a colour number (0 -> 0, 1 -> 1, 2..3 -> 2, ...).
int SignificantBits(int colour) {
    return std::bit_width(static_cast<unsigned>(colour & 0xFF));
}

// Rows are width + 1 cells apart, matching the buffer that InitWindow allocates: with width 10,
// column 3 of row 2 is cell 11 + 2 = 13.
size_t CellIndex(const TextWindow& win, int col, int row) {
    return static_cast<size_t>((row - 1) * (win.width + 1) + (col - 1));
}

void PutImageCell(TextWindow& win, int col, int row, uint8_t ch, uint8_t attr) {
    if (col < 1 || row < 1 || col > win.width + 1 || row > win.height + 1) return;
    const size_t i = CellIndex(win, col, row);
    if (i < win.image.size()) win.image[i] = Cell{ch, attr};
}

// Copies the image rows onto the screen; each row's screen cells go into save first.
void CopyImageToScreen(const TextWindow& win, std::vector<Cell>* save) {
    for (int r = 1; r <= win.height; ++r) {
        // A row has to be saved before it is overwritten, or hiding would bring back the window's
        // own cells.
        if (save)
            for (int c = 1; c <= win.width; ++c)
                (*save)[CellIndex(win, c, r)] = TheScreen().Get(win.x + c - 1, win.y + r - 1);
        for (int c = 1; c <= win.width; ++c)
            TheScreen().Set(win.x + c - 1, win.y + r - 1, win.image[CellIndex(win, c, r)]);
    }
}

bool FitsByte(int v) {
    return v >= 0 && v <= 255;
}

}  // namespace

// Refuses before touching win, so a failed call leaves the old window intact. Position and extents
// must fit the byte fields. A 40 by 10 window needs 41 * 11 * 2 = 902 bytes, and free memory must
// exceed that. Saved cells are dropped without going back to the screen, so hide a shown window
// first.
int InitWindow(TextWindow& win, int x, int y, int width, int height, uint8_t attr) {
    if (!FitsByte(x) || !FitsByte(y) || !FitsByte(width) || !FitsByte(height)) return WindowRefused;
    const int64_t size = int64_t{width + 1} * (height + 1) * 2;
    if (size >= FreeMemory()) return WindowRefused;
    win.image.assign(static_cast<size_t>((width + 1) * (height + 1)), Cell{' ', attr});
    win.saved.clear();
    win.shown = false;
    win.x = static_cast<uint8_t>(x);
    win.y = static_cast<uint8_t>(y);
    win.width = static_cast<uint8_t>(width);
    win.height = static_cast<uint8_t>(height);
    win.size = static_cast<uint16_t>(size);
    return WindowDone;
}

// The covered cells replace whatever was saved before, so a shown window should be hidden before
// it is shown again.
int ShowWindow(TextWindow& win) {
    // A window without image (never initialised, refused or freed) cannot be shown.
    if (win.image.empty()) return WindowRefused;
    if (int64_t{win.size} >= FreeMemory()) return WindowRefused;
    win.saved.assign(win.image.size(), Cell{});
    CopyImageToScreen(win, &win.saved);
    win.shown = true;
    return WindowDone;
}

void RedrawWindow(const TextWindow& win) {
    if (win.image.empty()) return;
    CopyImageToScreen(win, nullptr);
}

// Overlapping windows must be hidden in the reverse order of showing, because each one puts back
// the screen as it was when that window appeared.
int HideWindow(TextWindow& win) {
    if (!win.shown) return WindowRefused;
    if (win.saved.size() == win.image.size()) {
        for (int r = 1; r <= win.height; ++r)
            for (int c = 1; c <= win.width; ++c)
                TheScreen().Set(win.x + c - 1, win.y + r - 1, win.saved[CellIndex(win, c, r)]);
    }
    win.saved.clear();
    win.saved.shrink_to_fit();
    win.shown = false;
    return WindowDone;
}

// Leaves the screen alone: after this the covered cells are gone, so HideWindow has to come first.
void FreeWindow(TextWindow& win) {
    win.saved.clear();
    win.saved.shrink_to_fit();
    win.image.clear();
    win.image.shrink_to_fit();
    win.shown = false;
}

// Changes the image, not the screen. The text is cut to the window width before x is applied: with
// width 10 and x = -1, the first two characters fall off the left and the tenth lands in column 8.
void PutWindowText(TextWindow& win, int x, int y, uint8_t attr, std::string_view text) {
    if (win.image.empty() || y < 1 || y > win.height) return;
    text = text.substr(0, std::min({text.size(), kMaxText, size_t{win.width}}));
    // Characters beyond the window's last column are dropped rather than spilled into
    // the next row.
    for (size_t i = 0; i < text.size(); ++i) {
        const int col = x + static_cast<int>(i);
        if (col >= 1 && col <= win.width)
            PutImageCell(win, col, y, static_cast<uint8_t>(text[i]), attr);
    }
}

FrameChars FrameStyle(int style) {
    if (style == 2) return FrameChars{0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD};
    return FrameChars{0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4};
}

void DrawWindowFrame(TextWindow& win, uint8_t attr, int style) {
    if (win.image.empty()) return;
    const FrameChars f = FrameStyle(style);
    const int w = win.width, h = win.height;
    PutImageCell(win, 1, 1, f.topLeft, attr);
    PutImageCell(win, w, 1, f.topRight, attr);
    PutImageCell(win, 1, h, f.bottomLeft, attr);
    PutImageCell(win, w, h, f.bottomRight, attr);
    for (int r = 2; r <= h - 1; ++r) {
        PutImageCell(win, 1, r, f.vertical, attr);
        PutImageCell(win, w, r, f.vertical, attr);
    }
    for (int c = 2; c <= w - 1; ++c) {
        PutImageCell(win, c, 1, f.horizontal, attr);
        PutImageCell(win, c, h, f.horizontal, attr);
    }
}

void PutScreenText(int x, int y, uint8_t attr, std::string_view text) {
    text = text.substr(0, std::min(text.size(), kMaxText));
    // Cells follow each other row by row; writing stops at the last cell of the screen.
    int pos = (y - 1) * ScreenCols + (x - 1);
    for (char ch : text) {
        if (pos >= ScreenCols * ScreenRows) break;
        // Characters before the first cell are skipped but still counted, so the rest keeps its
        // place.
        if (pos >= 0)
            TheScreen().Set(pos % ScreenCols + 1, pos / ScreenCols + 1,
                            Cell{static_cast<uint8_t>(ch), attr});
        ++pos;
    }
}

// Recolours cells and keeps their characters, running on into the next row like PutScreenText.
// Cells before the screen's start use up count too.
void PaintScreenAttr(int x, int y, uint8_t attr, int count) {
    int pos = (y - 1) * ScreenCols + (x - 1);
    for (int i = 0; i < count && pos < ScreenCols * ScreenRows; ++i, ++pos) {
        if (pos < 0) continue;
        const int col = pos % ScreenCols + 1, row = pos / ScreenCols + 1;
        Cell cell = TheScreen().Get(col, row);
        cell.attr = attr;
        TheScreen().Set(col, row, cell);
    }
}

// Foreground bits 0-3 stay in place, the background's three bits go to 4-6 and foreground bit 4
// moves to bit 7. So 14 on 5 gives 0x5E, and 30 on 1 gives 0x9E.
uint8_t MakeAttr(int fg, int bg) {
    return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | ((fg & 0x10) << 3));
}

InputColours& CurrentInputColours() {
    return State().input;
}

void SetTextColours(int fg, int bg, int inputFg, int inputBg) {
    if (ColourDisplay()) {
        TheScreen().SetTextAttr(MakeAttr(fg, bg));
        State().input = InputColours{inputFg, inputBg};
        return;
    }
    // Without colour, the number with more significant bits counts as the brighter one. 14 on 1
    // compares 4 bits with 1 and gives 0x07; 0 on 7 gives the reversed 0x70, and so does a tie.
    if (SignificantBits(bg) < SignificantBits(fg))
        TheScreen().SetTextAttr(MakeAttr(7, 0));
    else
        TheScreen().SetTextAttr(MakeAttr(0, 7));
    if (SignificantBits(inputBg) < SignificantBits(inputFg))
        State().input = InputColours{15, 0};
    else
        State().input = InputColours{0, 7};
}

void PushColours() {
    WindowState& s = State();
    // Checked before anything is stored, so a refused push leaves the stack as it was.
    if (s.colourDepth >= kStackDepth) throw std::logic_error("colour stack overflow");
    s.colourStack[static_cast<size_t>(s.colourDepth++)] =
        ColourEntry{TheScreen().TextAttr(), s.input};
}

void PopColours() {
    WindowState& s = State();
    if (s.colourDepth <= 0) throw std::logic_error("colour stack underflow");
    const ColourEntry& e = s.colourStack[static_cast<size_t>(--s.colourDepth)];
    TheScreen().SetTextAttr(e.textAttr);
    s.input = e.input;
}

void PushCursor() {
    WindowState& s = State();
    if (s.cursorDepth >= kStackDepth) throw std::logic_error("cursor stack overflow");
    const Screen& screen = TheScreen();
    s.cursorStack[static_cast<size_t>(s.cursorDepth++)] =
        CursorEntry{screen.TextWindow(), screen.WhereX(), screen.WhereY()};
}

void PopCursor() {
    WindowState& s = State();
    if (s.cursorDepth <= 0) throw std::logic_error("cursor stack underflow");
    const CursorEntry& e = s.cursorStack[static_cast<size_t>(--s.cursorDepth)];
    // The rectangle goes back before the cursor, whose position was read within it.
    TheScreen().SetTextWindow(e.rect);
    TheScreen().GotoXY(e.x, e.y);
}

TextAttrGuard::TextAttrGuard() : saved_(TheScreen().TextAttr()) {}
TextAttrGuard::~TextAttrGuard() {
    TheScreen().SetTextAttr(saved_);
}

// Keeps a reference, so win must outlive this object. A refused show doesn't throw; callers ask
// Shown or Status.
WindowShown::WindowShown(TextWindow& win, Image image)
    : win_(win), image_(image), status_(ShowWindow(win)) {}

WindowShown::~WindowShown() {
    // Hiding must precede freeing, which discards the saved cells. Freeing also happens when the
    // show was refused.
    if (status_ == WindowDone) HideWindow(win_);
    if (image_ == Image::Free) FreeWindow(win_);
}

void SetCursorShape(uint16_t shape) {
    TheScreen().SetCursorShape(shape);
}
uint16_t GetCursorShape() {
    return TheScreen().CursorShape();
}
uint16_t StartCursorShape() {
    return State().startCursorShape;
}

// An odd spare column goes to the right: "AB" in width 5 gets one space before and two after. Text
// wider than width is not cut to it, only to kMaxText.
std::string CentreText(std::string_view text, int width) {
    std::string result;
    if (static_cast<int>(text.size()) > width) {
        result = text;
    } else {
        const int d = width - static_cast<int>(text.size());
        result.assign(static_cast<size_t>(d / 2), ' ');
        result += text;
        result.append(static_cast<size_t>(d - d / 2), ' ');
    }
    if (result.size() > kMaxText) result.resize(kMaxText);
    return result;
}

std::string RepeatChar(char ch, int count) {
    // A negative count converted to size_t would turn huge and yield kMaxText characters.
    if (count <= 0) return {};
    return std::string(std::min(static_cast<size_t>(count), kMaxText), ch);
}

void Beep() {
    SoundTone(2000, 30);
}

DisplayFlags& Display() {
    return State().display;
}
bool ColourDisplay() {
    return State().display.colourDisplay;
}

void InitScreen() {
    const DisplayInfo info = Backend().Display();
    DisplayFlags& d = State().display;
    // A monochrome adapter in mode 3 still sets both flags, in mode 7 it clears both, and mode 2
    // on any adapter leaves only colourMemory set.
    d.colourMemory = !(info.monochromeAdapter && info.videoMode != 2 && info.videoMode != 3);
    d.colourDisplay = info.videoMode == 3 && d.colourMemory;
    // Must be read before the next line hides the cursor, or the exit would restore the hidden
    // shape.
    State().startCursorShape = GetCursorShape();
    SetCursorShape(HiddenCursorShape);
}

void RestoreScreenAtExit() {
    TheScreen().ResetTextAttr();
    SetCursorShape(State().startCursorShape);
}

ColourScheme& Colours() {
    return State().scheme;
}

// Sets each slot of the scheme; a slot added to ColourScheme needs a line here too, or it keeps
// its colour default on monochrome displays.
ColourScheme MonochromeColourScheme() {
    ColourScheme m;
    m.formatMenuAttr = 0x0F;
    m.helpHintAttr = 0x07;
    m.formatMenuBarAttr = 0x70;
    m.formatMenuTitleAttr = 0x07;
    m.mainMenuAttr = 0x0F;
    m.mainMenuTitleAttr = 0x0F;
    m.mainMenuLabelAttr = 0x0F;
    m.libraryPathAttr = 0x07;
    m.mainMenuBarAttr = 0x70;
    m.startFrameAttr = 0x0F;
    m.drawingPathAttr = 0x07;
    m.bannerAttr = 0x0F;
    m.selectorAttr = 0x70;
    m.selectorTitleAttr = 0x70;
    m.listAttr = 0x0F;
    m.listDirAttr = 0x07;
    m.listFileAttr = 0x0F;
    m.listBarAttr = 0x70;
    m.listTitleAttr = 0x07;
    return m;
}

// Replaces the whole scheme, so earlier changes to single slots are lost on a monochrome display.
void AdaptColourScheme() {
    if (!ColourDisplay()) State().scheme = MonochromeColourScheme();
}

// Assigns into the same static object, so references from Display, Colours and CurrentInputColours
// stay valid and see the defaults. The screen itself is not touched.
void ResetWindowState() {
    State() = WindowState{};
}

}  // namespace hp
