/*
 * Remembers the current directory at construction and goes back to it through Back or the
 * destructor, in both cases only after an Enter that succeeded.
 */
#include "platform/directory_guard.h"

#include <exception>

#include "platform/file_operations.h"
#include "platform/program_end.h"

namespace hp {

DirectoryGuard::DirectoryGuard() : exceptionsAtStart_(std::uncaught_exceptions()) {
    named_ = GetCurrentDir(start_) == 0;
}

DirectoryGuard::~DirectoryGuard() noexcept(false) {
    if (!entered_) return;
    // A second program end while one unwinds would terminate the process.
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
        if (named_) ChangeDir(start_);
        return;
    }
    Back();
}

bool DirectoryGuard::Enter(std::string_view dir) {
    if (ChangeDir(dir) != 0) return false;
    entered_ = true;
    return true;
}

void DirectoryGuard::Back() {
    if (!entered_) return;
    // Cleared before the way back, so that the destructor does not try again if the fatal error
    // unwinds through this guard.
    entered_ = false;
    if (!named_ || ChangeDir(start_) != 0) FatalError(FatalCode::ProgramPath);
}

}  // namespace hp
