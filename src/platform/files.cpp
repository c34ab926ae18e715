#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/paths.h"

namespace hp {
namespace {

// Holds back the ending signals while a file is created and registered for removal: a
// signal that came between the two would leave the new file behind. A held signal arrives
// when the scope ends, with the file registered.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

struct Fault {
    FileOp op;
    std::string suffix;
    int code;
    int times;
};

// A temporary file that a signal must remove. The path is written before `used` is set
// and `used` cleared before the path is touched, so the signal path sees whole paths.
struct TempSlot {
    std::atomic<int> used{0};
    char path[PATH_MAX]{};
};
// Enough for the drawing and the macros of an import that are written before any is put
// in place; a temporary beyond them is still removed by the next run (it carries the pid).
inline constexpr size_t TempSlots = 512;

// The listing of a KnownDirectory: each name by its ASCII lower-case form, the first
// real name in byte order.
struct KnownListing {
    std::string hostDir;
    std::map<std::string, std::string> byFolded;
};

struct FilesState {
    std::vector<Fault> faults;
    TempSlot temps[TempSlots];
    std::vector<KnownListing> known;
    std::vector<std::string> swept;  // directories already freed of dead runs' temporaries
};

// Constant-initialised, so the signal path never meets a first-use initialisation.
constinit FilesState gFilesState{};

FilesState& State() {
    return gFilesState;
}

bool EndsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           EqualIgnoringAsciiCase(s.substr(s.size() - suffix.size()), suffix);
}

// A program path (CP437, "\" or "/") as host text (UTF-8, "/").
std::string ProgramToHost(std::string_view program) {
    return Cp437ToUtf8(ForwardSlashes(program));
}

std::string JoinHost(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

std::string ParentOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host.substr(0, slash);
}

std::string LastComponent(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string CurrentHostDir() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
}

// A relative host path joined to the working directory as it is now.
std::string AbsoluteHost(std::string_view host) {
    if (!host.empty() && host[0] == '/') return std::string(host);
    return JoinHost(CurrentHostDir(), host);
}

KnownListing* FindKnown(const std::string& hostDir) {
    for (KnownListing& k : State().known)
        if (k.hostDir == hostDir) return &k;
    return nullptr;
}

void AddKnownName(KnownListing& k, const std::string& name) {
    auto [it, added] = k.byFolded.emplace(LowerCaseText(name), name);
    if (!added && name < it->second) it->second = name;
}

// A file or directory that the program made at hostPath: the listing of its directory
// follows.
void NoteCreated(const std::string& hostPath) {
    if (State().known.empty()) return;
    if (KnownListing* k = FindKnown(ParentOf(hostPath))) AddKnownName(*k, LastComponent(hostPath));
}

// The entry of dir equal to name ignoring ASCII case, the first in byte order; "" if none.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    if (const KnownListing* k = State().known.empty() ? nullptr : FindKnown(dir)) {
        const auto it = k->byFolded.find(LowerCaseText(name));
        return it == k->byFolded.end() ? std::string() : it->second;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = readdir(d)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (EqualIgnoringAsciiCase(entry, name) && (best.empty() || entry < best))
            best = std::string(entry);
    }
    closedir(d);
    return best;
}

// Whether the user may write the file, from its permission bits alone: the bits of the
// owner, the group or the others, whichever class the user falls in; root may write when
// any write bit is set.
bool WritableForUser(const struct stat& st) {
    const uid_t uid = geteuid();
    if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == getegid();
    if (!inGroup) {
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

uint8_t AttributesOf(std::string_view name, const struct stat& st) {
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= AttrDirectory;
    // ".." is always the plain directory entry that leads up.
    if (name == "..") return attr;
    if (!name.empty() && name[0] == '.') attr |= AttrHidden;
    if (!WritableForUser(st)) attr |= AttrReadOnly;
    return attr;
}

// A host file name as a program name: false when it has no exact CP437 form.
bool HostNameToProgram(std::string_view host, std::string& out) {
    return HostToProgramPath(host, out) && out.find('/') == std::string::npos;
}

// The nearest existing path at or above host ("." or "/" at the end).
std::string NearestExisting(std::string host) {
    struct stat st;
    if (host.empty()) host = ".";
    while (stat(host.c_str(), &st) != 0) {
        if (host == "/" || host == ".") break;
        host = ParentOf(host);
    }
    return host;
}

}  // namespace

int IoCodeFromErrno(int err, std::string_view path) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT: {
            if (path.empty()) return 2;
            const std::string parent = ParentOf(std::string(path));
            struct stat st;
            return (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 2 : 3;
        }
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
            return 5;
        case EBADF:
            return 6;
        case EINVAL:
            return 12;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoWriteError;
        case EROFS:
            return 150;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return 152;
        case EIO:
            return 154;
        default:
            return 162;
    }
}

