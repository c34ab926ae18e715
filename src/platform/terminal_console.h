#pragma once
// The terminal backend: termios raw mode and xterm escape sequences on the user's
// terminal, no curses. The screen is shown on the alternate screen through a double
// buffer (only changed cells are sent, one write per flush, at most about 60 flushes a
// second); keys and mouse reports go through the KeyDecoder.
//
// Every mode that is switched on has its switch-off on one last-in-first-out stack. The
// terminal is put back on every end: RestoreTerminal (exit handler, destructor, atexit);
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, the crash signals and the other signals that end the
// program at once in the handler, with async-signal-safe calls only (the prepared restore
// string, the saved termios, the registered temporary files), before the signal is raised
// again. SIGTSTP, SIGCONT and SIGWINCH reach the key wait through a self-pipe: restore and
// stop; set up again and redraw; redraw at the new size.
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/terminal_render.h"

namespace hp {

// Standard input and standard output are terminals.
bool HaveTerminal();

// What the environment says about the terminal.
struct TerminalTraits {
    bool utf8 = true;          // the locale's code set is UTF-8
    bool latin1Input = false;  // the locale is ISO 8859-1 or -15: keys arrive in it
    bool colour = true;        // false for TERM unset, empty or dumb, *-mono, or NO_COLOR
};
// From the environment (LC_ALL / LC_CTYPE / LANG through the C library, TERM, NO_COLOR).
TerminalTraits DetectTerminalTraits();

class TerminalConsole final : public ConsoleBackend {
  public:
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    DisplayInfo Display() override;
    void Present(const Screen& screen) override;
    bool KeyPending() override;
    uint8_t PeekKeyByte() override;
    uint8_t ReadKeyByte() override;
    bool ShiftAltHeld() override { return false; }
    bool MouseReset() override { return true; }
    int MouseButtons() override;
    void MouseMotion(int& dx, int& dy) override;
    void Delay(int milliseconds) override;
    void Sound(int frequency, int milliseconds) override;
    uint64_t NowMs() override;

  private:
    friend std::unique_ptr<TerminalConsole> OpenTerminal(std::string& error);
    TerminalConsole(int inFd, int outFd, bool ownsFd, const struct termios& saved,
                    TerminalTraits traits);

    void Start();
    void EnableModes();
    void PushMode(std::string enable, std::string disable);
    void Suspend();
    void Resume();
    void UpdateSize();
    void RedrawAll();  // at the terminal's size now, everything drawn again
    // Waits at most timeoutMs (-1: until something arrives) for input, feeding it to
    // the decoder, and handles the signals that came through the self-pipe.
    void Pump(int timeoutMs);
    void HandleSignalBytes();
    // While the terminal is smaller than the screen the user cannot see what a key would
    // do: keys and mouse motion are dropped (with a bell), not kept for later.
    void DropInputWhileTooSmall();
    void Bell();  // the terminal bell, at most a few a second
    void AdvanceClock();
    void Flush(bool force);
    void Write(const std::string& bytes);
    [[noreturn]] void TerminalGone();

    int inFd_, outFd_;
    bool ownsFd_;
    struct termios saved_, raw_;
    TerminalTraits traits_;
    std::vector<std::pair<std::string, std::string>> modes_;  // enable, disable
    KeyDecoder decoder_;
    TerminalRenderer renderer_;
    ScreenShot wanted_{};
    bool dirty_ = false;
    bool gone_ = false;
    bool idlePending_ = false;  // the last call was a KeyPending that found nothing
    uint64_t lastFlush_ = 0, decoderClock_ = 0, lastBell_ = 0;
    bool bellRang_ = false;
};

// Opens the user's terminal (/dev/tty, else standard input and output), switches it to
// raw mode and the program's modes, and installs the signal handlers. nullptr and a
// reason when there is no terminal or one is already open.
std::unique_ptr<TerminalConsole> OpenTerminal(std::string& error);

// For a run without a terminal (batch use): every signal that ends the program removes
// the registered temporary files first (the import's, those of files being replaced),
// then ends it with its default action. Stop and continue keep their default actions.
void InstallTemporaryFileSignalHandlers();

// Puts the terminal back as it was found (modes off in reverse order, termios). Safe to
// call any number of times; the console shows nothing more afterwards.
void RestoreTerminal();

}  // namespace hp
