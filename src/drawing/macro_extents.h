#pragma once
// Element extents: the bounding box of a macro's elements in the macro's own units, as
// the catalogue sheets need it to fit each macro into a cell. Round shapes are boxed by
// their enclosing squares, arcs by points sampled along them, texts by a rectangle from
// their height. And the scale that fits a macro into a cell of a catalogue sheet, which
// the sheets and the library page both show.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "frame/file_questions.h"

namespace hp {

inline constexpr double ExtentsStart = 327670;

struct ExtentsBox {
    double xmin = ExtentsStart, xmax = -ExtentsStart;
    double ymin = ExtentsStart, ymax = -ExtentsStart;
    // True while no point has been added (the box is still at its start values).
    bool Empty() const { return xmin > xmax; }
};

void ExtendBox(ExtentsBox& box, double x, double y);

// Extends the box by the characteristic points of one element. standardTextHeight is the
// header's, for the layout of dimensions. Elements on level 100 and above (the level byte
// taken as signed) are left out; types 6, 10, 15 and 16 add nothing. Uses the text
// rotation (SetTextRotation) for rotated shapes.
void ExtendByElement(ExtentsBox& box, const DrawingRecord& r, int standardTextHeight);

// Reads the macro file at `path` and boxes its elements. True when the file is a plain file with at
// least one record after its header and was read to its end without a read error; unitLength is the
// header's. A missing, short or damaged file gives false (the box may then hold what was read).
// ask: the file questions of its open.
bool MacroExtents(std::string_view path, double& unitLength, ExtentsBox& box, FileQuestions& ask);

// A catalogue sheet's format; sizes in coordinate units of 0.1 mm.
struct SheetFormat {
    int number;  // 4, 3, 2 for DIN A4, A3, A2
    int rows, columns;
    int width, height;
    uint16_t displayScale;
    int Cells() const { return rows * columns; }
};
// The format of that number; any number other than 3 and 2 gives A4.
const SheetFormat& FormatOf(int number);

// The values derived from a format (integer divisions).
struct SheetLayout {
    int cellH, cellW;    // a cell
    int textH, lineH;    // text height; height of a label line
    int labelX, margin;  // x offsets of the scale label and of the name label in a cell
    int lineGap;         // between a label line's foot and its text
    int crossSize;       // half the length of a cross's bars
};
SheetLayout LayoutOf(const SheetFormat& format);

// mm per coordinate unit of a sheet.
inline constexpr double SheetUnitLength = 0.1;

// The scale of a macro in a cell: f turns its units into 0.1 mm, k is the power of two
// that fits its box into the cell below the label line (at most maxMagnification).
struct CellScale {
    bool undefined = false;  // the macro's unit length is 0; it is drawn as if 0.1
    double f = 1;
    double k = 1;
};
CellScale ScaleForCell(double unitLength, const ExtentsBox& box, const SheetLayout& layout,
                       double maxMagnification);
// "M : undef.", "M k:1" or "M 1:k".
std::string ScaleLabel(const CellScale& scale);

}  // namespace hp
