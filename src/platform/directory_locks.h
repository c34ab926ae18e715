#pragma once
// Locks that keep two runs from writing into the same directories at once.
#include <string>
#include <utility>
#include <vector>

namespace hp {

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
    // Adds a directory to those held: at once when it is free; when busy, waited for with
    // the others held if it comes after all of them in that order, else all are released
    // and taken again in order.
    void Add(const std::string& dir, WaitNote onWait = nullptr);
    void Release();

  private:
    std::vector<int> fds_;
    std::vector<std::string> dirs_;  // as asked for
};

}  // namespace hp
