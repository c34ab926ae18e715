#include "libdoc/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "drawing/records.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "geom/geometry.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace hp {
namespace {

constexpr std::array<SheetFormat, 3> Formats{{
    {4, 5, 5, 2970, 1970, 75},
    {3, 7, 7, 4030, 2720, 52},
    {2, 9, 9, 5860, 3950, 40},
}};

// Header fields of every sheet.
constexpr double SheetUnitLength = 0.1;  // mm per coordinate unit
constexpr uint8_t SheetStandardTextHeight = 18;

// Levels of the sheet's parts.
constexpr uint8_t HeadingLevel = 0, FrameLevel = 1, LabelLevel = 2, MacroLevel = 0;

// Below this unit length a macro has no defined scale.
constexpr double UndefinedUnitLength = 1e-9;
// The share of a cell a macro may fill, and the smallest k before it is inverted (the
// largest magnification that the cell allows at all).
constexpr double CellMargin = 1.03;
constexpr double SmallestShare = 0.0625;
// Average character width as a share of the text height, for the heading positions.
constexpr double HeadingCharWidth = 0.775;

constexpr std::string_view MacroExtension = ".BLD";

// Sheet coordinates are 16-bit: a value beyond their range is held at its end.
int16_t Coord(double v) {
    return RoundToInt(v);
}

DrawingRecord Element(uint8_t type, double x, double y, uint8_t level) {
    DrawingRecord r;
    r.SetElementType(type);
    r.SetX(Coord(x));
    r.SetY(Coord(y));
    r.SetLevel(level);
    return r;
}

DrawingRecord LineRecord(double x1, double y1, double x2, double y2, uint8_t level,
                         uint8_t lineType) {
    DrawingRecord r = Element(ElementType::Line, x1, y1, level);
    r.SetLineType(lineType);
    r.SetX2(Coord(x2));
    r.SetY2(Coord(y2));
    return r;
}

DrawingRecord TextRecord(double x, double y, uint8_t level, double height, std::string_view text) {
    DrawingRecord r = Element(ElementType::Text, x, y, level);
    r.SetTextHeight(height);
    r.SetTextFlags(TextFlags::Proportional);
    r.SetText(text);
    return r;
}

// Records 0-4, the frame, the headings with the date and the grid.
void WriteSheetFrame(DrawingFile& file, const SheetFormat& fmt, const SheetLayout& l) {
    DrawingHeader header = HeaderTemplate();
    header.SetFormatMark(FormatMark0503);
    header.SetUnitLength(SheetUnitLength);
    header.SetDisplayScale(fmt.displayScale);
    header.SetStandardTextHeight(SheetStandardTextHeight);
    WriteDrawingPrologue(file);

    DrawingRecord frame = Element(ElementType::Rectangle, 0, 0, FrameLevel);
    frame.SetLineType(LineType::Solid);
    frame.SetSizeX(Coord(fmt.width));
    frame.SetSizeY(Coord(fmt.height));
    WriteRecord(file, frame);

    const double y = fmt.height + l.lineGap;
    const int fileX = fmt.width / 40;
    const int dateX = fmt.width / 3;
    const DateStamp now = StampDateTime();
    const std::string date =
        std::to_string(now.day) + "." + std::to_string(now.month) + "." + std::to_string(now.year);
    WriteRecord(file, TextRecord(fileX, y, HeadingLevel, l.textH, "Datei : "));
    WriteRecord(file, TextRecord(fileX + RoundToInt(l.textH * HeadingCharWidth * 8), y,
                                 HeadingLevel, l.textH, DrawingName() + ".BLD"));
    WriteRecord(file, TextRecord(dateX, y, HeadingLevel, l.textH, "erzeugt am :"));
    WriteRecord(file, TextRecord(dateX + RoundToInt(l.textH * HeadingCharWidth * 12), y,
                                 HeadingLevel, l.textH, date));

    for (int i = 1; i < fmt.columns; ++i)
        WriteRecord(
            file, LineRecord(i * l.cellW, 0, i * l.cellW, fmt.height, FrameLevel, LineType::Solid));
    for (int i = 1; i < fmt.rows; ++i)
        WriteRecord(
            file, LineRecord(0, i * l.cellH, fmt.width, i * l.cellH, FrameLevel, LineType::Solid));
}

// One macro in the cell whose lower left corner is (cx, cy): its labels, the reference
// that shows it with its box centred below the label line, the cross at the reference.
void WriteCell(DrawingFile& file, const std::string& fileName, double unitLength,
               const ExtentsBox& box, int cx, int cy) {
    const LibDocState& s = LibDoc();
    const SheetLayout& l = s.layout;
    const CellScale sc = ScaleForCell(unitLength, box, l, s.maxMagnification);
    const double fk = sc.f * sc.k;
    const double w = (box.xmax - box.xmin) * fk, h = (box.ymax - box.ymin) * fk;
    const double x0 = box.xmin * fk, y0 = box.ymin * fk;
    const int16_t ox = RoundToInt((l.cellW - w) * 0.5 - x0);
    const int16_t oy = RoundToInt((l.cellH - l.lineH - h) * 0.5 - y0);

    const double labelY = cy + l.cellH - l.lineH + l.lineGap;
    WriteRecord(file, TextRecord(cx + l.margin, labelY, LabelLevel, l.textH, fileName));
    WriteRecord(file, TextRecord(cx + l.labelX, labelY, LabelLevel, l.textH, ScaleLabel(sc)));

    const int16_t x = Coord(cx + ox), y = Coord(cy + oy);
    DrawingRecord ref = Element(ElementType::MacroRef, x, y, MacroLevel);
    ref.SetScale(fk);
    ref.SetMacroName(fileName.substr(0, fileName.size() - MacroExtension.size()));
    WriteRecord(file, ref);

    const int c = l.crossSize;
    WriteRecord(file, LineRecord(std::max(0, x - c), y, x + c, y, MacroLevel, LineType::DashDot));
    WriteRecord(file, LineRecord(x, std::max(0, y - c), x, y + c, MacroLevel, LineType::DashDot));
}

// A listed file can be a macro: a plain file name (no "\", which the file layer would take
// for a separator) whose part before ".BLD" has 1 to 8 characters, all that a reference
// holds.
bool IsCatalogueName(std::string_view name) {
    if (name.size() <= MacroExtension.size()) return false;
    const size_t base = name.size() - MacroExtension.size();
    return base <= MacroNameCapacity && IsPlainMacroName(name);
}

}  // namespace

