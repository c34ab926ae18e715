/*
 * Turns the byte stream of a terminal into DOS-style keystrokes and mouse state. Feed passes each
 * byte to a state machine that starts in Ground, moves through the escape states and returns to
 * Ground when a sequence ends. Finished keys go into one queue, as a single byte or as a 0
 * followed by a scan code, and TakeKeyByte empties it; mouse reports update the buttons, the
 * position and the motion summed for TakeMotion. Time exists only through Elapse, which settles a
 * sequence left hanging, so a lone ESC stays pending until enough silence has been reported.
 */
#include "platform/key_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/numbers.h"

namespace hp {
namespace {

// Parameter bytes kept per sequence. Further ones only set seqOverflow_, so an overlong sequence
// is still read to its final byte but then yields no key.
constexpr size_t kMaxSequence = 32;
// Bounds the motion summed in either direction, so that it cannot grow without end while nobody
// calls TakeMotion.
constexpr int kMotionLimit = 1 << 20;

// The key of ESC [ n ~ (also rxvt's ^ $ @ forms with Ctrl and Shift).
uint8_t TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return scan::Home;
        case 2:
            return scan::Ins;
        case 3:
            return scan::Del;
        case 4:
        case 8:
            return scan::End;
        case 5:
            return scan::PgUp;
        case 6:
            return scan::PgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Relies on the scan codes F1 to F10 being consecutive: 15 gives F1 + 4, which is F5.
            return static_cast<uint8_t>(scan::F1 + (n - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // The numbering skips 16, hence the second base: 17 gives F1 + 5, which is F6, and 21
            // gives F10.
            return static_cast<uint8_t>(scan::F1 + 5 + (n - 17));
        case 23:
            return scan::F11;
        case 24:
            return scan::F12;
        default:
            return 0;
    }
}

// Final bytes shared by CSI and SS3: cursor keys, Home, End, F1-F4.
uint8_t CursorKey(uint8_t final) {
    switch (final) {
        case 'A':
        case 'a':
            return scan::Up;
        case 'B':
        case 'b':
            return scan::Down;
        case 'C':
        case 'c':
            return scan::Right;
        case 'D':
        case 'd':
            return scan::Left;
        case 'H':
            return scan::Home;
        case 'F':
            return scan::End;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // P, Q, R and S are consecutive letters, so R gives F1 + 2, which is F3.
            return static_cast<uint8_t>(scan::F1 + (final - 'P'));
        default:
            return 0;
    }
}

// Splits "1;5" into numbers; false when anything else than digits and ';' occurs, or a
// number passes 100000 (no key or position has one). An empty parameter is 0.
bool ParseParams(std::string_view s, std::vector<int>& out) {
    out.clear();
    // No parameters at all leaves the list empty, which differs from one empty parameter: ";"
    // gives two zeros. Callers must check the size before indexing.
    if (s.empty()) return true;
    for (;;) {
        const size_t semicolon = s.find(';');
        const std::string_view field = s.substr(0, semicolon);
        if (field.empty()) {
            out.push_back(0);
        } else if (field[0] == ' ') {
            // A space lies in the byte range that CsiByte and Ss3Byte collect, so it can get here;
            // it is refused before ParseInteger sees the field.
            return false;
        } else if (const auto value = ParseInteger(field, 0, 100000, false)) {
            out.push_back(static_cast<int>(*value));
        } else {
            return false;
        }
        if (semicolon == std::string_view::npos) return true;
        s.remove_prefix(semicolon + 1);
    }
}

}  // namespace

// Gives the scan code of the PC key that carries ch, or 0 when there is none. Within a letter row
// the codes run on from the row's first key: "s" is at index 1 of the second row, so 0x1E + 1 =
// 0x1F. Capitals are lowered first and give the same code.
uint8_t AltScanCode(uint8_t ch) {
    static constexpr char kRows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint8_t kRowStart[3] = {0x10, 0x1E, 0x2C};
    ch = AsciiLower(ch);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; kRows[r][i] != '\0'; ++i)
            if (kRows[r][i] == ch) return static_cast<uint8_t>(kRowStart[r] + i);
    // The digit 0 is not part of this run, since its key follows 9 on the keyboard; it has its own
    // case below.
    if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(scan::Alt1 + (ch - '1'));
    switch (ch) {
        case '0':
            return scan::Alt0;
        case '-':
            return scan::AltMinus;
        case '=':
            return scan::AltEquals;
        case '[':
            return 0x1A;
        case ']':
            return 0x1B;
        case ';':
            return 0x27;
        case '\'':
            return 0x28;
        case '`':
            return 0x29;
        case '\\':
            return 0x2B;
        case ',':
            return 0x33;
        case '.':
            return 0x34;
        case '/':
            return 0x35;
        default:
            return 0;
    }
}

