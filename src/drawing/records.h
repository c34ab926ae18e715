#pragma once
// The 37-byte records of drawing and macro files (*.BLD): record 0 the drawing header,
// records 1-3 the setup records, record 4 the date record, then the elements. Every record
// is a byte array with little-endian accessors for its named fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/real6.h"
#include "frame/errors.h"  // DateStamp
#include "frame/text_flags.h"
#include "platform/byte_fields.h"

namespace hp {

inline constexpr size_t RecordSize = 37;

namespace ElementType {
inline constexpr uint8_t RoundRing = 0;
inline constexpr uint8_t SquareRing = 1;
inline constexpr uint8_t Arc = 2;
inline constexpr uint8_t Line = 3;
inline constexpr uint8_t Rectangle = 4;
inline constexpr uint8_t Text = 5;
inline constexpr uint8_t MacroRef = 6;
inline constexpr uint8_t Dimension = 7;
inline constexpr uint8_t OctagonRing = 8;
inline constexpr uint8_t Oblong = 9;
inline constexpr uint8_t Type10 = 10;  // 10, 15, 16: elements of the CAD system passed over
inline constexpr uint8_t DimensionLine = 11;
inline constexpr uint8_t DimensionArc = 12;
inline constexpr uint8_t Arrow = 13;
inline constexpr uint8_t DimensionText = 14;
inline constexpr uint8_t Type15 = 15;
inline constexpr uint8_t Type16 = 16;
inline constexpr uint8_t LastElement = 16;  // higher types are no elements
inline constexpr uint8_t DateStamp = 21;
}  // namespace ElementType

namespace LineType {
inline constexpr uint8_t Solid = 0;    // "durchgezogen"
inline constexpr uint8_t Dashed = 1;   // "gestrichelt"
inline constexpr uint8_t DashDot = 2;  // "strichpunktiert"
}  // namespace LineType

// Field offsets. Names follow the record layouts; where one name means different places
// in different element types, the type is part of the name.
namespace RecordField {
// Common part of every element.
inline constexpr size_t Status = 0;
inline constexpr size_t X = 2;
inline constexpr size_t Y = 4;
inline constexpr size_t Level = 6;
inline constexpr size_t Angle = 7;
inline constexpr size_t LineType = 9;
inline constexpr size_t ElementType = 10;
inline constexpr size_t SerialNumber = 35;
// RoundRing, SquareRing, OctagonRing, Oblong.
inline constexpr size_t Size1 = 11;
inline constexpr size_t Size2 = 13;
inline constexpr size_t OblongLength = 33;
// Arc, DimensionArc.
inline constexpr size_t StartAngle = 11;
inline constexpr size_t EndAngle = 13;
inline constexpr size_t RadiusX = 15;
inline constexpr size_t RadiusY = 17;
inline constexpr size_t ArcFilled = 19;
inline constexpr size_t ArcPenWidth = 20;
inline constexpr size_t ArcDimensionNumber = 22;
// Line, DimensionLine.
inline constexpr size_t X2 = 11;
inline constexpr size_t Y2 = 13;
inline constexpr size_t LinePenWidth = 15;
inline constexpr size_t LineDimensionNumber = 33;
// Rectangle.
inline constexpr size_t RectPenWidth = 11;
inline constexpr size_t RectFilled = 13;
inline constexpr size_t SizeX = 14;
inline constexpr size_t SizeY = 16;
// Text, DimensionText.
inline constexpr size_t TextHeight = 11;  // Real6
inline constexpr size_t TextFlags = 17;
inline constexpr size_t Text = 18;
inline constexpr size_t TextDimensionNumber = 33;
// MacroRef.
inline constexpr size_t DesignationLowNibbles = 9;  // low nibble x, high nibble y
inline constexpr size_t Scale = 11;                 // Real6
inline constexpr size_t MacroName = 17;
inline constexpr size_t DesignationNumber = 26;
inline constexpr size_t DesignationXHigh = 28;
inline constexpr size_t DesignationYHigh = 29;
inline constexpr size_t DesignationAngle = 30;  // steps of 5 degrees
inline constexpr size_t DesignationPrefix = 31;
// Dimension.
inline constexpr size_t DimLength = 11;
inline constexpr size_t SymbolScale = 13;  // Real6
inline constexpr size_t DimText = 19;
// Arrow.
inline constexpr size_t ArrowLength = 11;  // Real6
inline constexpr size_t ArrowDimensionNumber = 17;
// Date record: two stamps of five uint16 (year, day, month, hour, minute).
inline constexpr size_t FirstDateStamp = 15;
inline constexpr size_t SecondDateStamp = 25;
// Drawing header (record 0).
inline constexpr size_t DisplayScale = 2;
inline constexpr size_t FormatMark = 4;
inline constexpr size_t UnitLength = 10;  // Real6
inline constexpr size_t DisplayScale2 = 16;
inline constexpr size_t StandardTextHeight = 31;
}  // namespace RecordField

// Text capacities (characters after the length byte).
inline constexpr size_t TextCapacity = 15;           // Text, as this program writes it
inline constexpr size_t TextReadCapacity = 18;       // Text as read: all that fits
inline constexpr size_t DimensionTextCapacity = 14;  // DimensionText
inline constexpr size_t DimTextCapacity = 15;        // Dimension
inline constexpr size_t MacroNameCapacity = 8;
inline constexpr size_t DesignationPrefixCapacity = 5;

inline constexpr uint16_t FormatMark0503 = 0x0503;

struct DrawingRecord {
    std::array<uint8_t, RecordSize> bytes{};

