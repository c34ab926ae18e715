#pragma once
// Files with the DOS semantics the program relies on, on POSIX. Every path given here is
// CP437 text; "\" counts as "/", and each component is resolved exactly first, else by
// the first entry equal ignoring ASCII case. Every operation reports an IoCode value
// (0 = success, see IoCodeFromErrno).
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hp {

// Host error number -> IoCode: ENOENT 2 (3 when a directory of the path is missing),
// ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EISDIR/EEXIST 5, EBADF 6, EINVAL 12,
// ENOSPC/EDQUOT/EFBIG 101, EROFS 150, ENXIO/ENODEV/ENOMEDIUM 152, EIO 154, other 162;
// 0 gives 0. path is the host path of the failed operation (for telling 2 from 3).
int IoCodeFromErrno(int err, std::string_view path = {});

inline constexpr int IoReadError = 100;  // short or failed read
inline constexpr int IoWriteError = 101;
inline constexpr int IoNotOpen = 103;  // an operation on a File that is not open
// A new file was to be put in place, but a file of its name appeared meanwhile (it stays).
inline constexpr int IoAlreadyThere = 80;

// The host path (UTF-8, "/" separators) that a program path names: existing components
// by their real names, the rest as given.
std::string ResolvePath(std::string_view path);
// Host path (UTF-8) back to a program path (CP437); false when not representable.
bool HostToProgramPath(std::string_view host, std::string& out);
// A program path as a message names it: the components that exist by their names on disk,
// the rest as given (the path itself when its real form has no program form). A job that
// upper-cased a path the user gave still names the file the user knows.
std::string PathOnDisk(std::string_view path);

// Fault injection for tests: the next `times` operations `op` on a path whose resolved
// form (relative or absolute) ends with pathSuffix, ignoring ASCII case, fail with code
// (times < 0: always), without touching the disk.
//   Open: File::Open Read/ReadWrite; Create: File::Open Create/Replace; Read, Write,
//   Seek, Close: the File operations; Stat: StatFile, FileExistsAt, DirectoryExists,
//   DeviceOf, File::Size; List: ListDirectory; CurrentDir: GetCurrentDir (on the
//   working directory); the others their namesakes.
enum class FileOp {
    Open,
    Create,
    Read,
    Write,
    Close,
    Delete,
    Rename,
    MakeDir,
    ChangeDir,
    List,
    Seek,
    Stat,
    SetTime,
    FreeSpace,
    CurrentDir
};
void InjectFault(FileOp op, std::string pathSuffix, int code, int times = -1);
void ClearFaults();
// The injected code for this operation on this host path, or 0 (consumes one use).
int InjectedFault(FileOp op, std::string_view hostPath);
// Tests: forget the faults and the registered temporary files (nothing is removed).
void ResetFiles();

enum class OpenMode {
    Read,       // existing file, reading only
    ReadWrite,  // existing file; a file without write permission counts as missing (2)
    Create,     // new or emptied file, written in place
    Replace,    // new file written to a temporary beside it; Close renames it over the
                // old one (keeping its permission bits), Discard (or destruction without
                // Close) removes it and leaves the old file as it was. When no file of
                // the name was there at the open, Close never replaces one that appeared
                // meanwhile: it gives IoAlreadyThere and removes the temporary.
    CreateNew,  // a file that is not there yet (5 when it is), written under its name and
                // kept only by Close: Discard, destruction without Close and a signal
                // remove it
};
// Create and Replace refuse an existing file without write permission (5), like a
// write-protected file; a directory gives 5 in every mode. A FIFO, device or socket
// counts as missing (2) in every mode and is never opened; no open waits.

class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    int Open(std::string_view path, OpenMode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to n bytes; *got receives the count. A read that fails gives 100.
    int Read(void* buffer, size_t n, size_t* got);
    // Reads exactly n bytes or fails with 100.
    int ReadExact(void* buffer, size_t n);
    int Write(const void* buffer, size_t n);
    int Seek(uint64_t position);
    uint64_t Position() const { return position_; }
    int Size(uint64_t* size);
    // Closes; a Replace file is renamed over its target here.
    int Close();
    // A Replace file in two steps, for outputs that must appear together: Finish puts the
    // contents on the disk and closes the file, still under its temporary name; Commit
    // then puts it in place (what Close would have done). Discard removes the temporary.
    int Finish();
    int Commit();
    // Commit undone for a file that replaced nothing: the new file is removed again (only
    // while it is still the one this File put there).
    void Uncommit();
    // Finished and waiting for Commit; whether it will replace an existing file.
    bool Pending() const { return fd_ < 0 && !tempPath_.empty(); }
    bool ReplacesExisting() const { return replacesExisting_; }
    const std::string& TargetPath() const { return targetPath_; }  // host path
    // Closes and removes what was written: a Replace file leaves the old file as it was,
    // a Create file is deleted; Read and ReadWrite files are only closed.
    void Discard();

    // (file_copy.cpp) Copies the rest of source, from its position, to this file at its
    // position: the kernel copies between the two files where it can, else the bytes go
    // through buffer. *bytes receives the count. Faults: Read on source, Write on this file.
    int CopyFrom(File& source, char* buffer, size_t bufferSize, uint64_t* bytes);
    // (file_copy.cpp) Gives this file the modification time and the permission bits of
    // source (both open). Faults: SetTime on this file.
    int TakeTimeAndModeOf(const File& source);

  private:
    void Release();  // closes; a Replace temporary is removed
    int fd_ = -1;
    OpenMode mode_ = OpenMode::Read;
    std::string hostPath_;    // the file the user names
    std::string tempPath_;    // Replace: the temporary being written
    std::string targetPath_;  // Replace: what the temporary replaces (symbolic links followed)
    bool replacesExisting_ = false;                 // Replace: an old file is there to be kept safe
    uint64_t committedDev_ = 0, committedIno_ = 0;  // the new file, after Commit
    uint64_t position_ = 0;
};

// Whole-file helpers.
int ReadWholeFile(std::string_view path, std::string& contents);
int WriteWholeFile(std::string_view path, std::string_view contents);  // replaced safely

// Text files, from a file or from memory: lines end with CR LF or LF, a byte 26 ends the
// text. A line longer than the reader's limit is cut to it and the rest of it is skipped
// as it streams by, so no line costs more memory than the limit, whatever the input.
// Files are read through a buffer of BufferSize bytes; memory is read in place.
class TextReader {
  public:
    static constexpr size_t BufferSize = 65536;
    // The longest text that a record of the system holds.
    static constexpr size_t DefaultLineLimit = 255;

    explicit TextReader(size_t lineLimit = DefaultLineLimit) : limit_(lineLimit) {}
    int Open(std::string_view path);
    // Reads text that stays where it is until the reader is closed or opened anew.
    void OpenMemory(std::string_view text);
    // false at the end of the text; a failing read sets *error (IoCode) and gives false.
    bool ReadLine(std::string& line, int* error);
    // The last line read was longer than the limit (and was cut).
    bool LineCut() const { return cut_; }
    // The number of the last line read (1 for the first).
    uint64_t LineNumber() const { return lineNumber_; }
    void Close();

  private:
    bool Refill(int* error);  // false on a read error
    void Start();

    File file_;
    std::vector<char> buffer_;
    const char* data_ = nullptr;  // the buffer, or the text in memory
    size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
    bool cut_ = false;
    size_t limit_;
    uint64_t lineNumber_ = 0;
};

// Directory entries. attr: 16 directory, +2 when the name starts with ".", +1 when not
// writable for the user; ".." is always 16 alone (the way up). Names are CP437.
inline constexpr uint8_t AttrReadOnly = 1, AttrHidden = 2, AttrDirectory = 16;
struct DirEntry {
    std::string name;
    uint8_t attr = 0;
    uint64_t size = 0;
    time_t modified = 0;
};
// Entries of dir matching pattern ("*", "?" with DOS rules, case-insensitive; "*.*"
// also matches names without extension). ".." is listed, "." is not; names longer than
// 15 characters or not representable in CP437 are left out. Unsorted. A missing
// directory gives 3; no match gives 0 and no entries.
int ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out);
// Name part and extension (after the last dot) are matched separately: "*" never runs
// into the extension, so "*.BLD" matches "haus.bld" but not "haus.bld.bak"; a "?" also
// matches the end of its part; a pattern without a dot wants no extension.
bool DosNameMatches(std::string_view pattern, std::string_view name);

