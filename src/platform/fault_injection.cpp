/*
 * Keeps planted failures as a list in the shared State(): InjectFault appends an entry, and the
 * file operations ask InjectedFault before their system calls, failing when it gives a nonzero
 * code.
 */
#include "platform/fault_injection.h"

#include "platform/ascii.h"
#include "platform/files_internal.h"

namespace hp {
using namespace files_internal;

namespace {

bool EndsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           EqualIgnoringAsciiCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

void InjectFault(FileOp op, std::string pathSuffix, int code, int times) {
    // Stored with a count of 0, the entry would never run out, because InjectedFault counts down
    // only positive values.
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
    // The earliest planted match wins. With times 2, the second use brings the count to 0 and
    // erases the entry.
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

}  // namespace hp
