// hilfsprogramme catalogue [LIBRARY]: the catalogue sheets of main menu entry 2, its
// questions answered from the command line.
#include <optional>
#include <string>

#include "frame/config.h"
#include "libdoc/catalogue.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

int FormatOption(const Arguments& args) {
    if (!args.Has("--format")) return LibDoc().optionFormat;
    const std::string v = UpperCaseText(args.Value("--format"));
    if (v == "A4") return 4;
    if (v == "A3") return 3;
    if (v == "A2") return 2;
    UsageError(Cp("--format A4|A3|A2 erwartet: ") + Cp(args.Value("--format")));
}

// What the run reports, kept for the end.
struct CatalogueOutcome {
    std::string failure;  // CP437
    bool usageError = false;
    bool finished = false;
};

CatalogueDialog CommandLineCatalogueDialog(const Arguments& args, int format,
                                           CatalogueOutcome& outcome) {
    CatalogueDialog d;
    d.chooseFormat = [format] { return format; };
    d.formatChosen = [](const SheetFormat& f, const SheetLayout&) {
        ProgressLine("Format : A" + std::to_string(f.number));
    };
    d.readingLibrary = [](std::string_view dir) {
        ProgressLine("Bibliotheks-Pfad : " + std::string(dir));
    };
    d.sortingNames = [] {};
    d.libraryEmpty = [&outcome] { outcome.failure = Cp("Bibliothek enhält keine Dateien"); };
    d.sheetStarted = [](std::string_view path) {
        ProgressLine("Erzeugung der Datei : " + std::string(path));
    };
    d.replaceSheet = [&args, &outcome](std::string_view sheetFile) {
        if (args.Has("--force")) return true;
        outcome.failure = OutputExists(JoinPath(DrawingDir(), sheetFile));
        outcome.usageError = true;
        return false;
    };
    d.sheetNotCreated = [&outcome](std::string_view sheetFile) {
        outcome.failure = std::string(sheetFile) + " konnte nicht angelegt werden";
    };
    d.macroStarted = [](std::string_view) { ProgressDot(); };
    d.writeFailed = [&outcome] { outcome.failure = "Schreibfehler bei der Zeichnungsgenerierung"; };
    d.finished = [&outcome](int sheets, int macros) {
        outcome.finished = true;
        ProgressLine("Anzahl der erzeugten Dateien LIBDOCxx.BLD : " + std::to_string(sheets));
        ProgressLine("Anzahl der dokumentierten Macros : " + std::to_string(macros));
    };
    return d;
}

}  // namespace

int RunCatalogue(const std::vector<std::string>& argv) {
    const Arguments args = ParseArguments(argv, {{"--format", true}, {"--scale", true}}, 0, 1);
    std::optional<double> scale;
    if (args.Has("--scale")) {
        scale = ParseReal(Cp(args.Value("--scale")), Exponent::Allowed);
        if (!scale || *scale < 0.5)
            UsageError(Cp("--scale erwartet eine Zahl ab 0.5: ") + Cp(args.Value("--scale")));
    }
    const std::string library = args.positional.empty() ? "" : ProgramPathOf(args.positional[0]);
    StartInstallation(args);
    const int format = FormatOption(args);
    if (scale) LibDoc().maxMagnification = *scale;
    if (!library.empty()) LibraryDir() = library;
    if (!DirectoryExists(LibraryDir())) Fail(Cp("Bibliothek nicht gefunden: ") + LibraryDir());

    // A sheet that exists stops the run before the first sheet is written.
    if (!args.Has("--force")) {
        for (int sheet = 1; sheet <= MaxSheets; ++sheet) {
            const std::string path = JoinPath(DrawingDir(), SheetName(sheet) + ".BLD");
            if (FileExistsAt(path)) UsageError(OutputExists(path));
        }
    }
    CatalogueOutcome outcome;
    WriteLibraryCatalogue(CommandLineCatalogueDialog(args, format, outcome));
    if (outcome.usageError) UsageError(outcome.failure);
    if (!outcome.finished || !outcome.failure.empty())
        Fail(outcome.failure.empty() ? Cp("Auftrag abgebrochen") : outcome.failure);
    return BatchOk;
}

}  // namespace hp::batch