// Components are resolved from the left: an existing entry by its exact name, else the
// first entry (in byte order) equal ignoring ASCII case; from the first component that
// does not exist on, the rest stays as given. "." is dropped; ".." after a real
// directory (not a symbolic link) takes that directory away again, any other ".." is
// left to the file system.
std::string ResolvePath(std::string_view path) {
    const std::string host = ProgramToHost(path);
    const bool absolute = !host.empty() && host[0] == '/';
    struct Part {
        std::string name;
        bool collapsible;  // an existing real directory: "x/.." is the same as ""
    };
    std::vector<Part> parts;
    auto prefix = [&] {
        std::string s = absolute ? "/" : "";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) s += '/';
            s += parts[i].name;
        }
        return s;
    };
    bool resolving = true;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('/', start);
        if (end == std::string::npos) end = host.size();
        const std::string comp = host.substr(start, end - start);
        start = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (!parts.empty() && parts.back().collapsible) {
                parts.pop_back();
            } else if (!(absolute && parts.empty())) {  // "/.." is "/"
                parts.push_back({comp, false});
            }
            continue;
        }
        if (!resolving) {
            parts.push_back({comp, false});
            continue;
        }
        const std::string dir = prefix();
        std::string name = comp;
        struct stat st;
        bool found = lstat(JoinHost(dir, comp).c_str(), &st) == 0;
        if (!found && errno == ENOENT) {
            const std::string other = FindIgnoringCase(dir, comp);
            if (!other.empty()) {
                name = other;
                found = lstat(JoinHost(dir, name).c_str(), &st) == 0;
            }
        }
        if (!found) resolving = false;
        parts.push_back({name, found && S_ISDIR(st.st_mode)});
    }
    if (!absolute && parts.empty()) return host.empty() ? std::string() : std::string(".");
    return prefix();
}

bool HostToProgramPath(std::string_view host, std::string& out) {
    // "\" is a separator in program paths, so a host name holding one has no program form;
    // nor has a name whose characters would come back as other characters.
    if (host.find('\\') != std::string_view::npos) return false;
    if (!Utf8ToCp437(host, out)) return false;
    return Cp437ToUtf8(out) == host;
}

std::string PathOnDisk(std::string_view path) {
    std::string real;
    if (!HostToProgramPath(ResolvePath(path), real)) real = std::string(path);
    return real;
}

void InjectFault(FileOp op, std::string pathSuffix, int code, int times) {
    if (times == 0) return;
    State().faults.push_back({op, std::move(pathSuffix), code, times});
}

void ClearFaults() {
    State().faults.clear();
}

int InjectedFault(FileOp op, std::string_view hostPath) {
    auto& faults = State().faults;
    if (faults.empty()) return 0;
    // The absolute form ends with the relative one, so both forms are matched.
    const std::string absolute = AbsoluteHost(hostPath);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op != op || !EndsWithIgnoringAsciiCase(absolute, it->suffix)) continue;
        const int code = it->code;
        if (it->times > 0 && --it->times == 0) faults.erase(it);
        return code;
    }
    return 0;
}

void ResetFiles() {
    auto& state = State();
    state.faults.clear();
    for (auto& slot : state.temps) slot.used.store(0);
    state.known.clear();
    state.swept.clear();
}

