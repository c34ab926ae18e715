// hilfsprogramme archive DRAWING TARGET [LIBRARY-TARGET]: the archive of main menu
// entry 1, its questions answered from the command line.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/archive_screen.h"
#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "frame/config.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "program/batch.h"
#include "program/command_line.h"

namespace hp::batch {

namespace {

// --replace: how existing target files are met. Unset: not at all (a usage error before
// anything is copied).
enum class ReplacePolicy { Unset, Ask, All, None };

ReplacePolicy PolicyOf(const Arguments& args) {
    if (args.Has("--force")) return ReplacePolicy::All;
    if (!args.Has("--replace")) return ReplacePolicy::Unset;
    const std::string v = args.Value("--replace");
    if (v == "all") return ReplacePolicy::All;
    if (v == "none") return ReplacePolicy::None;
    if (v != "ask") UsageError(Cp("--replace=ask|all|none erwartet: ") + Cp(v));
    // The question needs someone at a terminal to answer it.
    if (isatty(STDIN_FILENO) != 1 || isatty(STDERR_FILENO) != 1)
        UsageError(Cp("--replace=ask braucht ein Terminal"));
    return ReplacePolicy::Ask;
}

// The question of an existing file on the terminal: a line on stderr, the answer a line
// on standard input (end of input: none more).
OverwriteAnswer AskOnTerminal(const std::string& target) {
    for (;;) {
        ProgressEnd();
        const std::string prompt = Cp437ToUtf8(target) + ": " + ArchiveOverwriteQuestion + " ";
        std::fwrite(prompt.data(), 1, prompt.size(), stderr);
        std::fflush(stderr);
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) return OverwriteAnswer::None;
        if (const std::optional<OverwriteAnswer> a = OverwriteAnswerOf(line[0])) return *a;
    }
}

class CommandLineArchiveDialogs final : public ArchiveDialogs {
  public:
    CommandLineArchiveDialogs(ReplacePolicy policy, std::string drawingTarget,
                              std::string libraryTarget)
        : policy_(policy),
          drawingTarget_(std::move(drawingTarget)),
          libraryTarget_(std::move(libraryTarget)) {}

    // Why the job did not end well (CP437), and whether that is a usage error.
    std::string failure;
    bool usageError = false;
    bool finished = false;

    void NotEnoughMemory() override { failure = "Nicht genug Speicher"; }
    void Begin() override {}
    void End() override {}
    void DrawingMissing(const std::string& drawingName) override {
        failure = DrawingMissingText(drawingName);
    }
    void ShowSources(const std::string& drawingPath, const std::string& libraryDir) override {
        ProgressLine("Zeichnung  : " + drawingPath);
        ProgressLine("Bibliothek : " + libraryDir);
    }
    void ShowMacroCount(size_t count) override {
        ProgressLine("Anzahl der verwendeten Macros : " + std::to_string(count));
    }
    bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) override {
        targets.drawing = NormalisePath(drawingTarget_);
        targets.library = NormalisePath(
            libraryTarget_.empty() ? JoinPath(targets.drawing, DrawingName()) : libraryTarget_);
        for (const std::string* dir : {&targets.drawing, &targets.library}) {
            if (dir == &targets.library && !withLibrary) break;
            if (!EnsureDirectory(*dir)) {
                failure = "Pfad kann nicht angelegt werden: " + *dir;
                return false;
            }
        }
        targets_ = targets;
        return true;
    }
    void Cancelled() override {}
    void ShowSpace(const TargetSpace&, bool) override {}
    // Without a policy for existing files, one that exists stops the job before anything
    // is copied. Only files the copy would write count: a macro name with a path in it is
    // never copied.
    bool ConfirmCopy() override {
        if (policy_ != ReplacePolicy::Unset) return true;
        const ArchiveState& s = Archive();
        for (const std::string& name : s.archiveFiles)
            if (!Refuse(JoinPath(targets_.drawing, name))) return false;
        for (const std::string& name : s.usedMacroNames)
            if (IsPlainMacroName(name) && !Refuse(JoinPath(targets_.library, name + ".BLD")))
                return false;
        return true;
    }
    void NotEnoughSpace() override { failure = "Nicht genug Platz auf Ziellaufwerk !"; }
    void FileStarted(const std::string& source, const std::string& target) override {
        source_ = source;
        ProgressLine(source + " -> " + target);
    }
    OverwriteAnswer AskOverwrite(const std::string& target) override {
        switch (policy_) {
            case ReplacePolicy::Ask:
                return AskOnTerminal(target);
            case ReplacePolicy::None:
                return OverwriteAnswer::None;
            default:
                return OverwriteAnswer::All;
        }
    }
    void FileNote(CopyNote note) override {
        // The first file that failed names the job's failure.
        if (note == CopyNote::CopyFailed && failure.empty())
            failure = Cp(CopyNoteText(note)) + ": " + source_;
        else
            ProgressLine(Cp(CopyNoteText(note)));
    }
    void Finished(int copied) override {
        finished = true;
        ProgressLine(std::to_string(copied) + " Dateien kopiert !");
    }

  private:
    // False (and the usage error) when the target exists.
    bool Refuse(const std::string& target) {
        if (!FileExistsAt(target)) return true;
        failure = Cp("Zieldatei schon vorhanden (--replace=all ersetzt, --replace=none ") +
                  Cp("übergeht): ") + target;
        usageError = true;
        return false;
    }

    ReplacePolicy policy_;
    std::string drawingTarget_, libraryTarget_;  // as given (CP437, absolute)
    ArchiveTargetPaths targets_;
    std::string source_;  // the file being copied
};

}  // namespace

int RunArchive(const std::vector<std::string>& argv) {
    const Arguments args = ParseArguments(argv, {{"--replace", true}, {"--library", true}}, 2, 3);
    const ReplacePolicy policy = PolicyOf(args);
    const SplitName drawing = SplitFileName(ProgramPathOf(args.positional[0]), ".BLD");
    const std::string target = ProgramPathOf(args.positional[1]);
    const std::string libraryTarget =
        args.positional.size() > 2 ? ProgramPathOf(args.positional[2]) : "";
    const std::string library = args.Has("--library") ? ProgramPathOf(args.Value("--library")) : "";
    StartInstallation(args);

    DrawingDir() = drawing.dir;
    DrawingName() = drawing.name;
    if (!library.empty()) LibraryDir() = library;
    CommandLineArchiveDialogs dialogs(policy, target, libraryTarget);
    ArchiveDrawing(dialogs);
    if (dialogs.usageError) UsageError(dialogs.failure);
    if (!dialogs.failure.empty() || !dialogs.finished)
        Fail(dialogs.failure.empty() ? Cp("Auftrag abgebrochen") : dialogs.failure);
    return BatchOk;
}

}  // namespace hp::batch
