#include "tui/line_input.h"

#include <algorithm>
#include <charconv>

#include "platform/numbers.h"
#include "platform/screen.h"
#include "tui/window.h"

namespace hp {
namespace {

KeySet MakeFileNameChars() {
    KeySet s{'#', '$', '&', '-', '_'};
    s.AddRange('0', '9').AddRange('A', 'Z').AddRange('a', 'z');
    return s;
}

std::string Fill(size_t count, char ch) {
    return std::string(count, ch);
}

// Runs the field until its text is a number that accept takes. accept converts a whole
// numeric text and answers whether it lies within the field's range;
// a text that is no number is cut before its first wrong character, a number that is
// not accepted gives the original text again.
template <typename Accept>
uint8_t EditNumber(const std::string& original, int width, int x, int y, bool real, Accept accept) {
    const KeySet& chars = real ? RealChars() : IntegerChars();
    std::string text = original;
    for (;;) {
        const uint8_t last = EditLine(text, width, x, y, InputExitKeys(), chars);
        // A text without any digit fails where the first digit was expected.
        const DecimalScan scan = ScanDecimal(text, real);
        const bool whole = scan.digits && scan.end == text.size();
        if (whole && accept(text)) return last;
        Beep();
        if (!whole)
            text.resize(scan.end);
        else
            text = original;
    }
}

}  // namespace

const KeySet& FileNameChars() {
    static const KeySet s = MakeFileNameChars();
    return s;
}

const KeySet& PathChars() {
    static const KeySet s{'*', '.', '/', ':', '\\'};
    return s;
}

const KeySet& IntegerChars() {
    static const KeySet s = KeySet{'-'}.AddRange('0', '9');
    return s;
}

const KeySet& RealChars() {
    static const KeySet s = KeySet{'-', '.'}.AddRange('0', '9');
    return s;
}

LineInputState& LineInput() {
    static LineInputState state;
    return state;
}

void ResetLineInput() {
    LineInput() = LineInputState{};
}

uint8_t EditLine(std::string& text, int maxLength, int x, int y, const KeySet& exitKeys,
                 const KeySet& allowedChars) {
    const size_t maxLen = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
    // A text longer than the field is edited as far as the field shows it; left as it
    // was shown, the whole text stands for it (passing through a field changes nothing).
    const std::string whole = text.size() > maxLen ? text : std::string();
    if (!whole.empty()) text.resize(maxLen);
    Screen& screen = TheScreen();

    FlushKeyboard();
    const CursorShapeGuard shape;  // the cursor shows only while the field is edited
    SetCursorShape(StartCursorShape());
    uint8_t k = 0;
    {
        const TextAttrGuard attr;  // the normal colour again when the field is left
        const InputColours input = CurrentInputColours();
        screen.SetTextAttr(MakeAttr(input.fg, input.bg));

        screen.GotoXY(x, y);
        screen.Write(text + Fill(maxLen - text.size(), InputFillChar));
        size_t pos = 0;  // characters before the cursor

        do {
            screen.GotoXY(x + static_cast<int>(pos), y);
            GetKey(k);
            const char ch = static_cast<char>(k);
            if (allowedChars.Has(k)) {
                if (pos < maxLen) {
                    if (OverwriteMode()) {
                        if (pos < text.size())
                            text[pos] = ch;
                        else
                            text.push_back(ch);
                    } else {
                        if (text.size() >= maxLen) text.pop_back();
                        text.insert(pos, 1, ch);
                    }
                    screen.Write(std::string_view(text).substr(pos));
                    ++pos;
                } else {
                    Beep();
                }
            } else {
                switch (k) {
                    case key::Insert:
                        OverwriteMode() = !OverwriteMode();
                        break;
                    case key::Left:
                        if (pos > 0)
                            --pos;
                        else
                            Beep();
                        break;
                    case key::Right:
                        if (pos < text.size())
                            ++pos;
                        else
                            Beep();
                        break;
                    case key::Home:
                        pos = 0;
                        break;
                    case key::End:
                        pos = text.size();
                        break;
                    case key::Delete:
                        if (pos < text.size()) {
                            text.erase(pos, 1);
                            screen.Write(text.substr(pos) + InputFillChar);
                        }
                        break;
                    case key::Backspace:
                    case key::CtrlBackspace:
                        if (pos > 0) {
                            text.erase(pos - 1, 1);
                            --pos;
                            screen.GotoXY(x + static_cast<int>(pos), y);
                            screen.Write(text.substr(pos) + InputFillChar);
                        } else {
                            Beep();
                        }
                        break;
                    case key::DeleteToEnd:
                        if (pos < text.size()) {
                            screen.Write(Fill(text.size() - pos, InputFillChar));
                            text.resize(pos);
                        }
                        break;
                    default:
                        if (!exitKeys.Has(k)) Beep();
                        break;
                }
            }
        } while (!exitKeys.Has(k));
    }

    screen.GotoXY(x, y);
    screen.Write(text + Fill(maxLen - text.size(), ' '));
    if (!whole.empty() && whole.compare(0, maxLen, text) == 0) text = whole;
    return k;
}

uint8_t EditInteger(int16_t& value, int width, int x, int y, int min, int max) {
    const std::string original = std::to_string(value);
    int64_t number = 0;
    const uint8_t last = EditNumber(original, width, x, y, false, [&](const std::string& s) {
        // Digits beyond the 16-bit range count as out of range.
        const auto parsed =
            ParseInteger(s, std::max(min, int{INT16_MIN}), std::min(max, int{INT16_MAX}));
        if (parsed) number = *parsed;
        return parsed.has_value();
    });
    value = static_cast<int16_t>(number);
    return last;
}

uint8_t EditReal(double& value, int width, int x, int y, double min, double max) {
    const std::string original = FormatReal(value, width);
    double number = 0;
    const uint8_t last = EditNumber(original, width, x, y, true, [&](const std::string& s) {
        const auto parsed = ParseReal(s, Exponent::NotAllowed);
        if (parsed) number = *parsed;
        return parsed && *parsed >= min && *parsed <= max;
    });
    value = number;
    return last;
}

std::string FormatReal(double value, int maxLength) {
    // Seven decimals; the field of 13 that the value is formatted in only adds leading
    // blanks, which go again at once. The buffer holds the longest double.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7);
    if (result.ec != std::errc{}) return {};
    std::string text(buffer, result.ptr);
    while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    if (maxLength >= 0 && text.size() > static_cast<size_t>(maxLength))
        text.resize(static_cast<size_t>(maxLength));
    return text;
}

bool StepFieldIndex(int& index, int count, int pageField, uint8_t k) {
    switch (k) {
        case key::Tab:
        case key::Enter:
        case key::Down:
        case key::PgDn:
            index = index >= count ? 1 : index + 1;
            break;
        case key::Up:
            index = index <= 1 ? count : index - 1;
            break;
        default:
            break;
    }
    return (k == key::Enter && index == 1) || (k == key::PgDn && index == pageField) ||
           k == key::PgUp || k == key::Esc;
}

}  // namespace hp
