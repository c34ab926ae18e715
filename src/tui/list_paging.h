#pragma once
// The paging of the list dialogs: a bar on one of `count` rows (1-based), of which
// `shown` rows from `top` on are on the screen.
#include <cstdint>

namespace hp {

struct ListPaging {
    int count = 0;
    int shown = 10;     // rows on one page
    int pageStep = 9;   // rows that PgDn and PgUp move
    int farScroll = 6;  // rows the page moves when the bar goes more than one row below it
    int current = 1;
    int top = 1;
    int Bottom() const { return top + shown - 1 < count ? top + shown - 1 : count; }
};

// Moves the bar by Up, Down, Home, End, PgDn or PgUp and keeps it on the page: a bar
// above the page makes it the top row; below the page, the last row shows the last
// page, a bar more than one row below moves the page by farScroll rows, else by one.
// True when the page moved (the list is to be drawn again); false for other keys too.
bool MoveListBar(ListPaging& list, uint8_t key);

}  // namespace hp
