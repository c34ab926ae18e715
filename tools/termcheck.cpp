// Terminal check: shows two overlapping framed windows (double and single frame) in
// several colours on the terminal backend and reports every keystroke on row 25 as the
// raw DOS keystroke (character byte, scan code of an extended key), mouse buttons and
// motion on row 24. Esc ends it with status 0. The terminal tests run it in tmux.
// With a file name as its argument it holds a replacement of that file open while it runs
// (written, never closed), as a job does that is writing a file when a signal comes.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/terminal_console.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace {

constexpr uint8_t kBarAttr = 0x70;
constexpr uint8_t kWindow1Attr = 0x1F;  // white on blue
constexpr uint8_t kWindow2Attr = 0x4E;  // yellow on red

void Row(int row, uint8_t attr, const std::string& cp437) {
    std::string text = cp437;
    text.resize(hp::ScreenCols, ' ');
    hp::PutScreenText(1, row, attr, text);
}

void Window(hp::TextWindow& win, int x, int y, uint8_t attr, int style, const char* title,
            const char* line1, const char* line2) {
    hp::InitWindow(win, x, y, 44, 12, attr);
    hp::DrawWindowFrame(win, attr, style);
    hp::PutWindowText(win, 3, 1, attr, hp::Cp(title));
    hp::PutWindowText(win, 3, 3, attr, hp::Cp(line1));
    hp::PutWindowText(win, 3, 4, attr, hp::Cp(line2));
    hp::ShowWindow(win);
}

void DrawScreen() {
    hp::Screen& s = hp::TheScreen();
    for (int r = 1; r <= hp::ScreenRows; ++r)
        for (int c = 1; c <= hp::ScreenCols; ++c) s.Set(c, r, hp::Cell{0xB0, 0x08});
    Row(1, kBarAttr, hp::Cp(" Terminalprüfung: Tasten drücken, <Esc> beendet"));

    static hp::TextWindow first, second;
    Window(first, 4, 3, kWindow1Attr, 2, " Fenster 1 ", "Rahmen doppelt",
           "Umlaute: äöü ÄÖÜ ß  Pfeile: ↑↓→← ☺♥");
    Window(second, 30, 9, kWindow2Attr, 1, " Fenster 2 ", "Rahmen einfach",
           "Farben und Tasten unten");

    // The sixteen foreground colours on black (black itself on light grey), then the
    // eight backgrounds and a blinking sample.
    for (int c = 0; c < 16; ++c) {
        const auto attr = static_cast<uint8_t>(c == 0 ? 0x70 : c);
        char label[4];
        std::snprintf(label, sizeof label, "%3d", c);
        hp::PutScreenText(3 + c * 4, 22, attr, label);
    }
    for (int b = 0; b < 8; ++b)
        hp::PutScreenText(3 + b * 6, 23, static_cast<uint8_t>(b << 4 | 0x0F),
                          " bg" + std::to_string(b) + " ");
    hp::PutScreenText(53, 23, 0x8E, " Blinken ");
    s.SetCursorShape(hp::HiddenCursorShape);
}

// The key code and the extended code of a keystroke, as the program's key wait maps it.
void ShowKey(int count, uint8_t keyCode, int extended) {
    char text[80];
    std::snprintf(text, sizeof text, " Taste: %3d  Erw.: %4d  Nr. %d", keyCode, extended, count);
    Row(25, kBarAttr, text);
}

void ShowMouse(int buttons, long x, long y) {
    char text[80];
    std::snprintf(text, sizeof text, " Maus: Tasten %d  dX %+ld  dY %+ld", buttons, x, y);
    Row(24, 0x07, text);
}

int Run() {
    DrawScreen();
    ShowKey(0, 0, 0);
    ShowMouse(0, 0, 0);
    hp::ConsoleBackend& console = hp::Backend();
    int count = 0;
    long mouseX = 0, mouseY = 0;
    for (;;) {
        hp::PresentScreen();
        if (console.KeyPending()) {
            int extended = 0;
            const uint8_t keyCode = hp::ReadKeyCode(extended);
            if (keyCode == hp::key::Esc) return 0;
            ShowKey(++count, keyCode, extended);
            continue;
        }
        const int buttons = console.MouseButtons();
        int dx = 0, dy = 0;
        console.MouseMotion(dx, dy);
        mouseX += dx;
        mouseY += dy;
        ShowMouse(buttons, mouseX, mouseY);
        console.Delay(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!hp::HaveTerminal()) {
        std::fputs(hp::DetectTerminalTraits().utf8 ? "needs a terminal of at least 80 \u00D7 25\n"
                                                   : "needs a terminal of at least 80 x 25\n",
                   stderr);
        return 1;
    }
    std::string error;
    std::unique_ptr<hp::TerminalConsole> terminal = hp::OpenTerminal(error);
    if (!terminal) {
        std::fprintf(stderr, "termcheck: %s\n", error.c_str());
        return 1;
    }
    hp::SetBackend(std::move(terminal));
    hp::File replacement;
    if (argc > 1 && (replacement.Open(hp::Cp(argv[1]), hp::OpenMode::Replace) != 0 ||
                     replacement.Write("new", 3) != 0)) {
        hp::RestoreTerminal();
        std::fprintf(stderr, "termcheck: cannot write a replacement of %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    try {
        status = Run();
    } catch (const hp::ProgramEnd& end) {
        status = end.status;
    }
    replacement.Discard();
    hp::RestoreTerminal();
    hp::SetBackend(nullptr);
    return status;
}
