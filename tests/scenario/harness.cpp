#include "scenario/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "demo.h"
#include "frame/config.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "program/modules.h"
#include "program/run_program.h"
#include "tui/keys.h"

namespace hp::test {
namespace {

constexpr uint8_t kCtrlY = 25, kScanDown = 0x50;

// What a run finds at a path of the installation: a directory, a regular file (its size
// and a hash of its bytes, read in small blocks so that large files cost no memory), or
// something else (a FIFO, a device, a socket: never opened).
struct Entry {
    char kind = 'f';  // 'd', 'f' or 'o'
    uintmax_t size = 0;
    uint64_t hash = 0;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

uint64_t HashOfFile(const std::string& path) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<uint8_t>(block[static_cast<size_t>(i)]);
            h *= 1099511628211ull;
        }
    }
    return h;
}

Tree ReadTree(const std::string& root) {
    namespace fs = std::filesystem;
    Tree tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        const fs::file_status st = e.symlink_status();
        if (fs::is_directory(st)) {
            tree[rel + "/"] = Entry{'d'};
        } else if (fs::is_regular_file(st)) {
            tree[rel] = Entry{'f', e.file_size(), HashOfFile(e.path().string())};
        } else {
            tree[rel] = Entry{'o'};
        }
    }
    return tree;
}

FileChanges Compare(const Tree& before, const Tree& after) {
    FileChanges changes;
    for (const auto& [path, contents] : after) {
        const auto old = before.find(path);
        if (old == before.end()) {
            changes.created.push_back(path);
        } else if (!(old->second == contents)) {
            changes.changed.push_back(path);
        }
    }
    for (const auto& entry : before)
        if (!after.contains(entry.first)) changes.removed.push_back(entry.first);
    return changes;
}

// Sends the standard error output (file descriptor 2) to a file for the scope.
class StderrCapture {
  public:
    explicit StderrCapture(std::string path) : path_(std::move(path)) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saved_ < 0 || fd < 0) throw std::runtime_error("cannot capture stderr");
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Stop(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Puts stderr back and gives what was written meanwhile.
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::string text = ReadFile(path_);
        std::remove(path_.c_str());
        return text;
    }

  private:
    std::string path_;
    int saved_ = -1;
};

}  // namespace

void KeyScript::Key(uint8_t ch) {
    vc_->Key(ch);
    ++count_;
}

void KeyScript::Extended(uint8_t scan) {
    vc_->Extended(scan);
    ++count_;
}

void KeyScript::Text(std::string_view cp437) {
    for (char c : cp437) Key(static_cast<uint8_t>(c));
}

void KeyScript::Entry(int entry) {
    for (int i = 1; i < entry; ++i) Extended(kScanDown);
    Key(key::Enter);
}

void KeyScript::Field(std::string_view cp437) {
    Key(kCtrlY);
    Text(cp437);
    Key(key::Enter);
}

void KeyScript::Mark(const std::string& name) {
    marks_[name] = count_;
}

const ScreenShot& RunResult::Shot(const std::string& mark) const {
    const auto m = marks.find(mark);
    if (m == marks.end() || m->second >= shots.size()) {
        ADD_FAILURE() << "no shot at the mark " << mark;
        static const ScreenShot none;
        return none;
    }
    return shots[m->second];
}

Scenario::Scenario()
    : install_(temp_.Path() + "/inst"), console_(&UseVirtualConsole()), keys_(*console_) {
    ResetAllModules();
    demo::WriteInstallation(install_);
    console_->SetPaced(true);  // the user answers each prompt after seeing it
}

void Scenario::WriteSelection(std::string_view name, std::string_view drawingPath,
                              std::string_view libraryPath) const {
    DrawingSelection sel;
    sel.SetDrawingName(name);
    sel.SetDrawingPath(drawingPath);
    sel.SetLibraryPath(libraryPath);
    std::ofstream out(File("TRV.FIL"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sel.bytes.data()),
              static_cast<std::streamsize>(sel.bytes.size()));
}

void Scenario::InjectFault(FileOp op, std::string pathSuffix, int code, int times) {
    setUp_.push_back([=] { hp::InjectFault(op, pathSuffix, code, times); });
}

void Scenario::SetMemoryBudget(int64_t bytes) {
    setUp_.push_back([=] { hp::SetMemoryBudget(bytes); });
}

void Scenario::BeforeRun(std::function<void()> step) {
    setUp_.push_back(std::move(step));
}

RunResult Scenario::Run(const std::vector<std::string>& args) {
    ResetAllModules();
    for (const auto& step : setUp_) step();
    setUp_.clear();
    RunResult result;
    const Tree before = ReadTree(install_);
    {
        // The program's own files come from the installation only, not from a TARVO path
        // of the environment the tests run in.
        const ScopedEnv noTarvo("TARVO", std::nullopt);
        ScopedCwd cwd(install_);
        // Outside the temporary directory: a run that dies (a sanitizer report) leaves it.
        StderrCapture capture("/tmp/hp-scenario-stderr-" + std::to_string(getpid()) + ".txt");
        try {
            result.status = RunProgram(args);
        } catch (const ScriptExhausted&) {
            result.scriptExhausted = true;
        }
        result.cwdAfter = std::filesystem::current_path().string();
        result.stderrText = capture.Stop();
    }
    ClearFaults();
    hp::SetMemoryBudget(-1);
    result.files = Compare(before, ReadTree(install_));
    result.shots = console_->Shots();
    result.final = TheScreen().Shot();
    result.marks = keys_.Marks();
    return result;
}

}  // namespace hp::test
