#pragma once
// The import on the screen: main menu entry 3 and the dialogs of the import window that
// answer the import's questions.
#include <cstdint>
#include <string>
#include <string_view>

#include "dxfin/import_job.h"
#include "frame/frame_screen.h"

namespace hp {

// The screen dialogs of the import window (open while they are asked).
class ScreenImportQuestions final : public ImportQuestions {
  public:
    bool AskExplodeBlocks() override;
    bool MapLayers(LayerMapState& layers) override;
    double AskBaseUnit(const BaseUnitProposal& proposal) override;
    bool AskNormaliseMacroOrigins() override;
    bool BeforeWriting(const ImportTargets&) override { return true; }
    bool AskDrawingFileName(std::string& name) override;
    bool AskOverwriteDrawing(std::string_view name) override;
    bool AskOverwriteLibraryDir(std::string_view baseName) override;
    void ReportLibraryDirFailed(std::string_view dir) override;
    // An output's open error in a message box of the import window.
    bool AbortAfterOpenError(int code) override;
    int ReportDiskError(const DiskError& error) override { return ShowDiskErrorReport(error); }
    void ReportDrawingNotCreated(std::string_view name) override;
    void ReportOutputRefused(std::string_view message) override;
    void ReportOutputAppeared(std::string_view name) override;
    void Progress(std::string_view line) override;
    void ShowFreeMemory(int64_t bytes) override;
    void BeginLimits() override;
    void ShowLimits(const RealPoint& min, const RealPoint& max, bool threeD) override;
    void LineError(std::string_view message) override;
    void ImportFinished(std::string_view notTakenOver) override;
    void NothingTakenOver(std::string_view notTakenOver) override;

    uint8_t titleAttr = 112;  // of the window's title and free memory display
};

// Main menu entry 3: the import window, the file name, the import, the window closed.
void RunDxfImport();

// The screen form of the layer mapping: the list of the layers, ten a page; Enter edits
// the current entry, Esc ends.
void LayerMappingDialog(LayerMapState& layers);

}  // namespace hp
