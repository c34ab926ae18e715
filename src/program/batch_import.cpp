// hilfsprogramme import IN.DXF [DRAWING]: the import of main menu entry 3, its questions
// answered from the command line.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxfin/dwg_input.h"
#include "dxfin/generation.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/section_parser.h"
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

class CommandLineImportQuestions final : public ImportQuestions {
  public:
    CommandLineImportQuestions(const Arguments& args, std::vector<LayerChoice> layers,
                               std::optional<double> unit, std::string drawing)
        : args_(args), layers_(std::move(layers)), unit_(unit), drawing_(std::move(drawing)) {}

    // Why the import did not end well (CP437), and whether that is a usage error.
    std::string failure;
    bool usageError = false;
    std::string lastLine;  // the last progress line (the write error's text)

    bool AskDxfFileName(std::string&) override { return true; }
    bool AskExplodeBlocks() override { return args_.Has("--explode"); }
    void MapLayers(int count) override {
        layersMapped_ = true;
        for (const LayerChoice& choice : layers_) {
            bool found = false;
            for (int n = 1; n <= count; ++n) {
                LayerEntry& e = LayerMap().Entry(n);
                if (e.name != choice.name) continue;
                e.level = choice.level;
                found = true;
            }
            if (!found) Refuse("Layer " + choice.name + " nicht in der LAYER-Tabelle");
        }
    }
    double AskBaseUnit(double proposal, double, double low, double high) override {
        // The last question before anything is written: a drawing that exists stops the
        // import here, before its macros are written.
        target_ = drawing_.empty() ? ProposedDrawingFileName() : drawing_;
        if (!args_.Has("--force") && FileExistsAt(target_)) Refuse(OutputExists(target_));
        if (!layers_.empty() && !layersMapped_) Refuse("Die DXF-Datei hat keine LAYER-Tabelle");
        if (!unit_) return proposal;
        if (*unit_ < low || *unit_ > high) {
            char range[96];
            std::snprintf(range, sizeof range, " (%g ... %g)", low, high);
            Refuse(Cp("Basis-Einheit außerhalb des Bereichs") + range);
            return proposal;
        }
        return *unit_;
    }
    bool AskNormaliseMacroOrigins() override { return args_.Has("--normalise"); }
    bool AskDrawingFileName(std::string& name) override {
        if (!drawing_.empty()) name = drawing_;
        target_ = name;
        return true;
    }
    bool AskOverwriteDrawing() override {
        if (args_.Has("--force")) return true;
        Refuse(OutputExists(target_));
        return false;
    }
    bool AskOverwriteLibraryDir(std::string_view baseName) override {
        if (args_.Has("--force")) return true;
        Refuse("Pfad " + std::string(baseName) + Cp(" existiert schon (--force überschreibt ") +
               Cp("seine Dateien)"));
        return false;
    }
    void ReportLibraryDirFailed(std::string_view dir) override {
        failure = "Pfad " + std::string(dir) + " kann nicht angelegt werden";
    }
    // Access denied, write protection, drive not ready: no one to wait for.
    bool AskAbortAfterOpenError(int code) override {
        failure = GenerationErrorText(code);
        return true;
    }
    void ReportDrawingNotCreated() override {
        failure = "Datei kann nicht erzeugt werden: " + RealName(target_);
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
    void ShowFreeMemory(int64_t) override {}
    void BeginLimits() override { ProgressLine("Bestimmung der Grenzen"); }
    void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) override {
        char line[200];
        std::snprintf(line, sizeof line, "Xmin:%8.3f Ymin: %8.3f", min.x, min.y);
        ProgressLine(line);
        std::snprintf(line, sizeof line, "Xmax:%8.3f Ymax: %8.3f", max.x, max.y);
        ProgressLine(line);
        if (threeD) ProgressLine(Cp("Zeichnung enthält Z-Koordinaten oder 3D-Elemente !"));
    }
    void LineError(std::string_view message) override {
        std::string m(message);
        const std::string esc = "  <Esc>";
        if (m.size() >= esc.size() && m.compare(m.size() - esc.size(), esc.size(), esc) == 0)
            m.resize(m.size() - esc.size());
        failure = m;
    }
    // The line of what was left out is a warning: on stderr, with or without progress,
    // and whole (the screen cuts it to the window).
    void ImportFinished(std::string_view) override {
        finished = true;
        WarnOfLosses();
        ProgressLine("Konversion beendet");
    }
    void NothingTakenOver(std::string_view) override {
        WarnOfLosses();
        failure = NothingTakenOverText();
    }
    void ImportCancelled() override {}

    bool finished = false;

  private:
    static void WarnOfLosses() {
        const std::string line = DxfImport().losses.Line(std::string::npos);
        if (!line.empty()) WarningLine(line);
    }
    // A question whose answer the command line does not give: the import stops before it
    // writes anything more.
    void Refuse(std::string message) {
        if (failure.empty()) {
            failure = std::move(message);
            usageError = true;
        }
        ImportAborted() = true;
    }

    const Arguments& args_;
    std::vector<LayerChoice> layers_;
    std::optional<double> unit_;
    std::string drawing_;        // "" for the proposal
    std::string target_;         // the drawing file being written
    bool layersMapped_ = false;  // the file's LAYER table was met
};

// The drawing name as the generation proposes it when none is given: beside the DXF file.
std::string WithExtension(std::string path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".BLD";
    return path;
}

}  // namespace

int RunImport(const std::vector<std::string>& argv) {
    const Arguments args = ParseArguments(
        argv, {{"--layer", true}, {"--explode", false}, {"--unit", true}, {"--normalise", false}},
        1, 2);
    const std::string dxf = ProgramPathOf(args.positional[0]);
    const std::string drawing =
        args.positional.size() > 1 ? WithExtension(ProgramPathOf(args.positional[1])) : "";
    std::vector<LayerChoice> layers = ParseLayerChoices(args);
    std::optional<double> unit;
    if (args.Has("--unit")) {
        unit = ParseReal(Cp(args.Value("--unit")));
        if (!unit || *unit <= 0)
            UsageError(Cp("--unit erwartet eine Zahl: ") + Cp(args.Value("--unit")));
    }
    StartInstallation(args);
    if (!FileExistsAt(dxf)) Fail(Cp("Datei nicht gefunden: ") + dxf);

    CommandLineImportQuestions questions(args, std::move(layers), unit, drawing);
    // The import reads drawing headers over the installation record's templates.
    const InstallInfoGuard keepInstallInfo;
    SetImportQuestions(&questions);
    try {
        ImportDrawingFile(dxf, WarningLine);
    } catch (const ProgramEnd&) {
        SetImportQuestions(nullptr);
        // A write error ends the import as the program's end; its text was the last line.
        if (FatalErrorCode() == 0 && DiskErrorReport().empty() && RunTimeErrorCode() == 0)
            Fail(questions.failure.empty() ? questions.lastLine : questions.failure);
        throw;
    }
    SetImportQuestions(nullptr);
    if (questions.finished) return BatchOk;
    if (questions.usageError) UsageError(questions.failure);
    Fail(questions.failure.empty() ? Cp("Auftrag abgebrochen") : questions.failure);
}

}  // namespace hp::batch
