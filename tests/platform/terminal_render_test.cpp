/*
 * Checks what TerminalRenderer sends in two ways: against exact strings, and by feeding it to a
 * strict emulator whose glyphs, colours and cursor are then compared with the frame. Both sides
 * carry state from call to call, the renderer the frame it last sent and the emulator its cells,
 * position and current colours. Outputs must therefore reach the emulator in the order they were
 * rendered. Frames hold CP437 characters with DOS attributes, and columns and rows count from 1
 * throughout.
 */
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace hp {
namespace {

// A small terminal that understands what the renderer sends: cursor positioning, erase
// display, SGR colours and blink, cursor visibility and UTF-8 text. It records anything
// else it meets, so a test sees stray control bytes and reliance on line wrapping.
class MiniTerminal {
  public:
    MiniTerminal(int cols, int rows)
        : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

    // A cell that was never painted, or only erased after SGR 0, keeps colour -1. AnsiColour gives
    // 0 to 15, so ExpectShows reports such a cell even if its blank happens to be the right glyph.
    struct Glyph {
        char32_t ch = U' ';
        int fg = -1, bg = -1;  // -1: the terminal's default
        bool blink = false;
    };

    // Splits the output into sequences, control bytes and text. Both helpers move the index past
    // what they consume: Sequence returns the new one, DecodeUtf8 advances it by reference. Output
    // may come in several calls, but a sequence must not be split between them.
    void Apply(const std::string& out) {
        size_t i = 0;
        while (i < out.size()) {
            const auto b = static_cast<uint8_t>(out[i]);
            if (b == 0x1B) {
                i = Sequence(out, i + 1);
            } else if (b < 0x20 || b == 0x7F) {
                // Recorded rather than obeyed: a carriage return or line feed that moved the
                // cursor here would hide that the renderer relied on it.
                errors += "control byte " + std::to_string(b) + "; ";
                ++i;
            } else {
                Put(DecodeUtf8(out, i));
            }
        }
    }

    const Glyph& At(int c, int r) const {
        return cells_[static_cast<size_t>((r - 1) * cols_ + (c - 1))];
    }
    // After a glyph in the last column, col stands at cols_ + 1. That alone is no error; only a
    // further glyph without a move is.
    int col = 1, row = 1;
    bool cursorVisible = true;
    std::string errors;

  private:
    // Expects well-formed UTF-8 and doesn't check continuation bytes. The lead byte gives the
    // count of further bytes and the mask for its own bits: E2 95 94 has two more, keeps 2 from
    // E2, then becomes 0x95 and finally 0x2554.
    static char32_t DecodeUtf8(const std::string& s, size_t& i) {
        const auto b0 = static_cast<uint8_t>(s[i++]);
        if (b0 < 0x80) return b0;
        const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
        char32_t ch = b0 & (0x3F >> extra);
        for (int k = 0; k < extra && i < s.size(); ++k)
            ch = (ch << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
        return ch;
    }

    void Put(char32_t ch) {
        if (col > cols_ || row > rows_) {
            errors += "text beyond the edge; ";
            return;
        }
        Glyph& g = cells_[static_cast<size_t>((row - 1) * cols_ + (col - 1))];
        g.ch = ch;
        g.fg = fg_;
        g.bg = bg_;
        g.blink = blink_;
        ++col;
    }

    // Takes the index just after the ESC byte and returns the index of the first byte after the
    // sequence, or the place where parsing gave up.
    size_t Sequence(const std::string& s, size_t i) {
        if (i >= s.size() || s[i] != '[') {
            errors += "not a CSI; ";
            return i;
        }
        ++i;
        const bool priv = i < s.size() && s[i] == '?';
        if (priv) ++i;
        std::vector<int> params;
        // -1 marks a parameter left out, which is not the same as a 0 that was sent; p() then puts
        // in the default of the command.
        int value = -1;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            } else if (c == ';') {
                params.push_back(value);
                value = -1;
            } else {
                break;
            }
        }
        // The last parameter has no semicolon behind it, so it is stored here. For "\x1b[H" this
        // stores a single -1, and the cursor goes to 1,1.
        params.push_back(value);
        if (i >= s.size()) {
            errors += "cut sequence; ";
            return i;
        }
        const char final = s[i++];
        auto p = [&](size_t k, int def) {
            return k < params.size() && params[k] >= 0 ? params[k] : def;
        };
        if (priv && p(0, 0) == 25 && (final == 'h' || final == 'l')) {
            cursorVisible = final == 'h';
        } else if (!priv && final == 'H') {
            row = p(0, 1);
            col = p(1, 1);
        } else if (!priv && final == 'J' && p(0, 0) == 2) {
            // Erasing paints with the current background, so leftover colours would show if the
            // renderer did not send SGR 0 first. The cursor stays where it is.
            for (Glyph& g : cells_) g = Glyph{U' ', fg_, bg_, false};
        } else if (!priv && final == 'm') {
            // Codes apply from left to right, so a leading 0 clears the old state before the new
            // colours: 0;93;44 ends with foreground 11 and background 4.
            for (size_t k = 0; k < params.size(); ++k) {
                const int n = p(k, 0);
                if (n == 0) {
                    fg_ = bg_ = -1;
                    blink_ = false;
                } else if (n >= 30 && n <= 37) {
                    fg_ = n - 30;
                } else if (n >= 90 && n <= 97) {
                    fg_ = n - 90 + 8;
                } else if (n >= 40 && n <= 47) {
                    bg_ = n - 40;
                } else if (n == 5) {
                    blink_ = true;
                } else {
                    // The monochrome codes 1, 7 and 8 also end here, so this emulator suits only a
                    // renderer set to colour.
                    errors += "SGR " + std::to_string(n) + "; ";
                }
            }
        } else {
            errors += std::string("sequence ") + final + "; ";
        }
        return i;
    }

    int cols_, rows_;
    std::vector<Glyph> cells_;
    int fg_ = -1, bg_ = -1;
    bool blink_ = false;
};

// The terminal shows exactly the frame: every glyph and colour, and the cursor.
void ExpectShows(const MiniTerminal& term, const ScreenShot& frame) {
    // Errors pile up over the emulator's whole life, so one stray byte fails every later check of
    // the same terminal too.
    EXPECT_EQ(term.errors, "");
    int wrong = 0;
    for (int r = 1; r <= ScreenRows; ++r) {
        for (int c = 1; c <= ScreenCols; ++c) {
            const Cell cell = frame.cells[static_cast<size_t>((r - 1) * ScreenCols + (c - 1))];
            const auto& g = term.At(c, r);
            // The attribute holds the foreground in its low four bits, the background in the next
            // three and blink in the top one: 0x8C is foreground 12 on 0, blinking.
            const bool ok = g.ch == Cp437ToUnicode(cell.ch) && g.fg == AnsiColour(cell.attr & 15) &&
                            g.bg == AnsiColour((cell.attr >> 4) & 7) &&
                            g.blink == ((cell.attr & 0x80) != 0);
            // Reports the first five wrong cells only; a single misplaced move could otherwise
            // flood the log with a whole screen.
            if (!ok && ++wrong <= 5) ADD_FAILURE() << "cell " << c << "," << r;
        }
    }
    EXPECT_EQ(term.cursorVisible, frame.cursorVisible);
    // A hidden cursor may rest wherever the last text ended, so its position counts only while it
    // is visible.
    if (frame.cursorVisible) {
        EXPECT_EQ(term.col, frame.cursorCol);
        EXPECT_EQ(term.row, frame.cursorRow);
    }
}

void SetCell(ScreenShot& f, int col, int row, uint8_t ch, uint8_t attr) {
    f.cells[static_cast<size_t>((row - 1) * ScreenCols + (col - 1))] = Cell{ch, attr};
}

TEST(TerminalRender, DosColoursBecomeSgr) {
    // Bits 0 and 2 of the colour number swap: DOS blue (1) is ANSI 4, DOS red (4) ANSI 1.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(AnsiColour(c), expected[c]) << c;

    struct Case {
        uint8_t attr;
        bool colour;
        // Each expected string starts with 0, so the result doesn't depend on the attribute before
        // it. For 0x1E, foreground 14 maps to ANSI 11, sent as 93, and background 1 maps to 4,
        // sent as 44.
        const char* sgr;
    };
    const Case cases[] = {
        {0x07, true, "\x1b[0;37;40m"},    // light grey on black
        {0x1E, true, "\x1b[0;93;44m"},    // yellow on blue
        {0x4F, true, "\x1b[0;97;41m"},    // white on red
        {0x70, true, "\x1b[0;30;47m"},    // black on light grey
        {0x35, true, "\x1b[0;35;46m"},    // magenta on cyan
        {0x08, true, "\x1b[0;90;40m"},    // dark grey
        {0x8C, true, "\x1b[0;91;40;5m"},  // blinking light red
        {0x0F, false, "\x1b[0;1m"},       // monochrome bright
        {0x07, false, "\x1b[0m"},         // monochrome normal
        {0x70, false, "\x1b[0;7m"},       // monochrome inverse
        {0x87, false, "\x1b[0;5m"},       // monochrome blinking
        {0x08, false, "\x1b[0;1m"},       // monochrome: dark grey is not black
        {0x00, false, "\x1b[0;8m"},       // monochrome: black on black stays unseen
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttrToSgr(c.attr, c.colour), c.sgr) << int(c.attr) << " colour " << c.colour;
}

// The steps build on each other: each Render is compared with the frame of the previous call, so
// moving or dropping one changes the strings expected after it.
TEST(TerminalRender, SendsOnlyWhatChanged) {
    TerminalRenderer r({true, true});
    ScreenShot f;
    const std::string first = r.Render(f);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "a full redraw starts clean";
    EXPECT_EQ(r.Render(f), "") << "nothing changed, nothing sent";

    SetCell(f, 10, 5, 'A', 0x1E);
    EXPECT_EQ(r.Render(f), "\x1b[5;10H\x1b[0;93;44mA\x1b[0m");

    // Neighbours share one move and one SGR; a change of attribute sends SGR again.
    SetCell(f, 10, 5, 'B', 0x1E);
    SetCell(f, 11, 5, 'C', 0x1E);
    SetCell(f, 12, 5, 'D', 0x4F);
    EXPECT_EQ(r.Render(f), "\x1b[5;10H\x1b[0;93;44mBC\x1b[0;97;41mD\x1b[0m");

    // After the last column the cursor position is not trusted: the next row moves.
    SetCell(f, 80, 7, 'x', 0x07);
    // Same attribute as the cell before, so the expected text has a new move but no second SGR.
    SetCell(f, 1, 8, 'y', 0x07);
    EXPECT_EQ(r.Render(f), "\x1b[7;80H\x1b[0;37;40mx\x1b[8;1Hy\x1b[0m");

    f.cursorVisible = true;
    f.cursorCol = 3;
    f.cursorRow = 4;
    // No cell changed, so only the cursor is sent, and it is placed before it is shown.
    EXPECT_EQ(r.Render(f), "\x1b[4;3H\x1b[?25h");
    f.cursorCol = 4;
    EXPECT_EQ(r.Render(f), "\x1b[4;4H");
    f.cursorVisible = false;
    EXPECT_EQ(r.Render(f), "\x1b[?25l");

    // The frame stays the same; only the renderer's memory of it is dropped, which forces the full
    // redraw.
    r.Invalidate();
    const std::string full = r.Render(f);
    EXPECT_EQ(full.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(full.find("\x1b[0m\x1b[?25l"), std::string::npos) << "SGR 0 after a full redraw";
}

TEST(TerminalRender, TerminalFollowsEveryFrame) {
    TerminalRenderer r({true, true});
    MiniTerminal term(ScreenCols, ScreenRows);
    ScreenShot f;
    // The fixed seed lets a failing frame be reproduced by running the test again.
    std::mt19937 rng(7);
    for (int frame = 0; frame < 40; ++frame) {
        // Every fifth frame, the first included, makes 2000 random writes, as many as the screen
        // has cells; the others make 0 to 59, to exercise small updates.
        const int changes = frame % 5 == 0 ? 2000 : static_cast<int>(rng() % 60);
        for (int k = 0; k < changes; ++k) {
            SetCell(f, static_cast<int>(rng() % ScreenCols) + 1,
                    static_cast<int>(rng() % ScreenRows) + 1, static_cast<uint8_t>(rng()),
                    static_cast<uint8_t>(rng()));
        }
        f.cursorVisible = rng() % 2 == 0;
        f.cursorCol = static_cast<int>(rng() % ScreenCols) + 1;
        f.cursorRow = static_cast<int>(rng() % ScreenRows) + 1;
        if (frame == 20) r.Invalidate();
        term.Apply(r.Render(f));
        ExpectShows(term, f);
        // Later frames are drawn over the same terminal and would only repeat the failure.
        if (HasFailure()) break;
    }
}

TEST(TerminalRender, EveryByteIsAGlyphNeverAControl) {
    ScreenShot f;
    // Lays the bytes out in rows of 80: 0x18 lands in column 25 of row 1, 0x7F in column 48 of row
    // 2.
    for (int b = 0; b < 256; ++b) SetCell(f, b % ScreenCols + 1, b / ScreenCols + 1, uint8_t(b), 7);
    TerminalRenderer utf8({true, true});
    MiniTerminal term(ScreenCols, ScreenRows);
    term.Apply(utf8.Render(f));
    ExpectShows(term, f);  // no stray control byte, 0x00 a blank, 0x18 the up arrow ...
    EXPECT_EQ(term.At(1, 1).ch, U' ');
    EXPECT_EQ(term.At(0x18 + 1, 1).ch, U'\u2191');
    EXPECT_EQ(term.At(0x7F % 80 + 1, 2).ch, U'\u2302');

    // Without UTF-8 every byte becomes one printable ASCII character.
    TerminalRenderer ascii({false, true});
    const std::string out = ascii.Render(f);
    // ESC is let through because it opens the sequences. Bytes from 0x80 up fail whether char is
    // signed or not: they are either negative or above 0x7E.
    for (char c : out) EXPECT_TRUE(c == 0x1B || (c >= 0x20 && c < 0x7F)) << int(c);
    for (int b = 0; b < 256; ++b) {
        const char a = AsciiLookAlike(static_cast<uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    }
    struct Case {
        uint8_t cp437;
        char ascii;
    };
    const Case cases[] = {
        {0xDA, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xB3, '|'}, {0xC4, '-'},
        {0xC9, '+'}, {0xBB, '+'}, {0xC8, '+'}, {0xBC, '+'}, {0xBA, '|'}, {0xCD, '='},
        {0xB1, '#'}, {0xDB, '#'}, {0x84, 'a'}, {0x94, 'o'}, {0x81, 'u'}, {0x8E, 'A'},
        {0x99, 'O'}, {0x9A, 'U'}, {0xE1, 's'}, {0x18, '^'}, {0x19, 'v'}, {0x00, ' '},
    };
    for (const Case& c : cases) EXPECT_EQ(AsciiLookAlike(c.cp437), c.ascii) << int(c.cp437);
}

TEST(TerminalRender, SmallTerminalShowsOneLineUntilItGrows) {
    TerminalRenderer r({true, true});
    ScreenShot f;
    SetCell(f, 1, 1, 0xC9, 0x1F);
    // Its output is not needed; it makes the frame known to the renderer, so that what follows is
    // due to the size alone.
    r.Render(f);
    r.SetSize(60, 20);
    EXPECT_EQ(r.Render(f), "\x1b[0m\x1b[?25l\x1b[H\x1b[2Jneeds 80 \u00D7 25, have 60 \u00D7 20");
    SetCell(f, 2, 1, 0xCD, 0x1F);  // the program goes on drawing into memory
    EXPECT_EQ(r.Render(f), "");
    r.SetSize(100, 40);
    // A fresh, blank terminal: both corner cells can appear only if the whole frame is sent again,
    // with the one drawn while the screen was too small.
    MiniTerminal term(100, 40);
    term.Apply(r.Render(f));  // larger: everything again, at the top left
    EXPECT_EQ(term.At(1, 1).ch, U'\u2554');
    EXPECT_EQ(term.At(2, 1).ch, U'\u2550');

    TerminalRenderer ascii({false, true});
    ascii.SetSize(79, 25);
    EXPECT_EQ(ascii.TooSmallText(), "needs 80 x 25, have 79 x 25");
    ascii.SetSize(12, 3);
    EXPECT_EQ(ascii.TooSmallText(), "needs 80 x 2") << "cut to the width, never wrapped";
}

}  // namespace
}  // namespace hp
