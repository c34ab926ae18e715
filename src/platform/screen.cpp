/*
 * Keeps the screen as one array of cells, row after row, and runs a console on top of it. Console
 * output goes through Write, which places characters with Set and leaves line ends to NewLine,
 * which scrolls the window once the cursor is on its last row. The cursor is held relative to the
 * window, so setting a window also sends it home. A ScreenShot is a copy of the cells that later
 * writing does not change.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace hp {

std::string ScreenShot::RowText(int row) const {
    std::string s;
    for (int c = 0; c < ScreenCols; ++c)
        s.push_back(static_cast<char>(cells[static_cast<size_t>((row - 1) * ScreenCols + c)].ch));
    return s;
}

std::string ScreenShot::RowUtf8(int row) const {
    return Cp437ToUtf8(RowText(row));
}

// Unlike Screen::Get this does not check its arguments: col must be 1 to 80 and row 1 to 25. The
// last cell is 24 * 80 + 79 = 1999.
uint8_t ScreenShot::AttrAt(int col, int row) const {
    return cells[static_cast<size_t>((row - 1) * ScreenCols + (col - 1))].attr;
}

std::string ScreenShot::Text() const {
    std::string s;
    for (int r = 1; r <= ScreenRows; ++r) s += RowUtf8(r) + "\n";
    return s;
}

void Screen::Reset() {
    cells_.fill(Cell{});
    window_ = ScreenRect{};
    curX_ = curY_ = 1;
    textAttr_ = StartTextAttr;
    cursorShape_ = 0x0607;
}

Cell Screen::Get(int col, int row) const {
    if (col < 1 || col > ScreenCols || row < 1 || row > ScreenRows) return Cell{};
    return cells_[static_cast<size_t>((row - 1) * ScreenCols + (col - 1))];
}

void Screen::Set(int col, int row, Cell cell) {
    if (col < 1 || col > ScreenCols || row < 1 || row > ScreenRows) return;
    cells_[static_cast<size_t>((row - 1) * ScreenCols + (col - 1))] = cell;
}

ScreenShot Screen::Shot() const {
    return ScreenShot{cells_, CursorCol(), CursorRow(), CursorVisible()};
}

std::string Screen::RowText(int row) const {
    std::string s;
    for (int c = 1; c <= ScreenCols; ++c) s.push_back(static_cast<char>(Get(c, row).ch));
    return s;
}

// The far edges are clamped against the near ones already corrected, so a window has at least one
// cell: x1 = 70 with x2 = 60 becomes column 70 alone.
void Screen::SetTextWindow(ScreenRect rect) {
    rect.x1 = std::clamp(rect.x1, 1, ScreenCols);
    rect.x2 = std::clamp(rect.x2, rect.x1, ScreenCols);
    rect.y1 = std::clamp(rect.y1, 1, ScreenRows);
    rect.y2 = std::clamp(rect.y2, rect.y1, ScreenRows);
    window_ = rect;
    curX_ = curY_ = 1;
}

void Screen::GotoXY(int x, int y) {
    const int w = window_.x2 - window_.x1 + 1;
    const int h = window_.y2 - window_.y1 + 1;
    if (x < 1 || x > w || y < 1 || y > h) return;  // like the DOS console: ignored
    curX_ = x;
    curY_ = y;
}

// Rows are copied from the top down, so each is read before it is overwritten. A window of one row
// is only blanked. The new row takes the current text attribute.
void Screen::ScrollWindowUp() {
    for (int r = window_.y1; r < window_.y2; ++r)
        for (int c = window_.x1; c <= window_.x2; ++c) Set(c, r, Get(c, r + 1));
    for (int c = window_.x1; c <= window_.x2; ++c) Set(c, window_.y2, Cell{' ', textAttr_});
}

void Screen::NewLine() {
    curX_ = 1;
    // In a window of rows 5 to 10, curY_ = 6 is screen row 10: the text moves up and the cursor
    // row stays 6.
    if (window_.y1 + curY_ - 1 >= window_.y2)
        ScrollWindowUp();
    else
        ++curY_;
}

void Screen::Write(std::string_view text) {
    const int w = window_.x2 - window_.x1 + 1;
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b == '\n') {
            NewLine();
        } else if (b == '\r') {
            curX_ = 1;
        } else if (b == 7) {
            // the bell is the caller's business
        } else {
            Set(window_.x1 + curX_ - 1, window_.y1 + curY_ - 1, Cell{b, textAttr_});
            // The wrap comes right after the last column is filled, not before the next character.
            // A "\n" after a full line therefore leaves an empty line, and filling the bottom
            // right cell scrolls the window.
            if (++curX_ > w) NewLine();
        }
    }
}

void Screen::WriteLn(std::string_view text) {
    Write(text);
    NewLine();
}

void Screen::ClearWindow() {
    for (int r = window_.y1; r <= window_.y2; ++r)
        for (int c = window_.x1; c <= window_.x2; ++c) Set(c, r, Cell{' ', textAttr_});
    curX_ = curY_ = 1;
}

// Blanks from the cursor's own cell to the window's right edge; the cursor stays where it is.
void Screen::ClearToEol() {
    const int row = window_.y1 + curY_ - 1;
    for (int c = window_.x1 + curX_ - 1; c <= window_.x2; ++c) Set(c, row, Cell{' ', textAttr_});
}

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

}  // namespace hp