void KeyDecoder::Feed(std::string_view bytes) {
    for (char c : bytes) {
        // The clock moves only in Elapse, so bytes fed together carry the same time, and each one
        // restarts the wait for silence.
        lastByte_ = clock_;
        Byte(static_cast<uint8_t>(c));
    }
}

void KeyDecoder::Elapse(uint64_t milliseconds) {
    clock_ += milliseconds;
    if (MsUntilTimeout() == 0) Resolve();
}

// Gives -1 when nothing is pending, so that a caller can wait for input without limit; 0 means the
// pending bytes are due for Resolve. A half-read UTF-8 character counts as pending although the
// state is still Ground.
int KeyDecoder::MsUntilTimeout() const {
    if (state_ == State::Ground && utf8Need_ == 0) return -1;
    const uint64_t silent = clock_ - lastByte_;
    return silent >= EscDelayMs ? 0 : static_cast<int>(EscDelayMs - silent);
}

// Gives 0 for an empty queue as well as for the first byte of an extended key, so the value alone
// does not tell the two apart.
uint8_t KeyDecoder::TakeKeyByte() {
    if (keys_.empty()) return 0;
    const uint8_t b = keys_.front();
    keys_.pop_front();
    return b;
}

void KeyDecoder::TakeMotion(int& dx, int& dy) {
    dx = motionX_;
    dy = motionY_;
    motionX_ = motionY_ = 0;
}

void KeyDecoder::Char(uint8_t ch) {
    if (keys_.size() + 1 <= MaxQueuedBytes) keys_.push_back(ch);
}

// Queues both bytes or neither: a 0 without its scan code would make the reader take the next key
// for the scan code.
void KeyDecoder::Extended(uint8_t scanCode) {
    if (keys_.size() + 2 > MaxQueuedBytes) return;
    keys_.push_back(0);
    keys_.push_back(scanCode);
}

// Decides what a sequence means once no more bytes have come in time. One or two ESC bytes become
// that many Esc keys.
void KeyDecoder::Resolve() {
    if (state_ == State::Esc) {
        Char(27);
    } else if (state_ == State::EscEsc) {
        Char(27);
        Char(27);
    } else if (state_ == State::String && !stringBody_) {
        // A string introducer with nothing after it was an Alt key: ESC ] then silence is Alt-],
        // scan code 0x1B. For "_" and "^" AltScanCode gives 0, so nothing is queued.
        if (const uint8_t s = AltScanCode(stringIntro_)) Extended(s);
    } else if (state_ == State::String && stringEscape_) {
        Char(27);  // the ESC that broke the string off stands alone
    }
    // Any other sequence is incomplete and dropped, as is a partial UTF-8 character.
    state_ = State::Ground;
    seq_.clear();
    seqOverflow_ = false;
    utf8Need_ = 0;
}

