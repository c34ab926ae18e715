#pragma once
// Element extents: the bounding box of a macro's elements in the macro's own units, as
// the catalogue sheets need it to fit each macro into a cell. Round shapes are boxed by
// their enclosing squares, arcs by points sampled along them, texts by a rectangle from
// their height.
#include <string_view>

#include "drawing/records.h"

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

// Reads the macro file `fileName` (as found in LibraryDir, extension included) and boxes
// its elements. True when the file is a plain file with at least one record after its
// header and was read to its end without a read error; unitLength is the header's.
// A missing, short or damaged file gives false (the box may then hold what was read).
bool MacroExtents(std::string_view fileName, double& unitLength, ExtentsBox& box);

}  // namespace hp
