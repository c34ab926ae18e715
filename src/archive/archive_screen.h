#pragma once
// The archive job's window: the questions of ArchiveQuestions on the screen, and the
// menu entry " Archivierung von Zeichnungen".
#include "archive/archive.h"
#include "frame/frame_screen.h"
#include "tui/window.h"

namespace hp {

// The menu entry: the job in its window, for the current drawing (DrawingDir,
// DrawingName) and library (LibraryDir).
void ArchiveDrawing();

// The proposal: the directory named by the command line (ArchiveTargetArg) when it can
// be entered, by its full name, else the drawing directory; the macros go into the
// subdirectory named after the drawing. Both normalised.
ArchiveTargetPaths ProposedTargets(const ArchiveRequest& request);

class ArchiveScreen final : public ArchiveQuestions {
  public:
    void NotEnoughMemory() override;
    void Begin() override;
    void End() override;
    void DrawingMissing(const std::string& drawingName) override;
    void ShowSources(const std::string& drawingPath, const std::string& libraryDir) override;
    void ShowMacroCount(size_t count) override;
    bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) override;
    void Cancelled() override;
    void ShowSpace(const TargetSpace& space, bool withLibrary) override;
    bool ConfirmCopy(const CopyPlan& plan) override;
    void NotEnoughSpace() override;
    void FileStarted(const std::string& source, const std::string& target) override;
    OverwriteAnswer AskOverwrite(const std::string& target) override;
    void FileNote(CopyNote note) override;
    void Finished(int copied) override;
    // The file questions as the screen asks them.
    bool AbortAfterOpenError(int code) override { return AskAbortOnStatusLine(code); }
    int ReportDiskError(const DiskError& error) override { return ShowDiskErrorReport(error); }

  private:
    TextWindow window_;
    int copyRow_ = 1;  // the row of the file being copied; its status line is the next
};

}  // namespace hp
