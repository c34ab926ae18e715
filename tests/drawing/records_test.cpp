/*
 * Checks the byte layout of drawing records and the rules for reading them back. Setters run on
 * fresh records and the raw bytes are compared; readers are then given bytes set by hand, among
 * them length bytes larger than their field. Many fields share the same bytes, so the element type
 * decides what a record means, and the text tests set that type before they touch a text. Level
 * letters, packed offsets, drawable shapes, the date record and the header are checked through
 * small tables or single values in the same way.
 */
#include "drawing/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace hp {
namespace {

// The index into the string is the stored level: level 0 has the letter 8, levels 1 to 7 their
// digit, and level 8 starts the alphabet at A, which puts X at level 31. Positions are a second
// numbering, in display order: position 8 shows 8, the letter of level 0, and position 9 shows A,
// level 8.
TEST(LevelLetters, LettersPositionsAndInverse) {
    const char* letters = "81234567ABCDEFGHIJKLMNOPQRSTUVWX";
    for (int level = 0; level < 32; ++level) {
        EXPECT_EQ(LevelLetter(level), letters[level]) << level;
        EXPECT_EQ(LevelOfLetter(letters[level]), level) << level;
    }
    // Letters are case-sensitive, and a character without a level gives 0. The valid letter 8 also
    // gives 0, so the result alone cannot tell the two apart.
    for (char c : {'0', '9', 'Y', 'Z', 'a', 'x', ' ', '\0', '8'})
        EXPECT_EQ(LevelOfLetter(c), 0) << c;
    // A level outside 0 to 31 gets the letter of level 0, while a position outside 1 to 32 falls
    // back to level 1 instead.
    EXPECT_EQ(LevelLetter(32), '8');
    EXPECT_EQ(LevelLetter(-1), '8');

    // Positions 1..32 show 1...7, 8, A...X.
    const char* shown = "12345678ABCDEFGHIJKLMNOPQRSTUVWX";
    for (int p = 1; p <= 32; ++p) EXPECT_EQ(LevelLetter(LevelAtPosition(p)), shown[p - 1]) << p;
    for (int p : {0, 33, -5, 100}) EXPECT_EQ(LevelAtPosition(p), 1) << p;
}

// Each named field lands at its offset, little-endian.
TEST(DrawingRecord, FieldsAtTheirOffsets) {
    // One setter call with the offset of the first byte it may touch and the exact bytes expected
    // from there on.
    struct Case {
        const char* name;
        std::function<void(DrawingRecord&)> set;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Several fields start at byte 11 (size1, startAngle, x2, the text height, the scale and
    // others), so a real record holds just one of these meanings. Negative numbers are stored in
    // two's complement: -500 is 0xFE0C and lands as 0C FE.
    const std::vector<Case> cases = {
        {"status", [](DrawingRecord& r) { r.SetStatus(0x1234); }, 0, {0x34, 0x12}},
        {"x", [](DrawingRecord& r) { r.SetX(-2); }, 2, {0xFE, 0xFF}},
        {"y", [](DrawingRecord& r) { r.SetY(300); }, 4, {0x2C, 0x01}},
        {"level", [](DrawingRecord& r) { r.SetLevel(31); }, 6, {31}},
        {"angle", [](DrawingRecord& r) { r.SetAngle(270); }, 7, {0x0E, 0x01}},
        {"lineType", [](DrawingRecord& r) { r.SetLineType(2); }, 9, {2}},
        {"elementType", [](DrawingRecord& r) { r.SetElementType(14); }, 10, {14}},
        {"serialNumber", [](DrawingRecord& r) { r.SetSerialNumber(0xABCD); }, 35, {0xCD, 0xAB}},
        {"size1", [](DrawingRecord& r) { r.SetSize1(100); }, 11, {100, 0}},
        {"size2", [](DrawingRecord& r) { r.SetSize2(-1); }, 13, {0xFF, 0xFF}},
        {"oblong length", [](DrawingRecord& r) { r.SetOblongLength(513); }, 33, {1, 2}},
        {"startAngle", [](DrawingRecord& r) { r.SetStartAngle(10); }, 11, {10, 0}},
        {"endAngle", [](DrawingRecord& r) { r.SetEndAngle(370); }, 13, {0x72, 0x01}},
        {"radiusX", [](DrawingRecord& r) { r.SetRadiusX(7); }, 15, {7, 0}},
        {"radiusY", [](DrawingRecord& r) { r.SetRadiusY(8); }, 17, {8, 0}},
        {"arc filled", [](DrawingRecord& r) { r.SetArcFilled(1); }, 19, {1}},
        {"arc penWidth", [](DrawingRecord& r) { r.SetArcPenWidth(5); }, 20, {5, 0}},
        {"arc dimensionNumber", [](DrawingRecord& r) { r.SetArcDimensionNumber(9); }, 22, {9, 0}},
        {"x2", [](DrawingRecord& r) { r.SetX2(1); }, 11, {1, 0}},
        {"y2", [](DrawingRecord& r) { r.SetY2(2); }, 13, {2, 0}},
        {"line penWidth", [](DrawingRecord& r) { r.SetLinePenWidth(3); }, 15, {3, 0}},
        {"line dimensionNumber", [](DrawingRecord& r) { r.SetLineDimensionNumber(4); }, 33, {4, 0}},
        {"rect penWidth", [](DrawingRecord& r) { r.SetRectPenWidth(6); }, 11, {6, 0}},
        {"rect filled", [](DrawingRecord& r) { r.SetRectFilled(1); }, 13, {1}},
        {"sizeX", [](DrawingRecord& r) { r.SetSizeX(258); }, 14, {2, 1}},
        {"sizeY", [](DrawingRecord& r) { r.SetSizeY(259); }, 16, {3, 1}},
        {"text height", [](DrawingRecord& r) { r.SetTextHeight(1.0); }, 11, {0x81, 0, 0, 0, 0, 0}},
        {"textFlags", [](DrawingRecord& r) { r.SetTextFlags(TextFlags::Proportional); }, 17, {4}},
        {"text dimensionNumber", [](DrawingRecord& r) { r.SetTextDimensionNumber(7); }, 33, {7, 0}},
        {"scale", [](DrawingRecord& r) { r.SetScale(-1.0); }, 11, {0x81, 0, 0, 0, 0, 0x80}},
        {"macroName", [](DrawingRecord& r) { r.SetMacroName("WC"); }, 17, {2, 'W', 'C', 0}},
        {"designationNumber", [](DrawingRecord& r) { r.SetDesignationNumber(12); }, 26, {12, 0}},
        {"designation angle", [](DrawingRecord& r) { r.SetDesignationAngleSteps(18); }, 30, {18}},
        {"designationPrefix", [](DrawingRecord& r) { r.SetDesignationPrefix("T"); }, 31, {1, 'T'}},
        {"dimension length", [](DrawingRecord& r) { r.SetDimLength(-500); }, 11, {0x0C, 0xFE}},
        {"symbolScale",
         [](DrawingRecord& r) { r.SetSymbolScale(2.5); },
         13,
         {0x82, 0, 0, 0, 0, 0x20}},
        {"arrow length",
         [](DrawingRecord& r) { r.SetArrowLength(1.0); },
         11,
         {0x81, 0, 0, 0, 0, 0}},
        {"arrow dimensionNumber",
         [](DrawingRecord& r) { r.SetArrowDimensionNumber(3); },
         17,
         {3, 0}},
    };
    for (const Case& c : cases) {
        // A new record for each case, because the shared offsets would otherwise leave bytes of
        // the previous field behind.
        DrawingRecord r;
        c.set(r);
        // The whole record is compared, not just the field, so a setter that writes too wide or at
        // a second place fails here as well.
        for (size_t i = 0; i < RecordSize; ++i) {
            const bool inField = i >= c.at && i < c.at + c.bytes.size();
            EXPECT_EQ(r.bytes[i], inField ? c.bytes[i - c.at] : 0) << c.name << " byte " << i;
        }
    }
}

// The element type moves the length byte: 18 for Text and DimensionText, 19 for Dimension. The
// characters follow it directly, and how many fit depends on the field stored behind them.
TEST(DrawingRecord, TextFieldsByElementType) {
    DrawingRecord r;
    r.SetElementType(ElementType::Text);
    // Fifteen characters fill bytes 19 to 33, which ends before the serial number at 35. Reading
    // is more generous: 18 characters reach byte 36 and so run over the serial number.
    r.SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // writers store at most 15
    EXPECT_EQ(r.bytes[18], 15);
    EXPECT_EQ(r.Text(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(r.SerialNumber(), 0);

    // A length byte from a file: taken up to the 18 characters that fit, never beyond.
    for (int i = 0; i < 18; ++i)
        r.bytes[19 + static_cast<size_t>(i)] = static_cast<uint8_t>('a' + i);
    r.bytes[18] = 17;
    EXPECT_EQ(r.Text(), "abcdefghijklmnopq");
    r.bytes[18] = 255;
    EXPECT_EQ(r.Text(), "abcdefghijklmnopqr");

    DrawingRecord d;
    d.SetElementType(ElementType::DimensionText);
    d.SetTextDimensionNumber(0x0102);
    // In a DimensionText bytes 33 and 34 hold the dimension number, so the text has just bytes 19
    // to 32, which is 14 characters, for writing and for reading.
    d.SetText("123456789012345678");
    EXPECT_EQ(d.Text(), "12345678901234");  // 14, the dimension number stays
    EXPECT_EQ(d.TextDimensionNumber(), 0x0102);
    d.bytes[18] = 200;
    EXPECT_EQ(d.Text().size(), 14u);

    DrawingRecord m;
    m.SetElementType(ElementType::Dimension);
    m.SetSerialNumber(77);
    m.SetText("1250");
    EXPECT_EQ(m.bytes[19], 4);
    EXPECT_EQ(m.bytes[20], '1');
    // With the length at byte 19 the text starts at 20, and 15 characters end at byte 34, directly
    // before the serial number. The length 99 is therefore cut to 15.
    m.bytes[19] = 99;
    EXPECT_EQ(m.Text().size(), 15u);
    EXPECT_EQ(m.SerialNumber(), 77);

    DrawingRecord macro;
    macro.SetElementType(ElementType::MacroRef);
    macro.SetDesignationNumber(0xFFFF);
    // The name has its length at byte 17 and its characters in 18 to 25. A ninth character would
    // overwrite the designation number at 26, which is why that number is set first and checked
    // afterwards.
    macro.SetMacroName("FENSTER123");
    EXPECT_EQ(macro.MacroName(), "FENSTER1");
    EXPECT_EQ(macro.DesignationNumber(), 0xFFFF);
    macro.bytes[17] = 12;  // beyond its capacity
    EXPECT_EQ(macro.MacroName(), "FENSTER1");
}

// The prefix has its length at byte 31 and up to five characters in 32 to 36, while the serial
// number lies at 35 and 36. A prefix of four or five characters therefore replaces serial number
// bytes, and the two cannot both be kept.
TEST(DrawingRecord, DesignationPrefixSharesTheSerialNumberBytes) {
    DrawingRecord r;
    r.SetElementType(ElementType::MacroRef);
    r.SetSerialNumber(0x4241);
    r.SetDesignationPrefix("");
    EXPECT_EQ(r.SerialNumber(), 0x4241);  // an empty prefix leaves the serial number
    EXPECT_EQ(r.DesignationPrefix(), "");
    r.SetDesignationPrefix("POS-12");
    EXPECT_EQ(r.DesignationPrefix(), "POS-1");
    r.bytes[31] = 9;
    EXPECT_EQ(r.DesignationPrefix(), "POS-1");
}

// Each offset is a signed 12-bit count of steps of 4. Bytes 28 and 29 hold the upper eight bits of
// dx and dy; byte 9 holds the lower four, dx in its low half and dy in its high half. For 0x32,
// 0x01, 0x02, dx is 0x012 = 18 steps, or 72, and dy is 0x023 = 35 steps, or 140.
TEST(DrawingRecord, DesignationOffsets) {
    struct Case {
        uint8_t byte9, byte28, byte29;
        int dx, dy;
    };
    const Case cases[] = {
        {0x0F, 0xFF, 0x00, -4, 0},          {0x00, 0x00, 0x00, 0, 0},
        {0x10, 0x00, 0x00, 0, 4},           {0xF1, 0x00, 0xFF, 4, -4},
        {0x00, 0x80, 0x7F, -8192, 8128},    {0xFF, 0x7F, 0x80, 8188, -8132},
        {0x32, 0x01, 0x02, 4 * 18, 4 * 35},
    };
    for (const Case& c : cases) {
        DrawingRecord r;
        r.bytes[9] = c.byte9;
        r.bytes[28] = c.byte28;
        r.bytes[29] = c.byte29;
        EXPECT_EQ(r.DesignationDx(), c.dx) << int(c.byte9) << " " << int(c.byte28);
        EXPECT_EQ(r.DesignationDy(), c.dy) << int(c.byte9) << " " << int(c.byte29);
        DrawingRecord w;
        w.SetDesignationOffset(c.dx, c.dy);
        EXPECT_EQ(w.bytes[9], c.byte9);
        EXPECT_EQ(w.bytes[28], c.byte28);
        EXPECT_EQ(w.bytes[29], c.byte29);
    }
    DrawingRecord w;
    // The range is lopsided as in any two's complement number: 2047 steps give 8188, and -2048
    // steps give -8192.
    w.SetDesignationOffset(9999, -9999);  // out of range: the extremes
    EXPECT_EQ(w.DesignationDx(), 8188);
    EXPECT_EQ(w.DesignationDy(), -8192);
    // 7 is 1.75 steps and rounds to 2, giving 8; cutting off the fraction would give 4. The same
    // record is used again, so the extremes from before must be fully replaced in all three bytes.
    w.SetDesignationOffset(7, -7);  // nearest multiple of 4
    EXPECT_EQ(w.DesignationDx(), 8);
    EXPECT_EQ(w.DesignationDy(), -8);
}

// A record counts as an element if its status is 0 and its type is at most 16. Drawable is a
// stricter question, about type and geometry together.
TEST(DrawingRecord, ElementsAndDrawableShapes) {
    DrawingRecord r;
    for (int t = 0; t <= 255; ++t) {
        r.SetElementType(static_cast<uint8_t>(t));
        r.SetStatus(0);
        EXPECT_EQ(IsElement(r), t <= 16) << t;
        r.SetStatus(1);
        EXPECT_FALSE(IsElement(r)) << t;
    }

    DrawingRecord line;
    line.SetElementType(ElementType::Line);
    // Both ends are the same point, so there is nothing to draw until y2 differs.
    line.SetX(5), line.SetY(6), line.SetX2(5), line.SetY2(6);
    EXPECT_FALSE(IsDrawableLine(line));
    line.SetY2(7);
    EXPECT_TRUE(IsDrawableLine(line));
    line.SetElementType(ElementType::DimensionLine);
    EXPECT_TRUE(IsDrawableLine(line));
    line.SetElementType(ElementType::Arc);
    EXPECT_FALSE(IsDrawableLine(line));

    // The two answers are independent: full looks at the angles alone, drawable also at the type
    // and at both radii being positive. That is why a Line with angles 0 to 360 is full but not
    // drawable.
    struct ArcCase {
        uint8_t type;
        int16_t rx, ry, start, end;
        bool drawable, full;
    };
    // A full circle is a difference of 360, wherever it starts. An end below the start runs on
    // across 0: from 300 to 30 is -270, plus 360 gives 90. Equal angles are an empty arc, not a
    // full one.
    const ArcCase arcs[] = {
        {ElementType::Arc, 10, 10, 0, 360, true, true},
        {ElementType::Arc, 10, 10, 10, 370, true, true},
        {ElementType::Arc, 10, 10, 300, 30, true, false},  // 90 degrees across 0
        {ElementType::Arc, 10, 10, 0, 0, false, false},
        {ElementType::DimensionArc, 10, 5, 0, 90, true, false},
        {ElementType::Arc, 0, 10, 0, 360, false, true},
        {ElementType::Arc, 10, -1, 0, 360, false, true},
        {ElementType::Line, 10, 10, 0, 360, false, true},
    };
    for (const ArcCase& c : arcs) {
        DrawingRecord a;
        a.SetElementType(c.type);
        a.SetRadiusX(c.rx), a.SetRadiusY(c.ry), a.SetStartAngle(c.start), a.SetEndAngle(c.end);
        EXPECT_EQ(IsDrawableArc(a), c.drawable) << c.start << " " << c.end;
        EXPECT_EQ(a.IsFullArc(), c.full) << c.start << " " << c.end;
    }
}

TEST(DrawingRecord, DateRecordAndHeaderFields) {
    const DateStamp now{2024, 29, 2, 13, 5};
    const DrawingRecord d = MakeDateRecord(now);
    // Five 16-bit words in the order year, day, month, hour, minute; 2024 is 0x07E8, stored as E8
    // 07. The same ten bytes stand at 15 and again at 25, and the type 21 keeps the record from
    // counting as an element.
    const std::vector<uint8_t> stamp = {0xE8, 0x07, 29, 0, 2, 0, 13, 0, 5, 0};
    for (size_t i = 0; i < RecordSize; ++i) {
        uint8_t expected = 0;
        if (i == 10) expected = 21;
        if (i >= 15 && i < 25) expected = stamp[i - 15];
        if (i >= 25 && i < 35) expected = stamp[i - 25];
        EXPECT_EQ(d.bytes[i], expected) << i;
    }
    EXPECT_EQ(d.DateStampAt(1).minute, 5);
    EXPECT_FALSE(IsElement(d));

    DrawingRecord h;
    // The header works on the record it is given, so what its setters write is read back from h
    // below.
    DrawingHeader header(h);
    header.SetDisplayScale(75);
    header.SetUnitLength(0.1);
    header.SetStandardTextHeight(25);
    header.SetFormatMark(FormatMark0503);
    // The display scale is stored twice, at bytes 2 and 16, and one setter call has to keep both
    // in step.
    EXPECT_EQ(h.U16(2), 75);
    EXPECT_EQ(h.U16(16), 75);
    EXPECT_EQ(h.bytes[4], 0x03);
    EXPECT_EQ(h.bytes[5], 0x05);
    EXPECT_EQ(h.bytes[10], 0x7D);
    EXPECT_EQ(h.bytes[31], 25);
    // 0.1 has no exact Real6, so the value read back is compared with a small tolerance.
    EXPECT_NEAR(header.UnitLength(), 0.1, 1e-12);
}

}  // namespace
}  // namespace hp
