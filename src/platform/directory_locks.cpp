/*
 * Holds flock locks on directories through open descriptors, one for each distinct directory. Lock
 * takes a whole set in device and inode order; Add extends the set and falls back on Lock when
 * waiting with the others held would break that order. The names in dirs_ are kept beside the
 * descriptors in fds_ so that Add can ask for the full set again, and Release empties both.
 */
#include "platform/directory_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/path_resolution.h"

namespace hp {
// The locks held here are released first; the source is then emptied so that its destructor does
// not close descriptors that now belong to this object.
DirectoryLocks& DirectoryLocks::operator=(DirectoryLocks&& other) noexcept {
    if (this != &other) {
        Release();
        fds_ = std::move(other.fds_);
        dirs_ = std::move(other.dirs_);
        other.fds_.clear();
        other.dirs_.clear();
    }
    return *this;
}

void DirectoryLocks::Add(const std::string& dir, WaitNote onWait) {
    const std::string host = ResolvePath(dir);
    const int fd = ::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st, held;
    bool known = fstat(fd, &st) == 0;
    // flock treats a second open of the same directory as a rival even within one process, so a
    // directory already held under another name has to be recognised here, or the wait below would
    // never end.
    for (const int h : fds_)
        if (known && fstat(h, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino)
            known = false;  // held already
    if (!known || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        if (known)
            fds_.push_back(fd);
        else
            ::close(fd);
        if (known) dirs_.push_back(dir);
        return;
    }
    // Busy. When it comes after every folder held (in the order Lock takes them), it is
    // waited for while the others stay held: two runs that wait so can never wait for each
    // other. Otherwise all are taken again in that order.
    const auto after = [&](int h) {
        return fstat(h, &held) == 0 &&
               (held.st_dev != st.st_dev ? held.st_dev < st.st_dev : held.st_ino < st.st_ino);
    };
    // With inodes 10 and 30 held on one device, a busy 40 is waited for here; a busy 20 is not,
    // since 30 comes after it, and 10, 20 and 30 are taken afresh.
    if (std::all_of(fds_.begin(), fds_.end(), after)) {
        if (onWait) onWait(dir);
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd);  // no locks here: written without one
            return;
        }
        fds_.push_back(fd);
        dirs_.push_back(dir);
        return;
    }
    ::close(fd);
    // A copy, because Lock begins with Release, which clears dirs_.
    std::vector<std::string> all = dirs_;
    all.push_back(dir);
    Lock(all, onWait);
}

void DirectoryLocks::Lock(const std::vector<std::string>& dirs, WaitNote onWait) {
    Release();
    dirs_ = dirs;
    struct Target {
        uint64_t dev, ino;
        int fd;
        std::string dir;
    };
    std::vector<Target> targets;
    for (const std::string& dir : dirs) {
        const std::string host = ResolvePath(dir);
        const int fd =
            ::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        const bool known = fstat(fd, &st) == 0;
        const uint64_t dev = known ? static_cast<uint64_t>(st.st_dev) : 0;
        const uint64_t ino = known ? static_cast<uint64_t>(st.st_ino) : 0;
        if (!known || std::any_of(targets.begin(), targets.end(),
                                  [&](const Target& t) { return t.dev == dev && t.ino == ino; })) {
            ::close(fd);
            continue;
        }
        targets.push_back({dev, ino, fd, dir});
    }
    std::sort(targets.begin(), targets.end(), [](const Target& x, const Target& y) {
        return x.dev != y.dev ? x.dev < y.dev : x.ino < y.ino;
    });
    for (const Target& t : targets) {
        // Tried without blocking first, so that onWait hears only of directories that are really
        // busy.
        int rc = ::flock(t.fd, LOCK_EX | LOCK_NB);
        if (rc != 0 && errno == EWOULDBLOCK) {
            if (onWait) onWait(t.dir);
            while ((rc = ::flock(t.fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (rc == 0)
            fds_.push_back(t.fd);
        else
            ::close(t.fd);  // no locks here: written without one
    }
}

void DirectoryLocks::Release() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
    dirs_.clear();
}

}  // namespace hp
