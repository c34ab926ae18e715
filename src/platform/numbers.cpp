#include "platform/numbers.h"

#include <charconv>

namespace hp {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number part of a text that ScanDecimal reads whole, without its leading blanks and
// without a "+" (which std::from_chars does not take); empty when the text is no number.
std::string_view NumberPart(std::string_view text, bool real, bool sign) {
    const DecimalScan scan = ScanDecimal(text, real, sign);
    // Trailing blanks stop the scan too, so "12 " (end 2, size 3) is refused while " 12" passes.
    if (!scan.digits || scan.end != text.size()) return {};
    // The scan found a digit, so a non-blank character exists and start is a valid index.
    size_t start = text.find_first_not_of(' ');
    if (text[start] == '+') ++start;
    return text.substr(start);
}

// Where the exponent of a real begins: at an "e" or "E" followed by an optional sign and
// digits up to the end of the text. The text's size when it ends in no such exponent.
size_t ExponentStart(std::string_view text) {
    const size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos) return text.size();
    size_t i = e + 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return text.size();
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i])) return text.size();
    return e;
}

}  // namespace

// For " -1.5x" with real and sign the end is 5, at the "x"; without real it is 3, at the point.
DecimalScan ScanDecimal(std::string_view text, bool real, bool sign) {
    DecimalScan scan;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (sign && i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            scan.digits = true;
        } else if (real && !point && text[i] == '.') {
            point = true;
        } else {
            break;
        }
    }
    scan.end = i;
    return scan;
}

std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max, bool sign) {
    const std::string_view number = NumberPart(text, false, sign);
    if (number.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Digits beyond int64_t set ec, so the range test below sees only values that were really
    // converted.
    if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<double> ParseReal(std::string_view text, Exponent exponent) {
    const size_t split = exponent == Exponent::Allowed ? ExponentStart(text) : text.size();
    const std::string_view mantissa = NumberPart(text.substr(0, split), true, true);
    if (mantissa.empty()) return std::nullopt;
    // From the mantissa's first digit (or point, or "-") to the end of the exponent.
    const std::string_view number = text.substr(static_cast<size_t>(mantissa.data() - text.data()));
    double value = 0;
    const auto [end, ec] = std::from_chars(
        number.data(), number.data() + number.size(), value,
        exponent == Exponent::Allowed ? std::chars_format::general : std::chars_format::fixed);
    if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace hp
