/*
 * Shows a paged help text in a window over the screen. The text comes from fixed-size page
 * records, of which one at a time is held in the shared help state. InitHelp must succeed first:
 * it reads a page, prepares the window and hooks ShowHelp into the keyboard input. ShowHelp then
 * loops over drawing, reading a key and loading the page chosen, until Esc.
 */
#include "tui/help.h"

#include <algorithm>
#include <string>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tui/keys.h"

namespace hp {
namespace {

constexpr int kWindowX = 6, kWindowY = 6, kWindowWidth = 68, kWindowHeight = 16;
constexpr int kDoubleFrame = 2;

void DrawHelpPage(bool pageOk) {
    HelpState& h = Help();
    TextWindow& win = h.window;
    DrawWindowFrame(win, h.frameAttr, kDoubleFrame);
    PutWindowText(win, 10, 16, h.statusAttr, Cp(" <PgUp>,<PgDn> - ALT-R:Register - <ESC>:Ende "));
    if (!pageOk) {
        PutWindowText(win, 16, 1, h.statusAttr, Cp(" Fehler in Hilfe-Datei "));
        return;
    }
    const std::string title = HelpPageLine(0);
    // Centres the title in the 66 inner columns: 20 characters start at column 23.
    PutWindowText(win, (66 - static_cast<int>(title.size())) / 2, 1, h.statusAttr,
                  " " + title + " ");
    for (int row = 2; row <= 15; ++row) {
        // Blanks the row first, so that a shorter line leaves nothing of the previous page behind.
        PutWindowText(win, 2, row, h.textAttr, std::string(66, ' '));
        PutWindowText(win, 3, row, h.textAttr, HelpPageLine(row - 1));
    }
}

// The page after a key of the viewer; keys without a meaning keep the page.
int PageAfterKey(int page, uint8_t k, int extended) {
    if (extended == key::AltR) return 0;
    if (extended >= key::ExtendedBase) return page;
    if (k == key::PgDn) return page + 1;
    if (k == key::PgUp) return page - 1;
    const uint8_t upper = AsciiUpper(k);
    if (upper >= 'A' && upper <= 'Z') return RegisterPages[static_cast<size_t>(upper - 'A')];
    return page;
}

}  // namespace

HelpState& Help() {
    static HelpState state;
    return state;
}

bool HelpAvailable() {
    return Help().available;
}

bool HelpActive() {
    return KeyInput().helpOpen;
}

std::string HelpPageLine(int k) {
    const auto& page = Help().page;
    const size_t at = static_cast<size_t>(k) * HelpLineSize;
    // The byte before the text holds its length, capped so that a damaged one cannot reach beyond
    // the line's text.
    const size_t length = std::min<size_t>(page[at], HelpTextMax);
    const auto first = page.begin() + static_cast<std::ptrdiff_t>(at + 1);
    return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

bool ReadHelpPage() {
    HelpState& h = Help();
    File file;
    if (file.Open(FindProgramFile("TARVO.HLP"), OpenMode::Read) != 0) {
        h.available = false;
        return false;
    }
    uint64_t size = 0;
    if (file.Size(&size) != 0) size = 0;
    const uint64_t records = size / HelpPageSize;
    // A partial record at the end does not count. The upper limit keeps the last page number
    // within 16 bits: 65536 records give 65535.
    h.lastPage = static_cast<uint16_t>(std::clamp<uint64_t>(records, 1, 65536) - 1);
    if (records == 0) h.available = false;
    if (HelpPage() > h.lastPage) HelpPage() = 0;
    bool ok = file.Seek(uint64_t{HelpPage()} * HelpPageSize) == 0 &&
              file.ReadExact(h.page.data(), HelpPageSize) == 0;
    file.Close();
    return ok;
}

void InitHelp() {
    HelpState& h = Help();
    if (!ColourDisplay()) {
        h.frameAttr = 0x70;
        h.textAttr = 0x70;
        h.statusAttr = 0x0F;
    }
    h.available = ReadHelpPage();
    if (h.available)
        h.available = InitWindow(h.window, kWindowX, kWindowY, kWindowWidth, kWindowHeight,
                                 h.frameAttr) == WindowDone;
    if (h.available) KeyInput().openHelp = [](uint16_t) { ShowHelp(); };
}

void ShowHelp() {
    HelpState& h = Help();
    if (!h.available || HelpActive()) return;
    // Stays set until the window is gone, so a request for help made meanwhile returns at once.
    KeyInput().helpOpen = true;
    bool pageOk = ReadHelpPage();
    if (pageOk) {
        const uint16_t shape = GetCursorShape();
        SetCursorShape(HiddenCursorShape);
        bool first = true;
        uint8_t k = 0;
        do {
            DrawHelpPage(pageOk);
            if (first) {
                // On failure first is still true, so the window is not hidden below, but the
                // cursor shape is restored.
                if (ShowWindow(h.window) != WindowDone) break;
            } else {
                RedrawWindow(h.window);
            }
            first = false;
            const int extended = GetKey(k);
            const int old = HelpPage();
            const int page =
                std::clamp(PageAfterKey(old, k, extended), 0, static_cast<int>(h.lastPage));
            if (page != old) {
                HelpPage() = static_cast<uint16_t>(page);
                // A failed read keeps the loop running: the error text is drawn and the user can
                // page on.
                pageOk = ReadHelpPage();
            }
        } while (k != key::Esc);
        FlushKeyboard();
        if (!first) HideWindow(h.window);
        SetCursorShape(shape);
    }
    KeyInput().helpOpen = false;
}

void ResetHelp() {
    Help() = HelpState{};
}

}  // namespace hp
