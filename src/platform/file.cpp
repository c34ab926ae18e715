#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files_internal.h"
#include "platform/path_resolution.h"
#include "platform/temporaries.h"

namespace hp {
using namespace files_internal;

namespace {

// Renames without replacing: a file of the name that is there stays, IoAlreadyThere.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return IoAlreadyThere;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return IoCodeFromErrno(errno, to);
#endif
    // Where the file system has no such rename: a second name, then the first one goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return IoAlreadyThere;
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP) return IoCodeFromErrno(errno, to);
    // No links either: the best that is left is to look just before the rename.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return IoAlreadyThere;
    if (::rename(from.c_str(), to.c_str()) != 0) return IoCodeFromErrno(errno, to);
    return 0;
}

}  // namespace

File::File(File&& other) noexcept {
    *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        mode_ = other.mode_;
        hostPath_ = std::move(other.hostPath_);
        tempPath_ = std::move(other.tempPath_);
        targetPath_ = std::move(other.targetPath_);
        replacesExisting_ = other.replacesExisting_;
        committedDev_ = other.committedDev_;
        committedIno_ = other.committedIno_;
        position_ = other.position_;
        other.fd_ = -1;
        other.tempPath_.clear();
        other.position_ = 0;
    }
    return *this;
}

File::~File() {
    Release();
}

void File::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        UnregisterTemporaryFile(tempPath_);
        tempPath_.clear();
    }
    position_ = 0;
}

int File::Open(std::string_view path, OpenMode mode) {
    Release();
    hostPath_ = ResolvePath(path);
    targetPath_.clear();
    mode_ = mode;
    replacesExisting_ = false;
    const bool creating =
        mode == OpenMode::Create || mode == OpenMode::Replace || mode == OpenMode::CreateNew;
    if (const int fault = InjectedFault(creating ? FileOp::Create : FileOp::Open, hostPath_))
        return fault;

    struct stat st;
    const bool exists = stat(hostPath_.c_str(), &st) == 0;
    const int statError = errno;
    if (exists && S_ISDIR(st.st_mode)) return 5;
    // A FIFO, device or socket is no file: it counts as missing and is not opened at all
    // (a FIFO would wait for its other end, a device may act on being opened).
    if (exists && !S_ISREG(st.st_mode)) return 2;
    // A path without a file name (empty, or ending in a separator) names no file.
    if (path.empty() || path.back() == '/' || path.back() == '\\') return 2;
    // Opens never wait: what takes the place of the file between the look above and the
    // open is turned away below.
    constexpr int kFlags = O_CLOEXEC | O_NONBLOCK;
    int fd = -1;
    switch (mode) {
        case OpenMode::Read:
            fd = ::open(hostPath_.c_str(), O_RDONLY | kFlags);
            break;
        case OpenMode::ReadWrite:
            if (!exists) return IoCodeFromErrno(statError, hostPath_);
            // A write-protected file cannot be opened for writing: it counts as missing.
            if (!WritableForUser(st)) return 2;
            fd = ::open(hostPath_.c_str(), O_RDWR | kFlags);
            break;
        case OpenMode::CreateNew: {
            if (exists) return 5;
            const EndingSignalsHeld held;
            fd = ::open(hostPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
            if (fd >= 0) {
                // Kept by Close alone, like the temporary of a Replace file.
                tempPath_ = targetPath_ = hostPath_;
                RegisterTemporaryFile(tempPath_);
            }
            break;
        }
        case OpenMode::Create:
            if (exists && !WritableForUser(st)) return 5;
            fd = ::open(hostPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | kFlags, 0666);
            break;
        case OpenMode::Replace: {
            if (exists && !WritableForUser(st)) return 5;
            targetPath_ = hostPath_;
            struct stat lst;
            if (exists && lstat(hostPath_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
                if (char* real = realpath(hostPath_.c_str(), nullptr)) {
                    targetPath_ = real;
                    free(real);
                }
            }
            const std::string dir = ParentOf(targetPath_);
            const std::string base = LastComponent(targetPath_);
            const std::string pid = std::to_string(getpid());
            SweepDeadReplacements(dir);
            const EndingSignalsHeld held;
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                std::string temp = JoinHost(dir, "." + base + ".~" + pid);
                if (attempt > 0) temp += "-" + std::to_string(attempt);
                temp += "~";
                fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
                if (fd >= 0) {
                    tempPath_ = temp;
                } else if (errno != EEXIST) {
                    break;
                }
            }
            if (fd >= 0) {
                RegisterTemporaryFile(tempPath_);
                if (exists) (void)fchmod(fd, st.st_mode & 07777);
                replacesExisting_ = exists;
            }
            break;
        }
    }
    if (fd < 0) {
        const int err = errno;
        return IoCodeFromErrno(err, mode == OpenMode::Replace ? targetPath_ : hostPath_);
    }
    struct stat opened;
    const int kind = fstat(fd, &opened) != 0 ? 0 : opened.st_mode & S_IFMT;
    if (kind != S_IFREG) {
        fd_ = fd;
        Release();  // closed, and a temporary removed
        return kind == S_IFDIR ? 5 : 2;
    }
    // Reads and writes of a plain file wait as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    position_ = 0;
    if (mode_ == OpenMode::Create && !exists) NoteCreated(hostPath_);
    return 0;
}

int File::Read(void* buffer, size_t n, size_t* got) {
    if (got) *got = 0;
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Read, hostPath_)) return fault;
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t r = ::read(fd_, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            position_ += done;
            if (got) *got = done;
            return IoReadError;
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    position_ += done;
    if (got) *got = done;
    return 0;
}

