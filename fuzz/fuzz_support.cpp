/*
 * Gives every fuzz input the same start. A target calls FreshRun or FreshRunInDemo, writes its
 * files through the one Scratch object, then passes the program code to RunGuarded. Module state
 * is reset for each input, while the directory lives as long as the process.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "demo.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/virtual_console.h"
#include "program/modules.h"

namespace hp::fuzz {

Scratch::Scratch() {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "hp-fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch directory");
    path_ = pattern;
}

Scratch::~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Scratch& Scratch::Get() {
    static Scratch scratch;
    return scratch;
}

void Scratch::Write(std::string_view name, std::string_view contents) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void Scratch::Clear() const {
    std::error_code ec;
    // Only the entries go: the directory itself must survive for the chdir in FreshRun.
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

VirtualConsole& FreshRun(bool keepFiles) {
    ResetAllModules();
    if (!keepFiles) Scratch::Get().Clear();
    if (chdir(Scratch::Get().Path().c_str()) != 0) std::abort();
    VirtualConsole& vc = UseVirtualConsole();
    vc.SetPaced(true);
    return vc;
}

VirtualConsole& FreshRunInDemo() {
    // The static's initialiser runs once, so a later FreshRun that empties the directory would
    // lose the installation for good.
    static const bool installed = [] {
        demo::WriteInstallation(Scratch::Get().Path());
        return true;
    }();
    (void)installed;
    return FreshRun(/*keepFiles=*/true);
}

void RunGuarded(void (*body)(const void* context), const void* context) {
    try {
        body(context);
    } catch (const ProgramEnd&) {
        // The program's own end for bad input.
    } catch (const ScriptExhausted&) {
        // The program asked for a key the input did not script.
    }
    // Reached after a normal return or either caught end; any other exception skips it.
    RunExitHandlers();
}

}  // namespace hp::fuzz
