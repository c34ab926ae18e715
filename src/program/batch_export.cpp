// hilfsprogramme export DRAWING [OUT.DXF]: the export of main menu entry 4, its questions
// answered from the command line.
#include <string>

#include "drawing/drawing_file.h"
#include "dxfout/export.h"
#include "dxfout/export_texts.h"
#include "frame/config.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

// The target and --force come with the request; an existing file is not replaced
// without it. What is left to say are the progress lines.
class CommandLineExportQuestions final : public ExportProposals {
  public:
    explicit CommandLineExportQuestions(UnattendedFileQuestions& files) : files_(files) {}
    bool ConfirmOverwrite(const std::string&) override { return false; }
    void Progress(ExportStep step) override { ProgressLine(StepText(step)); }
    void ProgressDot() override { batch::ProgressDot(); }
    void Finished(bool aborted) override {
        if (!aborted) ProgressLine(ConvertedText);
    }
    // The run's file answers: an open error stops, a disk error is recorded.
    bool AbortAfterOpenError(int code) override { return files_.AbortAfterOpenError(code); }
    int ReportDiskError(const DiskError& error) override { return files_.ReportDiskError(error); }

  private:
    UnattendedFileQuestions& files_;
};

// Why the export did not write its file (CP437); a usage error where the command line
// asked for what cannot be done.
[[noreturn]] void ExportFailed(const ExportResult& result, const std::string& drawingName) {
    switch (result.stop) {
        case ExportStop::NameRefused:
            UsageError(NameRefusedText());
        case ExportStop::NotReplaced:
        case ExportStop::TargetAppeared:  // another run wrote it meanwhile
            UsageError(OutputExists(result.target));
        case ExportStop::CannotCreate:
            Fail(std::string(NotCreatedText) + ": " + RealName(result.target));
        case ExportStop::MacroMissing:
            Fail(MacroNotFoundText(result.missingMacro, result.macroFolders));
        case ExportStop::ReadError:
            Fail(ReadErrorText);
        case ExportStop::None:
        case ExportStop::NoName:
            break;
    }
    switch (result.outcome) {
        case ExportOutcome::DrawingMissing:
            Fail(DrawingMissingText(drawingName));
        case ExportOutcome::HeaderUnreadable:
            Fail(HeaderUnreadableText);
        default:
            Fail(Cp("Auftrag abgebrochen"));
    }
}

}  // namespace

int RunExport(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    const Arguments args = ParseArguments(argv, {{"--library", true}}, 1, 2);
    const SplitName drawing = SplitFileName(ProgramPathOf(args.positional[0]), ".BLD");
    // The output path as given; without one, the drawing's name as the export window
    // proposes it, upper-cased, beside the drawing.
    const std::string target = args.positional.size() > 1
                                   ? ProgramPathOf(args.positional[1])
                                   : JoinPath(drawing.dir, UpperCaseText(drawing.name + ".DXF"));
    std::string library;
    if (args.Has("--library")) library = ProgramPathOf(args.Value("--library"));
    StartInstallation(args);

    ExportRequest request;
    request.drawingDir = drawing.dir;
    request.drawingName = drawing.name;
    request.libraryDir = library.empty() ? LibraryDir() : library;
    request.target = target;
    request.replaceExisting = args.Has("--force");
    CommandLineExportQuestions questions(files);
    const ExportResult result = hp::RunExport(request, questions);
    if (result.outcome == ExportOutcome::Written) return BatchOk;
    ExportFailed(result, drawing.name);
}

}  // namespace hp::batch