void KeyDecoder::Byte(uint8_t b) {
    switch (state_) {
        case State::Ground:
            Ground(b);
            break;
        case State::Esc:
            AfterEsc(b);
            break;
        case State::EscEsc:
            if (b == '[' || b == 'O') {
                // Meta with a cursor or function key (rxvt): the key itself.
                AfterEsc(b);
            } else if (b == 0x1B) {
                // The state stays EscEsc: of three ESC bytes one is now a key and two are still
                // pending.
                Char(27);
            } else {
                // The first ESC was a key of its own and the second belongs to b: ESC ESC x gives
                // Esc, then Alt-X.
                Char(27);
                AfterEsc(b);
            }
            break;
        case State::Csi:
            CsiByte(b);
            break;
        case State::LinuxFKey:
            // ESC [ [ A to ESC [ [ E are F1 to F5 on the Linux console. One byte ends the sequence
            // either way; an ESC here starts a new one, and other bytes are dropped.
            state_ = State::Ground;
            if (b >= 'A' && b <= 'E') {
                Extended(static_cast<uint8_t>(scan::F1 + (b - 'A')));
            } else if (b == 0x1B) {
                state_ = State::Esc;
            }
            break;
        case State::X10Mouse:
            // The three bytes are taken whatever their value, as each is a number plus 32: 32, 44,
            // 37 means code 0, column 12, row 5. An ESC value among them does not start a
            // sequence.
            seq_.push_back(static_cast<char>(b));
            if (seq_.size() == 3) {
                const int code = static_cast<uint8_t>(seq_[0]) - 32;
                const int col = static_cast<uint8_t>(seq_[1]) - 32;
                const int row = static_cast<uint8_t>(seq_[2]) - 32;
                state_ = State::Ground;
                seq_.clear();
                if (code >= 0) Mouse(code, col, row, false, false);
            }
            break;
        case State::Ss3:
            Ss3Byte(b);
            break;
        case State::String:
            StringByte(b);
            break;
    }
}

void KeyDecoder::Ground(uint8_t b) {
    if (utf8Need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            utf8Char_ = (utf8Char_ << 6) | (b & 0x3Fu);
            if (--utf8Need_ == 0) {
                const char32_t ch = utf8Char_;
                // Rejects characters written with more bytes than needed, such as E0 80 80 for 0,
                // along with surrogates and values beyond Unicode.
                const bool shortest = (utf8Len_ == 2 && ch >= 0x80) ||
                                      (utf8Len_ == 3 && ch >= 0x800) ||
                                      (utf8Len_ == 4 && ch >= 0x10000);
                if (shortest && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF)) Character(ch);
            }
            return;
        }
        utf8Need_ = 0;  // a broken character is dropped; this byte starts anew
    }
    switch (b) {
        case 0x1B:
            state_ = State::Esc;
            return;
        case 0x00:
            // A plain 0 in the queue would be read as the prefix of an extended key, so Ctrl-@
            // goes out as one.
            Extended(scan::CtrlAt);
            return;
        case 0x0D:
        case 0x0A:
            Char(13);
            return;
        case 0x08:
        case 0x7F:
            Char(8);
            return;
        default:
            break;
    }
    if (b < 0x80) {
        Char(b);
    } else if (encoding_ == Encoding::Latin1) {
        // Latin-1 bytes equal their Unicode code points, so no decoding is needed.
        Character(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
        // The lead byte supplies the top bits, and Ground shifts in six more per continuation
        // byte: E2 82 AC gives 2, then 0x82, then 0x20AC. C0 and C1 are left out because they
        // could only start overlong forms.
        utf8Char_ = b & 0x1Fu;
        utf8Need_ = 1;
        utf8Len_ = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        utf8Char_ = b & 0x0Fu;
        utf8Need_ = 2;
        utf8Len_ = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        utf8Char_ = b & 0x07u;
        utf8Need_ = 3;
        utf8Len_ = 4;
    }
    // Other bytes (stray continuation bytes, invalid leads) are dropped.
}

