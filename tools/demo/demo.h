#pragma once
// The demo installation is written by steps that register themselves here; make_demo and
// the scenario tests run them all, in the order of their rank.
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace hp::demo {

using StepFunction = std::function<void(const std::string& installDir)>;

struct Step {
    Step(const char* name, int rank, StepFunction run);
};

// Runs every step in rank order. installDir exists afterwards.
void WriteInstallation(const std::string& installDir);

// The data/ folder of the source tree (installation files kept in the repository).
std::string DataDir();

// A host path as the program's file functions take it (code page 437); throws when the
// path has no CP437 form.
std::string ProgramPathOf(const std::filesystem::path& host);

// Copies files of data/ into the installation directory.
void CopyDataFiles(const std::string& installDir, std::initializer_list<const char*> names);

}  // namespace hp::demo
