#pragma once
// Shared helpers of the tests: temporary directories and files, the environment.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hp::test {

// A fresh directory under /tmp, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes a file below the directory (creating subdirectories); returns its path.
    std::string Write(std::string_view name, std::string_view contents) const;
    std::string MakeDir(std::string_view name) const;

  private:
    std::string path_;
};

// Changes the working directory for the scope.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();

  private:
    std::string old_;
};

// Sets an environment variable for the scope (unsets it for nullopt), then puts back what
// was there before.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Ends the test program with a message when the scope is not left within `seconds`:
// an operation that would wait for good fails the run instead of hanging it.
class Deadline {
  public:
    explicit Deadline(unsigned seconds);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// A tmpfs of the given size ("size=64k") mounted for the scope, on a fresh directory or
// over an existing one (whose files it then holds in its place). Only root may mount one:
// Mounted() tells whether it is there.
class Tmpfs {
  public:
    explicit Tmpfs(const char* size, const std::string& over = "");
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return path_; }
    // Writes the file `name` in it over all the free space but `leave` bytes.
    void Fill(const std::string& name, size_t leave = 0) const;

  private:
    TempDir fresh_;
    std::string path_;
    bool mounted_ = false;
};

// A file of `size` zero bytes without a line end (sparse: written in no time).
void WriteZeroFile(const std::string& path, size_t size);
// The peak resident memory of the process so far, in bytes.
size_t PeakMemoryBytes();
// Memory figures of the process say something about the program's own use (not under
// AddressSanitizer, whose shadow memory and quarantine dwarf them).
bool MemoryFiguresMeaningful();

// HP_REQUIRE_PEERS=1 (as CI sets it): a test whose peer (ezdxf, rsvg-convert, chromium) is
// missing fails instead of being skipped, so that a missing peer cannot pass unseen.
bool PeersRequired();

std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The number of entries in a directory (without "." and "..").
size_t EntryCount(const std::string& dir);
// Their names, sorted.
std::vector<std::string> EntryNames(const std::string& dir);

}  // namespace hp::test

// Skips the current test because a peer is missing, or fails it when peers are required.
#define HP_SKIP_MISSING_PEER(reason)                                               \
    do {                                                                           \
        if (::hp::test::PeersRequired())                                           \
            FAIL() << "a test peer is missing (HP_REQUIRE_PEERS=1): " << (reason); \
        GTEST_SKIP() << (reason);                                                  \
    } while (0)
