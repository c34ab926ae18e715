// Timed command: the catalogue of a generated library of 500 macros (40 elements each:
// lines, circles, arcs, rectangles, texts, dimensions) on DIN A4, 20 sheets, every
// question answered with its proposal and nothing shown.
//
//   libdoc_bench make DIR   writes DIR/LIB (the macros) and DIR/SHEETS
//   libdoc_bench run DIR    writes the sheets into DIR/SHEETS, prints the time
// scripts/bench.sh builds it and runs both steps; to time it alone, make once, then run
// "libdoc_bench run DIR" as often as needed (it prints its own time).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "drawing/drawing_file.h"
#include "drawing/records.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "libdoc/catalogue.h"
#include "platform/files.h"

namespace {

using namespace hp;

// Run also compares the catalogue's count with this number, so a library made with another value
// has to be made again before timing.
constexpr int MacroCount = 500;
constexpr int ElementsPerMacro = 40;

// Builds element i of a macro from the two numbers alone, so that making the library again gives
// the same one.
DrawingRecord Element(int macro, int i) {
    DrawingRecord r;
    // Macro 1, element 2 lies at x = 87 and y = 113. The remainders keep the values below 900 and
    // 700, well within 16 bits.
    const int x = (macro * 13 + i * 37) % 900, y = (macro * 7 + i * 53) % 700;
    r.SetX(static_cast<int16_t>(x));
    r.SetY(static_cast<int16_t>(y));
    r.SetLevel(static_cast<uint8_t>(i % 32));
    r.SetAngle(static_cast<int16_t>((i * 15) % 360));
    // Forty elements divide into seven lines, fourteen arcs, seven rectangles, six texts and six
    // dimensions.
    switch (i % 6) {
        case 0:
            r.SetElementType(ElementType::Line);
            r.SetX2(static_cast<int16_t>(x + 100));
            r.SetY2(static_cast<int16_t>(y + i));
            r.SetLinePenWidth(static_cast<int16_t>(i % 3));
            break;
        case 1:
        case 2:
            r.SetElementType(ElementType::Arc);
            r.SetRadiusX(static_cast<int16_t>(20 + i));
            // Odd numbers give equal radii and an arc from 30 to 200 degrees. Even ones keep the y
            // radius at 20 and run the full 360: element 2 is 22 by 20.
            r.SetRadiusY(static_cast<int16_t>(20 + (i % 2 ? i : 0)));
            r.SetStartAngle(static_cast<int16_t>(i % 2 ? 30 : 0));
            r.SetEndAngle(static_cast<int16_t>(i % 2 ? 200 : 360));
            break;
        case 3:
            r.SetElementType(ElementType::Rectangle);
            r.SetSizeX(static_cast<int16_t>(50 + i));
            r.SetSizeY(30);
            break;
        case 4:
            r.SetElementType(ElementType::Text);
            r.SetTextHeight(25);
            r.SetTextFlags(4);
            r.SetText("Text " + std::to_string(i));
            break;
        default:
            r.SetElementType(ElementType::Dimension);
            r.SetDimLength(static_cast<int16_t>(100 + i));
            r.SetSymbolScale(1);
            r.SetText(std::to_string(100 + i));
            break;
    }
    return r;
}

int Make(const std::string& dir) {
    const std::string lib = dir + "/LIB";
    std::filesystem::create_directories(lib);
    std::filesystem::create_directories(dir + "/SHEETS");
    DrawingHeader(TheInstallInfo().At(0)).SetUnitLength(0.1);
    DrawingHeader(TheInstallInfo().At(0)).SetStandardTextHeight(18);
    // Counts from 1, so the files are MAK001.BLD to MAK500.BLD.
    for (int m = 1; m <= MacroCount; ++m) {
        char name[16];
        std::snprintf(name, sizeof name, "MAK%03d.BLD", m);
        DrawingFile file;
        if (file.file.Open(JoinPath(lib, name), OpenMode::Replace) != 0) return 1;
        WriteDrawingPrologue(file);
        for (int i = 0; i < ElementsPerMacro; ++i) WriteRecord(file, Element(m, i));
        // Checks the writes and the close of each macro and stops at the first failure, leaving
        // the files already made.
        if (!IoOk() || file.file.Close() != 0) return 1;
    }
    return 0;
}

int Run(const std::string& dir) {
    CatalogueQuestions proposals;  // A4, every sheet replaced, nothing shown
    const CatalogueRequest request{dir + "/LIB", dir + "/SHEETS", 4, DefaultMaxMagnification};
    const auto start = std::chrono::steady_clock::now();
    const CatalogueResult result = RunCatalogue(request, proposals);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d sheets, %d macros in %.3f s\n", result.sheets, result.macros, seconds);
    return result.sheets == 20 && result.macros == MacroCount ? 0 : 1;
}

}  // namespace

// The mode is checked completely here, so anything that is not "make" in the last line must be
// "run".
int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "make") != 0 && std::strcmp(argv[1], "run") != 0)) {
        std::fprintf(stderr, "usage: libdoc_bench make|run DIR\n");
        return 2;
    }
    return std::strcmp(argv[1], "make") == 0 ? Make(argv[2]) : Run(argv[2]);
}
