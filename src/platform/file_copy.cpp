// Copying between two open files (the File members declared in file.h): the kernel's
// copy where the two files allow it, a buffer loop where not; the source's modification
// time and permission bits for the copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/file.h"

namespace hp {
namespace {

// Bytes asked of the kernel at a time; it copies less when the file is shorter.
constexpr size_t KernelChunk = size_t{1} << 30;

// The kernel cannot copy between these two files (another kind of file system, an older
// kernel, a file that is no plain file): the bytes go through the buffer instead.
bool KernelCannotCopy(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ||
           err == EBADF || err == EPERM || err == ETXTBSY;
}

}  // namespace

int File::CopyFrom(File& source, char* buffer, size_t bufferSize, uint64_t* bytes) {
    if (bytes) *bytes = 0;
    if (fd_ < 0 || source.fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Read, source.hostPath_)) return fault;
    if (const int fault = InjectedFault(FileOp::Write, hostPath_)) return fault;
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, KernelChunk, 0);
        if (n > 0) {
            const auto done = static_cast<uint64_t>(n);
            source.position_ += done;
            position_ += done;
            total += done;
            continue;
        }
        if (n == 0) {
            if (bytes) *bytes = total;
            return 0;
        }
        if (errno == EINTR) continue;
        if (!KernelCannotCopy(errno) || total != 0) {
            const int err = errno;
            if (bytes) *bytes = total;
            return IoCodeFromErrno(err, hostPath_);
        }
        break;
    }
    // The buffer loop, from where the kernel stopped (nothing copied yet).
    for (;;) {
        size_t got = 0;
        if (const int rc = source.Read(buffer, bufferSize, &got)) return rc;
        if (got == 0) break;
        if (const int rc = Write(buffer, got)) return rc;
        total += got;
        if (bytes) *bytes = total;
    }
    return 0;
}

int File::TakeTimeAndModeOf(const File& source) {
    if (fd_ < 0 || source.fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::SetTime, hostPath_)) return fault;
    struct stat st;
    if (fstat(source.fd_, &st) != 0) return IoCodeFromErrno(errno, source.hostPath_);
    // A file system without permission bits keeps its own; the time must be kept.
    (void)fchmod(fd_, st.st_mode & 0777);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1] = st.st_mtim;
    if (futimens(fd_, times) != 0) return IoCodeFromErrno(errno, hostPath_);
    return 0;
}

}  // namespace hp
