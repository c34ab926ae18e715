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
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"

namespace hp {
namespace {

// Header fields of every sheet (besides its unit length).
constexpr uint8_t SheetStandardTextHeight = 18;

// Levels of the sheet's parts.
constexpr uint8_t HeadingLevel = 0, FrameLevel = 1, LabelLevel = 2, MacroLevel = 0;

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
void WriteSheetFrame(DrawingFile& file, const SheetTarget& sheet, const SheetFormat& fmt,
                     const SheetLayout& l) {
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
                                 HeadingLevel, l.textH, sheet.file));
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
void WriteCell(DrawingFile& file, const SheetLayout& l, double maxMagnification,
               const std::string& fileName, double unitLength, const ExtentsBox& box, int cx,
               int cy) {
    const CellScale sc = ScaleForCell(unitLength, box, l, maxMagnification);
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

std::string SheetName(int sheet) {
    char name[16];
    std::snprintf(name, sizeof name, "LIBDOC%02d", sheet);
    return name;
}

Go CatalogueQuestions::ChooseFormat(int&) {
    return Go::On;
}
void CatalogueQuestions::FormatChosen(const SheetFormat&, const SheetLayout&) {}
void CatalogueQuestions::ReadingLibrary(std::string_view) {}
void CatalogueQuestions::SortingNames() {}
void CatalogueQuestions::LibraryEmpty() {}
void CatalogueQuestions::SheetStarted(const SheetTarget&) {}
Go CatalogueQuestions::ReplaceSheet(const SheetTarget&) {
    return Go::On;
}
void CatalogueQuestions::SheetNotCreated(const SheetTarget&) {}
void CatalogueQuestions::MacroStarted(std::string_view) {}
void CatalogueQuestions::WriteFailed(const SheetTarget&) {}
bool CatalogueQuestions::AbortAfterOpenError(int) {
    return true;
}
int CatalogueQuestions::ReportDiskError(const DiskError&) {
    return 1;
}

std::vector<std::string> ReadLibraryNames(std::string_view libraryDir,
                                          CatalogueQuestions& questions) {
    std::vector<std::string> names;
    questions.ReadingLibrary(libraryDir);
    std::vector<DirEntry> entries;
    ListDirectory(libraryDir, "*.BLD", entries);  // a missing directory lists nothing
    for (const DirEntry& e : entries) {
        if (names.size() >= MaxMacroNames) break;
        // Every directory is passed over, hidden and write-protected ones too.
        if ((e.attr & AttrDirectory) != 0 || !IsCatalogueName(e.name)) continue;
        names.push_back(e.name);
    }
    questions.SortingNames();
    std::sort(names.begin(), names.end());  // byte-wise: char_traits compare as unsigned
    return names;
}

namespace {

// What one sheet is made of: its target, its format and the macros to place.
struct SheetJob {
    const CatalogueRequest& request;
    CatalogueQuestions& questions;
    const SheetFormat& format;
    SheetLayout layout;
    const std::vector<std::string>& names;  // macro i is names[i - 1]
};

struct SheetResult {
    int last = -1;   // index of the last macro placed (first - 1: none); -1: the run stops
    int tried = 0;   // macros tried, one a cell
    int placed = 0;  // macros placed on the sheet
    CatalogueEnd stop = CatalogueEnd::Finished;  // why the run stops
};

// Writes the sheet with the macros from index `first` on. A macro that cannot be read
// leaves its cell empty. An existing file of the name is replaced only by a sheet written
// completely.
SheetResult WriteCatalogueSheet(const SheetJob& job, const SheetTarget& sheet, int first) {
    const SheetFormat& fmt = job.format;
    const SheetLayout& l = job.layout;
    job.questions.SheetStarted(sheet);

    // Opened for reading only, so that a write-protected sheet is asked about too.
    DrawingFile probe;
    OpenFileForReading(probe, sheet.path, job.questions);
    if (IoOk()) {
        const Go replace = job.questions.ReplaceSheet(sheet);
        CloseDrawingFile(probe, job.questions);
        if (replace == Go::Stop) return {.stop = CatalogueEnd::SheetKept};
    }
    DrawingFile file;
    CreateDrawingFile(file, sheet.path, job.questions);
    if (!IoOk()) {
        job.questions.SheetNotCreated(sheet);
        return {.stop = CatalogueEnd::SheetNotCreated};
    }
    WriteSheetFrame(file, sheet, fmt, l);

    const int count = static_cast<int>(job.names.size());
    SheetResult result{first - 1, 0, 0};
    for (int p = 0; p < fmt.Cells() && first + p <= count && IoOk(); ++p) {
        result.tried = p + 1;
        const std::string& name = job.names[static_cast<size_t>(first + p - 1)];
        const int cx = (p % fmt.columns) * l.cellW;
        const int cy = (fmt.rows - 1 - p / fmt.columns) * l.cellH;
        job.questions.MacroStarted(name);
        double unitLength = 0;
        ExtentsBox box;
        // Reading the macro must not disturb the sheet's write status.
        const IoStatus writing = Io();
        const bool measured =
            MacroExtents(JoinPath(job.request.libraryDir, name), unitLength, box, job.questions);
        Io() = writing;
        if (!measured) continue;  // the cell stays empty
        WriteCell(file, l, job.request.maxMagnification, name, unitLength, box, cx, cy);
        result.last = first + p;
        ++result.placed;
    }
    if (!IoOk()) {
        file.file.Discard();  // an older sheet of the name stays as it was
        job.questions.WriteFailed(sheet);
        return {.stop = CatalogueEnd::WriteFailed};
    }
    FinishNewDrawingFile(file, job.questions);  // a failing close ends the program with its report
    return result;
}

}  // namespace

CatalogueResult RunCatalogue(const CatalogueRequest& request, CatalogueQuestions& questions) {
    const InstallInfoGuard keepInstallInfo;
    CatalogueResult result;
    int format = request.format;
    if (questions.ChooseFormat(format) == Go::Stop || (format != 2 && format != 3 && format != 4)) {
        result.end = CatalogueEnd::FormatCancelled;
        return result;
    }
    result.format = format;
    const SheetFormat& fmt = FormatOf(format);
    const SheetLayout layout = LayoutOf(fmt);
    questions.FormatChosen(fmt, layout);
    const std::vector<std::string> names = ReadLibraryNames(request.libraryDir, questions);
    if (names.empty()) {
        questions.LibraryEmpty();
        result.end = CatalogueEnd::LibraryEmpty;
        return result;
    }
    const SheetJob job{request, questions, fmt, layout, names};
    const int count = static_cast<int>(names.size());
    int start = 1;
    for (int sheet = 1; start <= count && sheet <= MaxSheets; ++sheet) {
        SheetTarget& target = result.lastSheet;
        target.name = SheetName(sheet);
        target.file = target.name + std::string(MacroExtension);
        target.path = JoinPath(request.drawingDir, target.file);
        const SheetResult r = WriteCatalogueSheet(job, target, start);
        if (r.last < 0) {
            result.end = r.stop;
            break;
        }
        ++result.sheets;
        result.macros += r.placed;
        // The next sheet begins after the last macro placed, so that macros that could not
        // be read at the end of this one are tried again; after a sheet that could show
        // none of its macros, with the macros after those it tried.
        start = r.placed > 0 ? r.last + 1 : start + r.tried;
    }
    return result;
}

}  // namespace hp
