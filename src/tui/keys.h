#pragma once
// Keyboard and mouse input: every wait for the user goes through here. Keystrokes and
// mouse actions become one stream of one-byte key codes.
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>

#include "platform/ascii.h"       // AsciiUpper, the upper-cased key code
#include "platform/scan_codes.h"  // the scan codes of extended keys

namespace hp {

namespace key {
inline constexpr uint8_t Home = 1, Right = 4, Up = 5, End = 6, Delete = 7, Backspace = 8, Tab = 9,
                         Enter = 13, PgDn = 17, Left = 19, Insert = 22, Down = 24, DeleteToEnd = 25,
                         PgUp = 26, Esc = 27, CtrlBackspace = 127;
// Extended codes: 1000 + the scan code of an extended key that has no key code.
inline constexpr int ExtendedBase = 1000;
inline constexpr int AltR = ExtendedBase + scan::AltR, AltH = ExtendedBase + scan::AltH,
                     F1 = ExtendedBase + scan::F1;
}  // namespace key

// A set of byte values.
class KeySet {
  public:
    KeySet() = default;
    KeySet(std::initializer_list<int> keys) {
        for (int k : keys) bits_.set(static_cast<size_t>(k & 0xFF));
    }
    bool Has(int k) const { return k >= 0 && k < 256 && bits_.test(static_cast<size_t>(k)); }
    KeySet& Add(int k) {
        bits_.set(static_cast<size_t>(k & 0xFF));
        return *this;
    }
    KeySet& AddRange(int from, int to) {
        for (int k = from; k <= to; ++k) Add(k);
        return *this;
    }
    KeySet& Remove(int k) {
        bits_.reset(static_cast<size_t>(k & 0xFF));
        return *this;
    }
    KeySet operator|(const KeySet& o) const {
        KeySet r = *this;
        r.bits_ |= o.bits_;
        return r;
    }
    bool operator==(const KeySet&) const = default;

  private:
    std::bitset<256> bits_;
};

// GetKey: waits for the next key or mouse event; key receives the key code. Returns the
// upper-cased key code for keys, 1000 + scan code for unmapped extended keys, 0 for mouse.
int GetKey(uint8_t& key);
uint8_t WaitKeyIn(const KeySet& keys);
bool KeyAvailable();
// One keystroke read and mapped; extended receives the extended code.
uint8_t ReadKeyCode(int& extended);
// One look at the mouse; true when a key was produced.
bool PollMouse(uint8_t& key);
void FlushKeyboard();
void WaitAnyKey();
void InitMouse();
void ResetMouseMotion();

struct KeyInputState {
    bool mousePresent = false;
    int16_t motionX = 0, motionY = 0;
    bool prevLeft = false, prevRight = false, prevMiddle = false;
    uint8_t mouseLeftKey = key::PgDn;
    uint8_t mouseRightKey = key::Enter;
    uint8_t mouseMiddleKey = key::Esc;
    uint16_t helpPage = 0;
    // True while the help viewer runs; the viewer sets and clears it. While it is true
    // the help hot key only beeps and reaches the viewer as key 0, extended code 1035.
    bool helpOpen = false;
    // Opens the help viewer at a page; set by the help viewer module. Empty: the hot key
    // is swallowed and nothing opens.
    std::function<void(uint16_t page)> openHelp;
    // Key bytes already taken from the backend but not yet delivered (the look at a
    // whole waiting keystroke needs its scan code too).
    std::deque<uint8_t> lookAhead;
};
KeyInputState& KeyInput();
uint8_t& MouseLeftKey();
uint8_t& MouseRightKey();
uint8_t& MouseMiddleKey();
uint16_t& HelpPage();
void ResetKeyInput();

// Gives the left mouse button another key for the scope (the file list's Enter).
class MouseLeftKeyGuard {
  public:
    explicit MouseLeftKeyGuard(uint8_t during) : saved_(MouseLeftKey()) { MouseLeftKey() = during; }
    ~MouseLeftKeyGuard() { MouseLeftKey() = saved_; }
    MouseLeftKeyGuard(const MouseLeftKeyGuard&) = delete;
    MouseLeftKeyGuard& operator=(const MouseLeftKeyGuard&) = delete;

  private:
    uint8_t saved_;
};

// The raw keyboard, as the message box reads it: one character, an extended key giving 0
// and then its scan code; no mouse, no mapping. Alt-H opens help (as in every wait) and
// is not delivered.
uint8_t ReadRawKey();
bool RawKeyPending();

}  // namespace hp
