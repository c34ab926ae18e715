// hilfsprogramme import IN.DXF [DRAWING]: the import of main menu entry 3, its questions
// answered from the command line.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxfin/base_unit.h"
#include "dxfin/generation.h"
#include "dxfin/import_job.h"
#include "dxfin/import_texts.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/proposal_answers.h"
#include "frame/config.h"
#include "frame/errors.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/program_end.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

// A layer's level from --layer NAME=LEVEL: the letter of the level as the mapping dialog
// takes it ("0" leaves the layer out).
struct LayerChoice {
    std::string name;  // CP437, upper-cased as the layer map holds names
    uint8_t level = 0;
};

std::optional<uint8_t> LevelOfChoice(const std::string& letter) {
    if (letter.size() != 1) return std::nullopt;
    const char c = AsciiUpper(letter[0]);
    if (c == '0') return IgnoredLevel;
    if (c == '8') return 0;
    const int level = LevelOfLetter(c);
    if (level == 0) return std::nullopt;
    return static_cast<uint8_t>(level);
}

std::vector<LayerChoice> ParseLayerChoices(const Arguments& args) {
    std::vector<LayerChoice> choices;
    for (const std::string& v : args.Values("--layer")) {
        const size_t eq = v.rfind('=');
        const std::optional<uint8_t> level =
            eq == std::string::npos ? std::nullopt : LevelOfChoice(v.substr(eq + 1));
        if (eq == 0 || !level)
            UsageError(Cp("--layer NAME=EBENE erwartet (EBENE 0, 1-7, 8, A-X): ") + Cp(v));
        choices.push_back({UpperCaseText(Cp(v.substr(0, eq))), *level});
    }
    return choices;
}

class CommandLineImportQuestions final : public ProposalAnswers {
  public:
    CommandLineImportQuestions(const Arguments& args, std::vector<LayerChoice> layers,
                               std::optional<double> unit, UnattendedFileQuestions& files)
        : args_(args), layers_(std::move(layers)), unit_(unit), files_(files) {}

    // Why the import did not end well (CP437), and whether that is a usage error.
    std::string failure;
    bool usageError = false;
    std::string lastLine;  // the last progress line (the write error's text)

    bool AskExplodeBlocks() override { return args_.Has("--explode"); }
    bool MapLayers(LayerMapState& layers) override {
        layersMapped_ = true;
        std::array<bool, MaxLayers> chosen{};
        for (const LayerChoice& choice : layers_) {
            bool found = false;
            for (int n = 1; n <= layers.count; ++n) {
                LayerEntry& e = layers.Entry(n);
                if (e.name != choice.name) continue;
                e.level = choice.level;
                chosen[static_cast<size_t>(n - 1)] = found = true;
            }
            if (!found) return Refuse("Layer " + choice.name + " nicht in der LAYER-Tabelle");
        }
        if (args_.Has("--distinct-levels")) ProposeDistinctLevels(layers, chosen);
        return true;
    }
    // A unit out of range is refused before writing, after the targets' checks.
    double AskBaseUnit(const BaseUnitProposal& proposal) override {
        if (!unit_) return proposal.unit;
        if (*unit_ < proposal.low || *unit_ > proposal.high) {
            char range[96];
            std::snprintf(range, sizeof range, " (%g ... %g)", proposal.low, proposal.high);
            unitRefusal_ = Cp("Basis-Einheit außerhalb des Bereichs") + range;
            return proposal.unit;
        }
        return *unit_;
    }
    bool AskNormaliseMacroOrigins() override { return args_.Has("--normalise"); }
    // An existing drawing stops the import before its macros are written. The layer
    // choices and the unit are checked with the drawing, as they apply to its entities.
    bool BeforeWriting(const ImportTargets& targets) override {
        if (!targets.writesDrawing) return true;
        if (!args_.Has("--force") && targets.drawingExists)
            return Refuse(OutputExists(targets.drawingPath));
        if (!layers_.empty() && !layersMapped_)
            return Refuse("Die DXF-Datei hat keine LAYER-Tabelle");
        if (!unitRefusal_.empty()) return Refuse(unitRefusal_);
        return true;
    }
    bool AskOverwriteDrawing(std::string_view name) override {
        if (args_.Has("--force")) return true;
        return Refuse(OutputExists(std::string(name)));
    }
    bool AskOverwriteLibraryDir(std::string_view baseName) override {
        if (args_.Has("--force")) return true;
        return Refuse("Pfad " + std::string(baseName) +
                      Cp(" existiert schon (--force überschreibt ") + Cp("seine Dateien)"));
    }
    void ReportLibraryDirFailed(std::string_view dir) override {
        failure = "Pfad " + std::string(dir) + " kann nicht angelegt werden";
    }
    // Access denied, write protection, drive not ready: no one to wait for.
    bool AbortAfterOpenError(int code) override {
        failure = GenerationErrorText(code);
        return true;
    }
    void ReportDrawingNotCreated(std::string_view name) override {
        failure = "Datei kann nicht erzeugt werden: " + RealName(std::string(name));
    }
    void ReportOutputRefused(std::string_view message) override { Refuse(std::string(message)); }
    // Another run made the file meanwhile: as if it had been there before.
    void ReportOutputAppeared(std::string_view name) override {
        Refuse(OutputExists(std::string(name)));
    }
    void Progress(std::string_view line) override {
        if (!line.empty()) lastLine = std::string(line);
        ProgressLine(line);
    }
    // On stderr, with or without progress.
    void Warning(std::string_view line) override { WarningLine(line); }
    void BeginLimits() override { ProgressLine(LimitsTitleText()); }
    void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) override {
        ProgressLine(LimitsLine("Xmin", min.x, "Ymin", min.y));
        ProgressLine(LimitsLine("Xmax", max.x, "Ymax", max.y));
        if (threeD) ProgressLine(ThreeDNoticeText());
    }
    void LineError(std::string_view message) override {
        std::string m(message);
        const std::string esc = "  <Esc>";
        if (m.size() >= esc.size() && m.compare(m.size() - esc.size(), esc.size(), esc) == 0)
            m.resize(m.size() - esc.size());
        failure = m;
    }

    // A disk error is recorded for the run's end message.
    int ReportDiskError(const DiskError& error) override { return files_.ReportDiskError(error); }

  private:
    // A question whose answer the command line does not give: the import stops before it
    // writes anything more.
    bool Refuse(std::string message) {
        if (failure.empty()) {
            failure = std::move(message);
            usageError = true;
        }
        return false;
    }

    const Arguments& args_;
    std::vector<LayerChoice> layers_;
    std::optional<double> unit_;
    UnattendedFileQuestions& files_;
    std::string unitRefusal_;    // the unit given is out of the proposal's range
    bool layersMapped_ = false;  // the file's LAYER table was met
};

