/*
 * Draws and runs vertical menus, and gets single-key answers through a framed box or a prompt
 * written at the cursor. InitMenuWindow composes a menu and stores its item count and colours in
 * the window; SelectMenuItem relies on those values, so it must run second. MessageBox needs no
 * such preparation, as its window lives only for the call.
 */
#include "tui/menu.h"

#include <algorithm>

namespace hp {

uint8_t MessageAttr() {
    return ColourDisplay() ? 0x4F : 0x0F;
}
uint8_t MessageTitleAttr() {
    return ColourDisplay() ? 0x4E : 0x07;
}

int InitMenuWindow(TextWindow& win, int x, int y, int width, int height, int count,
                   uint8_t itemAttr, uint8_t barAttr, const std::vector<std::string>& items) {
    const int status = InitWindow(win, x, y, width, height, itemAttr);
    if (status != WindowDone) return status;
    DrawWindowFrame(win, itemAttr, 1);
    win.itemCount = static_cast<uint8_t>(std::clamp(count, 0, 255));
    win.itemAttr = itemAttr;
    win.barAttr = barAttr;
    const int shown = std::min(count, static_cast<int>(items.size()));
    // The frame takes one column on each side, so a width of 20 leaves 18 characters for an item.
    const size_t room = static_cast<size_t>(std::max(width - 2, 0));
    for (int i = 1; i <= shown; ++i) {
        const std::string& item = items[static_cast<size_t>(i - 1)];
        PutWindowText(win, 2, i + 1, itemAttr, std::string_view(item).substr(0, room));
    }
    return WindowDone;
}

int SelectMenuItem(TextWindow& win, int* status) {
    ResetMouseMotion();
    // Hidden again when the choice is made; the image stays for the next run.
    const WindowShown shown(win, WindowShown::Image::Keep);
    if (status) *status = shown.Status();
    if (!shown.Shown()) return 0;

    // The bar is tracked in screen rows: with win.y 5 and three items it runs over rows 6 to 8,
    // and row 7 returns 2.
    const int first = win.y + 1, last = win.y + win.itemCount;
    const int barX = win.x + 1, barWidth = win.width - 2;
    int bar = first;
    PaintScreenAttr(barX, bar, win.barAttr, barWidth);
    uint8_t k = 0;
    do {
        k = WaitKeyIn({key::Up, key::Enter, key::PgDn, key::Down, key::Esc});
        // The old row gets its item colours back before bar changes; otherwise two rows would look
        // selected.
        PaintScreenAttr(barX, bar, win.itemAttr, barWidth);
        if (k == key::Up && --bar < first) bar = last;
        if (k == key::Down && ++bar > last) bar = first;
        PaintScreenAttr(barX, bar, win.barAttr, barWidth);
    } while (k != key::Enter && k != key::PgDn && k != key::Esc);
    return k == key::Esc ? 0 : bar - win.y;
}

uint8_t MessageBox(std::string_view text, std::string_view title, const KeySet& keys) {
    text = text.substr(0, std::min(text.size(), MessageBoxWidth));
    // A 20-character text gives width 24 and x 28; the longest, 76, fills all 80 columns.
    int width = static_cast<int>(text.size()) + 4;
    if (width < static_cast<int>(title.size())) width = static_cast<int>(title.size()) + 8;
    width = std::min(width, 80);
    const int x = std::max((81 - width) / 2, 1);

    // When the window cannot be allocated the box is not shown, but the key is still
    // waited for and returned.
    TextWindow win;
    InitWindow(win, x, 17, width, 3, MessageAttr());
    DrawWindowFrame(win, MessageAttr(), 2);
    if (!title.empty()) {
        std::string framed = " ";
        framed += title;
        framed += " ";
        PutWindowText(win, 3, 1, MessageTitleAttr(), framed);
    }
    PutWindowText(win, 3, 2, MessageAttr(), text);
    const WindowShown shown(win);

    FlushKeyboard();
    uint8_t k = 0;
    do {
        // Letters are compared in upper case, so keys must hold capitals for a letter to match.
        k = AsciiUpper(ReadRawKey());
    } while (!keys.Has(k));
    return k;
}

uint8_t AskKey(std::string_view prompt, const KeySet& keys) {
    TheScreen().Write(prompt);
    TheScreen().ClearToEol();
    uint8_t k = 0;
    for (;;) {
        GetKey(k);
        k = AsciiUpper(k);
        if (keys.Has(k)) break;
        Beep();
    }
    // Control keys such as Enter or Esc end the prompt without being echoed.
    if (k >= 32 && k <= 127) TheScreen().Write(std::string(1, static_cast<char>(k)));
    return k;
}

}  // namespace hp
