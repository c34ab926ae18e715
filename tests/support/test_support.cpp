/*
 * Gives tests temporary directories, files and mounts, and scoped changes to the process's
 * environment, working directory and alarm. The scope classes make their change in the constructor
 * and undo it in the destructor, so nested ones unwind in reverse order. Environment, working
 * directory and the SIGALRM handler belong to the whole process, so tests running in parallel
 * threads would disturb each other.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace hp::test {

namespace {

// Runs as a signal handler, so it uses only write and _exit, which POSIX allows there. _exit runs
// no destructors: temporary directories and mounts of the test stay behind.
void DeadlinePassed(int) {
    static const char kMessage[] = "\n*** test deadline passed: an operation waits for good\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(124);
}

}  // namespace

// A process has one alarm. A second Deadline inside the scope of the first replaces it, and its
// end cancels both.
Deadline::Deadline(unsigned seconds) {
    std::signal(SIGALRM, DeadlinePassed);
    alarm(seconds);
}

Deadline::~Deadline() {
    // The alarm is cancelled first, because SIGALRM under the default action would kill the
    // process.
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

void WriteZeroFile(const std::string& path, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

size_t PeakMemoryBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark and never falls when
    // memory is freed.
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

bool MemoryFiguresMeaningful() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/hp-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
    const std::filesystem::path p = std::filesystem::path(path_) / std::string(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return p.string();
}

std::string TempDir::MakeDir(std::string_view name) const {
    const std::filesystem::path p = std::filesystem::path(path_) / std::string(name);
    std::filesystem::create_directories(p);
    return p.string();
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied before setenv, which may invalidate getenv's pointer.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

size_t EntryCount(const std::string& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// fresh_ is declared before path_, so its directory exists here, and it is removed only after the
// destructor has unmounted.
Tmpfs::Tmpfs(const char* size, const std::string& over)
    : path_(over.empty() ? fresh_.Path() : over) {
    if (geteuid() != 0) return;
    namespace fs = std::filesystem;
    // The files of the directory wait in the fresh directory while the tmpfs is mounted.
    const fs::path aside = fs::path(fresh_.Path()) / "aside";
    if (!over.empty()) fs::copy(over, aside, fs::copy_options::recursive);
    // The mount hides the files of the directory, hence the copy made before it. The hidden
    // originals reappear after unmounting.
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, size) == 0;
    if (mounted_ && !over.empty()) fs::copy(aside, over, fs::copy_options::recursive);
}

Tmpfs::~Tmpfs() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

void Tmpfs::Fill(const std::string& name, size_t leave) const {
    struct statvfs vfs {};
    if (statvfs(path_.c_str(), &vfs) != 0) throw std::runtime_error("no statvfs of " + path_);
    const size_t free = static_cast<size_t>(vfs.f_bavail) * vfs.f_frsize;
    std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    const std::string block(4096, 'F');
    // Writes whole blocks only: with 65536 bytes free and leave 5000 it writes 14 blocks, 57344
    // bytes, and 8192 stay free.
    for (size_t n = 0; n + leave + block.size() <= free; n += block.size()) out << block;
}

std::vector<std::string> EntryNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool PeersRequired() {
    const char* env = std::getenv("HP_REQUIRE_PEERS");
    return env != nullptr && std::string_view(env) == "1";
}

}  // namespace hp::test
