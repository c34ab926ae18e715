#pragma once
// One open file with the DOS semantics the program relies on, on POSIX.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_codes.h"

namespace hp {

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
    // With Sync::Later, Finish only closes: the caller syncs all its files at once with
    // SyncPendingFiles before it commits them.
    enum class Sync : uint8_t { Now, Later };
    int Finish(Sync sync = Sync::Now);
    int Commit();
    // Commit undone for a file that replaced nothing: the new file is removed again (only
    // while it is still the one this File put there).
    void Uncommit();
    // Finished and waiting for Commit; whether it will replace an existing file.
    bool Pending() const { return fd_ < 0 && !tempPath_.empty(); }
    bool ReplacesExisting() const { return replacesExisting_; }
    const std::string& TargetPath() const { return targetPath_; }   // host path
    const std::string& TemporaryPath() const { return tempPath_; }  // host path, while pending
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

// The files finished with File::Sync::Later, before they are committed: one sync of each
// file system that holds their temporaries (0, or the IoCode of the failure).
int SyncPendingFiles(const std::vector<File>& files);
// After they are committed: each folder that received one is synced once, so that the
// new names reach the disk too.
void SyncFoldersOf(const std::vector<File>& files);

// Whole-file helpers.
int ReadWholeFile(std::string_view path, std::string& contents);
int WriteWholeFile(std::string_view path, std::string_view contents);  // replaced safely

}  // namespace hp
