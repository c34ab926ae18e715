#pragma once
// The output side of the terminal backend without any I/O: the screen grid to escape
// sequences. The renderer keeps what the terminal shows and turns the next frame into
// the bytes that bring the terminal there (only changed cells, SGR only where the
// attribute changes).
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace hp {

// DOS colour number (0-15) to the ANSI colour index (0-7, +8 for the bright ones):
// bits 0 and 2 swap places.
int AnsiColour(int dosColour);

// The SGR sequence for an attribute: colours as 30-37/90-97 on 40-47, bit 7 as blink.
// Without colours: bright foreground as bold, a background as reverse video.
std::string AttrToSgr(uint8_t attr, bool colour);

// The character shown for a CP437 byte: its Unicode glyph as UTF-8 (0x00 as a blank,
// control bytes as their glyphs), or, on a terminal that is not UTF-8, an ASCII
// look-alike (frames as + - | =, shades and blocks as #, umlauts without dots).
std::string CellGlyph(uint8_t ch, bool utf8);
char AsciiLookAlike(uint8_t ch);

class TerminalRenderer {
  public:
    struct Options {
        bool utf8 = true;
        bool colour = true;
    };
    explicit TerminalRenderer(Options options);

    // The terminal's size; a change forces a full redraw.
    void SetSize(int cols, int rows);
    bool TooSmall() const { return cols_ < ScreenCols || rows_ < ScreenRows; }
    // What the terminal shows is unknown: the next Render draws everything.
    void Invalidate() { valid_ = false; }

    // The bytes that turn what the terminal shows into next (empty when nothing
    // changed). A terminal smaller than the screen gets one line that says so, once.
    std::string Render(const ScreenShot& next);

    // The line shown on a terminal that is too small.
    std::string TooSmallText() const;

  private:
    void MoveTo(std::string& out, int col, int row);
    void SetAttr(std::string& out, uint8_t attr);

    Options options_;
    std::array<std::string, 256> glyphs_;
    int cols_ = ScreenCols, rows_ = ScreenRows;
    bool valid_ = false;
    bool smallShown_ = false;
    ScreenShot shown_{};
    int curCol_ = -1, curRow_ = -1;  // terminal cursor, -1: unknown
    int sgr_ = -1;                   // attribute selected on the terminal, -1: default
};

}  // namespace hp
