// hilfsprogramme archive DRAWING TARGET [LIBRARY-TARGET]: the archive of main menu
// entry 1, its questions answered from the command line.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/archive_texts.h"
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

class CommandLineArchiveQuestions final : public ArchiveProposals {
  public:
    CommandLineArchiveQuestions(ReplacePolicy policy, std::string drawingName,
                                UnattendedFileQuestions& files)
        : policy_(policy), drawingName_(std::move(drawingName)), files_(files) {}

    // The answers' own reasons to stop (CP437): a target directory that cannot be made,
    // an existing target without a policy (a usage error).
    std::string pathFailure;
    std::string refusal;

    void ShowSources(const std::string& drawingPath, const std::string& libraryDir) override {
        ProgressLine(SourceDrawingLabel + drawingPath);
        ProgressLine(SourceLibraryLabel + libraryDir);
    }
    void ShowMacroCount(size_t count) override {
        ProgressLine(MacroCountLabel + std::to_string(count));
    }
    // The targets of the command line; without a library target the macros go into the
    // subdirectory named after the drawing.
    bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) override {
        targets.drawing = NormalisePath(targets.drawing);
        targets.library = NormalisePath(
            targets.library.empty() ? JoinPath(targets.drawing, drawingName_) : targets.library);
        for (const std::string* dir : {&targets.drawing, &targets.library}) {
            if (dir == &targets.library && !withLibrary) break;
            if (!EnsureDirectory(*dir)) {
                pathFailure = std::string(PathNotMadeText) + ": " + *dir;
                return false;
            }
        }
        return true;
    }
    // Without a policy for existing files, one that exists stops the job before anything
    // is copied. Only files the copy would write count: a macro name with a path in it is
    // never copied.
    bool ConfirmCopy(const CopyPlan& plan) override {
        if (policy_ != ReplacePolicy::Unset) return true;
        for (const std::string& name : plan.drawingFiles)
            if (!Refuse(JoinPath(plan.targets.drawing, name))) return false;
        for (const std::string& name : plan.macroNames)
            if (IsPlainMacroName(name) &&
                !Refuse(JoinPath(plan.targets.library, MacroFileName(name))))
                return false;
        return true;
    }
    void FileStarted(const std::string& source, const std::string& target) override {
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
    // The first file that failed names the job's failure at the end.
    void FileNote(CopyNote note) override {
        if (note == CopyNote::CopyFailed && !failedBefore_)
            failedBefore_ = true;
        else
            ProgressLine(Cp(CopyNoteText(note)));
    }
    void Finished(int copied) override { ProgressLine(CopiedText(copied)); }

    // The run's file answers: an open error stops, a disk error is recorded.
    bool AbortAfterOpenError(int code) override { return files_.AbortAfterOpenError(code); }
    int ReportDiskError(const DiskError& error) override { return files_.ReportDiskError(error); }

  private:
    // False (and the refusal) when the target exists.
    bool Refuse(const std::string& target) {
        if (!FileExistsAt(target)) return true;
        refusal = Cp("Zieldatei schon vorhanden (--replace=all ersetzt, --replace=none ") +
                  Cp("übergeht): ") + target;
        return false;
    }

    ReplacePolicy policy_;
    std::string drawingName_;
    UnattendedFileQuestions& files_;
    bool failedBefore_ = false;
};

}  // namespace

int RunArchive(const std::vector<std::string>& argv, UnattendedFileQuestions& files) {
    const Arguments args = ParseArguments(argv, {{"--replace", true}, {"--library", true}}, 2, 3);
    const ReplacePolicy policy = PolicyOf(args);
    const SplitName drawing = SplitFileName(ProgramPathOf(args.positional[0]), ".BLD");
    const std::string target = ProgramPathOf(args.positional[1]);
    const std::string libraryTarget =
        args.positional.size() > 2 ? ProgramPathOf(args.positional[2]) : "";
    const std::string library = args.Has("--library") ? ProgramPathOf(args.Value("--library")) : "";
    StartInstallation(args);

    ArchiveRequest request;
    request.drawingDir = drawing.dir;
    request.drawingName = drawing.name;
    request.libraryDir = library.empty() ? LibraryDir() : library;
    request.targets.drawing = target;
    request.targets.library = libraryTarget;  // empty: beside the drawing's files
    CommandLineArchiveQuestions questions(policy, drawing.name, files);
    const ArchiveResult result = hp::RunArchive(request, questions);
    switch (result.outcome) {
        case ArchiveOutcome::Copied:
            if (!result.failedSources.empty())
                Fail(Cp(CopyNoteText(CopyNote::CopyFailed)) + ": " + result.failedSources[0]);
            return BatchOk;
        case ArchiveOutcome::NotEnoughMemory:
            Fail(NotEnoughMemoryText);
        case ArchiveOutcome::DrawingMissing:
            Fail(DrawingMissingText(drawing.name));
        case ArchiveOutcome::NotEnoughSpace:
            Fail(NotEnoughSpaceText);
        case ArchiveOutcome::Stopped:
            if (!questions.refusal.empty()) UsageError(questions.refusal);
            break;
        case ArchiveOutcome::Cancelled:
            if (!questions.pathFailure.empty()) Fail(questions.pathFailure);
            break;
    }
    Fail(Cp("Auftrag abgebrochen"));
}

}  // namespace hp::batch
