/*
 * Table-driven checks of how text becomes a number. The two parsers take a text as a whole: they
 * give a value only if all of it fits, otherwise an empty optional, never the value of a leading
 * part. The scan instead reports how far a text reads as a number. Each loop streams the row's
 * text into the failure message, which tells the rows apart.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hp {
namespace {

TEST(Numbers, Integers) {
    const struct {
        std::string text;
        std::optional<int64_t> value;
        // Rows that leave this out get true. With false, "-1" and "+1" are refused although both
        // values lie in the range.
        bool sign = true;
    } cases[] = {
        {"12", 12},
        {"  12", 12},  // leading blanks
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"-1", std::nullopt, false},  // no sign wanted
        {"+1", std::nullopt, false},
        {"12 ", std::nullopt},  // nothing after the digits
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"3.0", std::nullopt},
        {"nan", std::nullopt},
        {"99999999999999999999", std::nullopt},  // past 64 bits
        {"32768", std::nullopt},                 // past the caller's range
        {"-32769", std::nullopt},
        {"-32768", -32768},
    };
    // The 16-bit limits are passed in by the caller, and the lower one is inclusive: -32768 is
    // accepted, -32769 is not.
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text, INT16_MIN, INT16_MAX, c.sign), c.value) << c.text;
}

TEST(Numbers, Reals) {
    const std::optional<double> none;
    // What each form gives without and with an exponent allowed.
    const struct {
        std::string text;
        // Without an exponent allowed, "1e5" gives nothing rather than 1.
        std::optional<double> plain, withExponent;
    } cases[] = {
        {"2.5", 2.5, 2.5},
        {"  -0.125", -0.125, -0.125},
        {"+3", 3.0, 3.0},
        {"-.5", -0.5, -0.5},
        {"5.", 5.0, 5.0},
        {".", none, none},
        {"1.2.3", none, none},
        {"nan", none, none},
        {"inf", none, none},
        {"-infinity", none, none},
        {"1e5", none, 1e5},
        {"1E1", none, 10.0},
        {"+2.5e-1", none, 0.25},
        {"5.E+2", none, 500.0},
        {"1e", none, none},
        {"e5", none, none},
        {"1e5x", none, none},
        {"1e2e3", none, none},
        {"1e400", none, none},  // no finite double
        {"0x1p3", none, none},
        {"1,5", none, none},
        {"1" + std::string(400, '0'), none, none},
        {"", none, none},
    };
    for (const auto& c : cases) {
        // Exact equality works here because the expected values, such as 0.125 and 0.25, have
        // exact binary forms.
        EXPECT_EQ(ParseReal(c.text, Exponent::NotAllowed), c.plain) << c.text;
        EXPECT_EQ(ParseReal(c.text, Exponent::Allowed), c.withExponent) << c.text;
    }
}

// Where a text stops being a number: line input cuts a wrong entry there.
TEST(Numbers, ScanStopsAtTheFirstForeignCharacter) {
    const struct {
        std::string text;
        // Decides whether a point is read: "1.5" ends at 1 without it, "1.5x" at 3 with it.
        bool real;
        // Counted from the start of the text, blanks and sign included: "  -3.2.1" stops at its
        // second point, index 6.
        size_t end;
        // False for "-": the sign is passed, so end is 1, but no digit was met.
        bool digits;
    } cases[] = {
        {"12a", false, 2, true}, {"-", false, 1, false},      {"1.5", false, 1, true},
        {"1.5x", true, 3, true}, {"  -3.2.1", true, 6, true}, {"", true, 0, false},
        {"x1", false, 0, false},
    };
    for (const auto& c : cases) {
        const DecimalScan scan = ScanDecimal(c.text, c.real);
        EXPECT_EQ(scan.end, c.end) << c.text;
        EXPECT_EQ(scan.digits, c.digits) << c.text;
    }
}

}  // namespace
}  // namespace hp
