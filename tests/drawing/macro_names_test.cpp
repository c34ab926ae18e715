/*
 * Checks which macro names may serve as plain file names.
 */
#include "drawing/macro_names.h"

#include <gtest/gtest.h>

namespace hp {
namespace {

TEST(MacroNameTest, OnlyPlainFileNamesNameAFile) {
    for (std::string_view ok : {"M1", "TUER90", "a.b", "...", "x..y"})
        EXPECT_TRUE(IsPlainMacroName(ok)) << ok;
    for (std::string_view bad : {".", "..", "../M1", "a/b", "..\\M1", "\\x"})
        EXPECT_FALSE(IsPlainMacroName(bad)) << bad;
    // The length 4 keeps the text behind the NUL in the view.
    EXPECT_FALSE(IsPlainMacroName(std::string_view("M1\0x", 4)));
}

}  // namespace
}  // namespace hp
