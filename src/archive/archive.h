#pragma once
// Archiving (main menu entry " Archivierung von Zeichnungen"): the files of the current
// drawing and every library macro that it references are copied to another directory,
// usually on another file system, after a check of the space there; existing files are
// replaced according to the answers Alle, Keine, Ja and Nein; every copy keeps the date
// and time of its source. A replaced file is replaced only by a complete copy.
//
// The work asks and reports through ArchiveDialogs; ArchiveScreen (archive_screen.h) is
// the window of the main menu entry.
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

// What the status line of a file says, in the order met.
enum class CopyNote {
    AccessDenied,     // the target cannot be created: access denied
    DiskFull,         // ... no space
    WriteProtected,   // ... read-only file system
    SourceMissing,    // the source cannot be opened (or names no plain file)
    TargetNotOpened,  // the copy was decided but the target could not be created
    CopyFailed,       // something of this file failed
};

// The questions and reports of the job.
class ArchiveDialogs {
  public:
    virtual ~ArchiveDialogs() = default;
    // Less free memory than ArchiveMemoryNeed: nothing else happens.
    virtual void NotEnoughMemory() = 0;
    // Around everything else of the job.
    virtual void Begin() = 0;
    virtual void End() = 0;
    // The drawing file cannot be opened; the job ends.
    virtual void DrawingMissing(const std::string& drawingName) = 0;
    virtual void ShowSources(const std::string& drawingPath, const std::string& libraryDir) = 0;
    virtual void ShowMacroCount(size_t count) = 0;
    // The targets: the proposal in, the answer out (normalised, their directories made
    // with EnsureDirectory). withLibrary: the drawing has macros, so the library target is
    // asked too. False: the user cancelled.
    virtual bool AskTargets(ArchiveTargetPaths& targets, bool withLibrary) = 0;
    virtual void Cancelled() = 0;
    virtual void ShowSpace(const TargetSpace& space, bool withLibrary) = 0;
    // After an enough space check: true to copy.
    virtual bool ConfirmCopy() = 0;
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
    bool noMacros = true;
    // The overwrite policy, set at the start of each job.
    bool askEachFile = true;
    bool replaceExisting = true;
    std::vector<char> copyBuffer;  // taken for the copy, released afterwards
    ArchiveTargetPaths targets;
};
ArchiveState& Archive();
void ResetArchive();

// The menu entry: the job in its window.
void ArchiveDrawing();
// The job with other dialogs.
void ArchiveDrawing(ArchiveDialogs& ui);

// The macro names of the drawing's macro references (from record 1 to the end or the
// first read error): upper case, each once, sorted by character code. A 513th distinct
// name ends the program with FatalCode::TooManyMacros.
void CollectUsedMacros(DrawingFile& file);

// The proposal: the directory named by the command line (ArchiveTargetArg) when it can
// be entered, by its full name, else the drawing directory; the macros go into the
// subdirectory named after the drawing. Both normalised.
ArchiveTargetPaths ProposedTargets();

// Trailing blanks removed, upper-cased, made absolute with "." and ".." resolved (the
// part that exists by its real names).
std::string NormalisePath(std::string_view path);

// The directory can be entered, or it is made (one level). The current directory is the
// same afterwards (fatal error 12 when it cannot be changed back).
bool EnsureDirectory(const std::string& path);

// The allocation unit of the file system holding path, within 512...8192.
uint32_t ClusterSize(std::string_view path);

// Takes the drawing's files (DrawingName with any extension, no backups, no directories,
// the first MaxArchiveFiles by name) into ArchiveFiles and compares the space they and
// the macros need on the targets with the space there.
TargetSpace CheckTargetSpace(const ArchiveTargetPaths& targets);

// Copies the drawing's files and then the macros (in name order) to the targets and
// reports the number copied.
void CopyArchiveFiles(const ArchiveTargetPaths& targets, ArchiveDialogs& ui);

// One file, following the overwrite policy; copied counts the successful copies. A file
// is never copied onto itself. plainName false: the source names no plain file (a macro
// name with a path in it) and counts as missing.
void CopyOneFile(std::string_view source, std::string_view target, int& copied, ArchiveDialogs& ui,
                 bool plainName = true);

}  // namespace hp
