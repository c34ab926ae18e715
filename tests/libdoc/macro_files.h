#pragma once
// Macro files for the tests of the library documentation: element records and whole files
// as bytes (header, the three setup records and the date record, then the elements).
#include <string>
#include <string_view>
#include <vector>

#include "drawing/records.h"

namespace hp::test {

inline DrawingRecord MacroElement(uint8_t type, int x, int y, int level = 1, int angle = 0) {
    DrawingRecord r;
    r.SetElementType(type);
    r.SetX(static_cast<int16_t>(x));
    r.SetY(static_cast<int16_t>(y));
    r.SetLevel(static_cast<uint8_t>(level));
    r.SetAngle(static_cast<int16_t>(angle));
    return r;
}

inline DrawingRecord MacroLine(int x1, int y1, int x2, int y2, int pen = 0, int level = 1) {
    DrawingRecord r = MacroElement(ElementType::Line, x1, y1, level);
    r.SetX2(static_cast<int16_t>(x2));
    r.SetY2(static_cast<int16_t>(y2));
    r.SetLinePenWidth(static_cast<int16_t>(pen));
    return r;
}

inline DrawingRecord MacroArc(int x, int y, int rx, int ry, int start, int end, int angle = 0,
                              int pen = 0) {
    DrawingRecord r = MacroElement(ElementType::Arc, x, y, 1, angle);
    r.SetRadiusX(static_cast<int16_t>(rx));
    r.SetRadiusY(static_cast<int16_t>(ry));
    r.SetStartAngle(static_cast<int16_t>(start));
    r.SetEndAngle(static_cast<int16_t>(end));
    r.SetArcPenWidth(static_cast<int16_t>(pen));
    return r;
}

// The bytes of a macro file: header with the unit length and standard text height, records
// 1-4 (setup records that are no elements, the date record), then the elements.
inline std::string MacroFileBytes(double unitLength, const std::vector<DrawingRecord>& elements,
                                  uint8_t standardTextHeight = 18) {
    std::vector<DrawingRecord> records(5);
    DrawingHeader header(records[0]);
    header.SetUnitLength(unitLength);
    header.SetStandardTextHeight(standardTextHeight);
    for (int i = 1; i <= 3; ++i) records[static_cast<size_t>(i)].SetStatus(0xFFFF);
    records[4].SetElementType(ElementType::DateStamp);
    records.insert(records.end(), elements.begin(), elements.end());
    std::string bytes;
    for (const DrawingRecord& r : records) bytes.append(r.bytes.begin(), r.bytes.end());
    return bytes;
}

// A square macro of side `side` units from (0, 0).
inline std::string SquareMacro(double unitLength, int side) {
    return MacroFileBytes(unitLength, {MacroLine(0, 0, side, side)});
}

// The records of a file.
inline std::vector<DrawingRecord> RecordsOf(const std::string& bytes) {
    std::vector<DrawingRecord> records(bytes.size() / RecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * RecordSize), RecordSize,
                    records[i].bytes.begin());
    return records;
}

}  // namespace hp::test
