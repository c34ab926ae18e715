/*
 * Merges keyboard bytes and mouse actions into one-byte key codes and watches for the help hot key
 * while it waits. GetKey asks KeyAvailable first and PollMouse second; a waiting keystroke goes
 * through ReadKeyCode, which folds the two bytes of an extended key into one code. Bytes are read
 * from the look-ahead queue before the backend, because spotting Alt-H can mean taking them early.
 * The queue, the mouse history, the key assignments and the help hook share one KeyInputState.
 */
#include "tui/keys.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/system.h"
#include "tui/window.h"

namespace hp {
namespace {

constexpr int kPollMs = 10;
constexpr int kPressMs = 50;
constexpr int kMotionThreshold = 8;

bool BytePending() {
    return !KeyInput().lookAhead.empty() || Backend().KeyPending();
}

uint8_t ReadByte() {
    auto& ahead = KeyInput().lookAhead;
    // Look-ahead bytes were taken from the backend earlier, so they must go out first; otherwise
    // keystrokes would change order or a scan code would lose its leading 0.
    if (!ahead.empty()) {
        const uint8_t b = ahead.front();
        ahead.pop_front();
        return b;
    }
    PresentScreen();
    return Backend().ReadKeyByte();
}

// One whole keystroke: a character, or 0 and the scan code that follows it.
void ReadKeystroke() {
    if (ReadByte() == 0 && BytePending()) ReadByte();
}

// Looks at the waiting keystroke without removing it. An extended key is taken into the
// look-ahead with its scan code, so both bytes can be seen. False when nothing waits.
bool PeekKeystroke(uint8_t& ch, uint8_t& scanCode) {
    auto& ahead = KeyInput().lookAhead;
    ch = scanCode = 0;
    if (ahead.empty()) {
        if (!Backend().KeyPending()) return false;
        // A plain character can stay in the backend, as one look shows all of it. A leading 0
        // hides the scan code behind it, so both bytes move to the queue: Alt-H leaves 0, 35
        // there.
        if (Backend().PeekKeyByte() != 0) {
            ch = Backend().PeekKeyByte();
            return true;
        }
        ahead.push_back(Backend().ReadKeyByte());
        if (Backend().KeyPending()) ahead.push_back(Backend().ReadKeyByte());
    }
    ch = ahead[0];
    if (ch == 0 && ahead.size() > 1) scanCode = ahead[1];
    return true;
}

int MapScanCode(uint8_t code) {
    switch (code) {
        case scan::Home:
            return key::Home;
        case scan::Up:
            return key::Up;
        case scan::PgUp:
            return key::PgUp;
        case scan::Left:
            return key::Left;
        case scan::Right:
            return key::Right;
        case scan::End:
            return key::End;
        case scan::Down:
            return key::Down;
        case scan::PgDn:
            return key::PgDn;
        case scan::Ins:
            return key::Insert;
        case scan::Del:
            return key::Delete;
        default:
            return -1;
    }
}

// The help hot key outside the viewer: what waits is dropped, the viewer opens at the
// current page.
void OpenHelpAtHotKey() {
    // This also removes the hot key itself, which would otherwise open help again at the next
    // KeyAvailable.
    FlushKeyboard();
    const auto openHelp = KeyInput().openHelp;  // the viewer may replace the hook
    if (openHelp) openHelp(KeyInput().helpPage);
}

}  // namespace

KeyInputState& KeyInput() {
    static KeyInputState state;
    return state;
}

uint8_t& MouseLeftKey() {
    return KeyInput().mouseLeftKey;
}
uint8_t& MouseRightKey() {
    return KeyInput().mouseRightKey;
}
uint8_t& MouseMiddleKey() {
    return KeyInput().mouseMiddleKey;
}
uint16_t& HelpPage() {
    return KeyInput().helpPage;
}

void ResetKeyInput() {
    // Assigning in place keeps references from MouseLeftKey() and its like valid. The help hook is
    // emptied too, so InitHelp must run again before the hot key opens anything.
    KeyInput() = KeyInputState{};
}

// More than a query: it can run the whole help viewer and then returns false, as the keystroke is
// used up. The Shift-Alt chord opens help without any byte waiting; inside the viewer it only
// beeps and the result still depends on pending bytes.
bool KeyAvailable() {
    KeyInputState& s = KeyInput();
    const bool pending = BytePending();
    const bool chord = Backend().ShiftAltHeld();
    if (pending || chord) {
        uint8_t ch = 0, scanCode = 0;
        const bool altH =
            pending && PeekKeystroke(ch, scanCode) && ch == 0 && scanCode == scan::AltH;
        if (altH || chord) {
            if (s.helpOpen) {
                Beep();
            } else {
                OpenHelpAtHotKey();
                return false;
            }
        }
    }
    return pending;
}

uint8_t ReadKeyCode(int& extended) {
    const uint8_t c = ReadByte();
    uint8_t k = c;
    extended = -1;
    // The scan code belongs to the same keystroke: it is taken whenever it is there.
    if (c == 0 && BytePending()) {
        const uint8_t scanCode = ReadByte();
        // The up arrow arrives as 0 and scan::Up and leaves with k and extended both 5, just like
        // a plain byte 5. Alt-R has no key code, so k is 0 and extended is key::AltR.
        const int mapped = MapScanCode(scanCode);
        if (mapped >= 0) {
            k = static_cast<uint8_t>(mapped);
        } else {
            k = 0;
            extended = key::ExtendedBase + scanCode;
        }
    }
    if (extended < 0) extended = AsciiUpper(k);
    return k;
}

bool PollMouse(uint8_t& k) {
    KeyInputState& s = KeyInput();
    if (!s.mousePresent) return false;
    const int state = Backend().MouseButtons();
    DelayMs(kPollMs);
    // The state is compared as a whole, so 3 counts as the middle button and not as left or right.
    // Only the change to pressed gives a key; a held button doesn't repeat.
    const bool left = state == 1, right = state == 2, middle = state == 4 || state == 3;
    const bool leftPressed = left && !s.prevLeft;
    const bool rightPressed = right && !s.prevRight;
    const bool middlePressed = middle && !s.prevMiddle;
    s.prevLeft = left;
    s.prevRight = right;
    s.prevMiddle = middle;

    bool delivered = false;
    if (leftPressed || rightPressed || middlePressed) {
        DelayMs(kPressMs);
        delivered = true;
        k = leftPressed ? s.mouseLeftKey : rightPressed ? s.mouseRightKey : s.mouseMiddleKey;
    }

    int dx = 0, dy = 0;
    Backend().MouseMotion(dx, dy);
    // Motion adds up over calls until it exceeds 8: dx = 20 gives 5, a second 20 gives 10 and
    // delivers Right. The y axis is negated, so dy = 40 gives -10 and Down.
    s.motionX = static_cast<int16_t>(s.motionX + dx / 4);
    s.motionY = static_cast<int16_t>(s.motionY - dy / 4);
    if (std::abs(s.motionX) > kMotionThreshold) {
        delivered = true;
        k = s.motionX > 0 ? key::Right : key::Left;
        s.motionX = 0;
    }
    // One call delivers one key at most: vertical motion overrides horizontal motion, and both
    // override a button.
    if (std::abs(s.motionY) > kMotionThreshold) {
        delivered = true;
        k = s.motionY > 0 ? key::Up : key::Down;
        s.motionY = 0;
    }
    return delivered;
}

int GetKey(uint8_t& k) {
    PresentScreen();
    for (;;) {
        if (KeyAvailable()) {
            int extended = 0;
            k = ReadKeyCode(extended);
            return extended;
        }
        // A mouse event returns 0, so the caller must look at k for its key. PollMouse does its
        // own delay when a mouse is present.
        if (PollMouse(k)) return 0;
        if (!KeyInput().mousePresent) DelayMs(kPollMs);  // idle without a mouse
    }
}

uint8_t WaitKeyIn(const KeySet& keys) {
    uint8_t k = 0;
    do {
        GetKey(k);
    } while (!keys.Has(k));
    return k;
}

void FlushKeyboard() {
    KeyInput().lookAhead.clear();
    while (Backend().KeyPending()) Backend().ReadKeyByte();
}

void WaitAnyKey() {
    // One keystroke already waiting is discarded, with its scan code, so that it doesn't end the
    // wait. The mouse isn't looked at here.
    if (KeyAvailable()) ReadKeystroke();
    PresentScreen();
    while (!KeyAvailable()) DelayMs(kPollMs);
    ReadKeystroke();
}

void InitMouse() {
    KeyInputState& s = KeyInput();
    s.mousePresent = Backend().MouseReset();
    // Needs mousePresent set before it, as the backend's motion is only read out and thrown away
    // when there is a mouse.
    ResetMouseMotion();
    s.prevLeft = s.prevRight = s.prevMiddle = false;
}

void ResetMouseMotion() {
    KeyInputState& s = KeyInput();
    s.motionX = s.motionY = 0;
    if (s.mousePresent) {
        int dx = 0, dy = 0;
        Backend().MouseMotion(dx, dy);
    }
}

uint8_t ReadRawKey() {
    for (;;) {
        const uint8_t b = ReadByte();
        if (b != 0 || !BytePending()) return b;
        // An extended key: its scan code is looked at, so that Alt-H opens help here too
        // and never counts as the character of its scan code.
        const uint8_t scanCode = ReadByte();
        if (scanCode != scan::AltH || KeyInput().helpOpen) {
            // Put back at the front, ahead of later bytes, so the next call returns it right after
            // the 0.
            KeyInput().lookAhead.push_front(scanCode);
            return b;
        }
        OpenHelpAtHotKey();
    }
}
// Unlike KeyAvailable, this never opens help.
bool RawKeyPending() {
    return BytePending();
}

}  // namespace hp
