#pragma once
// The DXF export of the current drawing: the target file, and the passes over the drawing:
// the usage of levels and line types (the drawing and the macros it references
// directly), the tables, one BLOCK per directly referenced macro, and the drawing's
// elements. The work asks nothing and shows nothing itself: every question and every
// progress report goes through ExportQuestions, which the screen dialogs of the menu
// entry " Schreiben von DXF-Dateien" implement (ExportDxf), and any other caller can.
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/level_assignment.h"
#include "dxfout/entity_writers.h"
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
enum class ExportResult {
    Written,           // the DXF file is complete
    Cancelled,         // no name, or an existing file is not to be replaced; nothing written
    NotCreated,        // the DXF file could not be created
    DrawingMissing,    // the drawing cannot be opened
    HeaderUnreadable,  // the drawing's header cannot be read
    Aborted,           // a macro is missing or the drawing has a read error; no file left
};

// The questions of an export and its progress, called only while RunDxfExport runs: the
// drawing (DrawingMissing, HeaderUnreadable end it there), the target file (AskTargetName,
// again after TargetNameRefused; ConfirmOverwrite; TargetNotCreated ends it), then the
// four steps in order with EditLayers within Tables, dots within Macros and Elements and
// MacroMissing within Usage or Macros, and last Finished. The export goes on or ends by
// the answers; an implementation says what it has to say in its own way (the screen in
// the export window and in message boxes).
class ExportQuestions {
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
    // The answer holds ".BLD" (in any letter case): said, then the name is asked again.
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
    // A macro file cannot be opened (the name as the reference holds it): the macro and
    // element passes are skipped (their steps are still reported) and the file is thrown
    // away.
    virtual void MacroMissing(const std::string& macroName) = 0;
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
    uint16_t elementCounter = 0;                              // elements written; a dot every 128
    DxfExportContext context;                                 // from the drawing's header
    ElementSequenceWriter elementWriter{DxfExportContext{}};  // of the element pass
    ExportQuestions* questions = nullptr;                     // while an export runs
    // The directory of the target file, locked from the question whether the file exists
    // until it is in place, so that two exports to one file never interleave.
    DirectoryLocks targetLock;
    std::string targetName;  // the DXF file as named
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

// The drawing file of the export: DrawingName + ".BLD" in DrawingDir.
std::string ExportedDrawingPath();

// The work: exports DrawingName in DrawingDir; macros come from LibraryDir. The drawing
// and its macros are only read. The installation record is the same afterwards. Write
// errors, a broken PROLOG.DXF and a lack of memory end the program (fatal errors 101, 100,
// 6); opening files asks the retry question of the guarded opens.
ExportResult RunDxfExport(ExportQuestions& questions);

// The menu action: the export window and its dialogs around RunDxfExport.
void ExportDxf();

}  // namespace hp
