// Timed command: the DXF export of a generated drawing of 1,000,000 elements of every
// kind, with 50 library macros. The export's questions are answered with the proposals
// (the proposed name, replace an old file, no layer edits). Prints the time, the DXF
// throughput and the peak memory.
//
//   export_bench [elements] [path of PROLOG.DXF] [keep] [svg]
// With "keep" the generated directory stays (its path is printed). With "svg" the picture
// of the same drawing (hilfsprogramme svg) is written after the export and timed too,
// with its throughput against the export's.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/records.h"
#include "dxfout/export.h"
#include "frame/config.h"
#include "frame/fonts.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/virtual_console.h"
#include "svgout/svg_picture.h"

namespace {

using namespace hp;

// Generates a small macro library and one large drawing in a temporary directory, exports the
// drawing to DXF and prints time, size, rate and peak memory. MixedElement derives each record
// from its element number by arithmetic alone, so runs with the same count export the same
// elements, and WriteBld streams those records to disk. main changes into the directory first,
// because the request and file names are relative to it, and fills the global settings before it
// writes and exports anything. Its status variable carries a failure of the export or the picture
// through to the exit code.
constexpr int MacroCount = 50;

// Clamps before narrowing, so an oversized value saturates instead of wrapping to the other sign:
// 40000 becomes 30000, where a bare cast to 16 bits would give -25536.
int16_t C(long v) {
    return static_cast<int16_t>(std::clamp(v, -30000L, 30000L));
}

// Sets the fields that all element kinds share; the caller adds those of its own kind. The mask
// keeps the level within 0 to 31, so 33 would become 1.
DrawingRecord Base(uint8_t type, long x, long y, int level, int angle = 0, int lineType = 0) {
    DrawingRecord r;
    r.SetElementType(type);
    r.SetX(C(x));
    r.SetY(C(y));
    r.SetLevel(static_cast<uint8_t>(level & 31));
    r.SetAngle(C(angle));
    r.SetLineType(static_cast<uint8_t>(lineType));
    return r;
}

// Names both the macro files that main writes and the references in the drawing, so the two must
// keep using the same function. Number 7 gives MAK07.
std::string MacroName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "MAK%02d", i);
    return name;
}

