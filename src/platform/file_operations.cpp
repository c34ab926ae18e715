/*
 * Works on files and directories by path instead of through an open file. A program path becomes a
 * host path through ResolvePath, a planted fault can end the operation before its main system
 * call, and errno is turned into the program's own codes. RenameFile and MakeDirectory report the
 * names they made to NoteCreated. The working directory belongs to the whole process, so ChangeDir
 * affects every later relative path.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/fault_injection.h"
#include "platform/files_internal.h"
#include "platform/path_resolution.h"

namespace hp {
namespace files_internal {

// Whether the user may write the file, from its permission bits alone: the bits of the
// owner, the group or the others, whichever class the user falls in; root may write when
// any write bit is set.
bool WritableForUser(const struct stat& st) {
    // The first class that fits decides alone: with mode 0466 the owner gets false, although the
    // group and the others may write.
    const uid_t uid = geteuid();
    if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == getegid();
    if (!inGroup) {
        // The first call only asks for the number of supplementary groups, the second fetches
        // them. If the second fails, got is -1 and the loop does not run.
        const int n = getgroups(0, nullptr);
        if (n > 0) {
            std::vector<gid_t> groups(static_cast<size_t>(n));
            const int got = getgroups(n, groups.data());
            for (int i = 0; i < got && !inGroup; ++i)
                inGroup = groups[static_cast<size_t>(i)] == st.st_gid;
        }
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

}  // namespace files_internal

using namespace files_internal;

namespace {

// The nearest existing path at or above host ("." or "/" at the end).
std::string NearestExisting(std::string host) {
    struct stat st;
    if (host.empty()) host.push_back('.');  // gcc 12 warns falsely on host = "." here
    // Climbs one parent at a time: for "/a/b/c" where only "/a" exists, it tries "/a/b" and then
    // "/a". Stopping at "/" and "." ends the loop even when these cannot be examined either.
    while (stat(host.c_str(), &st) != 0) {
        if (host == "/" || host == ".") break;
        host = ParentOf(host);
    }
    return host;
}

}  // namespace

// Inode numbers are unique only within one file system, so the device must match too. Since stat
// follows links, a symbolic or hard link counts as the same file as its target; a path that cannot
// be examined matches nothing.
bool SameFile(std::string_view a, std::string_view b) {
    const std::string ha = ResolvePath(a), hb = ResolvePath(b);
    if (ha.empty() || hb.empty()) return false;
    struct stat sa, sb;
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A planted fault or a failing stat reads as "not there", so false does not prove that the name is
// free.
bool FileExistsAt(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (host.empty() || InjectedFault(FileOp::Stat, host)) return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (host.empty() || InjectedFault(FileOp::Stat, host)) return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int DeleteFile(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (const int fault = InjectedFault(FileOp::Delete, host)) return fault;
    struct stat st;
    // lstat looks at a symbolic link itself, so a dangling link can be deleted and a link to a
    // directory is not taken for one. An empty host never reaches lstat and leaves no errno, hence
    // ENOENT.
    if (host.empty() || lstat(host.c_str(), &st) != 0)
        return IoCodeFromErrno(host.empty() ? ENOENT : errno, host);
    // Directories are not files, and a write-protected file is not erased.
    if (S_ISDIR(st.st_mode)) return 5;
    // unlink asks only for write permission on the directory, so the file's own protection has to
    // be checked here.
    if (S_ISREG(st.st_mode) && !WritableForUser(st)) return 5;
    if (::unlink(host.c_str()) != 0) return IoCodeFromErrno(errno, host);
    return 0;
}

int RenameFile(std::string_view from, std::string_view to) {
    const std::string source = ResolvePath(from);
    std::string target = ResolvePath(to);
    if (const int fault = InjectedFault(FileOp::Rename, source)) return fault;
    if (const int fault = InjectedFault(FileOp::Rename, target)) return fault;
    struct stat sst, tst;
    if (source.empty() || lstat(source.c_str(), &sst) != 0)
        return IoCodeFromErrno(source.empty() ? ENOENT : errno, source);
    if (target.empty()) return 3;
    // rename would silently replace an existing target, so whatever already bears the name is
    // compared with the source first.
    if (lstat(target.c_str(), &tst) == 0) {
        if (tst.st_dev != sst.st_dev || tst.st_ino != sst.st_ino) return 5;  // never overwrites
        // The same file under another letter case: give it the name as written.
        const std::string given = ProgramToHost(to);
        // Only the last component is taken from the spelling given; the folder stays as resolved.
        // Renaming "haus.bld" to "Haus.bld" thus keeps the folder and changes one letter.
        target = JoinHost(ParentOf(target), LastComponent(given));
        if (target == source) return 0;
        // The rebuilt name has not been looked up yet and may belong to a different file, which
        // must not be overwritten either.
        if (lstat(target.c_str(), &tst) == 0 &&
            (tst.st_dev != sst.st_dev || tst.st_ino != sst.st_ino))
            return 5;
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        const int err = errno;
        // EXDEV means that source and target lie on different file systems, which rename cannot
        // bridge; it gets its own code.
        return err == EXDEV ? 17 : IoCodeFromErrno(err, target);
    }
    NoteCreated(target);
    return 0;
}

int MakeDirectory(std::string_view path) {
    const std::string host = ResolvePath(path);
    if (const int fault = InjectedFault(FileOp::MakeDir, host)) return fault;
    if (host.empty()) return 3;
    if (::mkdir(host.c_str(), 0777) != 0) return IoCodeFromErrno(errno, host);
    NoteCreated(host);
    return 0;
}

int SetFileTime(std::string_view path, time_t modified) {
    const std::string host = ResolvePath(path);
    if (const int fault = InjectedFault(FileOp::SetTime, host)) return fault;
    if (host.empty()) return 2;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = modified;
    // The time is set in whole seconds, so any fraction the file had is dropped.
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return IoCodeFromErrno(errno, host);
    return 0;
}

int GetCurrentDir(std::string& dir) {
    dir.clear();
    const std::string host = CurrentHostDir();
    // Should the failure have left errno at 0, ENOENT stands in, so that the code is not derived
    // from "no error".
    if (host.empty()) return IoCodeFromErrno(errno == 0 ? ENOENT : errno);
    if (const int fault = InjectedFault(FileOp::CurrentDir, host)) return fault;
    // A directory whose name has no CP437 form cannot be named by the program.
    if (!HostToProgramPath(host, dir)) {
        dir.clear();
        return 3;
    }
    return 0;
}

int ChangeDir(std::string_view dir) {
    const std::string host = ResolvePath(dir);
    if (const int fault = InjectedFault(FileOp::ChangeDir, host)) return fault;
    if (host.empty()) return 3;
    if (::chdir(host.c_str()) != 0) {
        const int err = errno;
        // A missing directory gives the same 3 as a path that resolves to nothing.
        return err == ENOENT ? 3 : IoCodeFromErrno(err, host);
    }
    return 0;
}

int FreeSpace(std::string_view path, uint64_t* freeBytes, uint32_t* unitBytes) {
    if (freeBytes) *freeBytes = 0;
    if (unitBytes) *unitBytes = 0;
    // The path need not exist yet: the nearest existing parent stands for the file system that
    // would hold it.
    const std::string host = NearestExisting(ResolvePath(path));
    if (const int fault = InjectedFault(FileOp::FreeSpace, host)) return fault;
    struct statvfs vfs;
    if (statvfs(host.c_str(), &vfs) != 0) return IoCodeFromErrno(errno, host);
    // f_bavail counts in units of f_frsize; the block size serves only when that is 0. With 1000
    // available blocks of 4096 bytes, the result is 4096000.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeBytes) *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    // A unit too large for 32 bits is reported as UINT32_MAX instead of wrapping; the byte count
    // above uses the full value.
    if (unitBytes) *unitBytes = static_cast<uint32_t>(std::min<uint64_t>(unit, UINT32_MAX));
    return 0;
}

int DeviceOf(std::string_view path, uint64_t* device) {
    if (device) *device = 0;
    // As in FreeSpace, a path still to be created gets the device of its nearest existing parent.
    const std::string host = NearestExisting(ResolvePath(path));
    if (const int fault = InjectedFault(FileOp::Stat, host)) return fault;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return IoCodeFromErrno(errno, host);
    if (device) *device = static_cast<uint64_t>(st.st_dev);
    return 0;
}

std::string GetEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which the caller receives as an empty string.
    return value ? Cp(value) : std::string();
}

}  // namespace hp
