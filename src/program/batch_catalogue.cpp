// hilfsprogramme catalogue [LIBRARY]: the catalogue sheets of main menu entry 2, its
// questions answered from the command line.
#include <optional>
#include <string>

#include "frame/config.h"
#include "libdoc/catalogue.h"
#include "libdoc/catalogue_texts.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

// Takes the sheet size in either case ("a3" gives 3) and quotes the value as typed when it refuses
// it. Without --format the answer comes from LibDoc(), so RunCatalogue calls this only after
// StartInstallation; a wrong format is therefore reported later than a wrong scale.
int FormatOption(const Arguments& args) {
    if (!args.Has("--format")) return LibDoc().optionFormat;
    const std::string v = UpperCaseText(args.Value("--format"));
    if (v == "A4") return 4;
    if (v == "A3") return 3;
    if (v == "A2") return 2;
    UsageError(Cp("--format A4|A3|A2 erwartet: ") + Cp(args.Value("--format")));
}

// The answers of the command line: the format of the request, a sheet that exists is
// replaced only with --force; progress on stderr.
class CommandLineCatalogueQuestions : public CatalogueQuestions {
  public:
    CommandLineCatalogueQuestions(bool force, UnattendedFileQuestions& files)
        : force_(force), files_(files) {}

    void FormatChosen(const SheetFormat& f, const SheetLayout&) override {
        ProgressLine(std::string(catalogue_text::FormatPrefix) + std::to_string(f.number));
    }
    void ReadingLibrary(std::string_view dir) override {
        ProgressLine(std::string(catalogue_text::LibraryPath) + std::string(dir));
    }
    void SheetStarted(const SheetTarget& sheet) override {
        ProgressLine(std::string(catalogue_text::CreatingSheet) + sheet.path);
    }
    // Second guard behind the check in RunCatalogue: it answers for a sheet file that turns up
    // after that check, and without --force it stops the job instead of replacing the file.
    Go ReplaceSheet(const SheetTarget&) override { return force_ ? Go::On : Go::Stop; }
    void MacroStarted(std::string_view) override { ProgressDot(); }

    // The run's file answers: an open error stops, a disk error is recorded.
    bool AbortAfterOpenError(int code) override { return files_.AbortAfterOpenError(code); }
    int ReportDiskError(const DiskError& error) override { return files_.ReportDiskError(error); }

  private:
    bool force_;
    // Held by reference and owned by the caller, so it has to outlive the job.
    UnattendedFileQuestions& files_;
};

}  // namespace

// Checks the arguments, starts the installation, builds the request, runs the job and turns its
// end into a status. Fail and UsageError do not return, so each check below may rely on those
// before it.
int RunCatalogue(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    const Arguments args = ParseArguments(argv, {{"--format", true}, {"--scale", true}}, 0, 1);
    std::optional<double> scale;
    if (args.Has("--scale")) {
        scale = ParseReal(Cp(args.Value("--scale")), Exponent::Allowed);
        // The empty result is tested first, as *scale may only be read when a number was parsed.
        // 0.5 itself is accepted, 0.4 is not.
        if (!scale || *scale < 0.5)
            UsageError(Cp("--scale erwartet eine Zahl ab 0.5: ") + Cp(args.Value("--scale")));
    }
    // Has to come before StartInstallation, which changes the working directory: a relative path
    // would otherwise be taken from the installation.
    const std::string library = args.positional.empty() ? "" : ProgramPathOf(args.positional[0]);
    StartInstallation(args);
    const int format = FormatOption(args);
    const CatalogueRequest request{library.empty() ? LibraryDir() : library, DrawingDir(), format,
                                   scale ? *scale : LibDoc().maxMagnification};
    if (!DirectoryExists(request.libraryDir))
        Fail(Cp(catalogue_text::LibraryMissing) + request.libraryDir);

    // A sheet that exists stops the run before the first sheet is written.
    if (!args.Has("--force")) {
        // How many sheets the library will fill is not known yet, so every possible sheet name is
        // tried. A leftover sheet with a high number stops the run even if this catalogue would
        // need fewer.
        for (int sheet = 1; sheet <= MaxSheets; ++sheet) {
            const std::string path = JoinPath(request.drawingDir, SheetName(sheet) + ".BLD");
            if (FileExistsAt(path)) UsageError(OutputExists(path));
        }
    }
    CommandLineCatalogueQuestions questions(args.Has("--force"), files);
    const CatalogueResult result = hp::RunCatalogue(request, questions);
    // These two ends are reported without the totals; the others go on to the progress lines and
    // the second switch.
    switch (result.end) {
        case CatalogueEnd::FormatCancelled:
            Fail(Cp("Auftrag abgebrochen"));
        case CatalogueEnd::LibraryEmpty:
            Fail(Cp(catalogue_text::LibraryEmpty));
        default:
            break;
    }
    // Printed for the failing ends below as well, so the progress shows the job's counts before
    // the error message.
    ProgressLine(std::string(catalogue_text::SheetsWritten) + std::to_string(result.sheets));
    ProgressLine(std::string(catalogue_text::MacrosPlaced) + std::to_string(result.macros));
    switch (result.end) {
        case CatalogueEnd::SheetKept:
            UsageError(OutputExists(result.lastSheet.path));
        case CatalogueEnd::SheetNotCreated:
            Fail(result.lastSheet.file + std::string(catalogue_text::SheetNotCreated));
        case CatalogueEnd::WriteFailed:
            Fail(std::string(catalogue_text::WriteFailed));
        default:
            return BatchOk;
    }
}

}  // namespace hp::batch
