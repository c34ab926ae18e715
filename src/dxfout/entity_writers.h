#pragma once
// The DXF entity writers: one element record of a drawing or macro file becomes DXF
// entities (LINE, CIRCLE, ARC, POLYLINE with widths and bulges, TEXT, SOLID, INSERT).
// Coordinates are converted to millimetres with the unit length of the exported drawing;
// everything is written with the primitives of dxf_writer.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "dxfout/dxf_writer.h"  // DxfUnit

namespace hp {

// What the writers take from the exported drawing and the installation.
struct DxfExportContext {
    double unitLength = 1.0;       // U: millimetres per coordinate unit
    int standardTextHeight = 0;    // coordinate units (designations, dimension texts)
    uint8_t designationFlags = 0;  // TextFlags of macro designations
};
// From the header copy at the start of the installation record (where the export reads
// the drawing's header) and the installation's designation text flags.
DxfExportContext ExportContextFromInstallInfo();

// The style names of the two fonts, fixed at the first text of the program run, and the
// integer form of the unit length last written with.
struct EntityWriterState {
    bool stylesFixed = false;
    std::string fontStyle1 = "STANDARD";
    std::string fontStyle2 = "STANDARD";
    DxfUnit unit = MakeDxfUnit(1.0);
};
EntityWriterState& EntityWriters();
void ResetEntityWriters();

// The block name of a macro, as BLOCK and INSERT write it: the name upper-cased, each
// character that Windows-1252 lacks as "_" (DxfNameChars). Names that differ only in
// letter case, or only in such characters, are one block (a DXF file cannot hold two
// blocks of one name).
std::string DxfBlockName(std::string_view macroName);

// Building blocks.
void WritePolylineStart(int level, int lineType, bool closed);
void WriteVertex(double x, double y, int level, int lineType);
void WriteBulge(double bulge);
void WriteWidths(double startWidth, double endWidth);
void WriteSeqEnd(int level, int lineType);
// A LINE, or a polyline with constant width on the solid layer when the width exceeds
// 0.1 × U (the line type is then dropped).
void WriteLineEntity(double x1, double y1, double x2, double y2, double width, int level,
                     int lineType, const DxfExportContext& context);
// A TEXT with the DXF substitutions ("^" -> "^ ", 237 -> "%%C", 248 -> "%%D",
// 241 -> "%%P"), converted to Windows-1252 like every value, the current text rotation,
// the width factor and the style of the text's font. An empty text writes nothing.
void WriteTextEntity(double x, double y, std::string_view text, double height, uint8_t flags,
                     int level);

// The width factor (group 41) of a text written in the DXF font of its flags.
double TextWidthFactor(uint8_t flags, std::string_view text);

// Writes one element record (types 10, 15, 16 and non-elements write nothing). Sets the
// text rotation for the types that are rotated.
void WriteElement(const DrawingRecord& record, const DxfExportContext& context);

}  // namespace hp