// The drawing name as the generation proposes it when none is given: beside the DXF file.
std::string WithExtension(std::string path) {
    if (SplitPath(path).ext.empty()) path += ".BLD";
    return path;
}

}  // namespace

int RunImport(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    const Arguments args = ParseArguments(argv,
                                          {{"--layer", true},
                                           {"--distinct-levels", false},
                                           {"--explode", false},
                                           {"--unit", true},
                                           {"--normalise", false}},
                                          1, 2);
    const std::string dxf = ProgramPathOf(args.positional[0]);
    const std::string drawing =
        args.positional.size() > 1 ? WithExtension(ProgramPathOf(args.positional[1])) : "";
    std::vector<LayerChoice> layers = ParseLayerChoices(args);
    std::optional<double> unit;
    if (args.Has("--unit")) {
        unit = ParseReal(Cp(args.Value("--unit")), Exponent::NotAllowed);
        if (!unit || *unit <= 0)
            UsageError(Cp("--unit erwartet eine Zahl: ") + Cp(args.Value("--unit")));
    }
    StartInstallation(args);
    if (!FileExistsAt(dxf)) Fail(Cp("Datei nicht gefunden: ") + dxf);

    CommandLineImportQuestions questions(args, std::move(layers), unit, files);
    // The import reads drawing headers over the installation record's templates.
    const InstallInfoGuard keepInstallInfo;
    ImportResult result;
    try {
        result = hp::RunImport(ImportRequest{dxf, drawing, nullptr}, questions);
    } catch (const ProgramEnd&) {
        // A write error ends the import as the program's end; its text was the last line.
        if (FatalErrorCode() == 0 && files.DiskErrorLine().empty() && RunTimeErrorCode() == 0)
            Fail(questions.failure.empty() ? questions.lastLine : questions.failure);
        throw;
    }
    // The line of what was left out is a warning: on stderr, with or without progress,
    // and whole (the screen cuts it to the window).
    if (result.outcome != ImportOutcome::Stopped) {
        const std::string losses = result.losses.Line(std::string::npos);
        if (!losses.empty()) WarningLine(losses);
    }
    if (result.outcome == ImportOutcome::Written) {
        ProgressLine(ConversionFinishedText());
        return BatchOk;
    }
    if (result.outcome == ImportOutcome::NothingTakenOver) Fail(NothingTakenOverText());
    if (questions.usageError) UsageError(questions.failure);
    Fail(questions.failure.empty() ? Cp("Auftrag abgebrochen") : questions.failure);
}

}  // namespace hp::batch
