#include "dxfin/dwg_input.h"

#include <cstdlib>

#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/meta_items.h"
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

// The converter's exit statuses.
constexpr int ConverterPartial = 3;
constexpr int ConverterNoPackage = 4;

constexpr int ConverterSeconds = 60;
// The converter's WebAssembly heap is a fixed gigabyte; V8 needs address space far beyond
// what it uses, so the limit is on data, not on the address space.
constexpr uint64_t ConverterDataBytes = 3ull << 30;

std::string EnvironmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

bool NamedDwg(std::string_view path) {
    return UpperCaseText(path).ends_with(".DWG");
}

bool StartsWithDwgTag(std::string_view path) {
    File file;
    if (file.Open(path, OpenMode::Read) != 0) return false;
    char start[6];
    size_t got = 0;
    const int code = file.Read(start, sizeof start, &got);
    file.Close();
    return code == 0 && HasDwgTag(std::string_view(start, got));
}

void ReportDwgFailure(std::string_view text) {
    CurrentImportQuestions().LineError(std::string(text.substr(0, 80)) + "  <Esc>");
}

std::string Unreadable(std::string_view why) {
    return Cp("DWG-Datei nicht lesbar: ") + std::string(why);
}

// Converts the DWG file into the temporary; "" when it worked, else the failure's line
// (CP437). *partial: the converter's note that the drawing was read only in part.
std::string ConvertDwg(std::string_view dwgPath, const std::string& dxfHostPath,
                       std::string& partial) {
    const ChildResult r = RunChildProcess(
        {"node", "--liftoff-only", DwgConverterScript(), ResolvePath(dwgPath), dxfHostPath},
        {{"HP_DWG_MODULES", DwgModulesFolder()}},
        ChildLimits{ConverterSeconds, ConverterDataBytes});
    if (!r.started) return DwgNotInstalledText();
    if (r.timedOut)
        return Unreadable(Cp("Umwandlung nach ") + std::to_string(ConverterSeconds) +
                          " s abgebrochen");
    if (r.signal != 0)
        return Unreadable("Umwandlung abgebrochen (Signal " + std::to_string(r.signal) + ")");
    if (r.exitStatus == 0) return "";
    if (r.exitStatus == ConverterPartial) {
        partial = Cp("DWG-Datei: ") + Cp(r.firstLine);
        return "";
    }
    if (r.exitStatus == ConverterNoPackage) return DwgNotInstalledText();
    if (r.firstLine.empty())
        return Unreadable("Umwandlung endete mit Status " + std::to_string(r.exitStatus));
    return Unreadable(Cp(r.firstLine));
}

// The converter's DXF file, whose lines all end with CR LF. A lone LF or a byte 26 there is
// a byte of a damaged text (LibreDWG copies such texts unchecked): it becomes a blank, so
// that it neither ends the line, shifting every group after it, nor the file.
class ConvertedDxfSource final : public ByteSource {
  public:
    explicit ConvertedDxfSource(ByteSource& file) : file_(file) {}
    int Read(char* buffer, size_t n, size_t* got) override {
        const int code = file_.Read(buffer, n, got);
        for (size_t i = 0; code == 0 && i < *got; ++i) {
            if ((buffer[i] == '\n' && !afterCr_) || buffer[i] == 26) buffer[i] = ' ';
            afterCr_ = buffer[i] == '\r';
        }
        return code;
    }

  private:
    ByteSource& file_;
    bool afterCr_ = false;
};

}  // namespace

bool HasDwgTag(std::string_view firstBytes) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return firstBytes.size() >= 6 && firstBytes.starts_with("AC10") && digit(firstBytes[4]) &&
           digit(firstBytes[5]);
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

void ImportDrawingFile(std::string_view path, const std::function<void(std::string_view)>& warn) {
    if (!StartsWithDwgTag(path) && !NamedDwg(path)) {
        ImportDxfFile(path);
        return;
    }
    // The DXF file lives as long as the import reads it, and goes at every end.
    struct ConvertedDxf {
        TemporaryFile file;
        ~ConvertedDxf() { RemoveTemporary(file); }
    } converted;
    if (CreateTemporary(converted.file, "$$DWG$$.DXF") != 0) {
        ReportDwgFailure(Cp("$$DWG$$.DXF kann nicht erzeugt werden"));
        return;
    }
    CurrentImportQuestions().Progress("DWG-Datei wird umgewandelt");
    std::string partial;
    if (const std::string failure = ConvertDwg(path, converted.file.hostPath, partial);
        !failure.empty()) {
        ReportDwgFailure(failure);
        return;
    }
    if (!partial.empty()) warn(partial);
    DxfReaderState& r = DxfReader();
    if (r.file.Open(converted.file.hostPath) != 0)
        FatalImportError("Datei-Lesefehler der DXF-Quelldatei");
    ConvertedDxfSource source(r.file);
    ImportDxf(source, path);
}

}  // namespace hp
