// DWG files through the batch import with the real program and the real converter: every
// version gives the records of the same drawing's ASCII DXF, and a file that is no
// readable DWG gives one line, status 1 and no file. Skipped with a message when the
// converter's npm package is not installed (npm could not be reached at set-up).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dxfin/dwg_input.h"
#include "scenario/cli_run.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = HP_SOURCE_DIR "/tests/scenario/dwg/";

bool ConverterInstalled() {
    return fs::exists(DwgModulesFolder() + "/@mlightcad/libredwg-web/package.json");
}

// Set-up notes here that the npm registry could not be reached; only then may the tests
// that need the converter's package be skipped where test peers are required.
std::string NpmUnreachableNote() {
    const std::string note = HP_SOURCE_DIR "/build/dwg/npm-unreachable";
    return fs::exists(note) ? ReadFile(note) : "";
}

#define SKIP_WITHOUT_CONVERTER()                                                                  \
    do {                                                                                          \
        if (ConverterInstalled()) break;                                                          \
        const std::string why = "DWG converter package missing in " + DwgModulesFolder();         \
        if (const std::string note = NpmUnreachableNote(); !note.empty())                         \
            GTEST_SKIP() << why << ": the npm registry could not be reached at set-up: " << note; \
        HP_SKIP_MISSING_PEER(why + ": run scripts/install_deps.sh");                              \
    } while (0)

// Every file below dir, with its size.
std::map<std::string, uintmax_t> Tree(const std::string& dir) {
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
}

// The element records as type and position, each with its count.
using Placed = std::tuple<int, int, int>;
std::multiset<Placed> Positions(const std::string& drawing, const std::set<int>& leaveOut) {
    std::multiset<Placed> out;
    for (const DrawingRecord& r : ElementRecords(drawing))
        if (!leaveOut.count(r.ElementType())) out.insert({r.ElementType(), r.X(), r.Y()});
    return out;
}

// The environment variable set for the scope.
struct ScopedEnv {
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* old = std::getenv(n)) saved = old;
        setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    std::optional<std::string> saved;
};

TEST(DwgImport, EveryVersionGivesTheDrawingAndMacrosOfTheAsciiDxf) {
    SKIP_WITHOUT_CONVERTER();
    Scenario sc;
    fs::copy_file(kSamples + "sample_AC1018_ascii.dxf", sc.File("DXF/REF.DXF"));
    CliResult r = RunCli(sc.InstallDir(), {"import", "DXF/REF.DXF"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> macros = {"MYBLOCK.BLD", "MY_B0.BLD", "MY_BLOCK.BLD"};
    struct Case {
        const char* sample;
        const char* name;         // in DXF/
        std::set<int> mayDiffer;  // element types whose records differ (see below)
    } const cases[] = {
        {"sample_AC1018_binary.dxf", "BIN.DXF", {}},
        // A DWG is known by its tag, whatever its name.
        {"sample_AC1015.dwg", "R2000.DWG", {ElementType::Text}},
        {"sample_AC1018.dwg", "R2004.DAT", {}},
        {"sample_AC1024.dwg", "R2010.DWG", {}},
        {"sample_AC1032.dwg", "R2018.DWG", {ElementType::Text, ElementType::Line}},
    };
    const auto reference = Positions(sc.File("DXF/REF.BLD"), {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(kSamples + c.sample, sc.File(std::string("DXF/") + c.name));
        r = RunCli(sc.InstallDir(), {"import", std::string("DXF/") + c.name});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
        const std::string drawing = sc.File("DXF/" + base + ".BLD");
        EXPECT_EQ(Positions(drawing, c.mayDiffer), Positions(sc.File("DXF/REF.BLD"), c.mayDiffer));
        for (const std::string& m : macros)
            EXPECT_EQ(fs::file_size(sc.File("DXF/" + base + "/" + m)),
                      fs::file_size(sc.File("DXF/REF/" + m)))
                << m;
        for (const auto& e : fs::directory_iterator(sc.InstallDir()))
            EXPECT_EQ(e.path().filename().string().find("$$"), std::string::npos) << e.path();
    }
    EXPECT_FALSE(reference.empty());
}

TEST(DwgImport, AFileThatIsNoReadableDwgGivesOneLineAndNothingElse) {
    SKIP_WITHOUT_CONVERTER();
    Scenario sc;
    const std::string dwg = ReadFile(kSamples + "sample_AC1018.dwg");
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;  // in the message
    } const cases[] = {
        {"CUT.DWG", dwg.substr(0, dwg.size() / 2), "DWG-Datei nicht lesbar: LibreDWG-Lesefehler"},
        {"DXF.DWG", ReadFile(kSamples + "sample_AC1018_ascii.dxf").substr(0, 20000),
         "DWG-Datei nicht lesbar: keine DWG-Datei"},
        {"NOISE.DWG", noise, "DWG-Datei nicht lesbar: keine DWG-Datei"},
        {"TAGGED.XYZ", "AC1032" + noise, "DWG-Datei nicht lesbar: LibreDWG-Lesefehler"},
        {"EMPTY.DWG", "", "DWG-Datei nicht lesbar: Datei ist leer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(sc.File(std::string("DXF/") + c.name), std::ios::binary) << c.bytes;
        const auto before = Tree(sc.InstallDir());
        const CliResult r = RunCli(sc.InstallDir(), {"import", std::string("DXF/") + c.name});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(Tree(sc.InstallDir()), before);
    }
}

TEST(DwgImport, WithoutNodeOrThePackageADwgNamesTheInstallCommand) {
    Scenario sc;
    fs::copy_file(kSamples + "sample_AC1015.dwg", sc.File("DXF/PLAN.DWG"));
    const auto before = Tree(sc.InstallDir());
    for (const auto& [name, value] :
         {std::pair{"HP_DWG_MODULES", "/nonexistent"}, std::pair{"PATH", "/nonexistent"}}) {
        SCOPED_TRACE(name);
        const ScopedEnv env(name, value);
        const CliResult r = RunCli(sc.InstallDir(), {"import", "DXF/PLAN.DWG"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("DWG-Import nicht eingerichtet: scripts/install_deps.sh"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(Tree(sc.InstallDir()), before);
    }
}

}  // namespace
}  // namespace hp::test
