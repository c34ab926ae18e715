/*
 * Checks the arithmetic that moves a list's bar and its visible page, with no console involved.
 * MoveListBar changes current and top in a ListPaging and returns whether the page moved, not
 * whether the bar did. One test fixes single steps and their edges, the other repeats each key to
 * check that the bar stays on the page.
 */
#include "tui/list_paging.h"

#include <gtest/gtest.h>

#include "tui/keys.h"

namespace hp {
namespace {

// A list of 30 rows, 10 on a page, PgDn and PgUp by 9, a far move by 6 (the list dialogs'
// settings), unless a case says otherwise.
TEST(ListPaging, TheBarMovesAndThePageFollowsIt) {
    struct Case {
        const char* what;
        int count, current, top;
        uint8_t key;
        int wantCurrent, wantTop;
        bool moved;
    };
    // PgDn from row 10 with top 1 aims at row 19, beyond the bottom row 10; the page then moves
    // only 6 rows, to 7..16, and the bar is pulled back to 16. Upward moves have no such limit:
    // PgUp from 25 lands on 16, which becomes the top.
    const Case cases[] = {
        {"down on the page", 30, 1, 1, key::Down, 2, 1, false},
        {"down below the page: one row", 30, 10, 1, key::Down, 11, 2, true},
        {"PgDn far below: farScroll rows, bar on the new bottom", 30, 10, 1, key::PgDn, 16, 7,
         true},
        {"PgDn near the end", 30, 19, 10, key::PgDn, 25, 16, true},
        {"End: the last page", 30, 5, 1, key::End, 30, 21, true},
        {"Home from the last page", 30, 25, 21, key::Home, 1, 1, true},
        {"up above the page: it becomes the top", 30, 21, 21, key::Up, 20, 20, true},
        {"PgUp above the page", 30, 25, 21, key::PgUp, 16, 16, true},
        {"up at the first row", 30, 1, 1, key::Up, 1, 1, false},
        {"down at the last row", 30, 30, 21, key::Down, 30, 21, false},
        {"another key", 30, 5, 1, 'x', 5, 1, false},
        {"a list shorter than a page", 5, 1, 1, key::End, 5, 1, false},
        {"an empty list", 0, 1, 1, key::Down, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListPaging list;
        list.count = c.count;
        list.current = c.current;
        list.top = c.top;
        EXPECT_EQ(MoveListBar(list, c.key), c.moved);
        EXPECT_EQ(list.current, c.wantCurrent);
        EXPECT_EQ(list.top, c.wantTop);
    }
}

TEST(ListPaging, EveryKeyLeavesTheBarOnThePage) {
    for (const uint8_t k : {key::Down, key::PgDn, key::End, key::PgUp, key::Up, key::Home}) {
        ListPaging list;
        list.count = 95;
        for (int i = 0; i < 40; ++i) {
            MoveListBar(list, k);
            // The cast makes a failure print the key as a number instead of a character.
            ASSERT_GE(list.current, list.top) << int{k};
            ASSERT_LE(list.current, list.Bottom()) << int{k};
            ASSERT_LE(list.Bottom(), list.count);
            ASSERT_GE(list.top, 1);
        }
    }
}

}  // namespace
}  // namespace hp
