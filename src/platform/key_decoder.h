#pragma once
// Terminal input to DOS keystrokes and mouse reports. The decoder does no I/O: it is fed
// the bytes that arrived and the time that passed, and queues keystroke bytes (a
// character, or 0 followed by a PC scan code) and mouse state.
//
// Escape sequences: the CSI (ESC [) and SS3 (ESC O) grammar is parsed generically, a
// modifier parameter (ESC[1;5A) is ignored, and the variants of the terminal families
// (xterm, VT220 and the Linux console, rxvt, tmux) are decoded through one table. Alt is
// ESC followed by the key ("meta sends escape"). ESC alone becomes the Esc key after
// EscDelayMs of silence. An incomplete or unknown sequence is dropped, never typed.
//
// Terminal strings (OSC ESC ] ... BEL or ESC \, DCS ESC P, APC ESC _ and PM ESC ^, each
// ... ESC \) are replies, never keys: each is dropped whole, without being kept. CAN
// and SUB break a string off, ESC with anything but "\" breaks it off and starts anew;
// so does silence, so that a string without its end cannot swallow the keys after it.
// An introducer followed only by silence was Alt with that key (Alt-Shift-P, Alt-]).
//
// Terminals cannot tell Ctrl-Backspace from Backspace: 0x08 and 0x7F both give 8.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/scan_codes.h"

namespace hp {

// The PC scan code of Alt with a character (letters in both cases, digits and the
// punctuation of the main block), or 0 when there is none.
uint8_t AltScanCode(uint8_t ch);

class KeyDecoder {
  public:
    static constexpr int EscDelayMs = 50;
    // Mouse driver units per cell of pointer movement (the key wait divides by 4 and
    // steps the cursor when more than 8 have gathered: one step per 2 to 3 cells).
    static constexpr int UnitsPerCell = 16;
    // Keystroke bytes kept at most; a keystroke that does not fit is dropped whole.
    static constexpr size_t MaxQueuedBytes = 512;

    enum class Encoding { Utf8, Latin1 };
    void SetEncoding(Encoding encoding) { encoding_ = encoding; }

    // Bytes that arrived now.
    void Feed(std::string_view bytes);
    // Time that passed without input.
    void Elapse(uint64_t milliseconds);
    // Milliseconds of silence after which the pending sequence is resolved, or -1 when
    // nothing is pending.
    int MsUntilTimeout() const;

    bool HasKeyByte() const { return !keys_.empty(); }
    uint8_t PeekKeyByte() const { return keys_.empty() ? 0 : keys_.front(); }
    uint8_t TakeKeyByte();

    // Mouse: buttons (1 left, 2 right, 4 middle) and the motion since the last take, in
    // driver units (right and down on the screen are positive).
    int Buttons() const { return buttons_; }
    void TakeMotion(int& dx, int& dy);

  private:
    enum class State { Ground, Esc, EscEsc, Csi, LinuxFKey, X10Mouse, Ss3, String };

    void Byte(uint8_t b);
    void Ground(uint8_t b);
    void AfterEsc(uint8_t b);
    void CsiByte(uint8_t b);
    void Ss3Byte(uint8_t b);
    void StringByte(uint8_t b);
    void DispatchCsi(uint8_t final);
    void DispatchSs3(uint8_t final);
    void Resolve();  // the silence after a pending sequence
    void Utf8Byte(uint8_t b);
    void Character(char32_t ch);
    void Mouse(int code, int col, int row, bool release, bool sgr);

    void Char(uint8_t ch);
    void Extended(uint8_t scanCode);

    State state_ = State::Ground;
    Encoding encoding_ = Encoding::Utf8;
    std::string seq_;  // parameter and intermediate bytes of the sequence being read
    bool seqOverflow_ = false;
    uint8_t stringIntro_ = 0;    // the byte after ESC that began the terminal string
    bool stringBody_ = false;    // some byte of the string has arrived
    bool stringEscape_ = false;  // its last byte was ESC
    uint32_t utf8Char_ = 0;
    int utf8Need_ = 0, utf8Len_ = 0;

    uint64_t clock_ = 0, lastByte_ = 0;
    std::deque<uint8_t> keys_;

    int buttons_ = 0;
    bool havePosition_ = false;
    int col_ = 0, row_ = 0;
    int motionX_ = 0, motionY_ = 0;
};

}  // namespace hp
