#include "drawing/macro_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace hp {
namespace {

class MacroListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetMacroList();
        ClearMacroList();
    }
};

TEST_F(MacroListTest, EmptyListFindsNothing) {
    const MacroLookup none = FindMacro("TUER90");
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.useCount, 0);
    EXPECT_EQ(none.node, nullptr);
    EXPECT_FALSE(FindMacro("").found);
}

TEST_F(MacroListTest, FirstOfEqualNamesIsFoundAndCountsAreTheCallers) {
    AddMacro("WC");
    AddMacro("TUER90");
    AddMacro("TUER90");
    MacroLookup first = FindMacro("TUER90");
    ASSERT_TRUE(first.found);
    EXPECT_EQ(first.node, TheMacroList().head->next);
    first.node->useCount += 3;
    EXPECT_EQ(FindMacro("TUER90").useCount, 3);  // always the first node
    EXPECT_EQ(TheMacroList().tail->useCount, 0);
    EXPECT_EQ(TheMacroList().tail->next, nullptr);

    // Registration order is kept, and nodes stay where they are as the list grows.
    MacroNode* wc = FindMacro("WC").node;
    for (int i = 0; i < 500; ++i) AddMacro("M" + std::to_string(i));
    EXPECT_EQ(FindMacro("WC").node, wc);
    EXPECT_EQ(FindMacro("M499").node, TheMacroList().tail);
    int count = 0;
    for (MacroNode* n = TheMacroList().head; n; n = n->next) ++count;
    EXPECT_EQ(count, 503);
}

TEST_F(MacroListTest, NamesAreCutToTenAndCaseMatters) {
    AddMacro("SCHRAUBE_M10X40");
    EXPECT_EQ(TheMacroList().head->name, "SCHRAUBE_M");
    EXPECT_FALSE(FindMacro("SCHRAUBE_M10X40").found);
    EXPECT_TRUE(FindMacro("SCHRAUBE_M").found);
    EXPECT_FALSE(FindMacro("SCHRAUBE").found);  // a prefix is no match

    AddMacro("Pfeil");
    EXPECT_FALSE(FindMacro("PFEIL").found);
    AddMacro("PFEIL");
    EXPECT_EQ(FindMacro("PFEIL").node, TheMacroList().tail);
    EXPECT_NE(FindMacro("Pfeil").node, TheMacroList().tail);
}

// The index finds every name at its first node, also among thousands of names, names
// that are cut to the same ten characters, and names registered again later.
TEST_F(MacroListTest, ManyNamesAreEachFoundAtTheirFirstNode) {
    constexpr int kNames = 20000;
    const auto name = [](int i) { return "B" + std::to_string(i); };
    for (int i = 0; i < kNames; ++i) AddMacro(name(i));
    AddMacro("LANGERNAME1");
    AddMacro("LANGERNAME2");  // stored as "LANGERNAME" too
    for (int i = 0; i < kNames; i += 7) AddMacro(name(i));
    const std::deque<MacroNode>& nodes = TheMacroList().region;
    ASSERT_EQ(nodes.size(), static_cast<size_t>(kNames + 2 + (kNames + 6) / 7));
    for (int i = 0; i < kNames; ++i) {
        const MacroLookup m = FindMacro(name(i));
        ASSERT_TRUE(m.found) << i;
        ASSERT_EQ(m.node, &nodes[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(FindMacro("LANGERNAME").node, &nodes[kNames]);
    EXPECT_FALSE(FindMacro("LANGERNAME2").found);
    EXPECT_FALSE(FindMacro(name(kNames)).found);
    EXPECT_FALSE(FindMacro("b1").found);
}

TEST_F(MacroListTest, ClearAfterFreeGivesAnEmptyList) {
    AddMacro("WC");
    AddMacro("PFEIL");
    FreeMacroList();
    EXPECT_EQ(TheMacroList().head, nullptr);
    EXPECT_EQ(TheMacroList().tail, nullptr);
    EXPECT_FALSE(FindMacro("WC").found);
    ClearMacroList();
    EXPECT_FALSE(FindMacro("PFEIL").found);
    AddMacro("PFEIL");
    EXPECT_EQ(TheMacroList().head, TheMacroList().tail);
    EXPECT_EQ(FindMacro("PFEIL").node, TheMacroList().head);

    // The reset of the tests forgets the names too.
    ResetMacroList();
    EXPECT_FALSE(FindMacro("PFEIL").found);
    ClearMacroList();
    AddMacro("WC");
    EXPECT_EQ(FindMacro("WC").node, TheMacroList().head);
    EXPECT_FALSE(FindMacro("PFEIL").found);
}

}  // namespace
}  // namespace hp
