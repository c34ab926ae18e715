#pragma once
// The element writers: one element record of a drawing or macro file becomes the drawing
// primitives of its DXF entities (LINE, CIRCLE, ARC, POLYLINE with widths and bulges, TEXT,
// SOLID, INSERT), handed to an EntityOutput: the DXF file or a picture. Coordinates are
// converted to millimetres with the unit length of the drawing.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "dxf/entity_output.h"

namespace hp {

// What the writers take from the drawing and the installation.
struct DxfExportContext {
    double unitLength = 1.0;       // U: millimetres per coordinate unit
    int standardTextHeight = 0;    // coordinate units (designations, dimension texts)
    uint8_t designationFlags = 0;  // TextFlags of macro designations
};
// From the header copy at the start of the installation record (where the drawing's
// header is read) and the installation's designation text flags.
DxfExportContext ExportContextFromInstallInfo();

// The block name of a macro, as BLOCK and INSERT write it: the name upper-cased, each
// character that Windows-1252 lacks as "_" (DxfNameChars). Names that differ only in
// letter case, or only in such characters, are one block (a DXF file cannot hold two
// blocks of one name).
std::string DxfBlockName(std::string_view macroName);

// The width factor (group 41) of a text written in the DXF font of its flags.
double TextWidthFactor(uint8_t flags, std::string_view text);

// Writes one element record into output (types 10, 15, 16 and non-elements give nothing).
// A wide line is a polyline with constant width on the solid layer when the width exceeds
// 0.1 x U (the line type is then dropped); an empty text gives nothing.
void WriteElement(const DrawingRecord& record, const DxfExportContext& context,
                  EntityOutput& output);

// Whether next continues the text of previous: two Text records that the DXF import cut
// from one text (a serial number other than 0, the same on both), on one level, at one
// angle, with the same flags (not mirrored) and nearly the same height (the import fits each piece
// of up to 30 characters to its source width on its own), next starting where previous ends in our
// font widths along the angle (within rounding). Texts made in the CAD system (serial number 0) are
// never joined.
bool ContinuesText(const DrawingRecord& previous, const DrawingRecord& next);

// Writes the elements of one drawing or macro in their order, as WriteElement does, but
// for the pieces of a text split by the import: they are held back and written as one
// TEXT, at the first piece's point and height. Finish writes a text still held.
class ElementSequenceWriter {
  public:
    ElementSequenceWriter(const DxfExportContext& context, EntityOutput& output)
        : context_(context), output_(&output) {}
    void Write(const DrawingRecord& record);
    void Finish();

  private:
    DxfExportContext context_;
    EntityOutput* output_;
    bool holding_ = false;
    DrawingRecord first_, last_;  // the first and the last piece of the text held
    std::string text_;            // the pieces so far (CP437)
};

}  // namespace hp
