#pragma once
// Line input: the one single-line editor for every typed entry (file names, paths,
// numbers, layer names), working in place on the screen, and the number fields built
// on it.
#include <cstdint>
#include <string>

#include "tui/keys.h"

namespace hp {

inline constexpr char InputFillChar = '_';

// Character sets of the fields. Path fields allow FileNameChars() | PathChars().
const KeySet& FileNameChars();  // # $ & - 0-9 A-Z _ a-z
const KeySet& PathChars();      // * . / : backslash
const KeySet& IntegerChars();   // - 0-9
const KeySet& RealChars();      // - . 0-9

struct LineInputState {
    bool overwriteMode = true;  // the Insert key toggles it; it stays for later fields
    // Exit keys of multi-field dialogs: Up, Tab, Enter, PgDn, Down, PgUp, Esc.
    KeySet inputExitKeys{key::Up, key::Tab, key::Enter, key::PgDn, key::Down, key::PgUp, key::Esc};
    KeySet defaultInputExitKeys = inputExitKeys;
};
LineInputState& LineInput();
inline bool& OverwriteMode() {
    return LineInput().overwriteMode;
}
inline KeySet& InputExitKeys() {
    return LineInput().inputExitKeys;
}
inline KeySet& DefaultInputExitKeys() {
    return LineInput().defaultInputExitKeys;
}
void ResetLineInput();

// Gives the multi-field dialogs other exit keys for the scope; the keys in force before
// come back at its end.
class ExitKeysGuard {
  public:
    explicit ExitKeysGuard(const KeySet& keys) : saved_(InputExitKeys()) { InputExitKeys() = keys; }
    ~ExitKeysGuard() { InputExitKeys() = saved_; }
    ExitKeysGuard(const ExitKeysGuard&) = delete;
    ExitKeysGuard& operator=(const ExitKeysGuard&) = delete;

  private:
    KeySet saved_;
};

// Edits text in place at (x, y) of the current text window, a field of maxLength
// characters (a longer text is shown and edited cut to it; left unchanged, it is
// handed back whole). Returns the key (from exitKeys) that ended the edit. The field is
// shown in the input colours and filled with InputFillChar while it is edited;
// afterwards the text and blanks stand there in the normal text colour.
uint8_t EditLine(std::string& text, int maxLength, int x, int y, const KeySet& exitKeys,
                 const KeySet& allowedChars);

// Number fields: left only with a number that parses and lies within min..max (Esc
// included; the caller looks at the returned key).
uint8_t EditInteger(int16_t& value, int width, int x, int y, int min, int max);
uint8_t EditReal(double& value, int width, int x, int y, double min, double max);

// The value with 7 decimals, without leading blanks and without trailing zeros (one
// decimal kept), cut to maxLength: 2.5 -> "2.5", 3 -> "3.0".
std::string FormatReal(double value, int maxLength);

// Moves index (1..count) after a field was left with key; true when the dialog is to be
// left: Enter onto field 1, PgDn onto pageField, PgUp, Esc.
bool StepFieldIndex(int& index, int count, int pageField, uint8_t key);

}  // namespace hp
