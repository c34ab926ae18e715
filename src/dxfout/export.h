#pragma once
// The DXF export of the current drawing: the target file, and the passes over the drawing:
// the usage of levels and line types (the drawing and the macros it references
// directly), the tables, one BLOCK per directly referenced macro, and the drawing's
// elements. The work asks nothing and shows nothing itself: every question and every
// progress report goes through ExportQuestions, which the screen dialogs of the menu
// entry " Schreiben von DXF-Dateien" implement (ExportDxf), and any other caller can.
// What is exported comes with the ExportRequest; the ExportResult says how it ended.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "drawing/drawing_file.h"
#include "drawing/level_assignment.h"
#include "dxf/dxf_entity_output.h"
#include "dxf/element_writer.h"
#include "frame/errors.h"

namespace hp {

// The steps of an export, reported in this order as each one begins.
enum class ExportStep {
    Usage,     // finding the levels and line types in use
    Tables,    // the tables (the layer question comes within this step)
    Macros,    // one BLOCK per macro, a dot each
    Elements,  // the drawing's elements, a dot every 128
};

// How an export ended.
enum class ExportOutcome {
    Written,           // the DXF file is complete
    Cancelled,         // no name, or an existing file is not to be replaced; nothing written
    NotCreated,        // the DXF file could not be created, or another one appeared meanwhile
    DrawingMissing,    // the drawing cannot be opened
    HeaderUnreadable,  // the drawing's header cannot be read
    Aborted,           // a macro is missing or the drawing has a read error; no file left
};

// Why an export that did not write its file ended so, beyond its outcome.
enum class ExportStop {
    None,            // Written, DrawingMissing, HeaderUnreadable: the outcome says it all
    NoName,          // Cancelled: the name question was left
    NameRefused,     // Cancelled: the name given (or the last one typed) names a drawing
    NotReplaced,     // Cancelled: the file exists and is not to be replaced
    CannotCreate,    // NotCreated: the file cannot be created
    TargetAppeared,  // NotCreated: another file of the name appeared meanwhile; it stays
    MacroMissing,    // Aborted: a macro file cannot be opened (missingMacro)
    ReadError,       // Aborted: the drawing or a macro has a read error
};

// What the export works on.
struct ExportRequest {
    std::string drawingDir;   // the drawing: drawingName + ".BLD" in drawingDir
    std::string drawingName;  // without path and extension
    std::string libraryDir;   // where the macros are, else beside the drawing (MacroFolders)
    // The DXF file, as it stands; empty: the proposal (the drawing's path with ".DXF") is
    // asked about (AskTargetName).
    std::string target;
    // An existing file of the target's name is replaced without ConfirmOverwrite.
    bool replaceExisting = false;

    // The drawing file: drawingName + ".BLD" in drawingDir.
    std::string DrawingPath() const;
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Cancelled;
    ExportStop stop = ExportStop::None;
    std::string target;         // the DXF file as named, once a name was taken
    std::string missingMacro;   // the first macro that could not be opened
    MacroFolders macroFolders;  // where the macros were looked for
};

// The questions of an export and its progress, called only while RunExport runs: the
// drawing (DrawingMissing, HeaderUnreadable end it there), the target file (AskTargetName,
// again after TargetNameRefused, when the request names none; ConfirmOverwrite unless the
// request replaces; TargetNotCreated ends it), then the
// four steps in order with EditLayers within Tables, dots within Macros and Elements and
// MacroMissing within Usage or Macros, and last Finished. The export goes on or ends by
// the answers; an implementation says what it has to say in its own way (the screen in
// the export window and in message boxes).
// The file questions of its opens come with them.
class ExportQuestions : public FileQuestions {
  public:
    virtual ~ExportQuestions() = default;

