#pragma once
// The DXF entity writers: one element record of a drawing or macro file becomes DXF
// entities (LINE, CIRCLE, ARC, POLYLINE with widths and bulges, TEXT, SOLID, INSERT).
// Coordinates are converted to millimetres with the unit length of the exported drawing;
// everything is written with the primitives of dxf_writer.h, or handed to a second output
// of the same primitives (EntityOutput: the pictures of drawings).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "dxf/dxf_writer.h"  // DxfUnit
#include "geom/geometry.h"      // RealPoint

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

// A text as the writers write it: the insertion point and height in millimetres, the CP437
// text before the DXF substitutions, the rotation in degrees and the width factor of its
// DXF font (group 41).
struct TextPrimitive {
    double x = 0, y = 0;
    std::string_view text;
    double height = 0;
    uint8_t flags = 0;  // TextFlags
    int level = 0;
    double rotation = 0;
    double widthFactor = 1;
};

// The primitives the writers produce, for an output other than DXF: while one is set
// (EntityWriterState::output), each building block below hands its primitive to it, in
// millimetres with y upwards, instead of writing DXF groups. The calls come in the order
// of the DXF entities: a polyline is PolylineStart, Widths (of the whole polyline, or of
// the segment from the vertex before), Vertex and Bulge (of the segment after the vertex
// before it) in file order, then SeqEnd. Level 50 is the layer of block references.
class EntityOutput {
  public:
    virtual ~EntityOutput() = default;
    virtual void PolylineStart(int level, int lineType, bool closed) = 0;
    virtual void Vertex(double x, double y, int level, int lineType) = 0;
    virtual void Bulge(double bulge) = 0;
    virtual void Widths(double startWidth, double endWidth) = 0;
    virtual void SeqEnd(int level, int lineType) = 0;
    virtual void Line(RealPoint from, RealPoint to, int level, int lineType) = 0;
    virtual void Circle(RealPoint centre, double radius, int level, int lineType) = 0;
    // Counter-clockwise from startAngle to endAngle, in degrees.
    virtual void Arc(RealPoint centre, double radius, double startAngle, double endAngle, int level,
                     int lineType) = 0;
    // A filled SOLID: its corners in DXF order (the third and fourth may coincide).
    virtual void Solid(const std::array<RealPoint, 4>& corners, int level) = 0;
    virtual void Text(const TextPrimitive& text) = 0;
    // A block reference: the block name as DxfBlockName gives it, the insertion point,
    // the rotation in degrees and the scale in x and y.
    virtual void Insert(std::string_view blockName, RealPoint at, double rotation, double xScale,
                        double yScale) = 0;
};

// The style names of the two fonts, fixed at the first text of the program run, the
// integer form of the unit length last written with, and the output that replaces DXF
// while it is set.
struct EntityWriterState {
    bool stylesFixed = false;
    std::string fontStyle1 = "STANDARD";
    std::string fontStyle2 = "STANDARD";
    DxfUnit unit{0.0, 0};  // made from the first unit length written with
    EntityOutput* output = nullptr;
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
    explicit ElementSequenceWriter(const DxfExportContext& context) : context_(context) {}
    void Write(const DrawingRecord& record);
    void Finish();

  private:
    DxfExportContext context_;
    bool holding_ = false;
    DrawingRecord first_, last_;  // the first and the last piece of the text held
    std::string text_;            // the pieces so far (CP437)
};

}  // namespace hp