    // Raw fields at an offset (offsets from RecordField).
    uint8_t U8(size_t at) const { return bytes[at]; }
    void SetU8(size_t at, uint8_t v) { bytes[at] = v; }
    uint16_t U16(size_t at) const { return GetU16(bytes.data() + at); }
    void SetU16(size_t at, uint16_t v) { PutU16(bytes.data() + at, v); }
    int16_t I16(size_t at) const { return GetI16(bytes.data() + at); }
    void SetI16(size_t at, int16_t v) { PutI16(bytes.data() + at, v); }
    double Real(size_t at) const { return DecodeReal6(bytes.data() + at); }
    void SetReal(size_t at, double v) { EncodeReal6(v, bytes.data() + at); }
    // A length byte and up to `capacity` characters: a length byte above the capacity
    // (or beyond the record) counts as what fits.
    std::string String(size_t at, size_t capacity) const;
    // Stores at most `capacity` characters and clears the rest of the field.
    void SetString(size_t at, size_t capacity, std::string_view text);

    // Common part.
    uint16_t Status() const { return U16(RecordField::Status); }
    void SetStatus(uint16_t v) { SetU16(RecordField::Status, v); }
    int16_t X() const { return I16(RecordField::X); }
    void SetX(int16_t v) { SetI16(RecordField::X, v); }
    int16_t Y() const { return I16(RecordField::Y); }
    void SetY(int16_t v) { SetI16(RecordField::Y, v); }
    uint8_t Level() const { return U8(RecordField::Level); }
    void SetLevel(uint8_t v) { SetU8(RecordField::Level, v); }
    int16_t Angle() const { return I16(RecordField::Angle); }
    void SetAngle(int16_t v) { SetI16(RecordField::Angle, v); }
    uint8_t LineType() const { return U8(RecordField::LineType); }
    void SetLineType(uint8_t v) { SetU8(RecordField::LineType, v); }
    uint8_t ElementType() const { return U8(RecordField::ElementType); }
    void SetElementType(uint8_t v) { SetU8(RecordField::ElementType, v); }
    uint16_t SerialNumber() const { return U16(RecordField::SerialNumber); }
    void SetSerialNumber(uint16_t v) { SetU16(RecordField::SerialNumber, v); }

    // RoundRing, SquareRing, OctagonRing, Oblong.
    int16_t Size1() const { return I16(RecordField::Size1); }
    void SetSize1(int16_t v) { SetI16(RecordField::Size1, v); }
    int16_t Size2() const { return I16(RecordField::Size2); }
    void SetSize2(int16_t v) { SetI16(RecordField::Size2, v); }
    int16_t OblongLength() const { return I16(RecordField::OblongLength); }
    void SetOblongLength(int16_t v) { SetI16(RecordField::OblongLength, v); }

