#include "archive/archive.h"

#include <algorithm>
#include <functional>
#include <map>

#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "platform/ascii.h"
#include "platform/directory_guard.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace hp {
namespace {

constexpr uint32_t MinClusterSize = 512;
constexpr uint32_t MaxClusterSize = 8192;

// Allocation units that a file of size bytes takes: one more than whole units, also for
// an exact multiple.
uint64_t Units(uint64_t size, uint32_t unit) {
    return size / unit + 1;
}

// The sizes of the files in a directory by their names ignoring ASCII case (the first
// in byte order), from one listing.
class FileSizes {
  public:
    explicit FileSizes(const std::string& dir) {
        std::vector<DirEntry> found;
        ListDirectory(dir, "*.*", found);
        std::sort(found.begin(), found.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        for (const DirEntry& e : found)
            if ((e.attr & AttrDirectory) == 0) sizes_.emplace(UpperCaseText(e.name), e.size);
    }
    bool Find(const std::string& name, uint64_t& size) const {
        const auto it = sizes_.find(UpperCaseText(name));
        if (it == sizes_.end()) return false;
        size = it->second;
        return true;
    }

  private:
    std::map<std::string, uint64_t> sizes_;
};

uint64_t FreeBytes(std::string_view path) {
    uint64_t free = 0;
    if (FreeSpace(path, &free, nullptr) != 0) return 0;
    return free;
}

// The folder each macro is copied from: where FindMacroFolder finds it, else the library
// (where its copy then finds it missing).
std::string MacroSource(const MacroFolders& folders, const std::string& name) {
    std::string dir = FindMacroFolder(folders, name);
    return dir.empty() ? folders.library : dir;
}

MacroFolders ArchiveMacroFolders(const ArchiveRequest& request) {
    return MacroFoldersOf(request.libraryDir,
                          JoinPath(request.drawingDir, request.drawingName + ".BLD"));
}

// The units that the macro files take (missing ones and names that are no plain file
// names take none), in bytes; each is looked for among the files of the folder it is in.
uint64_t MacroBytes(const std::function<const FileSizes&(const std::string&)>& filesOf,
                    uint32_t unit) {
    uint64_t units = 0;
    for (const std::string& name : Archive().usedMacroNames) {
        uint64_t size = 0;
        if (IsPlainMacroName(name) && filesOf(name).Find(MacroFileName(name), size))
            units += Units(size, unit);
    }
    return units * unit;
}

// The drawing's files in its directory: its name with any extension, plain files only,
// no backups (".BAK" in any letter case), the first MaxArchiveFiles in name order.
// Returns their units in bytes.
uint64_t TakeArchiveFiles(const ArchiveRequest& request, uint32_t unit) {
    ArchiveState& s = Archive();
    s.archiveFiles.clear();
    std::vector<DirEntry> found;
    ListDirectory(request.drawingDir, request.drawingName + ".*", found);
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    uint64_t units = 0;
    for (const DirEntry& e : found) {
        if (s.archiveFiles.size() >= MaxArchiveFiles) break;
        if ((e.attr & AttrDirectory) != 0) continue;
        if (UpperCaseText(e.name).find(".BAK") != std::string::npos) continue;
        if (!FileExistsAt(JoinPath(request.drawingDir, e.name))) continue;  // a pipe, a device
        s.archiveFiles.push_back(e.name);
        units += Units(e.size, unit);
    }
    return units * unit;
}

uint64_t ExistingDrawingBytes(const FileSizes& files, uint32_t unit) {
    uint64_t units = 0;
    for (const std::string& name : Archive().archiveFiles) {
        uint64_t size = 0;
        if (files.Find(name, size)) units += Units(size, unit);
    }
    return units * unit;
}

bool SameDrive(const std::string& a, const std::string& b) {
    uint64_t da = 0, db = 0;
    return DeviceOf(a, &da) == 0 && DeviceOf(b, &db) == 0 && da == db;
}

void Note(ArchiveQuestions& ui, int createResult) {
    switch (createResult) {
        case 5:
            ui.FileNote(CopyNote::AccessDenied);
            break;
        case IoWriteError:
            ui.FileNote(CopyNote::DiskFull);
            break;
        case 150:
            ui.FileNote(CopyNote::WriteProtected);
            break;
        default:
            break;
    }
}

// Whether the target is to be written, after the question where the policy asks it.
// ok becomes false when the look at an existing target fails on closing. mayExist false:
// the target is known to be missing.
bool DecideCopy(const std::string& target, bool mayExist, bool& ok, ArchiveQuestions& ui) {
    ArchiveState& s = Archive();
    if (!mayExist || (!s.askEachFile && s.replaceExisting)) return true;
    File probe;
    if (probe.Open(target, OpenMode::ReadWrite) != 0) return true;  // no file there
    ok = probe.Close() == 0;
    if (s.askEachFile) {
        switch (ui.AskOverwrite(target)) {
            case OverwriteAnswer::All:
                s.askEachFile = false;
                s.replaceExisting = true;
                break;
            case OverwriteAnswer::None:
                s.askEachFile = false;
                s.replaceExisting = false;
                break;
            case OverwriteAnswer::Yes:
                s.replaceExisting = true;
                break;
            case OverwriteAnswer::No:
                s.replaceExisting = false;
                break;
        }
    }
    return s.replaceExisting;
}

}  // namespace

ArchiveState& Archive() {
    static ArchiveState state;
    return state;
}

void ResetArchive() {
    Archive() = ArchiveState{};
}

void CollectUsedMacros(DrawingFile& file) {
    std::vector<std::string>& names = Archive().usedMacroNames;
    names.clear();
    // A read error ends the collection; the names found so far are archived.
    ForEachElement(file, [&names](const DrawingRecord& r) {
        if (r.ElementType() != ElementType::MacroRef) return true;
        const std::string name = UpperCaseText(r.MacroName());
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        if (names.size() >= MaxUsedMacros) FatalError(FatalCode::TooManyMacros);
        names.push_back(name);
        return true;
    });
    std::sort(names.begin(), names.end());
}

std::string NormalisePath(std::string_view path) {
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    return FullPath(UpperCaseText(path));
}

bool EnsureDirectory(const std::string& path) {
    DirectoryGuard back;
    if (!back.Named()) FatalError(FatalCode::ProgramPath);
    return back.Enter(path) || MakeDirectory(path) == 0;
}

uint32_t ClusterSize(std::string_view path) {
    uint32_t unit = 0;
    FreeSpace(path, nullptr, &unit);
    return std::clamp(unit, MinClusterSize, MaxClusterSize);
}

TargetSpace CheckTargetSpace(const ArchiveRequest& request, const ArchiveTargetPaths& targets) {
    TargetSpace sp;
    uint32_t unit = ClusterSize(targets.drawing);
    sp.need = TakeArchiveFiles(request, unit);
    const uint64_t existing = ExistingDrawingBytes(FileSizes(targets.drawing), unit);
    sp.free = FreeBytes(targets.drawing);

    unit = ClusterSize(targets.library);
    const MacroFolders folders = ArchiveMacroFolders(request);
    const FileSizes inLibrary(folders.library), besideDrawing(folders.besideDrawing);
    sp.libraryNeed = MacroBytes(
        [&](const std::string& name) -> const FileSizes& {
            return MacroSource(folders, name) == folders.library ? inLibrary : besideDrawing;
        },
        unit);
    const FileSizes onTarget(targets.library);
    const uint64_t libraryExisting =
        MacroBytes([&](const std::string&) -> const FileSizes& { return onTarget; }, unit);

    sp.sameDrive = SameDrive(targets.drawing, targets.library);
    if (sp.sameDrive) {
        sp.free += existing + libraryExisting;
        sp.libraryFree = sp.free;
        sp.need += sp.libraryNeed;
        sp.libraryNeed = sp.need;
    } else {
        sp.libraryFree = FreeBytes(targets.library) + libraryExisting;
        sp.free += existing;
    }
    sp.enough = sp.need < sp.free && sp.libraryNeed < sp.libraryFree;
    return sp;
}

namespace {

// One file whose paths are normalised and differ.
void CopyNormalised(const std::string& source, const std::string& target, bool targetMayExist,
                    ArchiveResult& result, ArchiveQuestions& ui, bool plainName) {
    ui.FileStarted(source, target);

    File in, out;
    const bool sourceOpen = plainName && in.Open(source, OpenMode::Read) == 0;
    bool ok = sourceOpen;
    bool copy = false;
    bool targetOpen = false;
    if (sourceOpen) {
        copy = DecideCopy(target, targetMayExist, ok, ui);
        if (copy) {
            // An old file is replaced only by a complete copy, written beside it; a new
            // one is kept only when complete.
            const int rc =
                out.Open(target, targetMayExist ? OpenMode::Replace : OpenMode::CreateNew);
            Note(ui, rc);
            ok = rc == 0;
            targetOpen = ok;
        }
        if (targetOpen) {
            std::vector<char>& buffer = Archive().copyBuffer;
            if (buffer.empty()) buffer.assign(CopyBufferSize, 0);
            uint64_t bytes = 0;
            ok = out.CopyFrom(in, buffer.data(), buffer.size(), &bytes) == 0 &&
                 out.TakeTimeAndModeOf(in) == 0;
        }
    }
    if (sourceOpen) {
        ok = in.Close() == 0 && ok;
    } else {
        ui.FileNote(CopyNote::SourceMissing);
    }
    if (targetOpen) {
        if (ok) {
            ok = out.Close() == 0;
        } else {
            out.Discard();  // an older file of the name stays as it was
        }
        if (ok) ++result.copied;
    } else if (copy) {
        ui.FileNote(CopyNote::TargetNotOpened);
    }
    if (!ok) {
        result.failedSources.push_back(source);
        ui.FileNote(CopyNote::CopyFailed);
    }
}

// Copies the drawing's files and then the macros (in name order) to the targets and
// reports the number copied.
void CopyArchiveFiles(const ArchiveRequest& request, const ArchiveTargetPaths& targets,
                      ArchiveQuestions& ui, ArchiveResult& result) {
    ArchiveState& s = Archive();
    s.copyBuffer.assign(CopyBufferSize, 0);
    // The directories once by their real names; each file's path is formed from them, its
    // name upper-cased on the target. The targets are listed once, so that each new name is
    // not looked for in a directory that grows with every copy.
    const std::string drawingDir = NormalisePath(request.drawingDir);
    const MacroFolders folders = ArchiveMacroFolders(request);
    const std::string drawingTarget = NormalisePath(targets.drawing);
    const std::string libraryTarget = NormalisePath(targets.library);
    const KnownDirectory drawingIndex(drawingTarget);
    const KnownDirectory libraryIndex(libraryTarget);
    const auto copyInto = [&](const std::string& from, const std::string& to,
                              const KnownDirectory& index, const std::string& name, bool plain) {
        const std::string source = JoinPath(from, name);
        const std::string target = JoinPath(to, UpperCaseText(name));
        // A file is its own target in its own directory, or where a file there already is
        // the same one by another path.
        const bool mayExist = index.Holds(name);
        if (plain && (from == to || (mayExist && NormalisePath(source) == NormalisePath(target))))
            return;
        CopyNormalised(source, target, mayExist, result, ui, plain);
    };
    for (const std::string& name : s.archiveFiles)
        copyInto(drawingDir, drawingTarget, drawingIndex, name, true);
    // A macro that is not in the library comes from the folder beside the drawing; both
    // kinds go to the library target, where the copy of the drawing finds them.
    for (const std::string& name : s.usedMacroNames)
        copyInto(NormalisePath(MacroSource(folders, name)), libraryTarget, libraryIndex,
                 MacroFileName(name), IsPlainMacroName(name));
    ui.Finished(result.copied);
    s.copyBuffer.clear();
    s.copyBuffer.shrink_to_fit();
}

}  // namespace

void CopyOneFile(std::string_view sourcePath, std::string_view targetPath, int& copied,
                 ArchiveQuestions& ui, bool plainName) {
    std::string source(sourcePath), target(targetPath);
    if (plainName) {
        source = NormalisePath(source);
        target = NormalisePath(target);
        if (source == target) return;  // never onto itself
    }
    ArchiveResult result;
    CopyNormalised(source, target, true, result, ui, plainName);
    copied += result.copied;
}

bool ArchiveProposals::AskTargets(ArchiveTargetPaths& targets, bool withLibrary) {
    return EnsureDirectory(targets.drawing) && (!withLibrary || EnsureDirectory(targets.library));
}

namespace {

// The job between Begin and End.
ArchiveResult ArchiveSteps(const ArchiveRequest& request, ArchiveQuestions& ui) {
    ArchiveResult result;
    ArchiveState& s = Archive();
    s.askEachFile = true;
    s.replaceExisting = true;
    s.usedMacroNames.clear();
    s.archiveFiles.clear();

    const std::string path = JoinPath(request.drawingDir, request.drawingName + ".BLD");
    DrawingFile drawing;
    OpenDrawingFile(drawing, path, ui);
    if (!IoOk()) {
        ui.DrawingMissing(request.drawingName);
        result.outcome = ArchiveOutcome::DrawingMissing;
        return result;
    }
    ui.ShowSources(path, request.libraryDir);
    CollectUsedMacros(drawing);
    CloseDrawingFile(drawing, ui);
    const bool withLibrary = !s.usedMacroNames.empty();
    ui.ShowMacroCount(s.usedMacroNames.size());

    ArchiveTargetPaths targets = request.targets;
    if (!ui.AskTargets(targets, withLibrary)) {
        ui.Cancelled();
        result.outcome = ArchiveOutcome::Cancelled;
        return result;
    }
    const TargetSpace space = CheckTargetSpace(request, targets);  // takes the drawing's files
    const CopyPlan plan{s.archiveFiles, s.usedMacroNames, targets, space};
    ui.ShowSpace(plan.space, withLibrary);
    if (!plan.space.enough) {
        ui.NotEnoughSpace();
        result.outcome = ArchiveOutcome::NotEnoughSpace;
    } else if (!ui.ConfirmCopy(plan)) {
        result.outcome = ArchiveOutcome::Stopped;
    } else {
        CopyArchiveFiles(request, targets, ui, result);
        result.outcome = ArchiveOutcome::Copied;
    }
    return result;
}

}  // namespace

ArchiveResult RunArchive(const ArchiveRequest& request, ArchiveQuestions& questions) {
    if (FreeMemory() < ArchiveMemoryNeed) {
        questions.NotEnoughMemory();
        ArchiveResult result;
        result.outcome = ArchiveOutcome::NotEnoughMemory;
        return result;
    }
    questions.Begin();
    const ArchiveResult result = ArchiveSteps(request, questions);
    questions.End();
    return result;
}

}  // namespace hp
