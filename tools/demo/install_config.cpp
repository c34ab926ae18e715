// The installation's configuration: TRV.FIL (the current drawing HAUS in ZEICHNG, the
// library MAKROS, both as absolute paths) and TRV.INF (the installation record).
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "demo.h"
#include "drawing/real6.h"
#include "drawing/records.h"
#include "frame/config.h"

namespace hp::demo {
namespace {

constexpr size_t kPathCapacity = 64;

void WriteBytes(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A directory of the installation as TRV.FIL stores it (CP437, at most 64 characters).
std::string StoredPath(const std::filesystem::path& dir) {
    const std::string cp437 = ProgramPathOf(dir);
    if (cp437.size() > kPathCapacity)
        throw std::runtime_error(dir.string() + ": longer than 64 characters");
    return cp437;
}

void WriteSelection(const std::filesystem::path& root) {
    const auto drawings = root / "ZEICHNG";
    const auto library = root / "MAKROS";
    std::filesystem::create_directories(drawings);
    std::filesystem::create_directories(library);
    DrawingSelection sel;
    sel.SetDrawingName("HAUS");
    sel.SetDrawingPath(StoredPath(drawings));
    sel.SetLibraryPath(StoredPath(library));
    WriteBytes(root / "TRV.FIL", sel.bytes.data(), sel.bytes.size());
}

// One of the three setup blocks: the CAD system's own records, typed so that no reader
// takes them for elements.
void FillSetupTemplate(InstallInfo& info, size_t offset, uint8_t type) {
    for (size_t i = 0; i < RecordSize; ++i)
        info.SetU8(offset + i, static_cast<uint8_t>(i * 3 + type));
    info.SetU16(offset, 0xFFFF);  // status: not an element
    info.SetU8(offset + 10, type);
}

void WriteInstallInfo(const std::filesystem::path& root) {
    InstallInfo info;
    // Template of the drawing header: A4 display scale, 0.1 mm units, text height 25.
    DrawingHeader header(info.At(InstallInfo::HeaderTemplate0));
    header.SetDisplayScale(75);
    header.SetFormatMark(FormatMark0503);
    header.SetUnitLength(0.1);
    header.SetStandardTextHeight(25);

    info.SetU8(InstallInfo::GraphicsDriver, 9);  // VGA
    info.SetU16(InstallInfo::GraphicsMode, 2);
    // Shown at column 70 of row 6: up to 9 characters fit before the frame's corner.
    SetPascalString(info.At(InstallInfo::StartScreenText), 42, "Demo");
    SetPascalString(info.At(InstallInfo::CharSetFile), 15, "TRV.CHR");
    SetPascalString(info.At(InstallInfo::AltCharSetFile), 15, "TRV2.CHR");
    EncodeReal6(1.0, info.At(InstallInfo::PixelAspect));
    info.SetU8(InstallInfo::ExtraRowsFlag, 0);
    info.SetU16(InstallInfo::CustomScreenWidth, 0);
    info.SetU16(InstallInfo::CustomScreenHeight, 0);

    FillSetupTemplate(info, InstallInfo::HeaderTemplate1, 22);
    FillSetupTemplate(info, InstallInfo::HeaderTemplate2, 23);
    FillSetupTemplate(info, InstallInfo::HeaderTemplate3, 24);
    for (size_t i = 0; i < 4; ++i) {
        info.SetU8(InstallInfo::LevelSetA + i, 0xFF);
        info.SetU8(InstallInfo::LevelSetB + i, 0x00);
    }

    info.SetU8(InstallInfo::DesignationTextFlags, 4);  // proportional
    // DXF colours: level 0 white, levels 1-7 colours 1-7, then 1-7 again.
    for (int level = 0; level < 32; ++level)
        info.SetU8(InstallInfo::LevelColours + static_cast<size_t>(level),
                   static_cast<uint8_t>(level == 0 ? 7 : (level - 1) % 7 + 1));

    WriteBytes(root / "TRV.INF", info.bytes.data(), info.bytes.size());
}

const Step step("configuration", 10, [](const std::string& installDir) {
    const auto root = std::filesystem::absolute(installDir).lexically_normal();
    WriteSelection(root);
    WriteInstallInfo(root);
});

}  // namespace
}  // namespace hp::demo