const SheetFormat& FormatOf(int number) {
    for (const SheetFormat& f : Formats)
        if (f.number == number) return f;
    return Formats[0];
}

SheetLayout LayoutOf(const SheetFormat& f) {
    SheetLayout l{};
    l.cellH = f.height / f.rows;
    l.cellW = f.width / f.columns;
    l.textH = f.height / 200 + 16;
    l.lineH = l.textH * 4 / 3;
    l.labelX = l.cellW * 7 / 12;
    l.margin = l.cellW / 25;
    l.lineGap = l.lineH / 12;
    l.crossSize = l.cellH / 10;
    return l;
}

LibDocState& LibDoc() {
    static LibDocState state;
    return state;
}

void ResetLibraryDocumentation() {
    LibDoc() = LibDocState{};
}

void SetCatalogueFormat(int number) {
    LibDocState& s = LibDoc();
    s.currentFormat = FormatOf(number).number;
    s.layout = LayoutOf(FormatOf(number));
}

void CatalogueOptions(const std::vector<std::string>& args) {
    LibDocState& s = LibDoc();
    bool formatSeen = false, magnificationSeen = false;
    for (const std::string& arg : args) {
        const std::string p = UpperCaseText(arg);
        if (!formatSeen && p.starts_with("/FA")) {
            formatSeen = true;
            if (p == "/FA2" || p == "/FA3") SetCatalogueFormat(p[3] - '0');
            s.optionFormat = s.currentFormat;
        }
        if (!magnificationSeen && p.starts_with("/M")) {
            magnificationSeen = true;
            std::string_view rest = std::string_view(p).substr(2);
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            const auto value = ParseReal(rest, Exponent::Allowed);
            if (value && *value >= 0.5) s.maxMagnification = *value;
        }
    }
}

void InitLibraryDocumentation() {
    SetCatalogueFormat(4);
    LibDoc().optionFormat = 4;
    CatalogueOptions(CommandLineArgs());
}

CellScale ScaleForCell(double unitLength, const ExtentsBox& box, const SheetLayout& l,
                       double maxMagnification) {
    CellScale s;
    s.undefined = unitLength < UndefinedUnitLength;
    if (s.undefined) unitLength = SheetUnitLength;
    s.f = unitLength / SheetUnitLength;
    const double w = (box.xmax - box.xmin) * s.f;
    const double h = (box.ymax - box.ymin) * s.f;
    double k = std::max(std::fabs(CellMargin * w / l.cellW),
                        std::fabs(CellMargin * h / (l.cellH - l.lineH)));
    if (k < SmallestShare) k = SmallestShare;
    k = 1 / k;
    if (k > maxMagnification) k = maxMagnification;
    const double t = std::log2(k) + 0.01;
    const double n = t >= 0 ? std::trunc(t) : -std::trunc(-t) - 1;
    s.k = std::exp2(n);
    return s;
}

