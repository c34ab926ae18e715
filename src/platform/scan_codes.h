#pragma once
// The PC scan codes of the keys: an extended keystroke is 0 followed by one of them. The
// key decoder produces them, the key wait maps them to the program's key codes, the
// tests script them.
#include <cstdint>

namespace hp::scan {

inline constexpr uint8_t CtrlAt = 0x03, AltBackspace = 0x0E, ShiftTab = 0x0F, AltR = 0x13,
                         AltEnter = 0x1C, AltH = 0x23, F1 = 0x3B, F10 = 0x44, Home = 0x47,
                         Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50,
                         PgDn = 0x51, Ins = 0x52, Del = 0x53, Alt1 = 0x78, Alt0 = 0x81,
                         AltMinus = 0x82, AltEquals = 0x83, F11 = 0x85, F12 = 0x86, AltTab = 0xA5;

}  // namespace hp::scan
