#pragma once
// Shared pieces of the fuzz targets: a scratch directory on a memory file system, a fresh
// program state per input, and a run of program code that may end the program.
#include <string>
#include <string_view>

namespace hp {
class VirtualConsole;
}

namespace hp::fuzz {

// A directory for the target's files, made once per process.
class Scratch {
  public:
    static Scratch& Get();
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    void Write(std::string_view name, std::string_view contents) const;
    void Clear() const;  // removes everything in the directory

  private:
    Scratch();
    ~Scratch();  // the directory goes with the process
    std::string path_;
};

// Every module back to its start state, the scratch directory (emptied unless keepFiles)
// as the working directory, a fresh virtual console (returned) whose key script is empty.
VirtualConsole& FreshRun(bool keepFiles = false);
// The same in the demo installation, written into the scratch directory by the first
// call and kept (with what earlier inputs left there) after it.
VirtualConsole& FreshRunInDemo();

// Runs code that reads outside input. The ends that the program has for bad input (its
// fatal errors, run-time errors, disk error reports, a key script that ran out) are
// expected; anything else escapes and the fuzzer reports it. The exit handlers run after.
void RunGuarded(void (*body)(const void* context), const void* context);

template <typename F>
void RunGuarded(const F& body) {
    RunGuarded([](const void* c) { (*static_cast<const F*>(c))(); }, &body);
}

}  // namespace hp::fuzz
