/*
 * Packs and unpacks the parts of a 37-byte record that take more than one plain field access:
 * texts behind a length byte, the split 12-bit designation offset, date stamps and the doubled
 * display scale. The element type byte picks the text field, so it must be set before SetText. The
 * free functions test whether a record can be drawn and turn level numbers into letters and list
 * positions.
 */
#include "drawing/records.h"

#include <algorithm>

#include "frame/config.h"

namespace hp {
namespace {

// Characters that fit after the length byte at `at`.
size_t FitCapacity(size_t at, size_t capacity) {
    // Must come before the subtraction, which is unsigned and would wrap for an offset of 37. A
    // text at 18 gets at most 37 - 18 - 1 = 18 characters.
    if (at + 1 >= RecordSize) return 0;
    return std::min(capacity, RecordSize - at - 1);
}

// Signed 12-bit number from 8 high bits and a 4-bit low nibble.
int Signed12(uint8_t high, uint8_t lowNibble) {
    // 0xFF and 0xE give 4094, which becomes -2.
    int v = (high << 4) | (lowNibble & 0x0F);
    if (v >= 2048) v -= 4096;
    return v;
}

// The 12-bit field for a designation offset: the nearest multiple of 4, in range.
int OffsetField(int d) {
    // Nearest, halves away from zero.
    int v = d >= 0 ? (d + 2) / 4 : -((-d + 2) / 4);
    // Clamping has to precede the mask, or 9000 (2250 steps) would come back negative; it is held
    // at 2047. An offset of -6 gives -2, stored as 0xFFE.
    return std::clamp(v, -2048, 2047) & 0x0FFF;
}

}  // namespace

std::string DrawingRecord::String(size_t at, size_t capacity) const {
    if (at >= RecordSize) return {};
    return GetPascalString(bytes.data() + at, FitCapacity(at, capacity));
}

void DrawingRecord::SetString(size_t at, size_t capacity, std::string_view text) {
    if (at >= RecordSize) return;
    SetPascalString(bytes.data() + at, FitCapacity(at, capacity), text);
}

std::string DrawingRecord::Text() const {
    switch (ElementType()) {
        case ElementType::Dimension:
            return String(RecordField::DimText, DimTextCapacity);
        case ElementType::DimensionText:
            // 14 characters end at byte 32 and spare the dimension number at 33.
            return String(RecordField::Text, DimensionTextCapacity);
        default:
            return String(RecordField::Text, TextReadCapacity);
    }
}

void DrawingRecord::SetText(std::string_view text) {
    switch (ElementType()) {
        case ElementType::Dimension:
            SetString(RecordField::DimText, DimTextCapacity, text);
            break;
        case ElementType::DimensionText:
            SetString(RecordField::Text, DimensionTextCapacity, text);
            break;
        default:
            // 15 characters end at byte 33, clear of the serial number at 35, which a read of 18
            // can reach.
            SetString(RecordField::Text, TextCapacity, text);
            break;
    }
}

void DrawingRecord::SetDesignationPrefix(std::string_view prefix) {
    const size_t n = std::min(prefix.size(), DesignationPrefixCapacity);
    // Three characters end at byte 34; a fourth or fifth overwrites the serial number, so the
    // order of the two setters then matters.
    bytes[RecordField::DesignationPrefix] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i)
        bytes[RecordField::DesignationPrefix + 1 + i] = static_cast<uint8_t>(prefix[i]);
}

int DrawingRecord::DesignationDx() const {
    return 4 * Signed12(U8(RecordField::DesignationXHigh),
                        U8(RecordField::DesignationLowNibbles) & 0x0F);
}

int DrawingRecord::DesignationDy() const {
    return 4 * Signed12(U8(RecordField::DesignationYHigh),
                        static_cast<uint8_t>(U8(RecordField::DesignationLowNibbles) >> 4));
}

void DrawingRecord::SetDesignationOffset(int dx, int dy) {
    // For (100, -8) the fields are 0x019 and 0xFFE: byte 28 gets 0x01, byte 29 0xFF and byte 9
    // 0xE9. Byte 9 is also the line type, so SetLineType would destroy the low nibbles.
    const int vx = OffsetField(dx), vy = OffsetField(dy);
    SetU8(RecordField::DesignationXHigh, static_cast<uint8_t>(vx >> 4));
    SetU8(RecordField::DesignationYHigh, static_cast<uint8_t>(vy >> 4));
    SetU8(RecordField::DesignationLowNibbles,
          static_cast<uint8_t>((vx & 0x0F) | ((vy & 0x0F) << 4)));
}

hp::DateStamp DrawingRecord::DateStampAt(int which) const {
    const size_t at = which == 0 ? RecordField::FirstDateStamp : RecordField::SecondDateStamp;
    return hp::DateStamp{U16(at), U16(at + 2), U16(at + 4), U16(at + 6), U16(at + 8)};
}

void DrawingRecord::SetDateStamp(int which, const hp::DateStamp& s) {
    const size_t at = which == 0 ? RecordField::FirstDateStamp : RecordField::SecondDateStamp;
    SetU16(at, s.year);
    SetU16(at + 2, s.day);
    SetU16(at + 4, s.month);
    SetU16(at + 6, s.hour);
    SetU16(at + 8, s.minute);
}

DrawingRecord MakeDateRecord(const DateStamp& stamp) {
    DrawingRecord r;
    r.SetElementType(ElementType::DateStamp);
    r.SetDateStamp(0, stamp);
    r.SetDateStamp(1, stamp);
    return r;
}

void DrawingHeader::SetDisplayScale(uint16_t v) {
    PutU16(bytes_ + RecordField::DisplayScale, v);
    PutU16(bytes_ + RecordField::DisplayScale2, v);
}

DrawingHeader HeaderTemplate() {
    // A view, not a copy: setters on it change the installation record itself.
    return DrawingHeader(TheInstallInfo().At(InstallInfo::HeaderTemplate0));
}

bool IsElement(const DrawingRecord& r) {
    return r.Status() == 0 && r.ElementType() <= ElementType::LastElement;
}

bool IsDrawableLine(const DrawingRecord& r) {
    const uint8_t t = r.ElementType();
    if (t != ElementType::Line && t != ElementType::DimensionLine) return false;
    return r.X() != r.X2() || r.Y() != r.Y2();
}

bool IsDrawableArc(const DrawingRecord& r) {
    const uint8_t t = r.ElementType();
    if (t != ElementType::Arc && t != ElementType::DimensionArc) return false;
    // The angles are compared as stored: 0 to 360 passes, 0 to 0 does not.
    return r.RadiusX() > 0 && r.RadiusY() > 0 && r.StartAngle() != r.EndAngle();
}

char LevelLetter(int level) {
    if (level >= 1 && level <= 7) return static_cast<char>('0' + level);
    if (level >= 8 && level <= 31) return static_cast<char>('A' + (level - 8));
    return '8';
}

int LevelOfLetter(char letter) {
    if (letter >= '1' && letter <= '7') return letter - '0';
    if (letter >= 'A' && letter <= 'X') return letter - 'A' + 8;
    return 0;
}

int LevelAtPosition(int position) {
    if (position >= 1 && position <= 7) return position;
    if (position == 8) return 0;
    // Level 0 sits at position 8, so the later positions run one ahead: 9 is level 8 ("A"), 32 is
    // level 31 ("X").
    if (position >= 9 && position <= 32) return position - 1;
    return 1;
}

}  // namespace hp
