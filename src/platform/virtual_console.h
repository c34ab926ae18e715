#pragma once
// The virtual backend of the tests: a script of keystrokes and mouse samples, a virtual
// clock (delays return at once), and the screen recorded at every key wait.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"

namespace hp {

// Thrown when the program waits for input and the script has nothing left.
struct ScriptExhausted {};

class VirtualConsole final : public ConsoleBackend {
  public:
    // Script items.
    void Key(uint8_t ch);                 // a character key
    void Extended(uint8_t scan);          // 0 + scan code
    void Text(const std::string& cp437);  // one key per byte
    // What a terminal sends, through the terminal's key decoder, then silence.
    void TerminalBytes(std::string_view bytes);
    void Mouse(int buttons, int dx = 0, int dy = 0);  // one mouse sample
    void Click(int button);                           // press and release of button bit 1/2/4

    void SetDisplay(DisplayInfo info) { display_ = info; }
    void SetMousePresent(bool present) { mousePresent_ = present; }
    void SetShiftAlt(bool held) { shiftAlt_ = held; }
    // Paced script: each event arrives only after the program has looked for input and
    // found none (a user answering prompts); unpaced, the whole script is typed ahead.
    void SetPaced(bool paced) { paced_ = paced; }

    const std::vector<ScreenShot>& Shots() const { return shots_; }
    const ScreenShot& LastShot() const;
    int Beeps() const { return beeps_; }
    bool ScriptDone() const { return script_.empty(); }

    DisplayInfo Display() override { return display_; }
    void Present(const Screen&) override {}
    bool KeyPending() override;
    uint8_t PeekKeyByte() override;
    uint8_t ReadKeyByte() override;
    bool ShiftAltHeld() override { return shiftAlt_; }
    bool MouseReset() override { return mousePresent_; }
    int MouseButtons() override;
    void MouseMotion(int& dx, int& dy) override;
    void Delay(int milliseconds) override { clock_ += static_cast<uint64_t>(milliseconds); }
    void Sound(int, int) override { ++beeps_; }
    uint64_t NowMs() override { return clock_; }

  private:
    struct Item {
        bool isKey;
        uint8_t byte;   // key byte
        bool leadByte;  // first byte of a keystroke (a shot is taken before it)
        int buttons, dx, dy;
    };
    void TakeShot();
    void Stall();

    std::deque<Item> script_;
    std::vector<ScreenShot> shots_;
    DisplayInfo display_{};
    bool mousePresent_ = true;
    bool shiftAlt_ = false;
    int buttons_ = 0;
    int beeps_ = 0;
    int idlePolls_ = 0;
    bool paced_ = false;
    bool released_ = false;  // paced: the program has looked for input since the last event
    uint64_t clock_ = 0;
};

// Installs a fresh virtual backend and returns it.
VirtualConsole& UseVirtualConsole();

}  // namespace hp
