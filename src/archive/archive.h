#pragma once
// Archiving (main menu entry " Archivierung von Zeichnungen"): the files of the current
// drawing and every library macro that it references are copied to another directory,
// usually on another file system, after a check of the space there; existing files are
// replaced according to the answers Alle, Keine, Ja and Nein; every copy keeps the date
// and time of its source. A replaced file is replaced only by a complete copy.
//
// The work (RunArchive) asks and reports through ArchiveQuestions; ArchiveScreen
// (archive_screen.h) is the window of the main menu entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/errors.h"

namespace hp {

inline constexpr size_t MaxUsedMacros = 512;
inline constexpr size_t MaxArchiveFiles = 512;
inline constexpr size_t CopyBufferSize = 57344;
// The job does not start with less free memory.
inline constexpr int64_t ArchiveMemoryNeed = 65344;

struct ArchiveTargetPaths {
    std::string drawing;  // where the drawing's files go
    std::string library;  // where its macros go
};

// The space check: bytes needed and available (existing files that would be replaced
// count as available). On one file system drawing and library are counted together and
// the library figures are the same sums.
struct TargetSpace {
    uint64_t need = 0, free = 0;
    uint64_t libraryNeed = 0, libraryFree = 0;
    bool sameDrive = true;
    bool enough = false;
};

enum class OverwriteAnswer { All, None, Yes, No };

// What the job works on.
struct ArchiveRequest {
    std::string drawingDir;   // the drawing: drawingName + ".BLD" in drawingDir, and its
    std::string drawingName;  // other files drawingName.* there
    std::string libraryDir;   // where its macros are
    // The targets proposed (normalised); AskTargets answers with the ones to use.
    ArchiveTargetPaths targets;
};

// What the copy will do, as the job asks to go on with it: the drawing's files (names as
// found in the drawing directory), the macros (upper case, in copy order; a name that is
// no plain file name is never copied), the targets and their space.
struct CopyPlan {
    std::vector<std::string> drawingFiles;
    std::vector<std::string> macroNames;
    ArchiveTargetPaths targets;
    TargetSpace space;
};

enum class ArchiveOutcome {
    Copied,           // every file was gone through (copies that failed: failedSources)
    NotEnoughMemory,  // nothing happened
    DrawingMissing,   // the drawing file cannot be opened
    Cancelled,        // the targets were not given
    NotEnoughSpace,   // the space check failed; nothing copied
    Stopped,          // the plan was not confirmed; nothing copied
};

struct ArchiveResult {
    ArchiveOutcome outcome = ArchiveOutcome::Cancelled;
    int copied = 0;                          // files copied completely
    std::vector<std::string> failedSources;  // the files whose copy failed, in order
};

// What the status line of a file says, in the order met.
enum class CopyNote {
    AccessDenied,     // the target cannot be created: access denied
    DiskFull,         // ... no space
    WriteProtected,   // ... read-only file system
    SourceMissing,    // the source cannot be opened (or names no plain file)
    TargetNotOpened,  // the copy was decided but the target could not be created
    CopyFailed,       // something of this file failed
};

// The questions and reports of the job, and the file questions of its opens.
class ArchiveQuestions : public FileQuestions {
  public:
    virtual ~ArchiveQuestions() = default;
    // Less free memory than ArchiveMemoryNeed: nothing else happens.
    virtual void NotEnoughMemory() = 0;
    // Around everything else of the job.
    virtual void Begin() = 0;
    virtual void End() = 0;
    // The drawing file cannot be opened; the job ends.
    virtual void DrawingMissing(const std::string& drawingName) = 0;
    virtual void ShowSources(const std::string& drawingPath, const std::string& libraryDir) = 0;
    virtual void ShowMacroCount(size_t count) = 0;
    // The targets: the request's proposal in, the answer out (normalised, their
    // directories made with EnsureDirectory). withLibrary: the drawing has macros, so the library
    // target is asked too. False: the user cancelled.
    virtual bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) = 0;
    virtual void Cancelled() = 0;
    virtual void ShowSpace(const TargetSpace& space, bool withLibrary) = 0;
    // After an enough space check: true to copy what the plan says.
    virtual bool ConfirmCopy(const CopyPlan& plan) = 0;
    virtual void NotEnoughSpace() = 0;
    // Each file that is not its own target: its paths, then perhaps the question and the
    // notes of its status line.
    virtual void FileStarted(const std::string& source, const std::string& target) = 0;
    virtual OverwriteAnswer AskOverwrite(const std::string& target) = 0;
    virtual void FileNote(CopyNote note) = 0;
    // The number of files copied.
    virtual void Finished(int copied) = 0;
};

struct ArchiveState {
    std::vector<std::string> usedMacroNames;  // upper case, distinct; sorted once collected
    std::vector<std::string> archiveFiles;    // the drawing's file names, as found
    // The overwrite policy, set at the start of each job.
    bool askEachFile = true;
    bool replaceExisting = true;
    std::vector<char> copyBuffer;  // taken for the copy, released afterwards
};
ArchiveState& Archive();
void ResetArchive();

// The job. The drawing and its macros are only read.
ArchiveResult RunArchive(const ArchiveRequest& request, ArchiveQuestions& questions);

// The answers of the proposals, for tests and benchmarks: the proposed targets (their
// directories made), copy, replace every existing file; reports are ignored.
class ArchiveProposals : public ArchiveQuestions {
  public:
    void NotEnoughMemory() override {}
    void Begin() override {}
    void End() override {}
    void DrawingMissing(const std::string&) override {}
    void ShowSources(const std::string&, const std::string&) override {}
    void ShowMacroCount(size_t) override {}
    bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) override;
    void Cancelled() override {}
    void ShowSpace(const TargetSpace&, bool) override {}
    bool ConfirmCopy(const CopyPlan&) override { return true; }
    void NotEnoughSpace() override {}
    void FileStarted(const std::string&, const std::string&) override {}
    OverwriteAnswer AskOverwrite(const std::string&) override { return OverwriteAnswer::All; }
    void FileNote(CopyNote) override {}
    void Finished(int) override {}
    // No one to ask: an open error stops, a disk error ends with status 1.
    bool AbortAfterOpenError(int) override { return true; }
    int ReportDiskError(const DiskError&) override { return 1; }
};

// The macro names of the drawing's macro references (from record 1 to the end or the
// first read error): upper case, each once, sorted by character code. A 513th distinct
// name ends the program with FatalCode::TooManyMacros.
void CollectUsedMacros(DrawingFile& file);

// Trailing blanks removed, upper-cased, made absolute with "." and ".." resolved (the
// part that exists by its real names).
std::string NormalisePath(std::string_view path);

// The directory can be entered, or it is made (one level). The current directory is the
// same afterwards (fatal error 12 when it cannot be changed back).
bool EnsureDirectory(const std::string& path);

// The allocation unit of the file system holding path, within 512...8192.
uint32_t ClusterSize(std::string_view path);

// Takes the request's drawing files (drawingName with any extension, no backups, no
// directories, the first MaxArchiveFiles by name) into ArchiveFiles and compares the
// space they and the macros of its library need on the targets with the space there.
TargetSpace CheckTargetSpace(const ArchiveRequest& request, const ArchiveTargetPaths& targets);

// One file, following the overwrite policy; copied counts the successful copies. A file
// is never copied onto itself. plainName false: the source names no plain file (a macro
// name with a path in it) and counts as missing.
void CopyOneFile(std::string_view source, std::string_view target, int& copied,
                 ArchiveQuestions& ui, bool plainName = true);

}  // namespace hp
