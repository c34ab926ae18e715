#pragma once
// The records of a drawing or macro file as a test reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/records.h"
#include "support/test_support.h"

namespace hp::test {

// A reference to the macro at scale 1.
inline DrawingRecord MacroReference(std::string_view name) {
    DrawingRecord r;
    r.SetElementType(ElementType::MacroRef);
    r.SetScale(1.0);
    r.SetMacroName(name);
    return r;
}

// Every record of the file; a file that ends inside a record is a failure.
inline std::vector<DrawingRecord> ReadDrawingRecords(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<DrawingRecord> out;
    for (size_t at = 0; at + RecordSize <= bytes.size(); at += RecordSize) {
        DrawingRecord r;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), RecordSize, r.bytes.begin());
        out.push_back(r);
    }
    EXPECT_EQ(bytes.size() % RecordSize, 0u) << path;
    return out;
}

// The records after the five of the prologue.
inline std::vector<DrawingRecord> ElementRecords(const std::string& path) {
    std::vector<DrawingRecord> all = ReadDrawingRecords(path);
    EXPECT_GE(all.size(), 5u) << path;
    if (all.size() < 5) return {};
    return {all.begin() + 5, all.end()};
}

}  // namespace hp::test
