#include "platform/temporaries.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/files_internal.h"

namespace hp {
namespace files_internal {

// Constant-initialised, so the signal path never meets a first-use initialisation.
constinit FilesState gFilesState{};

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace files_internal

using namespace files_internal;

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