// ---------------------------------------------------------------------------------------
// Temporaries left by dead runs

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1234" or "1234-5" (the pid and the attempt): the pid, else 0.
pid_t PidOfSuffix(std::string_view suffix) {
    const size_t dash = suffix.find('-');
    const std::string_view pid = suffix.substr(0, dash);
    if (!AllDigits(pid) || pid.size() > 9) return 0;
    if (dash != std::string_view::npos && !AllDigits(suffix.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool ProcessGone(pid_t pid) {
    return pid > 0 && pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the plain files of hostDir whose name gives the pid of a process that no
// longer exists; links are never followed.
template <typename PidOfName>
void SweepDeadTemporaries(const std::string& hostDir, PidOfName pidOf) {
    DIR* d = opendir(hostDir.empty() ? "." : hostDir.c_str());
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        const pid_t pid = pidOf(std::string_view(e->d_name));
        if (pid == 0 || !ProcessGone(pid)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            (void)unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// The temporaries of replaced files: "." + name + ".~" + pid + "~", once per directory.
void SweepDeadReplacements(const std::string& hostDir) {
    auto& swept = State().swept;
    if (std::find(swept.begin(), swept.end(), hostDir) != swept.end()) return;
    swept.push_back(hostDir);
    SweepDeadTemporaries(hostDir, [](std::string_view name) -> pid_t {
        const size_t mark = name.rfind(".~");
        if (name.size() < 5 || name[0] != '.' || name.back() != '~' ||
            mark == std::string_view::npos || mark < 2)
            return 0;
        return PidOfSuffix(name.substr(mark + 2, name.size() - mark - 3));
    });
}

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

void RemoveStaleTemporaries(std::string_view dir, std::string_view stem) {
    const std::string prefix = std::string(stem) + ".";
    SweepDeadTemporaries(ResolvePath(dir), [&prefix](std::string_view name) -> pid_t {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
        return PidOfSuffix(name.substr(prefix.size()));
    });
}

// ---------------------------------------------------------------------------------------
// File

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

int File::Finish() {
    if (fd_ < 0) return IoNotOpen;
    if (const int fault = InjectedFault(FileOp::Close, hostPath_)) {
        Release();  // a Replace file leaves the old file as it was
        return fault;
    }
    int rc = 0;
    // The new contents reach the disk before they take the file's name, so that a crash
    // right after the rename cannot leave a torn or empty file under that name.
    if (mode_ == OpenMode::Replace && !tempPath_.empty() && ::fsync(fd_) != 0 && errno != EINVAL &&
        errno != EROFS && errno != EINTR)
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
    const bool created = fd_ >= 0 && (mode_ == OpenMode::Create || mode_ == OpenMode::CreateNew);
    Release();
    if (created) ::unlink(hostPath_.c_str());
}

// ---------------------------------------------------------------------------------------
// Whole files and text files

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

void TextReader::Start() {
    pos_ = len_ = 0;
    eof_ = false;
    cut_ = false;
    lineNumber_ = 0;
}

int TextReader::Open(std::string_view path) {
    Close();
    buffer_.resize(BufferSize);
    data_ = buffer_.data();
    return file_.Open(path, OpenMode::Read);
}

void TextReader::OpenMemory(std::string_view text) {
    Close();
    data_ = text.data();
    len_ = text.size();
    eof_ = true;  // nothing comes after it
}

bool TextReader::Refill(int* error) {
    pos_ = len_ = 0;
    if (!file_.IsOpen()) {
        eof_ = true;
        return true;
    }
    size_t got = 0;
    if (const int rc = file_.Read(buffer_.data(), buffer_.size(), &got); rc != 0) {
        if (error) *error = rc;
        eof_ = true;
        return false;
    }
    len_ = got;
    if (got == 0) eof_ = true;
    return true;
}

// The bytes of a line are kept up to one past the limit (a CR there may still turn out
// to belong to the line end); the rest is only counted.
bool TextReader::ReadLine(std::string& line, int* error) {
    if (error) *error = 0;
    line.clear();
    cut_ = false;
    const size_t keep = limit_ + 1;
    uint64_t seen = 0;    // bytes of this line so far
    bool lastCr = false;  // the last of them is a CR
    bool ended = false;   // by a line end (else by the end of the text)
    for (;;) {
        if (pos_ == len_) {
            if (eof_) break;
            if (!Refill(error)) return false;
            if (len_ == 0) break;
        }
        const char* start = data_ + pos_;
        const size_t n = len_ - pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', n));
        size_t upto = lf ? static_cast<size_t>(lf - start) : n;
        const auto* eofMark = static_cast<const char*>(std::memchr(start, 26, upto));
        if (eofMark) upto = static_cast<size_t>(eofMark - start);
        if (line.size() < keep) line.append(start, std::min(upto, keep - line.size()));
        if (upto > 0) lastCr = start[upto - 1] == '\r';
        seen += upto;
        if (eofMark) {  // Ctrl-Z ends the text
            eof_ = true;
            pos_ = len_;
            break;
        }
        if (lf) {
            pos_ += upto + 1;
            ended = true;
            break;
        }
        pos_ = len_;
    }
    // At the end of the text a last line without line end is still a line.
    if (!ended && seen == 0) return false;
    const uint64_t length = seen - (lastCr ? 1 : 0);
    if (line.size() > length) line.resize(static_cast<size_t>(length));
    if (length > limit_) {
        line.resize(limit_);
        cut_ = true;
    }
    ++lineNumber_;
    return true;
}

void TextReader::Close() {
    if (file_.IsOpen()) file_.Close();
    data_ = buffer_.empty() ? nullptr : buffer_.data();
    Start();
}

// ---------------------------------------------------------------------------------------
// Directories

namespace {

// Wildcards of one part (name or extension): "?" is any one character, or nothing at the
// end of the part (as a blank-padded DOS name has); "*" any run of characters.
bool MatchPart(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || AsciiLower(pattern[p]) == AsciiLower(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

}  // namespace

// A name and a pattern are each split at their last dot into name part and extension
// ("." and ".." and a name without a dot have an empty extension; a pattern without a dot
// asks for an empty extension, as in DOS). The parts are matched separately, so "*" never
// runs across into the extension: "*.BLD" matches "haus.bld" and "a.b.bld", not
// "haus.bld.bak"; "*.*" matches every name, also those without extension.
bool DosNameMatches(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || name.empty()) return false;
    auto split = [](std::string_view s, std::string_view& base, std::string_view& ext) {
        const size_t dot = (s == "." || s == "..") ? std::string_view::npos : s.rfind('.');
        base = s.substr(0, dot);
        ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    };
    std::string_view pBase, pExt, nBase, nExt;
    split(pattern, pBase, pExt);
    split(name, nBase, nExt);
    return MatchPart(pBase, nBase) && MatchPart(pExt, nExt);
}

int ListDirectory(std::string_view dir, std::string_view pattern, std::vector<DirEntry>& out) {
    out.clear();
    std::string host = ResolvePath(dir);
    if (host.empty()) host = ".";
    if (const int fault = InjectedFault(FileOp::List, host)) return fault;
    DIR* d = opendir(host.c_str());
    if (!d) {
        const int err = errno;
        return err == ENOENT ? 3 : IoCodeFromErrno(err, host);
    }
    struct stat self, root;
    const bool atRoot = fstat(dirfd(d), &self) == 0 && stat("/", &root) == 0 &&
                        self.st_dev == root.st_dev && self.st_ino == root.st_ino;
    std::string name;
    while (const dirent* e = readdir(d)) {
        const std::string_view hostName = e->d_name;
        if (hostName == "." || (hostName == ".." && atRoot)) continue;
        if (!HostNameToProgram(hostName, name) || name.size() > 15) continue;
        if (!DosNameMatches(pattern, name)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;  // e.g. a dangling link
        DirEntry entry;
        entry.name = name;
        entry.attr = AttributesOf(name, st);
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        entry.modified = st.st_mtime;
        out.push_back(std::move(entry));
    }
    closedir(d);
    return 0;
}

int StatFile(std::string_view path, DirEntry& info) {
    info = DirEntry{};
    const std::string host = ResolvePath(path);
    if (const int fault = InjectedFault(FileOp::Stat, host)) return fault;
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return IoCodeFromErrno(host.empty() ? ENOENT : errno, host);
    std::string name;
    if (!HostNameToProgram(LastComponent(host), name)) {
        const std::string given(path);
        const size_t sep = given.find_last_of("/\\");
        name = sep == std::string::npos ? given : given.substr(sep + 1);
    }
    info.attr = AttributesOf(name, st);
    info.name = std::move(name);
    info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info.modified = st.st_mtime;
    return 0;
}

bool SameFile(std::string_view a, std::string_view b) {
    const std::string ha = ResolvePath(a), hb = ResolvePath(b);
    if (ha.empty() || hb.empty()) return false;
    struct stat sa, sb;
    if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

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
    if (host.empty() || lstat(host.c_str(), &st) != 0)
        return IoCodeFromErrno(host.empty() ? ENOENT : errno, host);
    // Directories are not files, and a write-protected file is not erased.
    if (S_ISDIR(st.st_mode)) return 5;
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
    if (lstat(target.c_str(), &tst) == 0) {
        if (tst.st_dev != sst.st_dev || tst.st_ino != sst.st_ino) return 5;  // never overwrites
        // The same file under another letter case: give it the name as written.
        const std::string given = ProgramToHost(to);
        target = JoinHost(ParentOf(target), LastComponent(given));
        if (target == source) return 0;
        if (lstat(target.c_str(), &tst) == 0 &&
            (tst.st_dev != sst.st_dev || tst.st_ino != sst.st_ino))
            return 5;
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        const int err = errno;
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
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return IoCodeFromErrno(errno, host);
    return 0;
}

int GetCurrentDir(std::string& dir) {
    dir.clear();
    const std::string host = CurrentHostDir();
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
        return err == ENOENT ? 3 : IoCodeFromErrno(err, host);
    }
    return 0;
}

// Absolute; the part that exists by its real names (links followed, as the current
// directory reads back), the rest as resolved, with "." and ".." taken lexically.
std::string FullPath(std::string_view path) {
    const std::string host = AbsoluteHost(ResolvePath(path));
    // Split into the longest existing prefix and the rest.
    std::string existing = host;
    std::vector<std::string> rest;
    struct stat st;
    while (existing != "/" && !existing.empty() && stat(existing.c_str(), &st) != 0) {
        rest.push_back(LastComponent(existing));
        existing = ParentOf(existing);
    }
    std::vector<std::string> parts;
    std::string base = existing.empty() ? "/" : existing;
    if (char* real = realpath(base.c_str(), nullptr)) {
        base = real;
        free(real);
    }
    size_t start = 1;
    while (start < base.size()) {
        size_t end = base.find('/', start);
        if (end == std::string::npos) end = base.size();
        parts.push_back(base.substr(start, end - start));
        start = end + 1;
    }
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
        if (it->empty() || *it == ".") continue;
        if (*it == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(*it);
    }
    std::string result;
    for (const auto& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) result = "/";
    std::string program;
    if (HostToProgramPath(result, program)) return program;
    return Cp(result);  // characters without a CP437 form show as "?"
}

int FreeSpace(std::string_view path, uint64_t* freeBytes, uint32_t* unitBytes) {
    if (freeBytes) *freeBytes = 0;
    if (unitBytes) *unitBytes = 0;
    const std::string host = NearestExisting(ResolvePath(path));
    if (const int fault = InjectedFault(FileOp::FreeSpace, host)) return fault;
    struct statvfs vfs;
    if (statvfs(host.c_str(), &vfs) != 0) return IoCodeFromErrno(errno, host);
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeBytes) *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;
    if (unitBytes) *unitBytes = static_cast<uint32_t>(std::min<uint64_t>(unit, UINT32_MAX));
    return 0;
}

int DeviceOf(std::string_view path, uint64_t* device) {
    if (device) *device = 0;
    const std::string host = NearestExisting(ResolvePath(path));
    if (const int fault = InjectedFault(FileOp::Stat, host)) return fault;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return IoCodeFromErrno(errno, host);
    if (device) *device = static_cast<uint64_t>(st.st_dev);
    return 0;
}

std::string GetEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? Cp(value) : std::string();
}

// ---------------------------------------------------------------------------------------
// Directory locks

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
    ::close(fd);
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

// ---------------------------------------------------------------------------------------
// Known directories

KnownDirectory::KnownDirectory(std::string_view dir) : hostDir_(ResolvePath(dir)) {
    DIR* d = opendir(hostDir_.empty() ? "." : hostDir_.c_str());
    if (!d) return;
    KnownListing listing{hostDir_, {}};
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") AddKnownName(listing, std::string(name));
    }
    closedir(d);
    State().known.push_back(std::move(listing));
    listed_ = true;
}

KnownDirectory::~KnownDirectory() {
    if (!listed_) return;
    auto& known = State().known;
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
        if (it->hostDir == hostDir_) {
            known.erase(std::next(it).base());
            return;
        }
    }
}

bool KnownDirectory::Holds(std::string_view name) const {
    const KnownListing* k = listed_ ? FindKnown(hostDir_) : nullptr;
    return !k || k->byFolded.count(LowerCaseText(name)) != 0;
}

// ---------------------------------------------------------------------------------------
// Temporary files

// Registered paths are kept absolute, as the signal path needs them.
void RegisterTemporaryFile(const std::string& hostPath) {
    if (hostPath.empty()) return;
    const std::string path = AbsoluteHost(hostPath);
    if (path.size() >= PATH_MAX) return;
    for (auto& slot : State().temps) {
        if (slot.used.load() != 0) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(1);
        return;
    }
}

void UnregisterTemporaryFile(const std::string& hostPath) {
    const std::string path = AbsoluteHost(hostPath);
    for (auto& slot : State().temps) {
        if (slot.used.load() != 0 && (path == slot.path || hostPath == slot.path)) {
            slot.used.store(0);
            return;
        }
    }
}

// Runs in signal handlers: only unlink() and lock-free atomics, nothing allocated.
void RemoveTemporaryFilesFromSignal() {
    for (auto& slot : gFilesState.temps) {
        if (slot.used.load() != 0) {
            ::unlink(slot.path);
            slot.used.store(0);
        }
    }
}

}  // namespace hp
