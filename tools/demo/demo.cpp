/*
 * Collects installation steps while static objects are being constructed, and later runs them
 * against one directory. Each Step constructor appends to a shared list. WriteInstallation sorts a
 * copy of that list by rank and calls the functions in turn, so an exception from one step ends
 * the run and leaves the output of earlier steps in place.
 */
#include "demo.h"

#include "platform/cp437.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace hp::demo {
namespace {

struct Registered {
    const char* name;
    int rank;
    StepFunction run;
};

// A function-local static exists from the first call on, so Step objects in other source files can
// register in whatever order their initialisation happens.
std::vector<Registered>& Steps() {
    static std::vector<Registered> steps;
    return steps;
}

}  // namespace

Step::Step(const char* name, int rank, StepFunction run) {
    Steps().push_back(Registered{name, rank, std::move(run)});
}

void WriteInstallation(const std::string& installDir) {
    std::filesystem::create_directories(installDir);
    // The sort works on a copy; steps of equal rank keep their order of registration.
    auto steps = Steps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Registered& a, const Registered& b) { return a.rank < b.rank; });
    for (const auto& step : steps) step.run(installDir);
}

std::string DataDir() {
    return HP_DATA_DIR;
}

std::string ProgramPathOf(const std::filesystem::path& host) {
    std::string cp437;
    if (!Utf8ToCp437(host.string(), cp437))
        throw std::runtime_error(host.string() + ": not representable in code page 437");
    return cp437;
}

void CopyDataFiles(const std::string& installDir, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::filesystem::copy_file(std::filesystem::path(DataDir()) / name,
                                   std::filesystem::path(installDir) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace hp::demo
