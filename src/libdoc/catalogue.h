#pragma once
// Library documentation (main menu entry " Bibliotheksdokumentation"): catalogue sheets
// of the macro library. Every macro file of LibraryDir is measured and shown, scaled by a
// power of two, in a cell of a DIN A4, A3 or A2 sheet with its name, its scale and a
// cross at its insertion point. The sheets LIBDOC01 ... LIBDOC20 are ordinary drawings in
// DrawingDir.
//
// The work asks and tells the user everything through a CatalogueDialog; the screen
// dialog is in catalogue_screen.h.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "libdoc/extents.h"
#include "tui/window.h"

namespace hp {

// A sheet format; sizes in coordinate units of 0.1 mm.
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

inline constexpr int MaxMacroNames = 500;
inline constexpr int MaxSheets = 20;
inline constexpr double DefaultMaxMagnification = 8.0;

// What the work asks and tells. Every member must be set.
struct CatalogueDialog {
    // The sheet format: 4, 3 or 2; 0 when the user cancels (the run ends).
    std::function<int()> chooseFormat;
    std::function<void(const SheetFormat&, const SheetLayout&)> formatChosen;
    std::function<void(std::string_view libraryDir)> readingLibrary;
    std::function<void()> sortingNames;
    std::function<void()> libraryEmpty;  // no macro file found; the run ends
    // A sheet is begun: its full path.
    std::function<void(std::string_view path)> sheetStarted;
    // The sheet file (name with extension) exists: true to replace it; false ends the run.
    std::function<bool(std::string_view sheetFile)> replaceSheet;
    std::function<void(std::string_view sheetFile)> sheetNotCreated;  // the run ends
    std::function<void(std::string_view macroFile)> macroStarted;
    std::function<void()> writeFailed;  // the sheet is not kept; the run ends
    // The end of a run that found macros: sheets kept and macros placed on them.
    std::function<void(int sheets, int macros)> finished;
};

struct LibDocState {
    int currentFormat = 4;
    int optionFormat = 4;  // the format of the command line, first in the format menu
    SheetLayout layout = LayoutOf(FormatOf(4));
    double maxMagnification = DefaultMaxMagnification;
    std::vector<std::string> macroNames;  // file names, sorted; macro i is macroNames[i - 1]
    // The screen dialog.
    TextWindow window;
    TextWindow formatMenu;
    int sheetRow = 0;  // the row of the sheet line in the job's text area, 0: not yet
};
LibDocState& LibDoc();
void ResetLibraryDocumentation();

// Start-up: DIN A4, then the command line.
void InitLibraryDocumentation();
// "/FA2" or "/FA3" (the first parameter beginning with "/FA") selects the format; the
// first beginning with "/M" gives the largest magnification (a number of at least 0.5).
void CatalogueOptions(const std::vector<std::string>& args);
void SetCatalogueFormat(int number);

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
// "LIBDOC" and the sheet number with two digits.
std::string SheetName(int sheet);

// The names of the macro files of LibraryDir (plain files named *.BLD whose name before
// the extension can be referenced by a drawing: 1 to 8 characters), at most 500, sorted
// byte-wise. True when there is at least one.
bool ReadLibraryNames(const CatalogueDialog& dialog);

struct SheetResult {
    int last = -1;   // index of the last macro placed (first - 1: none); -1: the run stops
    int tried = 0;   // macros tried, one a cell
    int placed = 0;  // macros placed on the sheet
};
// Writes the sheet DrawingName in DrawingDir with the macros from index `first` on. A
// macro that cannot be read leaves its cell empty. An existing file of the name is
// replaced only by a sheet written completely.
SheetResult WriteCatalogueSheet(const CatalogueDialog& dialog, int first);

// The whole run: format, library, sheets, summary. The installation record is the same
// afterwards; DrawingName names the last sheet begun.
void WriteLibraryCatalogue(const CatalogueDialog& dialog);

}  // namespace hp