std::string ScaleLabel(const CellScale& s) {
    if (s.undefined) return "M : undef.";
    if (s.k >= 1) return "M " + std::to_string(RoundToInt(s.k)) + ":1";
    return "M 1:" + std::to_string(RoundToInt(1 / s.k));
}

std::string SheetName(int sheet) {
    char name[16];
    std::snprintf(name, sizeof name, "LIBDOC%02d", sheet);
    return name;
}

bool ReadLibraryNames(const CatalogueDialog& dialog) {
    std::vector<std::string>& names = LibDoc().macroNames;
    names.clear();
    dialog.readingLibrary(LibraryDir());
    std::vector<DirEntry> entries;
    ListDirectory(LibraryDir(), "*.BLD", entries);  // a missing directory lists nothing
    for (const DirEntry& e : entries) {
        if (names.size() >= MaxMacroNames) break;
        // Every directory is passed over, hidden and write-protected ones too.
        if ((e.attr & AttrDirectory) != 0 || !IsCatalogueName(e.name)) continue;
        names.push_back(e.name);
    }
    dialog.sortingNames();
    std::sort(names.begin(), names.end());  // byte-wise: char_traits compare as unsigned
    return !names.empty();
}

SheetResult WriteCatalogueSheet(const CatalogueDialog& dialog, int first) {
    const LibDocState& s = LibDoc();
    const SheetFormat& fmt = FormatOf(s.currentFormat);
    const SheetLayout& l = s.layout;
    const std::string sheetFile = DrawingName() + ".BLD";
    const std::string path = JoinPath(DrawingDir(), sheetFile);
    dialog.sheetStarted(path);

    // Opened for reading only, so that a write-protected sheet is asked about too.
    DrawingFile probe;
    OpenFileForReading(probe, path);
    if (IoOk()) {
        const bool replace = dialog.replaceSheet(sheetFile);
        CloseDrawingFile(probe);
        if (!replace) return {};
    }
    DrawingFile file;
    CreateDrawingFile(file, path);
    if (!IoOk()) {
        dialog.sheetNotCreated(sheetFile);
        return {};
    }
    WriteSheetFrame(file, fmt, l);

    const int count = static_cast<int>(s.macroNames.size());
    SheetResult result{first - 1, 0, 0};
    for (int p = 0; p < fmt.Cells() && first + p <= count && IoOk(); ++p) {
        result.tried = p + 1;
        const std::string& name = s.macroNames[static_cast<size_t>(first + p - 1)];
        const int cx = (p % fmt.columns) * l.cellW;
        const int cy = (fmt.rows - 1 - p / fmt.columns) * l.cellH;
        dialog.macroStarted(name);
        double unitLength = 0;
        ExtentsBox box;
        // Reading the macro must not disturb the sheet's write status.
        const IoStatus writing = Io();
        const bool measured = MacroExtents(name, unitLength, box);
        Io() = writing;
        if (!measured) continue;  // the cell stays empty
        WriteCell(file, name, unitLength, box, cx, cy);
        result.last = first + p;
        ++result.placed;
    }
    if (!IoOk()) {
        file.file.Discard();  // an older sheet of the name stays as it was
        dialog.writeFailed();
        return {};
    }
    FinishNewDrawingFile(file);  // a failing close ends the program with its report
    return result;
}

void WriteLibraryCatalogue(const CatalogueDialog& dialog) {
    const InstallInfoGuard keepInstallInfo;
    const int format = dialog.chooseFormat();
    if (format != 2 && format != 3 && format != 4) return;
    SetCatalogueFormat(format);
    dialog.formatChosen(FormatOf(format), LibDoc().layout);
    if (!ReadLibraryNames(dialog)) {
        dialog.libraryEmpty();
        return;
    }
    const int count = static_cast<int>(LibDoc().macroNames.size());
    int start = 1, sheets = 0, placed = 0;
    for (int sheet = 1; start <= count && sheet <= MaxSheets; ++sheet) {
        DrawingName() = SheetName(sheet);
        const SheetResult r = WriteCatalogueSheet(dialog, start);
        if (r.last < 0) break;
        ++sheets;
        placed += r.placed;
        // The next sheet begins after the last macro placed, so that macros that could not
        // be read at the end of this one are tried again; after a sheet that could show
        // none of its macros, with the macros after those it tried.
        start = r.placed > 0 ? r.last + 1 : start + r.tried;
    }
    dialog.finished(sheets, placed);
}

}  // namespace hp
