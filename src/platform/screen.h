#pragma once
// The 80 x 25 cell screen with its cursor and the stream console (current text window,
// writing at the cursor with wrap and scroll). Backends present it; nothing here does I/O.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hp {

inline constexpr int ScreenCols = 80;
inline constexpr int ScreenRows = 25;
inline constexpr uint16_t HiddenCursorShape = 0x2020;
inline constexpr uint8_t StartTextAttr = 0x07;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = StartTextAttr;
    bool operator==(const Cell&) const = default;
};

// What the screen shows at one moment: every cell and the cursor (absolute, 1-based).
struct ScreenShot {
    std::array<Cell, ScreenCols * ScreenRows> cells{};
    int cursorCol = 1, cursorRow = 1;
    bool cursorVisible = false;
    std::string RowText(int row) const;  // CP437
    std::string RowUtf8(int row) const;
    uint8_t AttrAt(int col, int row) const;
    std::string Text() const;  // all rows as UTF-8, '\n' after each
};

// A rectangle of screen cells, 1-based and inclusive.
struct ScreenRect {
    int x1 = 1, y1 = 1, x2 = ScreenCols, y2 = ScreenRows;
    bool operator==(const ScreenRect&) const = default;
};

class Screen {
  public:
    Screen() { Reset(); }
    void Reset();

    // Cells, 1-based. Positions outside the screen are ignored (reads give a blank).
    Cell Get(int col, int row) const;
    void Set(int col, int row, Cell cell);
    const std::array<Cell, ScreenCols * ScreenRows>& Cells() const { return cells_; }
    ScreenShot Shot() const;

    // The text of one row as CP437 bytes (80 characters).
    std::string RowText(int row) const;

    // Cursor shape: start scan line in the high byte, end line in the low byte;
    // bit 0x2000 set hides the cursor.
    void SetCursorShape(uint16_t shape) { cursorShape_ = shape; }
    uint16_t CursorShape() const { return cursorShape_; }
    bool CursorVisible() const { return (cursorShape_ & 0x2000) == 0; }
    // Absolute screen position of the cursor.
    int CursorCol() const { return window_.x1 + curX_ - 1; }
    int CursorRow() const { return window_.y1 + curY_ - 1; }

    // Stream console. Positions are relative to the text window, 1-based.
    void SetTextWindow(ScreenRect rect);
    ScreenRect TextWindow() const { return window_; }
    void GotoXY(int x, int y);
    int WhereX() const { return curX_; }
    int WhereY() const { return curY_; }
    void SetTextAttr(uint8_t attr) { textAttr_ = attr; }
    uint8_t TextAttr() const { return textAttr_; }
    void ResetTextAttr() { textAttr_ = StartTextAttr; }
    // Writes CP437 text at the cursor: wraps at the window's right edge, scrolls at its
    // bottom; '\n' ends the line (CR LF), '\r' returns to column 1, 7 is ignored here.
    void Write(std::string_view text);
    void WriteLn(std::string_view text = {});
    void ClearWindow();
    void ClearToEol();

  private:
    void NewLine();
    void ScrollWindowUp();

    std::array<Cell, ScreenCols * ScreenRows> cells_{};
    ScreenRect window_{};
    int curX_ = 1, curY_ = 1;
    uint8_t textAttr_ = StartTextAttr;
    uint16_t cursorShape_ = 0x0607;
};

// The one screen of the program.
Screen& TheScreen();

}  // namespace hp
