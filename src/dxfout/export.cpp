#include "dxfout/export.h"

#include <string>

#include "drawing/drawing_file.h"
#include "drawing/macro_list.h"
#include "drawing/macro_names.h"
#include "drawing/records.h"
#include "dxfout/dxf_writer.h"
#include "frame/config.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "tui/window.h"  // UpperCaseText

namespace hp {

namespace {

constexpr int64_t MacroMemoryReserve = 1000;
constexpr uint16_t DotEvery = 128;

ExportQuestions& Ask() {
    return *DxfExport().questions;
}

void MissingMacro(const std::string& name) {
    Ask().MacroMissing(name);
    DxfExport().exportAborted = true;
}

// Opens the macro file of a reference; false (after the message) when it cannot be.
bool OpenMacro(DrawingFile& macro, const std::string& name) {
    if (IsPlainMacroName(name)) {
        OpenFileForReading(macro, JoinPath(LibraryDir(), name + ".BLD"));
        if (IoOk()) return true;
    }
    MissingMacro(name);
    return false;
}

void CheckMacroMemory() {
    if (FreeMemory() <= MacroMemoryReserve) FatalError(FatalCode::OutOfMemory);
}

// ---- usage pass

void AddUsage(const DrawingRecord& r);

// Each macro is scanned once, when the first reference to it is met. The macro list
// holds block names, so names that differ only in letter case are one macro.
void ScanMacro(const DrawingRecord& ref) {
    const std::string name = ref.MacroName();
    if (FindMacro(DxfBlockName(name)).found) return;
    DrawingFile macro;
    if (!OpenMacro(macro, name)) return;
    CheckMacroMemory();
    AddMacro(DxfBlockName(name));
    // A read error ends the macro's scan; the export goes on. References inside the
    // macro are neither followed nor counted.
    ForEachElement(
        macro,
        [](const DrawingRecord& r) {
            AddUsage(r);
            return true;
        },
        MacroRefs::Skip);
    CloseDrawingFile(macro);
}

void AddUsage(const DrawingRecord& r) {
    LevelUsage& usage = DxfExport().usage;
    const int level = r.Level();
    switch (r.ElementType()) {
        case ElementType::Arc:
        case ElementType::Line:
        case ElementType::Rectangle:
        case ElementType::DimensionLine:
        case ElementType::DimensionArc: {
            const int t = r.LineType();
            usage.Add(level, t == LineType::Dashed || t == LineType::DashDot ? t : 0);
            break;
        }
        case ElementType::MacroRef:
            if (!r.DesignationPrefix().empty()) usage.Add(level, LineType::Solid);
            ScanMacro(r);
            break;
        case ElementType::Type10:
        case ElementType::Type15:
        case ElementType::Type16:
            break;
        default:
            // Dimensions count too: their lines and text are written on the solid layer.
            usage.Add(level, LineType::Solid);
            break;
    }
}

bool UsageAction(const DrawingRecord& r) {
    if (DxfExport().exportAborted) return false;
    AddUsage(r);
    return !DxfExport().exportAborted;
}

// ---- block pass

bool BlockAction(const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    if (s.exportAborted) return false;
    if (r.ElementType() != ElementType::MacroRef) return true;
    const std::string name = r.MacroName();
    const std::string blockName = DxfBlockName(name);
    const MacroLookup found = FindMacro(blockName);
    if (!found.found || found.useCount != 0) return true;
    ++found.node->useCount;

    DrawingFile macro;
    if (!OpenMacro(macro, name)) return false;
    CheckMacroMemory();
    Ask().ProgressDot();
    WriteGroup(0, "BLOCK");
    WriteLayer(BlockLevel, 0);
    WriteGroupName(2, blockName);
    WriteGroupInt(70, 64);
    WriteGroupReal(10, 0.0);
    WriteGroupReal(20, 0.0);
    ElementSequenceWriter writer(s.context);
    ForEachElement(
        macro,
        [&writer](const DrawingRecord& e) {
            writer.Write(e);
            return true;
        },
        MacroRefs::Skip);
    writer.Finish();
    CloseDrawingFile(macro);
    WriteGroup(0, "ENDBLK");
    WriteLayer(BlockLevel, 0);
    return true;
}

// ---- element pass

bool ElementAction(const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    s.elementWriter.Write(r);
    ++s.elementCounter;
    if (s.elementCounter % DotEvery == 0) Ask().ProgressDot();
    return true;
}

// ---- target file

// Asks for the DXF file and creates it: Written when it is open, otherwise how the export
// ends.
ExportResult OpenTargetFile() {
    ExportQuestions& ask = Ask();
    DxfExport().exportAborted = false;
    std::string name = JoinPath(DrawingDir(), DrawingName() + ".DXF");
    for (;;) {
        if (!ask.AskTargetName(name)) return ExportResult::Cancelled;
        // A drawing file is never the target, in whatever letter case it is named, nor is
        // a DXF file that would be the drawing itself.
        if (UpperCaseText(name).find(".BLD") == std::string::npos &&
            !SameFile(name, ExportedDrawingPath()))
            break;
        ask.TargetNameRefused();
    }
    DxfExport().targetLock.Lock({DirectoryOf(name)});
    DxfExport().targetName = name;

    // Opened for reading only, so that a write-protected file is asked about too.
    DrawingFile probe;
    OpenFileForReading(probe, name);
    if (IoOk()) {
        const bool replace = ask.ConfirmOverwrite(name);
        CloseDrawingFile(probe);
        if (!replace) return ExportResult::Cancelled;
    }

    // The new file replaces an old one only when the export closes it.
    RetryFileOperation([&] { return OpenDxfOut(name); });
    if (!IoOk()) {
        ask.TargetNotCreated(name);
        return ExportResult::NotCreated;
    }
    return ExportResult::Written;
}

// ---- passes

ExportResult RunPasses() {
    DxfExportState& s = DxfExport();
    ExportQuestions& ask = Ask();
    if (const ExportResult opened = OpenTargetFile(); opened != ExportResult::Written)
        return opened;

    ask.Progress(ExportStep::Usage);
    WriteHeaderSection();
    s.usage = LevelUsage{};
    if (!ForEachElement(s.drawing, UsageAction)) s.exportAborted = true;

    ask.Progress(ExportStep::Tables);
    MarkLevelsInUse(s.usage);
    ask.EditLayers(s.usage);
    WriteProlog();
    BeginBlocks();

    ask.Progress(ExportStep::Macros);
    if (!s.exportAborted && !ForEachElement(s.drawing, BlockAction)) s.exportAborted = true;
    EndSection();

    ask.Progress(ExportStep::Elements);
    BeginEntities();
    s.elementCounter = 0;
    s.elementWriter = ElementSequenceWriter(s.context);
    if (!s.exportAborted && !ForEachElement(s.drawing, ElementAction)) s.exportAborted = true;
    s.elementWriter.Finish();

    if (s.exportAborted) {
        DiscardDxfOut();  // an older file of the name stays as it was
    } else {
        WriteFileEnd();
        WriteDxfByte(DxfEndOfFileMark);
        if (CloseDxfOut() == IoAlreadyThere) {
            s.targetLock.Release();
            ask.TargetAppeared(s.targetName);
            return ExportResult::NotCreated;
        }
    }
    s.targetLock.Release();
    ask.Finished(s.exportAborted);
    return s.exportAborted ? ExportResult::Aborted : ExportResult::Written;
}

ExportResult RunExport() {
    DxfExportState& s = DxfExport();
    ClearMacroList();
    const std::string path = ExportedDrawingPath();
    s.exportAborted = false;
    // The export only reads: a write-protected drawing (or macro) is exported too.
    OpenFileForReading(s.drawing, path);
    if (!IoOk()) {
        Ask().DrawingMissing(DrawingName());
        FreeMacroList();
        return ExportResult::DrawingMissing;
    }
    s.drawingOpen = true;
    ExportResult result = ExportResult::HeaderUnreadable;
    if (ReadHeader(s.drawing)) {
        s.context = ExportContextFromInstallInfo();
        result = RunPasses();
    } else {
        Ask().HeaderUnreadable();
    }
    CloseDrawingFile(s.drawing);
    s.drawingOpen = false;
    FreeMacroList();
    return result;
}

}  // namespace

DxfExportState& DxfExport() {
    static DxfExportState state;
    return state;
}

void ResetDxfExport() {
    DxfExportState& s = DxfExport();
    if (s.drawing.file.IsOpen()) s.drawing.file.Close();
    s = DxfExportState{};
}

void DxfExportExitHandler() {
    DxfExportState& s = DxfExport();
    if (s.drawingOpen) {
        s.drawing.file.Close();  // errors are of no use any more
        s.drawingOpen = false;
    }
    if (DxfOut().open) DiscardDxfOut();
}

void InitDxfExport() {
    InitLevelAssignment();
    InstallExitHandler(DxfExportExitHandler);
}

std::string ExportedDrawingPath() {
    return JoinPath(DrawingDir(), DrawingName() + ".BLD");
}

ExportResult RunDxfExport(ExportQuestions& questions) {
    // The drawing's header is read over the installation record's header copy, which is
    // put back however the export ends.
    struct Scope {
        InstallInfo savedInfo = TheInstallInfo();
        explicit Scope(ExportQuestions& q) { DxfExport().questions = &q; }
        ~Scope() {
            DxfExport().questions = nullptr;
            TheInstallInfo() = savedInfo;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    } scope(questions);
    return RunExport();
}

}  // namespace hp
