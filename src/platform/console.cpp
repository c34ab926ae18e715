/*
 * Keeps the one console backend in a function-local static, creates a VirtualConsole on first use
 * if none is set, and lends references that SetBackend leaves dangling.
 */
#include "platform/console.h"

#include "platform/screen.h"
#include "platform/virtual_console.h"

namespace hp {
namespace {

std::unique_ptr<ConsoleBackend>& Slot() {
    static std::unique_ptr<ConsoleBackend> backend;
    return backend;
}

}  // namespace

ConsoleBackend& Backend() {
    if (!Slot()) Slot() = std::make_unique<VirtualConsole>();
    return *Slot();
}

void SetBackend(std::unique_ptr<ConsoleBackend> backend) {
    Slot() = std::move(backend);
}

void PresentScreen() {
    Backend().Present(TheScreen());
}

}  // namespace hp
