// The DXF export of a drawing made of arbitrary records, whose macros are arbitrary too:
// the first two bytes give the length of the drawing file, the rest is the contents of
// every macro of the library. The export either writes a DXF file or stops with its own
// message; a file it writes holds no control byte but its line ends and the final Ctrl-Z.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "dxfout/export.h"
#include "frame/config.h"
#include "fuzz_support.h"
#include "program/start_up.h"

namespace {

using hp::fuzz::Scratch;

// Every byte below 32 of the file is a CR of a CR LF, a LF, or the Ctrl-Z at its end.
void CheckDxfBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string dxf{std::istreambuf_iterator<char>(in), {}};
    for (size_t i = 0; i < dxf.size(); ++i) {
        const auto b = static_cast<uint8_t>(dxf[i]);
        if (b >= 32 || b == '\n') continue;
        if (b == '\r' && i + 1 < dxf.size() && dxf[i + 1] == '\n') continue;
        if (b == 26 && i + 1 == dxf.size()) continue;
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    hp::fuzz::FreshRunInDemo();
    const size_t drawingSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string_view drawing(reinterpret_cast<const char*>(data + 2), drawingSize);
    const std::string_view macro(reinterpret_cast<const char*>(data + 2 + drawingSize),
                                 size - 2 - drawingSize);
    Scratch::Get().Write("ZEICHNG/HAUS.BLD", drawing);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch::Get().File("MAKROS"), ec))
        Scratch::Get().Write("MAKROS/" + entry.path().filename().string(), macro);
    std::filesystem::remove(Scratch::Get().File("ZEICHNG/HAUS.DXF"), ec);
    hp::fuzz::RunGuarded([] {
        hp::StartUp({});
        hp::TheDrawingSelection().SetDrawingName("HAUS");
        hp::RefreshWorkingCopies();
        hp::ExportRequest request;
        request.drawingDir = hp::DrawingDir();
        request.drawingName = hp::DrawingName();
        request.libraryDir = hp::LibraryDir();
        hp::ExportProposals questions;
        hp::RunExport(request, questions);
    });
    CheckDxfBytes(Scratch::Get().File("ZEICHNG/HAUS.DXF"));
    return 0;
}
