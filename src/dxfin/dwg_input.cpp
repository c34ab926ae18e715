/*
 * Recognises DWG files and has an external converter turn them into a temporary DXF file.
 * IsDwgFile decides, ConvertedDwg::Convert runs the converter under limits of time and data and
 * translates its outcome into a message, and ConvertedDxfSource repairs stray bytes while the
 * result is read. The ConvertedDwg object must outlive that reading, since its destructor removes
 * the file.
 */
#include "dxfin/dwg_input.h"

#include <cstdint>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/child_process.h"
#include "platform/cp437.h"
#include "platform/files.h"

#ifndef HP_DWG_CONVERTER_DEFAULT
#define HP_DWG_CONVERTER_DEFAULT "tools/dwg/dwg2dxf.js"
#endif
#ifndef HP_DWG_MODULES_DEFAULT
#define HP_DWG_MODULES_DEFAULT "build/dwg/node_modules"
#endif

namespace hp {

namespace {

constexpr std::string_view ConvertedFileName = "$$DWG$$.DXF";

// The converter's exit statuses.
constexpr int ConverterPartial = 3;
constexpr int ConverterNoPackage = 4;

constexpr int ConverterSeconds = 60;
// The converter's WebAssembly heap is a fixed gigabyte; V8 needs address space far beyond
// what it uses, so the limit is on data, not on the address space.
constexpr uint64_t ConverterDataBytes = 3ull << 30;

// A variable that is set but empty counts as not set.
std::string EnvironmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A file that cannot be opened or read counts as untagged, which leaves the decision in IsDwgFile
// to the name.
bool StartsWithDwgTag(std::string_view path) {
    File file;
    if (file.Open(path, OpenMode::Read) != 0) return false;
    char start[6];
    size_t got = 0;
    const int code = file.Read(start, sizeof start, &got);
    file.Close();
    return code == 0 && HasDwgTag(std::string_view(start, got));
}

std::string Unreadable(std::string_view why) {
    return Cp("DWG-Datei nicht lesbar: ") + std::string(why);
}

}  // namespace

// The length test comes first because it guards the access to bytes 4 and 5: "AC1015" passes, a
// file holding just "AC10" does not.
bool HasDwgTag(std::string_view firstBytes) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return firstBytes.size() >= 6 && firstBytes.starts_with("AC10") && digit(firstBytes[4]) &&
           digit(firstBytes[5]);
}

bool IsDwgFile(std::string_view path) {
    return StartsWithDwgTag(path) || UpperCaseText(path).ends_with(".DWG");
}

std::string DwgConverterScript() {
    return EnvironmentOr("HP_DWG_CONVERTER", HP_DWG_CONVERTER_DEFAULT);
}

std::string DwgModulesFolder() {
    return EnvironmentOr("HP_DWG_MODULES", HP_DWG_MODULES_DEFAULT);
}

std::string DwgNotInstalledText() {
    return Cp("DWG-Import nicht eingerichtet: scripts/install_deps.sh ausführen");
}

ConvertedDwg::~ConvertedDwg() {
    if (file_.open) (void)RemoveTemporary(file_);
}

std::string ConvertedDwg::Convert(std::string_view dwgPath, std::string& partial) {
    // Cleared first, so that no early return leaves the note of an earlier conversion.
    partial.clear();
    if (CreateTemporary(file_, ConvertedFileName) != 0)
        return Cp(std::string(ConvertedFileName) + " kann nicht erzeugt werden");
    const ChildResult r = RunChildProcess(
        {"node", "--liftoff-only", DwgConverterScript(), ResolvePath(dwgPath), file_.hostPath},
        {{"HP_DWG_MODULES", DwgModulesFolder()}},
        ChildLimits{ConverterSeconds, ConverterDataBytes});
    // The order counts: an exit status says something only once the child has started and ended by
    // itself, not by timeout or signal.
    if (!r.started) return DwgNotInstalledText();
    if (r.timedOut)
        return Unreadable(Cp("Umwandlung nach ") + std::to_string(ConverterSeconds) +
                          " s abgebrochen");
    if (r.signal != 0)
        return Unreadable("Umwandlung abgebrochen (Signal " + std::to_string(r.signal) + ")");
    if (r.exitStatus == 0) return "";
    // A partly read drawing is a success with a note: the result is empty and the import goes on.
    if (r.exitStatus == ConverterPartial) {
        partial = Cp("DWG-Datei: ") + Cp(r.firstLine);
        return "";
    }
    if (r.exitStatus == ConverterNoPackage) return DwgNotInstalledText();
    if (r.firstLine.empty())
        return Unreadable("Umwandlung endete mit Status " + std::to_string(r.exitStatus));
    return Unreadable(Cp(r.firstLine));
}

int ConvertedDxfSource::Read(char* buffer, size_t n, size_t* got) {
    const int code = file_.Read(buffer, n, got);
    for (size_t i = 0; code == 0 && i < *got; ++i) {
        // afterCr_ outlasts the call, so a CR at the end of one buffer still protects the LF that
        // opens the next.
        if ((buffer[i] == '\n' && !afterCr_) || buffer[i] == 26) buffer[i] = ' ';
        afterCr_ = buffer[i] == '\r';
    }
    return code;
}

}  // namespace hp
