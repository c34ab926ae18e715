/*
 * Moves the bar, limits it to the list, lets the page follow and finally pulls the bar back onto
 * the page.
 */
#include "tui/list_paging.h"

#include <algorithm>

#include "tui/keys.h"

namespace hp {

bool MoveListBar(ListPaging& list, uint8_t k) {
    const int n = list.count;
    const int oldTop = list.top;
    switch (k) {
        case key::Up:
            --list.current;
            break;
        case key::Down:
            ++list.current;
            break;
        case key::Home:
            list.current = 1;
            break;
        case key::End:
            list.current = n;
            break;
        case key::PgDn:
            list.current += list.pageStep;
            break;
        case key::PgUp:
            list.current -= list.pageStep;
            break;
        default:
            return false;
    }
    list.current = std::max(std::min(list.current, n), 1);
    if (list.current < list.top) {
        list.top = list.current;
    } else if (list.current > list.Bottom()) {
        // With 30 rows and page 1..10, PgDn from row 10 aims at 19: the page becomes 7..16 and the
        // final clamp puts the bar on 16.
        if (list.current == n)
            list.top = n - (list.shown - 1);
        else if (list.current > list.Bottom() + 1)
            list.top += list.farScroll;
        else
            list.top += 1;
    }
    // A list shorter than the page gets top 1. The inner max below keeps the clamp bounds in order
    // for an empty list.
    list.top = std::max(std::min(list.top, n - (list.shown - 1)), 1);
    list.current = std::clamp(list.current, list.top, std::max(list.Bottom(), list.top));
    return list.top != oldTop;
}

}  // namespace hp