void KeyDecoder::Character(char32_t ch) {
    const int b = UnicodeToCp437(ch);
    // Characters whose CP437 byte lies in the control range would act as keys (the
    // bullet as Ctrl-G, the arrows as Ctrl-X ...): they are dropped like unknown ones.
    if (b < 0x20 || b == 0x7F) return;
    Char(static_cast<uint8_t>(b));
}

void KeyDecoder::AfterEsc(uint8_t b) {
    // Set first, so that the plain Alt keys below end the sequence by merely returning; the
    // introducers then replace it with their own state.
    state_ = State::Ground;
    switch (b) {
        case '[':
            state_ = State::Csi;
            seq_.clear();
            seqOverflow_ = false;
            return;
        case 'O':
            state_ = State::Ss3;
            seq_.clear();
            seqOverflow_ = false;
            return;
        case 0x1B:
            state_ = State::EscEsc;
            return;
        case ']':  // OSC
        case 'P':  // DCS
        case '_':  // APC
        case '^':  // PM
            state_ = State::String;
            stringIntro_ = b;
            stringBody_ = false;
            stringEscape_ = false;
            return;
        case ' ':
            Char(' ');
            return;
        case 0x0D:
        case 0x0A:
            Extended(scan::AltEnter);
            return;
        case 0x08:
        case 0x7F:
            Extended(scan::AltBackspace);
            return;
        case 0x09:
            Extended(scan::AltTab);
            return;
        default:
            break;
    }
    // For Alt with a UTF-8 character the lead byte finds no scan code here, and its continuation
    // bytes are then dropped in Ground as strays.
    if (const uint8_t s = AltScanCode(b)) Extended(s);
    // Alt with anything else has no keystroke; it is dropped.
}

void KeyDecoder::CsiByte(uint8_t b) {
    // "[" and "M" have these meanings only directly after ESC [; later in the sequence they are
    // ordinary final bytes.
    if (seq_.empty() && !seqOverflow_) {
        if (b == '[') {
            state_ = State::LinuxFKey;
            return;
        }
        if (b == 'M') {
            state_ = State::X10Mouse;
            return;
        }
    }
    // Must come before the range test below, which would otherwise collect "$" as a parameter byte
    // and go on waiting for a final byte.
    if (b == '$' && !seq_.empty()) {
        // rxvt ends Shift forms with '$' (ESC [ 2 $).
        DispatchCsi(b);
    } else if (b >= 0x20 && b <= 0x3F) {
        if (seq_.size() < kMaxSequence) {
            seq_.push_back(static_cast<char>(b));
        } else {
            seqOverflow_ = true;
        }
        return;
    } else if (b >= 0x40 && b <= 0x7E) {
        DispatchCsi(b);
    } else {
        // A control byte breaks the sequence off: it is dropped, the byte counts anew.
        state_ = State::Ground;
        seq_.clear();
        Ground(b);
        return;
    }
    state_ = State::Ground;
    seq_.clear();
    seqOverflow_ = false;
}

void KeyDecoder::Ss3Byte(uint8_t b) {
    if (b >= 0x20 && b <= 0x3F) {
        if (seq_.size() < kMaxSequence) {
            seq_.push_back(static_cast<char>(b));
        } else {
            seqOverflow_ = true;
        }
        return;
    }
    // Set before the dispatch for the same reason as in CsiByte: Ground may move on to State::Esc.
    state_ = State::Ground;
    if (b >= 0x40 && b <= 0x7E) {
        DispatchSs3(b);
    } else {
        Ground(b);
    }
    seq_.clear();
    seqOverflow_ = false;
}

// The bytes of a terminal string are dropped as they come; only its end is looked for.
void KeyDecoder::StringByte(uint8_t b) {
    // Tells Resolve that this is a real string and not an Alt key.
    stringBody_ = true;
    if (stringEscape_) {
        stringEscape_ = false;
        state_ = State::Ground;
        if (b != '\\') AfterEsc(b);  // not the string's end: the ESC begins anew
        return;
    }
    switch (b) {
        case 0x1B:
            stringEscape_ = true;
            return;
        case 0x07:  // BEL ends an OSC string
            if (stringIntro_ == ']') state_ = State::Ground;
            return;
        case 0x18:  // CAN and SUB break any string off
        case 0x1A:
            state_ = State::Ground;
            return;
        default:
            return;
    }
}

