// hilfsprogramme export DRAWING [OUT.DXF]: the export of main menu entry 4, its questions
// answered from the command line.
#include <string>

#include "drawing/drawing_file.h"
#include "dxfout/export.h"
#include "frame/config.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

class CommandLineExportQuestions final : public ExportQuestions {
  public:
    CommandLineExportQuestions(const Arguments& args, std::string target)
        : args_(args), target_(std::move(target)) {}

    // Why the export did not write its file (CP437), and whether that is a usage error.
    std::string failure;
    bool usageError = false;

    void DrawingMissing(const std::string& drawingName) override {
        failure = DrawingMissingText(drawingName);
    }
    void HeaderUnreadable() override { failure = "Datei-Header  konnte nicht gelese werden !"; }
    bool AskTargetName(std::string& name) override {
        if (asked_) return false;  // a refused name is not asked again
        asked_ = true;
        name = target_;
        return true;
    }
    void TargetNameRefused() override {
        failure = Cp("Unzulässiger Dateiname");
        usageError = true;
    }
    bool ConfirmOverwrite(const std::string& name) override {
        if (args_.Has("--force")) return true;
        failure = OutputExists(name);
        usageError = true;
        return false;
    }
    void TargetNotCreated(const std::string& name) override {
        failure = "Datei kann nicht erzeugt werden: " + RealName(name);
    }
    // Another run wrote the file meanwhile: as if it had been there before.
    void TargetAppeared(const std::string& name) override {
        failure = OutputExists(name);
        usageError = true;
    }
    // The layer assignment as the dialog would start with it.
    void EditLayers(const LevelUsage&) override {}
    void MacroMissing(const std::string& macroName) override {
        if (failure.empty()) failure = "Datei " + macroName + " nicht gefunden";
    }
    void Progress(ExportStep step) override {
        switch (step) {
            case ExportStep::Usage:
                ProgressLine("Bestimmung der Layer-Belegung");
                break;
            case ExportStep::Tables:
                ProgressLine("Ausgabe der Tabellen ...");
                break;
            case ExportStep::Macros:
                ProgressLine("Ausgabe der MACROS");
                break;
            case ExportStep::Elements:
                ProgressLine("Ausgabe der Einzelelemente");
                break;
        }
    }
    void ProgressDot() override { batch::ProgressDot(); }
    void Finished(bool aborted) override {
        if (aborted && failure.empty()) failure = "Datei-Lesefehler";
        if (!aborted) ProgressLine("Konversion beendet");
    }

  private:
    const Arguments& args_;
    std::string target_;
    bool asked_ = false;
};

}  // namespace

int RunExport(const std::vector<std::string>& argv) {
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

    DrawingDir() = drawing.dir;
    DrawingName() = drawing.name;
    if (!library.empty()) LibraryDir() = library;
    CommandLineExportQuestions questions(args, target);
    const ExportResult result = RunDxfExport(questions);
    if (result == ExportResult::Written) return BatchOk;
    if (questions.usageError) UsageError(questions.failure);
    Fail(questions.failure.empty() ? Cp("Auftrag abgebrochen") : questions.failure);
}

}  // namespace hp::batch