    // The drawing file cannot be opened (drawingName without path and extension), or its
    // header cannot be read. The export ends.
    virtual void DrawingMissing(const std::string& drawingName) = 0;
    virtual void HeaderUnreadable() = 0;
    // The DXF file name. name holds the proposal (the drawing's path with ".DXF"), after a
    // refusal the refused name; the answer replaces it and is the path written, as it
    // stands (the export window upper-cases what was typed). false cancels the export.
    virtual bool AskTargetName(std::string& name) = 0;
    // The answer holds ".BLD" (in any letter case) or names the drawing itself: said, then
    // the name is asked again.
    virtual void TargetNameRefused() = 0;
    // The file exists already: true replaces it, false cancels the export.
    virtual bool ConfirmOverwrite(const std::string& name) = 0;
    // The file cannot be created; the export ends.
    virtual void TargetNotCreated(const std::string& name) = 0;
    // The file was not there when the export began, but another one of its name appeared
    // meanwhile: it stays, the export's file is thrown away, the export ends.
    virtual void TargetAppeared(const std::string& name) = 0;
    // The layer names and colours of the levels in use (the in-use flags of Levels() are
    // set). Edits of Levels() go into the file.
    virtual void EditLayers(const LevelUsage& usage) = 0;
    // A macro file cannot be opened (the name as the reference holds it) from the folders
    // searched: the macro and element passes are skipped (their steps are still reported)
    // and the file is thrown away.
    virtual void MacroMissing(const std::string& macroName, const MacroFolders& searched) = 0;
    virtual void Progress(ExportStep step) = 0;
    virtual void ProgressDot() = 0;
    // The passes are over; aborted: the file was thrown away.
    virtual void Finished(bool aborted) = 0;
};

struct DxfExportState {
    DrawingFile drawing;  // the drawing being exported
    bool drawingOpen = false;
    bool exportAborted = false;  // a macro is missing or a pass met a read error
    LevelUsage usage;
    uint16_t elementCounter = 0;                         // elements written; a dot every 128
    DxfExportContext context;                            // from the drawing's header
    DxfEntityOutput entities;                            // what the element writers write into
    std::optional<ElementSequenceWriter> elementWriter;  // of the element pass
    // The directory of the target file, locked from the question whether the file exists
    // until it is in place, so that two exports to one file never interleave.
    DirectoryLocks targetLock;
};
DxfExportState& DxfExport();
// Tests: closes a drawing left open and forgets the state.
void ResetDxfExport();

// Start-up: the level-to-layer table (installation record, LAYERS.DEF) and the exit
// handler (DxfExportExitHandler). Called once per program run.
void InitDxfExport();
// At the program's end: closes a drawing that an export left open and throws away a
// DXF file that was not finished (a file it would have replaced stays as it was).
void DxfExportExitHandler();

// The answers of the proposals, for tests, benchmarks and fuzz targets: the proposed (or
// requested) name, an existing file replaced, the layers as they are; reports are
// ignored.
class ExportProposals : public ExportQuestions {
  public:
    void DrawingMissing(const std::string&) override {}
    void HeaderUnreadable() override {}
    // The proposal once; a refused name is not asked again.
    bool AskTargetName(std::string&) override { return !std::exchange(asked_, true); }
    void TargetNameRefused() override {}
    bool ConfirmOverwrite(const std::string&) override { return true; }
    void TargetNotCreated(const std::string&) override {}
    void TargetAppeared(const std::string&) override {}
    void EditLayers(const LevelUsage&) override {}
    void MacroMissing(const std::string&, const MacroFolders&) override {}
    void Progress(ExportStep) override {}
    void ProgressDot() override {}
    void Finished(bool) override {}
    // No one to ask: an open error stops, a disk error ends with status 1.
    bool AbortAfterOpenError(int) override { return true; }
    int ReportDiskError(const DiskError&) override { return 1; }

  private:
    bool asked_ = false;
};

// The work: exports the requested drawing; macros come from its library. The drawing and
// its macros are only read. The installation record is the same afterwards. Write
// errors, a broken PROLOG.DXF and a lack of memory end the program (fatal errors 101, 100,
// 6); opening files asks the retry question through the questions.
ExportResult RunExport(const ExportRequest& request, ExportQuestions& questions);

}  // namespace hp