void KeyDecoder::DispatchCsi(uint8_t final) {
    if (seqOverflow_) return;
    // A view into seq_, which CsiByte therefore clears only after this method has returned.
    std::string_view body = seq_;
    char prefix = 0;
    if (!body.empty() && body.front() >= 0x3C && body.front() <= 0x3F) {
        prefix = body.front();
        body.remove_prefix(1);
    }
    std::vector<int> params;
    if (!ParseParams(body, params)) return;
    if (prefix == '<') {
        // The form is ESC [ < code ; column ; row, with "M" for press or motion and "m" for
        // release.
        if ((final == 'M' || final == 'm') && params.size() >= 3)
            Mouse(params[0], params[1], params[2], final == 'm', true);
        return;
    }
    if (prefix != 0) return;  // replies and private forms are no keys
    if (final == '~' || final == '^' || final == '@' || final == '$') {
        if (params.empty()) return;
        // Only the first number picks the key; a modifier after it is ignored, so ESC [ 5;2 ~ is
        // plain PgUp.
        if (const uint8_t s = TildeKey(params[0])) Extended(s);
        return;
    }
    if (final == 'Z') {
        Extended(scan::ShiftTab);
        return;
    }
    if (const uint8_t s = CursorKey(final)) Extended(s);
}

void KeyDecoder::DispatchSs3(uint8_t final) {
    if (seqOverflow_) return;
    std::vector<int> params;
    // The numbers are only checked for form; a modifier in them does not change the key.
    if (!ParseParams(seq_, params)) return;
    if (const uint8_t s = CursorKey(final)) {
        Extended(s);
        return;
    }
    // The numeric keypad in application mode.
    static constexpr char kKeypad[] = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') {
        // "j" to "y" index the table directly: "p" is 6 places after "j" and gives "0", "y" gives
        // "9".
        Char(static_cast<uint8_t>(kKeypad[final - 'j']));
    } else if (final == 'M') {
        Char(13);
    } else if (final == 'X') {
        Char('=');
    }
}

void KeyDecoder::Mouse(int code, int col, int row, bool release, bool sgr) {
    // Cells count from 1. A report with a smaller value, such as an omitted SGR parameter read as
    // 0, is ignored whole, buttons included.
    if (col < 1 || row < 1) return;
    if ((code & (64 | 128)) == 0) {  // wheel and extra buttons leave the buttons alone
        const int low = code & 3;
        // Terminals number the buttons left, middle, right, while the DOS mouse mask has left 1,
        // right 2, middle 4; hence 4 before 2.
        static constexpr int kBit[4] = {1, 4, 2, 0};
        const int bit = kBit[low];
        if (low == 3) {
            // X10 release (which button is not told), or motion with no button held.
            if (!sgr || release || (code & 32) != 0) buttons_ = 0;
        } else if (sgr && release) {
            buttons_ &= ~bit;
        } else {
            // Drag reports come here too and set the bit again, so a button whose press was missed
            // still counts as held.
            buttons_ |= bit;
        }
    }
    // The first report only fixes the position, since there is no earlier cell to measure from.
    // Wheel reports also reach this point and may add motion.
    if (havePosition_) {
        motionX_ = std::clamp(motionX_ + (col - col_) * UnitsPerCell, -kMotionLimit, kMotionLimit);
        motionY_ = std::clamp(motionY_ + (row - row_) * UnitsPerCell, -kMotionLimit, kMotionLimit);
    }
    havePosition_ = true;
    col_ = col;
    row_ = row;
}

}  // namespace hp
