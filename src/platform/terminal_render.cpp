/*
 * Turns screen frames into the escape sequences that update a terminal, and leaves the writing to
 * the caller. Render compares the new frame with the last one and sends differing cells through
 * MoveTo and SetAttr, which drop sequences the terminal does not need. This relies on the
 * remembered cursor, attribute and frame matching the terminal, so each returned string must be
 * written in full and in order. SetSize and Invalidate discard that knowledge and force a complete
 * redraw.
 */
#include "platform/terminal_render.h"

#include <algorithm>

#include "platform/cp437.h"

namespace hp {
namespace {

// ASCII look-alikes of code page 437, for terminals that are not UTF-8.
constexpr char kAsciiLow[33] = " oo*****#o#oodd*><|!PS-|^v><L-^v";
// Indexed by byte minus 0x80. The escaped question marks keep the compiler from reading a
// trigraph.
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--\?\?!<>"  // 0xA0
    "###|++++++|+++++"    // 0xB0
    "++++-++++++++=++"    // 0xC0
    "+++++++++++#####"    // 0xD0
    "asGpSsutFOOd8fen"    // 0xE0
    "=+><||/~o..vn2# ";   // 0xF0

std::string Number(int n) {
    return std::to_string(n);
}

}  // namespace

// For example 1 becomes 4, and 12 becomes 9: bit 3 stays and bit 2 moves to bit 0.
int AnsiColour(int dosColour) {
    const int c = dosColour & 15;
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

std::string AttrToSgr(uint8_t attr, bool colour) {
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    const bool blink = (attr & 0x80) != 0;
    // The leading 0 clears bold, reverse and blink left by the previous attribute, so sequences
    // never add up. In colour, 0x1F gives 0;97;44.
    std::string s = "\x1b[0";
    if (colour) {
        const int a = AnsiColour(fg);
        s += ";" + Number(a < 8 ? 30 + a : 90 + (a - 8));
        s += ";" + Number(40 + AnsiColour(bg));
    } else {
        if (fg & 8) s += ";1";
        if (bg != 0) s += ";7";
        if (fg == bg) s += ";8";  // invisible, as on the monochrome screen
    }
    if (blink) s += ";5";
    return s + "m";
}

char AsciiLookAlike(uint8_t ch) {
    if (ch < 0x20) return kAsciiLow[ch];
    if (ch == 0x7F) return '^';
    if (ch < 0x80) return static_cast<char>(ch);
    return kAsciiHigh[ch - 0x80];
}

std::string CellGlyph(uint8_t ch, bool utf8) {
    if (!utf8) return std::string(1, AsciiLookAlike(ch));
    return Utf8Encode(Cp437ToUnicode(ch));
}

TerminalRenderer::TerminalRenderer(Options options) : options_(options) {
    for (int b = 0; b < 256; ++b)
        glyphs_[static_cast<size_t>(b)] = CellGlyph(static_cast<uint8_t>(b), options_.utf8);
}

void TerminalRenderer::SetSize(int cols, int rows) {
    if (cols == cols_ && rows == rows_) return;
    cols_ = cols;
    rows_ = rows;
    valid_ = false;
}

std::string TerminalRenderer::TooSmallText() const {
    const char* times = options_.utf8 ? " \u00D7 " : " x ";
    std::string text = std::string("needs ") + Number(ScreenCols) + times + Number(ScreenRows) +
                       ", have " + Number(cols_) + times + Number(rows_);
    // Cut to the width of the terminal so that the line never wraps.
    std::string out;
    // Counts characters, not bytes: the UTF-8 times sign has two bytes but takes one column, and
    // its continuation bytes stay with it.
    int count = 0;
    for (size_t i = 0; i < text.size() && count < cols_; ++count) {
        size_t len = 1;
        while (i + len < text.size() && (static_cast<uint8_t>(text[i + len]) & 0xC0) == 0x80) ++len;
        out += text.substr(i, len);
        i += len;
    }
    return out;
}

void TerminalRenderer::MoveTo(std::string& out, int col, int row) {
    if (col == curCol_ && row == curRow_) return;
    out += "\x1b[" + Number(row) + ";" + Number(col) + "H";
    curCol_ = col;
    curRow_ = row;
}

void TerminalRenderer::SetAttr(std::string& out, uint8_t attr) {
    // A sgr_ of -1 equals no attribute byte, so the first cell after a reset always sends its
    // sequence.
    if (sgr_ == attr) return;
    out += AttrToSgr(attr, options_.colour);
    sgr_ = attr;
}

std::string TerminalRenderer::Render(const ScreenShot& next) {
    std::string out;
    if (TooSmall()) {
        // The notice is sent once; a new size or Invalidate clears valid_ and brings it back.
        if (valid_ && smallShown_) return out;
        out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + TooSmallText();
        curCol_ = curRow_ = -1;
        sgr_ = -1;
        smallShown_ = true;
        valid_ = true;
        return out;
    }
    const bool full = !valid_ || smallShown_;
    if (full) {
        // The attribute is reset before the erase, which may otherwise fill the screen with the
        // current background. The cursor is then home, so cell 1,1 needs no move.
        out += "\x1b[0m\x1b[H\x1b[2J";
        curCol_ = curRow_ = 1;
        sgr_ = -1;
    }
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int col = 1; col <= ScreenCols; ++col) {
            const size_t i = static_cast<size_t>((row - 1) * ScreenCols + (col - 1));
            const Cell cell = next.cells[i];
            if (!full && cell == shown_.cells[i]) continue;
            MoveTo(out, col, row);
            SetAttr(out, cell.attr);
            out += glyphs_[cell.ch];
            // After the last column the terminal's cursor waits to wrap: position unknown.
            curCol_ = col < ScreenCols ? col + 1 : -1;
        }
    }
    // The terminal is left in its default attribute between flushes (a resize or an
    // erase then never spreads a colour of ours).
    if (sgr_ != -1) {
        out += "\x1b[0m";
        sgr_ = -1;
    }
    if (next.cursorVisible) {
        MoveTo(out, std::clamp(next.cursorCol, 1, ScreenCols),
               std::clamp(next.cursorRow, 1, ScreenRows));
        // The too-small notice hides the cursor without updating shown_, so a full redraw sends
        // the visibility whatever shown_ says.
        if (full || !shown_.cursorVisible) out += "\x1b[?25h";
    } else if (full || shown_.cursorVisible) {
        out += "\x1b[?25l";
    }
    shown_ = next;
    valid_ = true;
    smallShown_ = false;
    return out;
}

}  // namespace hp