int StatFile(std::string_view path, DirEntry& info);  // name is the last component
// Whether two paths name one existing file (the same device and inode, links followed).
bool SameFile(std::string_view a, std::string_view b);
bool FileExistsAt(std::string_view path);  // an existing plain file
bool DirectoryExists(std::string_view path);
int DeleteFile(std::string_view path);  // a directory or a write-protected file: 5
// Never overwrites another file (5); renaming to another letter case only is allowed.
// Across file systems: 17.
int RenameFile(std::string_view from, std::string_view to);
int MakeDirectory(std::string_view path);
int SetFileTime(std::string_view path, time_t modified);

// Current directory as a program path (CP437, no trailing "/" except for the root).
int GetCurrentDir(std::string& dir);
int ChangeDir(std::string_view dir);
// The absolute, normalised program path of a path (relative to the current directory).
std::string FullPath(std::string_view path);

// Free bytes for the user and the allocation unit of the file system holding path.
int FreeSpace(std::string_view path, uint64_t* freeBytes, uint32_t* unitBytes);
// The device of the file system holding path ("the drive").
int DeviceOf(std::string_view path, uint64_t* device);

// A directory that, for a while, only this program changes (the target of many new
// files): while the object lives, a name in it that is not there exactly is looked for in
// a listing read when the object was made, instead of in the directory itself. The
// listing follows what the program creates there through these functions.
class KnownDirectory {
  public:
    explicit KnownDirectory(std::string_view dir);
    ~KnownDirectory();
    KnownDirectory(const KnownDirectory&) = delete;
    KnownDirectory& operator=(const KnownDirectory&) = delete;
    // Whether an entry equal to name ignoring ASCII case may be there (true when the
    // directory could not be listed).
    bool Holds(std::string_view name) const;