int File::ReadExact(void* buffer, size_t n) {
    size_t got = 0;
    const int rc = Read(buffer, n, &got);
    if (rc != 0) return rc;
    return got == n ? 0 : IoReadError;
}

int File::Write(const void* buffer, size_t n) {
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Write, hostPath_)) return fault;
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t w = ::write(fd_, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            position_ += done;
            return IoCodeFromErrno(err, hostPath_);
        }
        if (w == 0) {
            position_ += done;
            return IoWriteError;
        }
        done += static_cast<size_t>(w);
    }
    position_ += done;
    return 0;
}

int File::Seek(uint64_t position) {
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Seek, hostPath_)) return fault;
    if (position > static_cast<uint64_t>(INT64_MAX)) return 12;
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return IoCodeFromErrno(errno);
    position_ = position;
    return 0;
}

int File::Size(uint64_t* size) {
    if (size) *size = 0;
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Stat, hostPath_)) return fault;
    struct stat st;
    if (fstat(fd_, &st) != 0) return IoCodeFromErrno(errno);
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return 0;
}

int File::Close() {
    const int rc = Finish();
    return rc != 0 ? rc : Commit();
}

int File::Finish(Sync sync) {
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Close, hostPath_)) {
        Release();  // a Replace file leaves the old file as it was
        return fault;
    }
    int rc = 0;
    // The new contents reach the disk before they take the file's name, so that a crash
    // right after the rename cannot leave a torn or empty file under that name.
    if (sync == Sync::Now && mode_ == OpenMode::Replace && !tempPath_.empty() &&
        ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != EINTR)
        rc = IoCodeFromErrno(errno, hostPath_);
    if (::close(fd_) != 0 && errno != EINTR && rc == 0) rc = IoCodeFromErrno(errno, hostPath_);
    fd_ = -1;
    position_ = 0;
    if (rc != 0) Release();  // the temporary goes
    return rc;
}

int File::Commit() {
    if (fd_ >= 0) return Close();
    if (tempPath_.empty()) return 0;
    int rc = 0;
    if (tempPath_ != targetPath_) {
        if (replacesExisting_) {
            if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
                rc = IoCodeFromErrno(errno, targetPath_);
        } else {
            rc = RenameNoReplace(tempPath_, targetPath_);
        }
    }
    if (rc == 0) {
        struct stat st;
        if (lstat(targetPath_.c_str(), &st) == 0) {
            committedDev_ = static_cast<uint64_t>(st.st_dev);
            committedIno_ = static_cast<uint64_t>(st.st_ino);
        }
        if (!replacesExisting_) NoteCreated(targetPath_);
    } else {
        ::unlink(tempPath_.c_str());
    }
    UnregisterTemporaryFile(tempPath_);
    tempPath_.clear();
    return rc;
}

void File::Uncommit() {
    if (replacesExisting_ || committedIno_ == 0 || !tempPath_.empty()) return;
    struct stat st;
    if (lstat(targetPath_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == committedDev_ &&
        static_cast<uint64_t>(st.st_ino) == committedIno_)
        (void)::unlink(targetPath_.c_str());
    committedIno_ = 0;
}

void File::Discard() {
    // A CreateNew file is its own temporary: Release removes it, and only once, so that a
    // file another run made under the name meanwhile stays.
    const bool created = fd_ >= 0 && mode_ == OpenMode::Create;
    Release();
    if (created) ::unlink(hostPath_.c_str());
}

namespace {

bool SyncRefusedHarmlessly(int error) {
    return error == EINVAL || error == EROFS || error == EINTR;
}

}  // namespace

int SyncPendingFiles(const std::vector<File>& files) {
    // One sync of each file system that holds a temporary: the data of all of them reach
    // the disk in one call, before any takes its name.
    std::vector<dev_t> synced;
    for (const File& f : files) {
        if (!f.Pending()) continue;
        struct stat st;
        if (::stat(f.TemporaryPath().c_str(), &st) != 0) return IoCodeFromErrno(errno);
        if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
        const int fd = ::open(f.TemporaryPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return IoCodeFromErrno(errno, f.TemporaryPath());
        const int rc = ::syncfs(fd);
        const int error = errno;
        ::close(fd);
        if (rc != 0 && !SyncRefusedHarmlessly(error)) return IoCodeFromErrno(error);
        synced.push_back(st.st_dev);
    }
    return 0;
}

void SyncFoldersOf(const std::vector<File>& files) {
    // The renames themselves reach the disk: each folder that received a file once.
    std::vector<std::string> folders;
    for (const File& f : files) {
        const std::string folder = ParentOf(f.TargetPath());
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        folders.push_back(folder);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)::fsync(fd);
        ::close(fd);
    }
}

// ---------------------------------------------------------------------------------------
// Whole files

int ReadWholeFile(std::string_view path, std::string& contents) {
    contents.clear();
    File f;
    if (const int rc = f.Open(path, OpenMode::Read)) return rc;
    uint64_t size = 0;
    if (f.Size(&size) == 0 && size < (uint64_t{1} << 32)) contents.reserve(size);
    char buffer[65536];
    for (;;) {
        size_t got = 0;
        if (const int rc = f.Read(buffer, sizeof buffer, &got)) return rc;
        if (got == 0) break;
        contents.append(buffer, got);
    }
    return f.Close();
}

int WriteWholeFile(std::string_view path, std::string_view contents) {
    File f;
    if (const int rc = f.Open(path, OpenMode::Replace)) return rc;
    if (const int rc = f.Write(contents.data(), contents.size())) {
        f.Discard();
        return rc;
    }
    return f.Close();
}

}  // namespace hp