// Element number i of the drawing: a fixed mix of every element type.
DrawingRecord MixedElement(long i, bool inMacro) {
    // Spreads the elements over x from -10000 to 9999 and y from -8000 to 7999. For i = 1000, x is
    // 37000 % 20000 - 10000 = 7000 and y is 91000 % 16000 - 8000 = 3000.
    const long x = (i * 37) % 20000 - 10000;
    const long y = (i * 91) % 16000 - 8000;
    const int level = static_cast<int>(i % 32);
    const int angle = static_cast<int>((i * 15) % 360);
    // The remainder by 20 sets the mix: of twenty consecutive elements five are plain lines and
    // two, 18 and 19, reach the default case. Conditions inside a case see only numbers with that
    // remainder, so moving a case label changes which variants occur.
    switch (i % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {  // plain lines of the three line types
            DrawingRecord r = Base(ElementType::Line, x, y, level, 0, static_cast<int>(i % 3));
            r.SetX2(C(x + 500 + i % 700));
            r.SetY2(C(y - 300 + i % 900));
            return r;
        }
        case 5: {  // a wide line
            DrawingRecord r = Base(ElementType::Line, x, y, level);
            r.SetX2(C(x + 800));
            r.SetY2(C(y + 200));
            // Only numbers with remainder 5 come here, so i % 40 is 5 or 25 and the width is 10 or
            // 30.
            r.SetLinePenWidth(C(5 + i % 40));
            return r;
        }
        case 6:
        case 7: {  // circles and arcs
            DrawingRecord r = Base(ElementType::Arc, x, y, level, angle, static_cast<int>(i % 2));
            // The end angle is counted on from the start without being reduced, so it can pass
            // 360: i = 347 gives start 347 and end 347 + 30 + 47 = 424.
            const int start = static_cast<int>(i % 360);
            r.SetStartAngle(static_cast<int16_t>(i % 4 == 0 ? 0 : start));
            r.SetEndAngle(static_cast<int16_t>(i % 4 == 0 ? 360 : start + 30 + i % 300));
            r.SetRadiusX(C(50 + i % 400));
            r.SetRadiusY(C(50 + i % 400));
            r.SetArcPenWidth(C(i % 3 == 0 ? 20 : 0));
            return r;
        }
        case 8: {  // an elliptic arc
            DrawingRecord r = Base(ElementType::Arc, x, y, level, angle);
            r.SetStartAngle(static_cast<int16_t>(i % 90));
            r.SetEndAngle(static_cast<int16_t>(i % 90 + 120));
            // The x radius is at least 100 and the y radius at most 89, so the two cannot meet and
            // turn the ellipse into a circle.
            r.SetRadiusX(C(100 + i % 200));
            r.SetRadiusY(C(40 + i % 50));
            return r;
        }
        case 9:
        case 10: {  // rectangles, some filled or wide
            DrawingRecord r =
                Base(ElementType::Rectangle, x, y, level, angle, static_cast<int>(i % 3));
            r.SetSizeX(C(300 + i % 500));
            r.SetSizeY(C(200 + i % 300));
            // Remainder 10 is divisible by 5 and remainder 9 is not, so every second rectangle is
            // wide. Filling is independent of that: i = 70 is both wide and filled, i = 49 filled
            // with width 0.
            r.SetRectPenWidth(C(i % 5 == 0 ? 10 : 0));
            r.SetRectFilled(i % 7 == 0 ? 1 : 0);
            return r;
        }
        case 11:
        case 12: {  // texts
            DrawingRecord r = Base(ElementType::Text, x, y, level, angle);
            r.SetTextHeight(25.0 + static_cast<double>(i % 10));
            r.SetTextFlags(static_cast<uint8_t>(i % 32));
            r.SetText("Text \xED" + std::to_string(i % 100000));
            return r;
        }
        case 13: {
            DrawingRecord r = Base(ElementType::RoundRing, x, y, level);
            r.SetSize1(C(80 + i % 100));
            // Stays below the first size: i = 13 gives 93 and 13, and the largest second size, 53,
            // is still under the smallest first size.
            r.SetSize2(C(i % 60));
            return r;
        }
        case 14: {
            DrawingRecord r = Base(i % 2 ? ElementType::SquareRing : ElementType::OctagonRing, x, y,
                                   level, angle);
            r.SetSize1(C(120));
            r.SetSize2(C(60 + i % 40));
            return r;
        }
        case 15: {
            DrawingRecord r = Base(ElementType::Oblong, x, y, level, angle);
            r.SetSize1(C(60));
            r.SetOblongLength(C(200 + i % 100));
            return r;
        }
        case 16: {
            DrawingRecord r = Base(ElementType::Arrow, x, y, level, angle);
            r.SetArrowLength(35.0);
            return r;
        }
        case 17: {
            DrawingRecord r = Base(ElementType::Dimension, x, y, level, angle);
            r.SetDimLength(C(200 + i % 2000));
            r.SetSymbolScale(1.0);
            // The text is not derived from the length: i = 17 has length 217 and text 37.
            r.SetText(std::to_string(20 + i % 200));
            return r;
        }
        default: {  // macro references (inside a macro: a plain line instead)
            // Keeps the library flat: no generated macro refers to another or to itself. WriteBld
            // reaches this branch with i = 38 and 59, so two of a macro's twelve elements are
            // these lines.
            if (inMacro) {
                DrawingRecord r = Base(ElementType::Line, x, y, level);
                r.SetX2(C(x + 100));
                r.SetY2(C(y + 100));
                return r;
            }
            DrawingRecord r = Base(ElementType::MacroRef, x, y, level, angle);
            r.SetMacroName(MacroName(static_cast<int>(i % MacroCount)));
            r.SetScale(i % 10 == 0 ? -1.5 : 1.0);
            // Every third number also carries a designation; i = 18 gets number 18 with prefix K.
            if (i % 3 == 0) {
                r.SetDesignationOffset(40, -40);
                r.SetDesignationNumber(static_cast<uint16_t>(i % 1000));
                r.SetDesignationPrefix("K");
            }
            return r;
        }
    }
}

// Writes a drawing file of `count` generated elements through a small buffer.
void WriteBld(const std::string& path, long count, bool macro) {
    DrawingFile f;
    UnattendedFileQuestions files;
    CreateDrawingFile(f, path, files);
    if (!IoOk()) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    // The prologue has to precede the elements, since the records below are simply appended behind
    // it. A count of 0 leaves a file with the prologue alone.
    WriteDrawingPrologue(f);
    std::vector<uint8_t> chunk;
    chunk.reserve(4096 * RecordSize);
    for (long i = 0; i < count; ++i) {
        // A macro has only twelve elements, so it steps by 7 to meet more kinds: 3, 10, 17, 24 and
        // so on leave twelve different remainders by 20. Counting 0 to 11 would yield mostly
        // lines, arcs and rectangles.
        const DrawingRecord r = MixedElement(macro ? i * 7 + 3 : i, macro);
        chunk.insert(chunk.end(), r.bytes.begin(), r.bytes.end());
        // Writes when 4096 records have gathered, and at the last element whatever has gathered by
        // then; without the second test the tail would be lost. A macro of twelve elements is thus
        // one write, at i = 11.
        if (chunk.size() >= 4096 * RecordSize || i + 1 == count) {
            if (f.file.Write(chunk.data(), chunk.size()) != 0) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
            // Clearing keeps the reserved capacity, so the buffer is not allocated anew and memory
            // use does not grow with the element count.
            chunk.clear();
        }
    }
    CloseDrawingFile(f, files);
}

// The answers of the benchmark: the proposed name, an old file is replaced; the dots are
// counted.
class CountedDots final : public ExportProposals {
  public:
    int dots = 0;
    void ProgressDot() override { ++dots; }
};