  private:
    std::string hostDir_;
    bool listed_ = false;
};

// Exclusive locks on the directories a job writes into, so that two runs that would write
// the same files never interleave: Lock waits until no other process holds any of them
// (onWait is called first when it has to wait). The system drops a lock at every end of
// the process, also after a kill. A directory that cannot be locked (a file system
// without locks) is written without one.
class DirectoryLocks {
  public:
    DirectoryLocks() = default;
    ~DirectoryLocks() { Release(); }
    DirectoryLocks(const DirectoryLocks&) = delete;
    DirectoryLocks& operator=(const DirectoryLocks&) = delete;
    DirectoryLocks(DirectoryLocks&& other) noexcept { *this = std::move(other); }
    DirectoryLocks& operator=(DirectoryLocks&& other) noexcept;
    using WaitNote = void (*)(const std::string& dir);
    // Locks each directory once, in the order of device and inode (so that no two runs
    // wait for each other); locks held before are released first.
    void Lock(const std::vector<std::string>& dirs, WaitNote onWait = nullptr);
    // Adds a directory to those held: at once when it is free, else all are released and
    // taken again in order.
    void Add(const std::string& dir, WaitNote onWait = nullptr);
    void Release();

  private:
    std::vector<int> fds_;
    std::vector<std::string> dirs_;  // as asked for
};

// Temporaries of this program that a process left behind when it was killed: in dir, the
// files named stem + "." + pid (and "-n" after it), whose process no longer exists, are
// removed. Symbolic links and other files are left alone.
void RemoveStaleTemporaries(std::string_view dir, std::string_view stem);

// Environment variable as CP437 text ("" when unset).
std::string GetEnvironment(const char* name);

// Files being written that a signal must remove (the import's temporaries and the
// temporaries of files being replaced). Async-signal-safe removal.
// A fixed table of 32 paths; when it is full, a path is not registered. A relative path
// is kept joined to the current directory, so that a signal that comes while the program
// looks into another directory removes the right file.
void RegisterTemporaryFile(const std::string& hostPath);
void UnregisterTemporaryFile(const std::string& hostPath);
void RemoveTemporaryFilesFromSignal();

}  // namespace hp
