#pragma once
// The DXF import as a job: its work (reading, expanding, converting, writing) asks the
// user nothing directly. It calls the ImportQuestions of the running import for each
// question and progress event; the screen dialogs implement them (ScreenImportQuestions,
// each question beside the code that asks it), a batch run or a test supplies its own.
// Texts passed to and returned by the questions are CP437.
#include <cstdint>
#include <string>
#include <string_view>

#include "geom/geometry.h"

namespace hp {

class ImportQuestions {
  public:
    virtual ~ImportQuestions() = default;

    // The DXF file name; false when the user cancelled (Esc).
    virtual bool AskDxfFileName(std::string& name) = 0;
    // "BLOCKS zu Gruppen zerlegen :" -> true for "J".
    virtual bool AskExplodeBlocks() = 0;
    // The layer mapping dialog over the first count entries of the LayerMap.
    virtual void MapLayers(int count) = 0;
    // The base unit: proposal and its factor, the allowed range; gives the unit.
    virtual double AskBaseUnit(double proposal, double factor, double low, double high) = 0;
    // "Aufhängepunkte der Macros normieren: " -> true for "J".
    virtual bool AskNormaliseMacroOrigins() = 0;
    // Generation: the drawing file name (false: Esc), an existing drawing file (true:
    // overwrite), an existing library directory (true: overwrite its files), a library
    // directory that cannot be created, a remediable open error (true: abort), a file
    // that cannot be created.
    virtual bool AskDrawingFileName(std::string& name) = 0;
    virtual bool AskOverwriteDrawing() = 0;
    virtual bool AskOverwriteLibraryDir(std::string_view baseName) = 0;
    virtual void ReportLibraryDirFailed(std::string_view dir) = 0;
    virtual bool AskAbortAfterOpenError(int code) = 0;
    virtual void ReportDrawingNotCreated() = 0;
    // An output refused before anything is written (the message names the file: a DXF
    // name that gives no drawing name, an output that would be the DXF file itself), and
    // a new output that another run made meanwhile (nothing of the import is put in place).
    virtual void ReportOutputRefused(std::string_view message) = 0;
    virtual void ReportOutputAppeared(std::string_view name) = 0;

    // Progress: a line of text (a line break follows), the free memory in bytes, the
    // start of the limits display, the limits, a syntax error (the full message of
    // ReportLineError), the end of the import (waits for a key; with the line that names
    // the entities not taken over, "" when none), the cancelled import.
    virtual void Progress(std::string_view line) = 0;
    virtual void ShowFreeMemory(int64_t bytes) = 0;
    virtual void BeginLimits() = 0;
    virtual void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) = 0;
    virtual void LineError(std::string_view message) = 0;
    virtual void ImportFinished(std::string_view notTakenOver) = 0;
    // The end of an import that kept no element, so that no drawing was written: "Keine
    // Elemente übernommen - keine Zeichnung erzeugt" (NothingTakenOverText), with the
    // line that names what was left out.
    virtual void NothingTakenOver(std::string_view notTakenOver) = 0;
    virtual void ImportCancelled() = 0;
};

// The screen dialogs of the import window.
class ScreenImportQuestions final : public ImportQuestions {
  public:
    bool AskDxfFileName(std::string& name) override;
    bool AskExplodeBlocks() override;
    void MapLayers(int count) override;
    double AskBaseUnit(double proposal, double factor, double low, double high) override;
    bool AskNormaliseMacroOrigins() override;
    bool AskDrawingFileName(std::string& name) override;
    bool AskOverwriteDrawing() override;
    bool AskOverwriteLibraryDir(std::string_view baseName) override;
    void ReportLibraryDirFailed(std::string_view dir) override;
    bool AskAbortAfterOpenError(int code) override;
    void ReportDrawingNotCreated() override;
    void ReportOutputRefused(std::string_view message) override;
    void ReportOutputAppeared(std::string_view name) override;
    void Progress(std::string_view line) override;
    void ShowFreeMemory(int64_t bytes) override;
    void BeginLimits() override;
    void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) override;
    void LineError(std::string_view message) override;
    void ImportFinished(std::string_view notTakenOver) override;
    void NothingTakenOver(std::string_view notTakenOver) override;
    void ImportCancelled() override;
};

// "Keine Elemente übernommen - keine Zeichnung erzeugt" (CP437).
std::string NothingTakenOverText();

// The questions of the running import (the screen's unless a caller set others).
ImportQuestions& CurrentImportQuestions();
void SetImportQuestions(ImportQuestions* questions);  // nullptr: the screen's

// Main menu entry 3: the import window, the file name, the import, the window closed.
void RunDxfImport();
// The import of one DXF file (the window is open). The installation record is put back
// by the caller.
void ImportDxfFile(std::string_view path);
// The same from any byte source; path names the DXF file for the generated files.
class ByteSource;
void ImportDxf(ByteSource& source, std::string_view path);

// Tests: every module of the import back to its start state (temporary files removed).
void ResetDxfImportJob();

}  // namespace hp
