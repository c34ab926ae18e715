// hilfsprogramme svg DRAWING [OUT.svg] [--library DIR]: the picture of a drawing or macro
// file with its macros. hilfsprogramme svg --library-page [DIR] OUTDIR: a picture of every
// macro of the library and index.html, the page that shows them.
#include <cstdio>
#include <string>
#include <utility>

#include "drawing/drawing_file.h"
#include "frame/config.h"
#include "libdoc/catalogue.h"
#include "libdoc/catalogue_texts.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "program/batch.h"
#include "program/command_line.h"
#include "svgout/library_page.h"
#include "svgout/svg_picture.h"

namespace hp::batch {

namespace {

// A warning: one line on stderr, named after the subcommand; the run goes on.
void Warn(std::string_view cp437Message) {
    // WarningLine closes an open progress line first, so the warning does not run on behind it.
    WarningLine("hilfsprogramme svg: " + std::string(cp437Message));
}

// The batch's answers: an existing picture is replaced only with --force (the request
// says so); the drawing's name is shown before it is drawn.
class BatchSvgQuestions final : public SvgQuestions {
  public:
    BatchSvgQuestions(std::string drawingName, UnattendedFileQuestions& files)
        : drawingName_(std::move(drawingName)), files_(files) {}
    // No one can be asked, so the answer is no; RunDrawingPicture turns the outcome NotReplaced
    // into a usage error.
    bool ConfirmReplace(const std::string&) override { return false; }
    void BeforeDrawing(const SvgRequest&) override { ProgressLine("Zeichnung " + drawingName_); }
    bool AbortAfterOpenError(int code) override { return files_.AbortAfterOpenError(code); }
    int ReportDiskError(const DiskError& error) override { return files_.ReportDiskError(error); }

  private:
    std::string drawingName_;
    // Not owned. It is the object that RunSubcommand holds and asks again for its end message, so
    // it has to be passed on and not replaced by a new one.
    UnattendedFileQuestions& files_;
};

int RunDrawingPicture(const Arguments& args, UnattendedFileQuestions& files) {
    // The paths are made absolute before StartInstallation, which may change the working directory
    // for --installation. Done later, a relative PLAN would be looked for in the installation
    // instead of where the program was called.
    const SplitName drawing = SplitFileName(ProgramPathOf(args.positional[0]), ".BLD");
    const std::string target = args.positional.size() > 1
                                   ? ProgramPathOf(args.positional[1])
                                   : JoinPath(drawing.dir, PictureFileName(drawing.name));
    std::string library;
    if (args.Has("--library")) library = ProgramPathOf(args.Value("--library"));
    StartInstallation(args);
    SvgRequest request;
    request.drawingPath = JoinPath(drawing.dir, drawing.name + ".BLD");
    request.outputPath = target;
    // LibraryDir is asked only here, after StartInstallation has loaded the installation.
    request.libraryDir = library.empty() ? LibraryDir() : library;
    request.title = drawing.name;
    request.replaceExisting = args.Has("--force");

    BatchSvgQuestions questions(drawing.name, files);
    const SvgResult result = RunSvg(request, questions);
    // Reported before the outcome is looked at, so the warnings appear even if the job then fails.
    for (const std::string& macro : result.missingMacros)
        Warn(MacroNotFoundText(macro, result.macroFolders) + ", ohne sie gezeichnet");
    // UsageError and Fail throw, so those cases need no break. An unusable output name gives the
    // usage status, a drawing that cannot be read the status of a failed job; NotWritten leaves
    // the switch and reaches the Fail below it.
    switch (result.outcome) {
        case SvgOutcome::Written:
            return BatchOk;
        case SvgOutcome::OutputIsDrawing:
            UsageError(Cp("Die Ausgabe ") + target + Cp(" wäre die Zeichnung selbst"));
        case SvgOutcome::NotReplaced:
            UsageError(OutputExists(target));
        case SvgOutcome::DrawingMissing:
            Fail(DrawingMissingText(drawing.name));
        case SvgOutcome::HeaderUnreadable:
            Fail("Datei-Header  konnte nicht gelese werden !");
        case SvgOutcome::ReadError:
            Fail("Datei-Lesefehler");
        case SvgOutcome::NotWritten:
            break;
    }
    Fail("Datei kann nicht erzeugt werden: " + target);
}

int RunLibraryPage(const Arguments& args, UnattendedFileQuestions& files) {
    // The output directory is the last argument and the library the optional one before it: one
    // name is OUTDIR, two are DIR and OUTDIR.
    const bool withDir = args.positional.size() > 1;
    const std::string named = withDir ? ProgramPathOf(args.positional[0]) : "";
    const std::string outDir = ProgramPathOf(args.positional.back());
    StartInstallation(args);
    const std::string library = withDir ? named : LibraryDir();
    if (!DirectoryExists(library)) Fail(std::string(catalogue_text::LibraryMissing) + library);
    const std::string page = JoinPath(outDir, "index.html");
    // Tested before the directory is made or a picture written, so a refusal leaves nothing
    // behind. Only index.html is looked for here, not the pictures of the macros.
    if (FileExistsAt(page) && !args.Has("--force")) UsageError(OutputExists(page));
    if (!DirectoryExists(outDir) && MakeDirectory(outDir) != 0)
        Fail("Verzeichnis kann nicht angelegt werden: " + outDir);

    ProgressLine("Bibliothek " + library);
    CatalogueQuestions silent;  // the listing tells nothing
    const LibraryPageRequest request{library, ReadLibraryNames(library, silent), LibDoc().layout,
                                     LibDoc().maxMagnification};
    const LibraryPageReport report =
        WriteLibraryPage(request, outDir, files, [] { ProgressDot(); });
    if (report.ioCode != 0) Fail("Datei kann nicht erzeugt werden: " + report.file);
    // A macro with a problem costs a warning, not the job: the status stays BatchOk.
    for (const LibraryEntry& e : report.entries) {
        if (!e.problem.empty()) Warn(e.name + ": " + e.problem + ", Platzhalter gezeichnet");
    }
    return BatchOk;
}

}  // namespace

int RunSvg(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    // --library-page takes no value, so a directory written after it is an ordinary positional
    // argument. One to two names therefore fit both forms of the call.
    const Arguments args =
        ParseArguments(argv, {{"--library", true}, {"--library-page", false}}, 1, 2);
    if (args.Has("--library-page")) {
        // With the page the library is a positional argument, so --library would name it a second
        // time.
        if (args.Has("--library"))
            UsageError(Cp("--library und --library-page schließen sich aus"));
        return RunLibraryPage(args, files);
    }
    return RunDrawingPicture(args, files);
}

}  // namespace hp::batch