    // Arc, DimensionArc.
    int16_t StartAngle() const { return I16(RecordField::StartAngle); }
    void SetStartAngle(int16_t v) { SetI16(RecordField::StartAngle, v); }
    int16_t EndAngle() const { return I16(RecordField::EndAngle); }
    void SetEndAngle(int16_t v) { SetI16(RecordField::EndAngle, v); }
    int16_t RadiusX() const { return I16(RecordField::RadiusX); }
    void SetRadiusX(int16_t v) { SetI16(RecordField::RadiusX, v); }
    int16_t RadiusY() const { return I16(RecordField::RadiusY); }
    void SetRadiusY(int16_t v) { SetI16(RecordField::RadiusY, v); }
    uint8_t ArcFilled() const { return U8(RecordField::ArcFilled); }
    void SetArcFilled(uint8_t v) { SetU8(RecordField::ArcFilled, v); }
    int16_t ArcPenWidth() const { return I16(RecordField::ArcPenWidth); }
    void SetArcPenWidth(int16_t v) { SetI16(RecordField::ArcPenWidth, v); }
    uint16_t ArcDimensionNumber() const { return U16(RecordField::ArcDimensionNumber); }
    void SetArcDimensionNumber(uint16_t v) { SetU16(RecordField::ArcDimensionNumber, v); }
    // The arc as stored runs once round: endAngle - startAngle = 360.
    bool IsFullArc() const { return EndAngle() - StartAngle() == 360; }

    // Line, DimensionLine.
    int16_t X2() const { return I16(RecordField::X2); }
    void SetX2(int16_t v) { SetI16(RecordField::X2, v); }
    int16_t Y2() const { return I16(RecordField::Y2); }
    void SetY2(int16_t v) { SetI16(RecordField::Y2, v); }
    int16_t LinePenWidth() const { return I16(RecordField::LinePenWidth); }
    void SetLinePenWidth(int16_t v) { SetI16(RecordField::LinePenWidth, v); }
    uint16_t LineDimensionNumber() const { return U16(RecordField::LineDimensionNumber); }
    void SetLineDimensionNumber(uint16_t v) { SetU16(RecordField::LineDimensionNumber, v); }

    // Rectangle.
    int16_t RectPenWidth() const { return I16(RecordField::RectPenWidth); }
    void SetRectPenWidth(int16_t v) { SetI16(RecordField::RectPenWidth, v); }
    uint8_t RectFilled() const { return U8(RecordField::RectFilled); }
    void SetRectFilled(uint8_t v) { SetU8(RecordField::RectFilled, v); }
    int16_t SizeX() const { return I16(RecordField::SizeX); }
    void SetSizeX(int16_t v) { SetI16(RecordField::SizeX, v); }
    int16_t SizeY() const { return I16(RecordField::SizeY); }
    void SetSizeY(int16_t v) { SetI16(RecordField::SizeY, v); }

    // Text, DimensionText.
    double TextHeight() const { return Real(RecordField::TextHeight); }
    void SetTextHeight(double v) { SetReal(RecordField::TextHeight, v); }
    uint8_t TextFlags() const { return U8(RecordField::TextFlags); }
    void SetTextFlags(uint8_t v) { SetU8(RecordField::TextFlags, v); }
    uint16_t TextDimensionNumber() const { return U16(RecordField::TextDimensionNumber); }
    void SetTextDimensionNumber(uint16_t v) { SetU16(RecordField::TextDimensionNumber, v); }
    // The text of a Text, DimensionText or Dimension record, by elementType (set it
    // first): Dimension at offset 19 (15 characters); DimensionText at 18 (14); every
    // other type as Text at 18, read up to 18 characters (all that fit), written up to 15.
    std::string Text() const;
    void SetText(std::string_view text);

