/*
 * Reads two fixed-size configuration records into one shared state and decodes their fields on
 * request, text as length-prefixed strings and numbers as 16-bit values. The drawing selection has
 * to be loaded before CheckWorkPaths or RefreshWorkingCopies, since both fill the working
 * directories from it. A file that cannot be opened or a directory that cannot be entered is a
 * fatal error, so the callers get no error code to check.
 */
#include "frame/config.h"

#include <algorithm>

#include "frame/errors.h"
#include "platform/directory_guard.h"
#include "platform/files.h"
#include "platform/program_end.h"

namespace hp {
namespace {

constexpr size_t kNameField = 0, kNameCapacity = 15;
// A Pascal string takes a length byte plus its capacity, which gives the offsets: 0 + 1 + 15 = 16
// and 16 + 1 + 64 = 81. Changing a capacity would shift the fields against existing files.
constexpr size_t kDrawingPathField = 16, kLibraryPathField = 81, kPathCapacity = 64;
constexpr size_t kStartScreenCapacity = 42;
constexpr size_t kFileNameCapacity = 15;
constexpr size_t kWorkingNameLength = 10;

// Reads record 0 of a configuration file opened by its bare name in the current
// directory. The program never writes these files, so they are opened for reading only:
// a write-protected file of a shared installation is read like any other.
void LoadRecord(const char* name, uint8_t* record, size_t size, FatalCode fatalCode) {
    File file;
    // A failed open ends with the caller's own code, a failed read or close with the I/O code and
    // the file's name.
    if (file.Open(name, OpenMode::Read) != 0) FatalError(fatalCode);
    if (const int code = file.ReadExact(record, size); code != 0) RunTimeIoError(code, name);
    if (const int code = file.Close(); code != 0) RunTimeIoError(code, name);
}

// Makes dir current and goes back; false when dir cannot be entered. An empty directory
// names the current one.
bool CanEnter(const std::string& dir, DirectoryGuard& back) {
    if (dir.empty()) return true;
    if (!back.Enter(dir)) return false;
    // Going back at once matters for relative directories: the next one would otherwise be looked
    // up from inside this one.
    back.Back();
    return true;
}

}  // namespace

std::string DrawingSelection::DrawingName() const {
    return GetPascalString(bytes.data() + kNameField, kNameCapacity);
}
std::string DrawingSelection::DrawingPath() const {
    // Only the returned copy has forward slashes; the record keeps its separators as stored.
    return ForwardSlashes(GetPascalString(bytes.data() + kDrawingPathField, kPathCapacity));
}
std::string DrawingSelection::LibraryPath() const {
    return ForwardSlashes(GetPascalString(bytes.data() + kLibraryPathField, kPathCapacity));
}
void DrawingSelection::SetDrawingName(std::string_view name) {
    SetPascalString(bytes.data() + kNameField, kNameCapacity, name);
}
void DrawingSelection::SetDrawingPath(std::string_view path) {
    SetPascalString(bytes.data() + kDrawingPathField, kPathCapacity, path);
}
void DrawingSelection::SetLibraryPath(std::string_view path) {
    SetPascalString(bytes.data() + kLibraryPathField, kPathCapacity, path);
}

// The offset counts bytes, not fields, and must leave two bytes within the record.
uint16_t InstallInfo::U16(size_t offset) const {
    return GetU16(bytes.data() + offset);
}
void InstallInfo::SetU16(size_t offset, uint16_t v) {
    PutU16(bytes.data() + offset, v);
}
std::string InstallInfo::StartScreenTextValue() const {
    return GetPascalString(At(StartScreenText), kStartScreenCapacity);
}
std::string InstallInfo::CharSetFileName() const {
    return GetPascalString(At(CharSetFile), kFileNameCapacity);
}
std::string InstallInfo::AltCharSetFileName() const {
    return GetPascalString(At(AltCharSetFile), kFileNameCapacity);
}

ConfigState& Config() {
    static ConfigState state;
    return state;
}

void LoadDrawingSelection() {
    LoadRecord("TRV.FIL", Config().selection.bytes.data(), DrawingSelectionSize,
               FatalCode::NoSelection);
}

void LoadInstallInfo() {
    LoadRecord("TRV.INF", Config().info.bytes.data(), InstallInfoSize, FatalCode::NoInstallInfo);
}

void CheckWorkPaths() {
    ConfigState& cfg = Config();
    DirectoryGuard back;
    // The starting directory must be known before any other is entered, or there would be no way
    // back.
    if (!back.Named()) FatalError(FatalCode::ProgramPath);
    cfg.drawingDir = cfg.selection.DrawingPath();
    cfg.libraryDir = cfg.selection.LibraryPath();
    for (const std::string* dir : {&cfg.drawingDir, &cfg.libraryDir})
        if (!CanEnter(*dir, back)) FatalError(FatalCode::WorkPath);
}

void RefreshWorkingCopies() {
    ConfigState& cfg = Config();
    // The record holds up to 15 characters, the working name the first 10: ABCDEFGHIJKL becomes
    // ABCDEFGHIJ.
    cfg.drawingName = cfg.selection.DrawingName().substr(0, kWorkingNameLength);
    cfg.drawingDir = cfg.selection.DrawingPath();
    cfg.libraryDir = cfg.selection.LibraryPath();
}

std::string ArchiveTargetArg() {
    const std::vector<std::string>& args = Config().commandLine;
    if (args.empty()) return "/";
    // The first argument without a leading slash wins, else the last one: /A B /C gives B, /A /C
    // gives /C. The empty test comes first, so arg[0] is read only where there is a character.
    for (const std::string& arg : args)
        if (arg.empty() || arg[0] != '/') return arg;
    return args.back();
}

void ResetConfig() {
    // Assigns over the one instance, so references from Config() stay valid and see the defaults.
    Config() = ConfigState{};
}

}  // namespace hp