// The high-water mark of the whole process, which Linux reports in kilobytes. It does not fall
// again when memory is freed, so a later reading is at least as large as an earlier one.
long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const long elements = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::filesystem::path prolog =
        argc > 2 ? std::filesystem::path(argv[2])
                 : std::filesystem::path(__FILE__).parent_path().parent_path() / "data/PROLOG.DXF";

    // The process number keeps benchmarks that run at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hp-export-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ZEICHNG");
    std::filesystem::create_directories(dir / "MAKROS");
    // Has to come before the change of directory, since a relative path to the prologue is meant
    // from the caller's directory. A file that cannot be copied throws and ends the run here.
    std::filesystem::copy_file(prolog, dir / "PROLOG.DXF");
    std::filesystem::current_path(dir);
    unsetenv("TARVO");

    StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
    StyleFontTable()[1] = StyleFontEntry{"ROMANC", "romanc", 2};
    StyleCount() = 1;
    HeaderTemplate().SetUnitLength(0.1);
    HeaderTemplate().SetStandardTextHeight(25);
    // Gives each level its own colour number, one above the level: level 0 gets 1 and level 31
    // gets 32.
    for (int level = 0; level < 32; ++level)
        TheInstallInfo().SetU8(InstallInfo::LevelColours + static_cast<size_t>(level),
                               static_cast<uint8_t>(level + 1));
    // The element mix does not depend on m, so the fifty files hold the same twelve elements under
    // different names.
    for (int m = 0; m < MacroCount; ++m) WriteBld("MAKROS/" + MacroName(m) + ".BLD", 12, true);
    WriteBld("ZEICHNG/BENCH.BLD", elements, false);
    ExportRequest request;
    request.drawingDir = "ZEICHNG";
    request.drawingName = "BENCH";
    request.libraryDir = "MAKROS";
    InitDxfExport();

    UseVirtualConsole();  // nothing is shown; a stray question would end the run
    CountedDots questions;
    // Taken after the files are generated, so the memory used for that is already in this figure
    // and not mistaken for the export's.
    const long rssBefore = PeakKb();

    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    try {
        if (RunExport(request, questions).outcome != ExportOutcome::Written) status = 1;
    } catch (const ProgramEnd& end) {
        // An export that ends the program early has returned no outcome, so even an end with
        // status 0 counts as a failure.
        status = end.status != 0 ? end.status : 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    uint64_t bytes = 0;
    std::error_code ec;
    bytes = std::filesystem::file_size(dir / "ZEICHNG/BENCH.DXF", ec);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("elements        %ld (+%d macros)\n", elements, MacroCount);
    std::printf("drawing file    %.1f MB\n", static_cast<double>(elements + 5) * RecordSize / 1e6);
    std::printf("DXF written     %.1f MB%s\n", mb, status != 0 ? " (export failed)" : "");
    std::printf("progress dots   %d\n", questions.dots);
    std::printf("time            %.3f s\n", seconds);
    std::printf("throughput      %.1f MB/s of DXF\n", seconds > 0 ? mb / seconds : 0.0);
    // Read before the picture is written, so the SVG step cannot raise the figure. File sizes here
    // count 1,000,000 bytes to the MB, memory 1024 kilobytes.
    std::printf("peak memory     %.1f MB (%.1f MB before the export)\n",
                static_cast<double>(PeakKb()) / 1024.0, static_cast<double>(rssBefore) / 1024.0);
    bool keep = false, svg = false;
    // Options are looked for from the third argument on, so both the element count and the
    // prologue path must be given before them.
    for (int i = 3; i < argc; ++i) {
        keep = keep || std::string(argv[i]) == "keep";
        svg = svg || std::string(argv[i]) == "svg";
    }
    if (svg && status == 0) {
        // The export's pages are written back first: the picture does not pay for them.
        ::sync();
        const auto svgStart = std::chrono::steady_clock::now();
        SvgRequest picture;
        picture.drawingPath = "ZEICHNG/BENCH.BLD";
        picture.outputPath = "ZEICHNG/BENCH.svg";
        picture.libraryDir = LibraryDir();  // as the installation names it
        picture.title = "BENCH";
        SvgProposals answers;
        const SvgResult report = RunSvg(picture, answers);
        const double svgSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - svgStart).count();
        const double svgMb =
            static_cast<double>(std::filesystem::file_size(dir / "ZEICHNG/BENCH.svg", ec)) / 1e6;
        if (report.outcome != SvgOutcome::Written) status = 1;
        std::printf("SVG written     %.1f MB%s\n", svgMb, status != 0 ? " (failed)" : "");
        std::printf("SVG time        %.3f s\n", svgSeconds);
        // The last figure divides the two rates: 300 MB of SVG in 2 s against 100 MB of DXF in 1 s
        // prints 1.50. The tests on the seconds avoid dividing by zero.
        std::printf("SVG throughput  %.1f MB/s of SVG, %.2f of the export's\n",
                    svgSeconds > 0 ? svgMb / svgSeconds : 0.0,
                    svgSeconds > 0 && seconds > 0 ? (svgMb / svgSeconds) / (mb / seconds) : 0.0);
    }
    // Leaves the directory before it is removed, so the process does not stand in a deleted one.
    std::filesystem::current_path("/");
    if (keep)
        std::printf("kept            %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir, ec);
    return status != 0 || bytes == 0 ? 1 : 0;
}
