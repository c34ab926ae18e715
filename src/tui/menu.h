#pragma once
// Vertical menus, message boxes and the one-line prompt.
#include <string>
#include <string_view>
#include <vector>

#include "tui/keys.h"
#include "tui/window.h"

namespace hp {

int InitMenuWindow(TextWindow& win, int x, int y, int width, int height, int count,
                   uint8_t itemAttr, uint8_t barAttr, const std::vector<std::string>& items);
// The chosen item (1..itemCount) or 0 for Esc; status 255 when the window cannot be shown.
int SelectMenuItem(TextWindow& win, int* status = nullptr);
// The most characters of a message box's text; a longer one is cut.
inline constexpr size_t MessageBoxWidth = 76;
uint8_t MessageBox(std::string_view text, std::string_view title, const KeySet& keys);
uint8_t AskKey(std::string_view prompt, const KeySet& keys);

uint8_t MessageAttr();       // 0x4F on colour, 0x0F otherwise
uint8_t MessageTitleAttr();  // 0x4E on colour, 0x07 otherwise

}  // namespace hp