    // MacroRef.
    double Scale() const { return Real(RecordField::Scale); }
    void SetScale(double v) { SetReal(RecordField::Scale, v); }
    std::string MacroName() const { return String(RecordField::MacroName, MacroNameCapacity); }
    void SetMacroName(std::string_view name) {
        SetString(RecordField::MacroName, MacroNameCapacity, name);
    }
    uint16_t DesignationNumber() const { return U16(RecordField::DesignationNumber); }
    void SetDesignationNumber(uint16_t v) { SetU16(RecordField::DesignationNumber, v); }
    uint8_t DesignationAngleSteps() const { return U8(RecordField::DesignationAngle); }
    void SetDesignationAngleSteps(uint8_t v) { SetU8(RecordField::DesignationAngle, v); }
    int DesignationAngle() const { return 5 * DesignationAngleSteps(); }  // degrees
    std::string DesignationPrefix() const {
        return String(RecordField::DesignationPrefix, DesignationPrefixCapacity);
    }
    // Writes the length byte and the characters only: the last two bytes of the field are
    // also serialNumber, which an empty prefix leaves alone.
    void SetDesignationPrefix(std::string_view prefix);
    // Offset of the designation from the insertion point before the macro's rotation:
    // 4 × a signed 12-bit number (high 8 bits in byte 28 / 29, low 4 bits in the low /
    // high nibble of byte 9).
    int DesignationDx() const;
    int DesignationDy() const;
    // Stores the nearest multiples of 4 that the fields hold (-8192 ... 8188).
    void SetDesignationOffset(int dx, int dy);

    // Dimension.
    int16_t DimLength() const { return I16(RecordField::DimLength); }
    void SetDimLength(int16_t v) { SetI16(RecordField::DimLength, v); }
    double SymbolScale() const { return Real(RecordField::SymbolScale); }
    void SetSymbolScale(double v) { SetReal(RecordField::SymbolScale, v); }

    // Arrow.
    double ArrowLength() const { return Real(RecordField::ArrowLength); }
    void SetArrowLength(double v) { SetReal(RecordField::ArrowLength, v); }
    uint16_t ArrowDimensionNumber() const { return U16(RecordField::ArrowDimensionNumber); }
    void SetArrowDimensionNumber(uint16_t v) { SetU16(RecordField::ArrowDimensionNumber, v); }

    // Date record: stamp 0 at offset 15, stamp 1 at offset 25.
    hp::DateStamp DateStampAt(int which) const;
    void SetDateStamp(int which, const hp::DateStamp& stamp);
};

// The date record (type 21) with both stamps set.
DrawingRecord MakeDateRecord(const DateStamp& stamp);

// The named fields of a drawing header (record 0), on 37 bytes held elsewhere: a record
// read from a file, or the header template at the start of the installation record.
class DrawingHeader {
  public:
    explicit DrawingHeader(uint8_t* bytes) : bytes_(bytes) {}
    explicit DrawingHeader(DrawingRecord& record) : bytes_(record.bytes.data()) {}

    // The second copy (offset 16); the setter writes both copies (offsets 2 and 16).
    uint16_t DisplayScale() const { return GetU16(bytes_ + RecordField::DisplayScale2); }
    void SetDisplayScale(uint16_t v);
    uint16_t FormatMark() const { return GetU16(bytes_ + RecordField::FormatMark); }
    void SetFormatMark(uint16_t v) { PutU16(bytes_ + RecordField::FormatMark, v); }
    double UnitLength() const { return DecodeReal6(bytes_ + RecordField::UnitLength); }
    void SetUnitLength(double v) { EncodeReal6(v, bytes_ + RecordField::UnitLength); }
    uint8_t StandardTextHeight() const { return bytes_[RecordField::StandardTextHeight]; }
    void SetStandardTextHeight(uint8_t v) { bytes_[RecordField::StandardTextHeight] = v; }

  private:
    uint8_t* bytes_;
};
// The header template: the first 37 bytes of TheInstallInfo().
DrawingHeader HeaderTemplate();

// A record is an element exactly when status = 0 and elementType <= 16.
bool IsElement(const DrawingRecord& r);
// Type 3 or 11 with (x, y) != (x2, y2).
bool IsDrawableLine(const DrawingRecord& r);
// Type 2 or 12 with radiusX > 0, radiusY > 0 and startAngle != endAngle.
bool IsDrawableArc(const DrawingRecord& r);

// Level names: level 0 is "8", 1-7 are "1"-"7", 8-31 are "A"-"X" (a level outside 0-31
// shows as level 0 does).
char LevelLetter(int level);
// "1"-"7" -> 1-7, "A"-"X" -> 8-31, every other character -> 0.
int LevelOfLetter(char letter);
// Positions 1-32 list the levels 1...7, 8, A...X; any other position gives level 1.
int LevelAtPosition(int position);

}  // namespace hp
