#pragma once
// Installation configuration: TRV.FIL (the current drawing selection) and TRV.INF (the
// installation record, every byte kept), the working copies and the path check.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_fields.h"  // GetPascalString, GetU16 and their setters
#include "platform/paths.h"        // JoinPath, FindProgramFile

namespace hp {

inline constexpr size_t DrawingSelectionSize = 146;
inline constexpr size_t InstallInfoSize = 1141;

struct DrawingSelection {
    std::array<uint8_t, DrawingSelectionSize> bytes{};
    std::string DrawingName() const;  // up to 15
    std::string DrawingPath() const;  // up to 64, a stored "\" read as "/"
    std::string LibraryPath() const;  // up to 64, a stored "\" read as "/"
    void SetDrawingName(std::string_view name);
    void SetDrawingPath(std::string_view path);
    void SetLibraryPath(std::string_view path);
};

struct InstallInfo {
    std::array<uint8_t, InstallInfoSize> bytes{};

    static constexpr size_t HeaderTemplate0 = 0;
    static constexpr size_t GraphicsDriver = 370;
    static constexpr size_t GraphicsMode = 371;
    static constexpr size_t StartScreenText = 878;  // 43 bytes
    static constexpr size_t CharSetFile = 921;      // 16 bytes
    static constexpr size_t AltCharSetFile = 937;   // 16 bytes
    static constexpr size_t PixelAspect = 957;      // Real6
    static constexpr size_t ExtraRowsFlag = 970;
    static constexpr size_t CustomScreenWidth = 973;
    static constexpr size_t CustomScreenHeight = 975;
    static constexpr size_t HeaderTemplate1 = 980;
    static constexpr size_t HeaderTemplate2 = 1017;
    static constexpr size_t HeaderTemplate3 = 1054;
    static constexpr size_t LevelSetA = 1028;  // the two 4-byte level sets of template 2
    static constexpr size_t LevelSetB = 1032;
    static constexpr size_t DesignationTextFlags = 1081;
    static constexpr size_t LevelColours = 1091;  // 32 bytes

    uint8_t* At(size_t offset) { return bytes.data() + offset; }
    const uint8_t* At(size_t offset) const { return bytes.data() + offset; }
    uint8_t U8(size_t offset) const { return bytes[offset]; }
    uint16_t U16(size_t offset) const;
    void SetU8(size_t offset, uint8_t v) { bytes[offset] = v; }
    void SetU16(size_t offset, uint16_t v);
    std::string StartScreenTextValue() const;  // up to 42
    std::string CharSetFileName() const;       // up to 15
    std::string AltCharSetFileName() const;
    uint8_t LevelColour(int level) const {
        return bytes[LevelColours + static_cast<size_t>(level)];
    }
};

struct ConfigState {
    DrawingSelection selection;
    InstallInfo info;
    std::string drawingName;  // cut to 10
    std::string drawingDir;
    std::string libraryDir;
    std::vector<std::string> commandLine;  // the parameters (CP437), without the program
};
ConfigState& Config();
inline InstallInfo& TheInstallInfo() {
    return Config().info;
}
inline DrawingSelection& TheDrawingSelection() {
    return Config().selection;
}
inline std::string& DrawingName() {
    return Config().drawingName;
}
inline std::string& DrawingDir() {
    return Config().drawingDir;
}
inline std::string& LibraryDir() {
    return Config().libraryDir;
}

// Keeps the whole installation record for the scope: a job that reads a drawing's header
// over its templates finds the installation's own record back at its end.
class InstallInfoGuard {
  public:
    InstallInfoGuard() : saved_(TheInstallInfo()) {}
    ~InstallInfoGuard() { TheInstallInfo() = saved_; }
    InstallInfoGuard(const InstallInfoGuard&) = delete;
    InstallInfoGuard& operator=(const InstallInfoGuard&) = delete;

  private:
    InstallInfo saved_;
};

// TRV.FIL and TRV.INF by their bare names in the current directory, opened for reading
// only (nothing writes them; a write-protected file loads): not opened -> fatal 11 / 9;
// shorter than one record or failing to read or close -> run-time I/O error.
void LoadDrawingSelection();  // fatal 11
// DrawingDir and LibraryDir must be enterable (an empty one is the current directory);
// the current directory is the start directory afterwards. Fatal 12, 13.
void CheckWorkPaths();
void LoadInstallInfo();  // fatal 9
// Working copies from DrawingSelection (every time the main menu is built).
void RefreshWorkingCopies();

// The command line: "/FA2", "/FA3", "/M<n>" for the library documentation. The proposed
// archive target: the first parameter that does not begin with "/", else the last one
// (so "/FA2 /tmp/x" proposes /tmp/x); "/" without parameters.
inline const std::vector<std::string>& CommandLineArgs() {
    return Config().commandLine;
}
std::string ArchiveTargetArg();

void ResetConfig();

}  // namespace hp
