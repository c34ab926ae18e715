#pragma once
// Sample drawings and the sample macro library of the demo installation, written with the
// program's own drawing file writer.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/records.h"

namespace hp::demo {

// One drawing or macro file: its header fields and the records after the prologue.
struct SampleFile {
    std::string name;  // file name without extension, e.g. "TUER90"
    double unitLength = 0.1;
    uint16_t displayScale = 75;
    uint8_t standardTextHeight = 25;
    std::vector<DrawingRecord> records;  // records 5... of the file
};

// The macro library (file names up to 8 characters, 0.1 mm units).
std::vector<SampleFile> SampleMacros();
// The drawings HAUS and PLATTE; together they hold every element type 0-14 (type 10 once,
// passed over by readers), macro references with designations, and in PLATTE one
// deleted record (status 1) that no element walk returns.
std::vector<SampleFile> SampleDrawings();
// The records of a sample that an element walk returns (status 0, type <= 16).
std::vector<DrawingRecord> ElementsOf(const SampleFile& sample);

// Writes dir/<name>.BLD: the prologue from TheInstallInfo() with the sample's header
// fields, then its records. Throws std::runtime_error when the file cannot be written.
void WriteSampleFile(const std::string& dir, const SampleFile& sample);
// Reads <install>/TRV.INF (throws when it is missing), writes the library into
// <install>/MAKROS and the drawings into <install>/ZEICHNG. TheInstallInfo() and the
// I/O status are as they were afterwards.
void WriteSampleLibrary(const std::string& installDir);

}  // namespace hp::demo
