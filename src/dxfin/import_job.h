#pragma once
// The DXF import as a job: RunImport reads the DXF file the request names, expands its
// blocks, converts and writes the drawing and the macros. Its work asks the user nothing
// directly: every question and progress event goes to the ImportQuestions passed in (the
// screen dialogs, a batch run's answers from the command line, a test's), and the result
// says what came of it. Texts passed to and returned by the questions are CP437.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxfin/import_losses.h"
#include "frame/file_questions.h"
#include "geom/geometry.h"

namespace hp {

class ByteSource;
struct BaseUnitProposal;
struct LayerMapState;

struct ImportRequest {
    // The DXF file, as named; the outputs are derived from it. A DWG file (known by its
    // version tag, or named *.DWG) is converted to DXF first.
    std::string dxfPath;
    std::string drawingPath;  // the drawing file proposed; "" for the DXF file's name
    // Read instead of the file named by dxfPath (which then only names the outputs).
    ByteSource* source = nullptr;
};

// Where the import is about to write, told once before anything is written.
struct ImportTargets {
    std::string drawingPath;  // the proposal of the drawing name question
    bool writesDrawing = false;
    bool drawingExists = false;
    std::string macroDir;  // the import's library directory
    bool writesMacros = false;
    bool macroDirExists = false;
};

// The file questions: AbortAfterOpenError after a remediable open error of an output
// (true: abort).
class ImportQuestions : public FileQuestions {
  public:
    virtual ~ImportQuestions() = default;

    // "BLOCKS zu Gruppen zerlegen :" -> true for "J".
    virtual bool AskExplodeBlocks() = 0;
    // The levels and line types of the layers read from the LAYER table; false stops.
    virtual bool MapLayers(LayerMapState& layers) = 0;
    // The base unit for the proposal (its unit, factor and allowed range); gives the unit.
    virtual double AskBaseUnit(const BaseUnitProposal& proposal) = 0;
    // "Aufhängepunkte der Macros normieren: " -> true for "J".
    virtual bool AskNormaliseMacroOrigins() = 0;
    // After the last question on the conversion, before any file is written; false stops.
    virtual bool BeforeWriting(const ImportTargets& targets) = 0;
    // Generation: the drawing file name (false: Esc), an existing drawing file (true:
    // overwrite), an existing library directory (true: overwrite its files), a library
    // directory that cannot be created, a file that cannot be created.
    virtual bool AskDrawingFileName(std::string& name) = 0;
    virtual bool AskOverwriteDrawing(std::string_view name) = 0;
    virtual bool AskOverwriteLibraryDir(std::string_view baseName) = 0;
    virtual void ReportLibraryDirFailed(std::string_view dir) = 0;
    virtual void ReportDrawingNotCreated(std::string_view name) = 0;
    // An output refused before anything is written (the message names the file: a DXF
    // name that gives no drawing name, an output that would be the DXF file itself), and
    // a new output that another run made meanwhile (nothing of the import is put in place).
    virtual void ReportOutputRefused(std::string_view message) = 0;
    virtual void ReportOutputAppeared(std::string_view name) = 0;

    // Progress: a line of text (a line break follows), the free memory in bytes, the
    // start of the limits display, the limits, a syntax error (the full message of
    // ReportLineError), the end of the import (waits for a key; with the line that names
    // the entities not taken over, cut to the import window, "" when none).
    virtual void Progress(std::string_view line) = 0;
    // A line that warns but does not stop the import (a DWG file read only in part).
    virtual void Warning(std::string_view line) { Progress(line); }
    virtual void ShowFreeMemory(int64_t bytes) = 0;
    virtual void BeginLimits() = 0;
    virtual void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) = 0;
    virtual void LineError(std::string_view message) = 0;
    virtual void ImportFinished(std::string_view notTakenOver) = 0;
    // The end of an import that kept no element, so that no drawing was written.
    virtual void NothingTakenOver(std::string_view notTakenOver) = 0;
};

enum class ImportOutcome {
    Written,           // the drawing or at least one macro was put in place
    NothingTakenOver,  // the file was read to its end, but no element was kept
    Stopped,           // a question stopped it, an error in the file or an output refused
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Stopped;
    bool drawingWritten = false;
    std::string drawingPath;  // the drawing file written
    std::string macroDir;     // the library directory, when macros were written
    size_t macrosWritten = 0;
    LossTally losses;  // what was left out
    bool limitsKnown = false;
    RealPoint min, max;   // the drawing's extents, when known
    bool threeD = false;  // Z values or 3D elements met
};

ImportResult RunImport(const ImportRequest& request, ImportQuestions& ask);

// The questions of the running import, for the tag reader's line errors only; outside a
// run they answer with the proposals and show nothing.
ImportQuestions& CurrentImportQuestions();
// Binds the questions that line errors reach while the import's pieces run outside
// RunImport (tests of a single section); RunImport binds its own.
class LineErrorQuestionsScope {
  public:
    explicit LineErrorQuestionsScope(ImportQuestions& ask);
    ~LineErrorQuestionsScope();
    LineErrorQuestionsScope(const LineErrorQuestionsScope&) = delete;
    LineErrorQuestionsScope& operator=(const LineErrorQuestionsScope&) = delete;

  private:
    ImportQuestions* saved_;
};

// Tests: every module of the import back to its start state (temporary files removed).
void ResetDxfImportJob();

}  // namespace hp
