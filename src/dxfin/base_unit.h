#pragma once
// The base unit of an import: once the extents of the drawing are known, a coordinate
// unit is proposed and confirmed by the user; it gives the scale of the whole conversion
// (drawing coordinate units per DXF unit) and the unit, display scale and standard text
// height of the header of every file the import writes.
#include <cstdint>

#include "frame/config.h"
#include "geom/geometry.h"

namespace hp {

class ImportQuestions;

// Millimetres per unit of the drawing unit code of a DXF header ($INSUNITS); 1 for 0
// (no unit), 4 (millimetres) and codes unknown, so their values stay millimetres.
double MillimetresPerDxfUnit(int code);

// The characters of x written with 15 significant digits (a blank or "-", one digit,
// the point, 14 digits) once the exponent and the trailing zeros are gone: 25.4 -> 5,
// 10 -> 3.
int SignificantLength(double x);

// The proposal for the larger extent m: the unit (within [low, high]) and the factor
// that keeps the unit within 0.001...1000.
struct BaseUnitProposal {
    double unit = 1;
    double factor = 1;
    double low = 0.001;
    double high = 250;
    bool inch = false;  // the series starts from 0.254 instead of 0.1
};
// A drawing without extent (all items at one point, or an extent that is no number)
// gets unit 1 and factor 1: any unit holds it, and 1 takes the DXF values as
// millimetres.
BaseUnitProposal ProposeBaseUnit(double dx, double dy);

// The screen area of the installation's graphics display in pixels, the height
// corrected by the pixel aspect ratio (an aspect that is no positive number counts 1).
struct ScreenArea {
    int width = 568;
    int height = 294;
};
ScreenArea GraphicsScreenArea(const InstallInfo& info);

// The header fields that follow from the extents and the scale.
uint8_t StandardTextHeightFor(double dx, double dy, double coordinateScale);
uint16_t DisplayScaleFor(double dx, double dy, double coordinateScale, ScreenArea area);

// Sets CoordinateScale := 1 / (unit * factor) and, in the header template of the
// installation record, UnitLength, DisplayScale and StandardTextHeight from the
// drawing's extents.
void ApplyBaseUnit(double unit, double factor);

// The dialog after the extents: proposes the unit, asks for it through the import's
// questions, applies it, and, when single inserts are not exploded, asks whether macros
// are written relative to their lower-left corner.
void AskBaseUnit(ImportQuestions& ask);

}  // namespace hp
