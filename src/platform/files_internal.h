#pragma once
// Inside the file layer only: the state its parts share and the host-path helpers they
// all use. Nothing outside src/platform/ includes this.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fault_injection.h"

namespace hp::files_internal {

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

// Holds back the ending signals while a file is created and registered for removal: a
// signal that came between the two would leave the new file behind. A held signal arrives
// when the scope ends, with the file registered.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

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

// (temporaries.cpp) Constant-initialised, so the signal path never meets a first-use
// initialisation.
extern constinit FilesState gFilesState;

inline FilesState& State() {
    return gFilesState;
}

// Host paths (path_resolution.cpp).
// A program path (CP437, "\" or "/") as host text (UTF-8, "/").
std::string ProgramToHost(std::string_view program);
std::string JoinHost(const std::string& dir, std::string_view name);
std::string ParentOf(const std::string& host);
std::string LastComponent(const std::string& host);
std::string CurrentHostDir();
// A relative host path joined to the working directory as it is now.
std::string AbsoluteHost(std::string_view host);

// (path_resolution.cpp) A file or directory that the program made at hostPath: the
// listing of its directory follows.
void NoteCreated(const std::string& hostPath);

// (file_operations.cpp) Whether the user may write the file, from its permission bits
// alone: the bits of the owner, the group or the others, whichever class the user falls
// in; root may write when any write bit is set.
bool WritableForUser(const struct stat& st);

// (stale_temporaries.cpp) The temporaries of replaced files that dead runs left in
// hostDir are removed, once per directory.
void SweepDeadReplacements(const std::string& hostDir);

}  // namespace hp::files_internal
