/*
 * Shows pages of the help file in a window and lets the user leaf through them until Esc. InitHelp
 * has to run first: it reads a page, makes the window and installs ShowHelp as the hot-key action
 * of the key wait. ShowHelp then loops: DrawHelpPage paints from the page buffer, GetKey brings a
 * key, PageAfterKey turns it into a page number and ReadHelpPage refills the buffer when that
 * number changed. The current page lives in the key input state as HelpPage(), so it outlasts a
 * run of the viewer.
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
constexpr int kTypedPageX = 57;
constexpr int kMaxTypedPage = 9999;

// The page number being typed in the viewer, shown on the bottom frame line after the
// key hints; -1 while none is typed.
void DrawTypedPage(int typed) {
    HelpState& h = Help();
    if (typed < 0) return;
    PutWindowText(h.window, kTypedPageX, 16, h.statusAttr,
                  " Seite " + std::to_string(typed) + "_ ");
}

void DrawHelpPage(bool pageOk, int typed) {
    HelpState& h = Help();
    TextWindow& win = h.window;
    DrawWindowFrame(win, h.frameAttr, kDoubleFrame);
    PutWindowText(win, 10, 16, h.statusAttr, Cp(" <PgUp>,<PgDn> - ALT-R:Register - <ESC>:Ende "));
    DrawTypedPage(typed);
    if (!pageOk) {
        PutWindowText(win, 16, 1, h.statusAttr, Cp(" Fehler in Hilfe-Datei "));
        return;
    }
    const std::string title = HelpPageLine(0);
    PutWindowText(win, (66 - static_cast<int>(title.size())) / 2, 1, h.statusAttr,
                  " " + title + " ");
    for (int row = 2; row <= 15; ++row) {
        PutWindowText(win, 2, row, h.textAttr, std::string(66, ' '));
        PutWindowText(win, 3, row, h.textAttr, HelpPageLine(row - 1));
    }
}

// The page after a key of the viewer; keys without a meaning keep the page. Digits build
// a page number in `typed`; Enter goes to it, or without one follows the page's first
// reference "Seite N".
int PageAfterKey(int page, uint8_t k, int extended, int& typed) {
    // The typed number is taken out first, so a key other than a digit ends it. The page returned
    // may lie outside the file; ShowHelp clamps it to 0..lastPage.
    const int digits = typed;
    typed = -1;
    if (extended == key::AltR) return 0;
    if (extended >= key::ExtendedBase) return page;
    if (k >= '0' && k <= '9') {
        // With 12 typed, a 3 gives 123. With 1234 typed, a 5 would give 12345, above 9999, so the
        // digit is dropped and 1234 stays.
        const int next = std::max(digits, 0) * 10 + (k - '0');
        typed = next <= kMaxTypedPage ? next : digits;
        return page;
    }
    if (k == key::Enter) {
        if (digits >= 0) return digits;
        const int named = ReferencedHelpPage();
        return named >= 0 ? named : page;
    }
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

int ReferencedHelpPage() {
    static constexpr std::string_view kWord = "Seite ";
    for (int k = 1; k <= HelpTextLines; ++k) {
        const std::string line = HelpPageLine(k);
        for (size_t at = line.find(kWord); at != std::string::npos; at = line.find(kWord, at + 1)) {
            size_t digit = at + kWord.size();
            int number = -1;
            // Stopping once 9999 is reached bounds the number at 9998 * 10 + 9, so a long run of
            // digits can't overflow int.
            while (digit < line.size() && line[digit] >= '0' && line[digit] <= '9' &&
                   number < kMaxTypedPage)
                number = std::max(number, 0) * 10 + (line[digit++] - '0');
            if (number >= 0) return number;
        }
    }
    return -1;
}

std::string HelpPageLine(int k) {
    const auto& page = Help().page;
    const size_t at = static_cast<size_t>(k) * HelpLineSize;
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
    // A file of 97500 bytes holds 100 records, so the last page is 99; a partial record at the end
    // isn't counted. The upper bound gives 65535 at most, which still fits uint16_t.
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
    // The hook can ignore its page argument, because ReadHelpPage takes the page from HelpPage(),
    // the same value the key wait passes.
    if (h.available) KeyInput().openHelp = [](uint16_t) { ShowHelp(); };
}

void ShowHelp() {
    HelpState& h = Help();
    if (!h.available || HelpActive()) return;
    // Set before the first GetKey, so that the hot key can't open a second viewer inside this one.
    KeyInput().helpOpen = true;
    bool pageOk = ReadHelpPage();
    if (pageOk) {
        const uint16_t shape = GetCursorShape();
        SetCursorShape(HiddenCursorShape);
        bool first = true;
        uint8_t k = 0;
        int typed = -1;
        do {
            DrawHelpPage(pageOk, typed);
            if (first) {
                // If the window can't be shown, first stays true and HideWindow is skipped below.
                if (ShowWindow(h.window) != WindowDone) break;
            } else {
                RedrawWindow(h.window);
            }
            first = false;
            const int extended = GetKey(k);
            const int old = HelpPage();
            const int page =
                std::clamp(PageAfterKey(old, k, extended, typed), 0, static_cast<int>(h.lastPage));
            if (page != old) {
                HelpPage() = static_cast<uint16_t>(page);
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
    // The hook in the key input state stays installed, but ShowHelp returns at once while
    // available is false.
    Help() = HelpState{};
}

}  // namespace hp
