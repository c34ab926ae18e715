#pragma once
// The device under the screen, keyboard and mouse: the terminal backend in the program,
// the virtual backend in tests. Keys arrive as DOS keystrokes: a character byte, or
// 0 followed by a scan code byte.
#include <cstdint>
#include <memory>

namespace hp {

class Screen;

// What start-up learns about the display.
struct DisplayInfo {
    int videoMode = 3;  // 3: 80 x 25 colour text, 7: monochrome text
    bool monochromeAdapter = false;
};

class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;

    virtual DisplayInfo Display() = 0;
    // Brings the device up to date with the screen (the terminal: only changed cells).
    virtual void Present(const Screen& screen) = 0;

    // Keyboard: bytes of DOS keystrokes. KeyPending does not block; ReadKeyByte blocks.
    virtual bool KeyPending() = 0;
    virtual uint8_t PeekKeyByte() = 0;  // only after KeyPending answered true
    virtual uint8_t ReadKeyByte() = 0;
    // Left Shift and Alt both held (terminals cannot report it: false).
    virtual bool ShiftAltHeld() = 0;

    // Mouse driver: reset answers whether a mouse is present; buttons are bits
    // 1 left, 2 right, 4 middle; motion is in driver units since the last read.
    virtual bool MouseReset() = 0;
    virtual int MouseButtons() = 0;
    virtual void MouseMotion(int& dx, int& dy) = 0;

    virtual void Delay(int milliseconds) = 0;
    virtual void Sound(int frequency, int milliseconds) = 0;
    // Milliseconds since some fixed point (virtual in tests).
    virtual uint64_t NowMs() = 0;
};

// The backend in use. Without one set, a virtual backend with an empty script is used.
ConsoleBackend& Backend();
void SetBackend(std::unique_ptr<ConsoleBackend> backend);

// Presents TheScreen() through the backend (called before every key wait and delay).
void PresentScreen();

}  // namespace hp
