/*
 * Removes temporary files whose names carry the pid of a process that has ended. One sweep walks a
 * directory, and each caller hands it a function that reads the pid from its own form of name, 0
 * meaning that the file stays. State().swept keeps the sweep for replaced files to one per
 * directory.
 */
#include "platform/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/files_internal.h"
#include "platform/path_resolution.h"

namespace hp {
using namespace files_internal;

namespace {

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1234" or "1234-5" (the pid and the attempt): the pid, else 0.
pid_t PidOfSuffix(std::string_view suffix) {
    const size_t dash = suffix.find('-');
    const std::string_view pid = suffix.substr(0, dash);
    // Nine digits stay below 2^31, so neither stol nor the cast can overflow.
    if (!AllDigits(pid) || pid.size() > 9) return 0;
    // "12-" is refused, since AllDigits is false for an empty text.
    if (dash != std::string_view::npos && !AllDigits(suffix.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool ProcessGone(pid_t pid) {
    // Signal 0 sends nothing and only tests for the process. EPERM means that it exists under
    // another user, so ESRCH alone counts as gone.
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

}  // namespace

namespace files_internal {

// The temporaries of replaced files: "." + name + ".~" + pid + "~", once per directory.
void SweepDeadReplacements(const std::string& hostDir) {
    auto& swept = State().swept;
    if (std::find(swept.begin(), swept.end(), hostDir) != swept.end()) return;
    // Noted before the sweep, so a directory that cannot be opened is not tried again either.
    swept.push_back(hostDir);
    SweepDeadTemporaries(hostDir, [](std::string_view name) -> pid_t {
        const size_t mark = name.rfind(".~");
        if (name.size() < 5 || name[0] != '.' || name.back() != '~' ||
            mark == std::string_view::npos || mark < 2)
            return 0;
        // In ".A.~12~" the mark is at 2 and the size is 7, which leaves 7 - 2 - 3 = 2 characters,
        // "12".
        return PidOfSuffix(name.substr(mark + 2, name.size() - mark - 3));
    });
}

}  // namespace files_internal

void RemoveStaleTemporaries(std::string_view dir, std::string_view stem) {
    const std::string prefix = std::string(stem) + ".";
    SweepDeadTemporaries(ResolvePath(dir), [&prefix](std::string_view name) -> pid_t {
        // The dot in the prefix keeps stem "A" from matching "AB.12".
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
        return PidOfSuffix(name.substr(prefix.size()));
    });
}

}  // namespace hp
