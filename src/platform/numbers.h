#pragma once
// Decimal numbers read from text, the one way for the whole program: leading blanks, an
// optional sign, decimal digits and, for a real, one "." among them and, where the caller
// allows it, an exponent. Converted with std::from_chars (no locale); "nan", "inf", hex
// forms and values outside the caller's range are refused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hp {

// How far text reads as a decimal number of that form: `end` is the index of the first
// character that does not belong to it, `digits` whether it holds any digit.
struct DecimalScan {
    size_t end = 0;
    bool digits = false;
};
DecimalScan ScanDecimal(std::string_view text, bool real, bool sign = true);

// The whole text as a whole number within [min, max]; nullopt otherwise. Without sign,
// no "-" or "+" is taken.
std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max,
                                    bool sign = true);
// Whether a real may end in an exponent ("1E1", "2.5e-3"): the input fields of the screens
// take none, a setting given as a command line option does.
enum class Exponent { NotAllowed, Allowed };

// The whole text as a finite decimal real.
std::optional<double> ParseReal(std::string_view text, Exponent exponent);

}  // namespace hp
