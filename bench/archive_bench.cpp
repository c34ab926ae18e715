// Timed command: archiving a drawing that references many macros, without the screen
// (the proposed targets taken, every question answered "A"), to compare with cp -p of
// the same files.
//
//   archive_bench setup DIR [macros] [bytes]   DIR/ZEICHNG/BIG.BLD referencing the macros
//                                              DIR/MAKROS/M000.BLD ... (default 500 x 2048)
//   archive_bench run DIR TARGET               archives BIG into TARGET (macros into
//                                              TARGET/BIG); prints the count to stderr
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/archive.h"
#include "archive/archive_screen.h"  // ProposedTargets
#include "drawing/drawing_file.h"
#include "drawing/records.h"
#include "frame/config.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace {

using namespace hp;

// Pads to at least three digits, so 7 gives "M007" and 1000 gives "M1000". Setup takes both the
// file names and the references in the drawing from here, which keeps the two in step.
std::string MacroName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%03d", i);
    return name;
}

// The macro files are filler of `bytes` letters m, not drawings; BIG.BLD is the one file written
// as real records. A macro count of zero or less leaves both loops empty and gives a drawing with
// a prologue and no references.
int Setup(const std::filesystem::path& dir, int macros, size_t bytes) {
    std::filesystem::create_directories(dir / "ZEICHNG");
    std::filesystem::create_directories(dir / "MAKROS");
    const std::string contents(bytes, 'm');
    for (int i = 0; i < macros; ++i)
        std::ofstream(dir / "MAKROS" / (MacroName(i) + ".BLD"), std::ios::binary) << contents;
    DrawingFile f;
    if (f.file.Open(Cp((dir / "ZEICHNG" / "BIG.BLD").string()), OpenMode::Replace) != 0) return 1;
    // The I/O state is global. It is reset here so that the test on the last line judges the
    // writes below and not something left from before.
    IoCode() = 0;
    IoOk() = true;
    WriteDrawingPrologue(f);
    for (int i = 0; i < macros; ++i) {
        DrawingRecord r;
        r.SetElementType(ElementType::MacroRef);
        r.SetScale(1.0);
        r.SetMacroName(MacroName(i));
        WriteRecord(f, r);
    }
    // The close counts as part of the writing: if it fails, setup fails, even though the records
    // went through.
    return IoOk() && f.file.Close() == 0 ? 0 : 1;
}

// The answers of a user who takes the proposal and replaces everything.
class Unattended final : public ArchiveProposals {
  public:
    void NotEnoughMemory() override { std::fprintf(stderr, "not enough memory\n"); }
    void DrawingMissing(const std::string& name) override {
        std::fprintf(stderr, "no drawing %s\n", name.c_str());
    }
    void Cancelled() override { std::fprintf(stderr, "a target cannot be made\n"); }
    void NotEnoughSpace() override { std::fprintf(stderr, "not enough space\n"); }
};

int Run(const std::string& dir, const std::string& target) {
    ConfigState& cfg = Config();
    cfg.drawingName = "BIG";
    cfg.drawingDir = Cp(dir) + "/ZEICHNG";
    cfg.libraryDir = Cp(dir) + "/MAKROS";
    cfg.commandLine = {Cp(target)};
    ArchiveRequest request;
    request.drawingDir = cfg.drawingDir;
    request.drawingName = cfg.drawingName;
    request.libraryDir = cfg.libraryDir;
    request.targets = ProposedTargets(request);
    Unattended ui;
    const ArchiveResult result = RunArchive(request, ui);
    const int copied = result.outcome == ArchiveOutcome::Copied ? result.copied : -1;
    const auto failures = static_cast<int>(result.failedSources.size());
    std::fprintf(stderr, "%d files copied, %d failed\n", copied, failures);
    return copied > 0 && failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Missing numbers take the defaults. Text that is no number becomes 0 through atoi, which
    // gives a drawing without references.
    if (mode == "setup" && argc >= 3)
        return Setup(argv[2], argc > 3 ? std::atoi(argv[3]) : 500,
                     argc > 4 ? static_cast<size_t>(std::atol(argv[4])) : 2048);
    if (mode == "run" && argc == 4) return Run(argv[2], argv[3]);
    std::fprintf(stderr, "usage: archive_bench setup DIR [macros] [bytes] | run DIR TARGET\n");
    return 2;
}
