#pragma once
// The archive job's window: the dialogs of ArchiveDialogs on the screen.
#include <optional>

#include "archive/archive.h"
#include "tui/window.h"

namespace hp {

inline constexpr const char* ArchiveOverwriteQuestion =
    "Zieldatei schon vorhanden! Ersetze :A=Alle,K=Keine,J=Ja,N=Nein ?";
// The answer of a key to that question (A, K, J, N in either case); none for another key.
std::optional<OverwriteAnswer> OverwriteAnswerOf(char key);
// What the status line of a file says for a note (UTF-8).
const char* CopyNoteText(CopyNote note);

class ArchiveScreen final : public ArchiveDialogs {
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
    bool ConfirmCopy() override;
    void NotEnoughSpace() override;
    void FileStarted(const std::string& source, const std::string& target) override;
    OverwriteAnswer AskOverwrite(const std::string& target) override;
    void FileNote(CopyNote note) override;
    void Finished(int copied) override;

  private:
    TextWindow window_;
    int copyRow_ = 1;  // the row of the file being copied; its status line is the next
};

}  // namespace hp
