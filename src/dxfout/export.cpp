#include "dxfout/export.h"

#include <string>

#include "drawing/drawing_file.h"
#include "drawing/macro_list.h"
#include "drawing/macro_names.h"
#include "drawing/records.h"
#include "dxf/dxf_writer.h"
#include "frame/config.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace hp {

namespace {

constexpr int64_t MacroMemoryReserve = 1000;
constexpr uint16_t DotEvery = 128;

// One export while it runs: what it works on, whom it asks, and how it is ending.
struct ExportJob {
    const ExportRequest& request;
    ExportQuestions& ask;
    ExportResult result;
    MacroFolders macroFolders = MacroFoldersOf(request.libraryDir, request.DrawingPath());
};

void MissingMacro(ExportJob& job, const std::string& name) {
    job.ask.MacroMissing(name, job.macroFolders);
    if (job.result.missingMacro.empty()) {
        job.result.missingMacro = name;
        job.result.macroFolders = job.macroFolders;
    }
    DxfExport().exportAborted = true;
}

// Opens the macro file of a reference; false (after the message) when it cannot be.
bool OpenMacro(ExportJob& job, DrawingFile& macro, const std::string& name) {
    if (OpenDrawingMacro(macro, job.macroFolders, name, job.ask)) return true;
    MissingMacro(job, name);
    return false;
}

void CheckMacroMemory() {
    if (FreeMemory() <= MacroMemoryReserve) FatalError(FatalCode::OutOfMemory);
}

// ---- usage pass

void AddUsage(ExportJob& job, const DrawingRecord& r);

// Each macro is scanned once, when the first reference to it is met. The macro list
// holds block names, so names that differ only in letter case are one macro.
void ScanMacro(ExportJob& job, const DrawingRecord& ref) {
    const std::string name = ref.MacroName();
    if (FindMacro(DxfBlockName(name)).found) return;
    DrawingFile macro;
    if (!OpenMacro(job, macro, name)) return;
    CheckMacroMemory();
    AddMacro(DxfBlockName(name));
    // A read error ends the macro's scan; the export goes on. References inside the
    // macro are neither followed nor counted.
    ForEachElement(
        macro,
        [&job](const DrawingRecord& r) {
            AddUsage(job, r);
            return true;
        },
        MacroRefs::Skip);
    CloseDrawingFile(macro, job.ask);
}

void AddUsage(ExportJob& job, const DrawingRecord& r) {
    AddElementUsage(DxfExport().usage, r);
    if (r.ElementType() == ElementType::MacroRef) ScanMacro(job, r);
}

bool UsageAction(ExportJob& job, const DrawingRecord& r) {
    if (DxfExport().exportAborted) return false;
    AddUsage(job, r);
    return !DxfExport().exportAborted;
}

// ---- block pass

bool BlockAction(ExportJob& job, const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    if (s.exportAborted) return false;
    if (r.ElementType() != ElementType::MacroRef) return true;
    const std::string name = r.MacroName();
    const std::string blockName = DxfBlockName(name);
    const MacroLookup found = FindMacro(blockName);
    if (!found.found || found.useCount != 0) return true;
    ++found.node->useCount;

    DrawingFile macro;
    if (!OpenMacro(job, macro, name)) return false;
    CheckMacroMemory();
    job.ask.ProgressDot();
    WriteGroup(0, "BLOCK");
    WriteLayer(BlockLevel, 0);
    WriteGroupName(2, blockName);
    WriteGroupInt(70, 64);
    WriteGroupReal(10, 0.0);
    WriteGroupReal(20, 0.0);
    ElementSequenceWriter writer(s.context, s.entities);
    ForEachElement(
        macro,
        [&writer](const DrawingRecord& e) {
            writer.Write(e);
            return true;
        },
        MacroRefs::Skip);
    writer.Finish();
    CloseDrawingFile(macro, job.ask);
    WriteGroup(0, "ENDBLK");
    WriteLayer(BlockLevel, 0);
    return true;
}

// ---- element pass

bool ElementAction(ExportJob& job, const DrawingRecord& r) {
    DxfExportState& s = DxfExport();
    s.elementWriter->Write(r);
    ++s.elementCounter;
    if (s.elementCounter % DotEvery == 0) job.ask.ProgressDot();
    return true;
}

// ---- target file

// A drawing file is never the target, in whatever letter case it is named, nor is a DXF
// file that would be the drawing itself.
bool AcceptableTarget(const ExportRequest& request, const std::string& name) {
    return UpperCaseText(name).find(".BLD") == std::string::npos &&
           !SameFile(name, request.DrawingPath());
}

// The DXF file's name: the requested one, or the answer to the question. False (with the
// result's outcome) when the export ends here.
bool TakeTargetName(ExportJob& job) {
    ExportResult& result = job.result;
    if (!job.request.target.empty()) {
        result.target = job.request.target;
        if (AcceptableTarget(job.request, result.target)) return true;
        result.stop = ExportStop::NameRefused;
        return false;
    }
    std::string name = JoinPath(job.request.drawingDir, job.request.drawingName + ".DXF");
    bool refused = false;
    for (;;) {
        if (!job.ask.AskTargetName(name)) {
            result.stop = refused ? ExportStop::NameRefused : ExportStop::NoName;
            return false;
        }
        if (AcceptableTarget(job.request, name)) break;
        refused = true;
        job.ask.TargetNameRefused();
    }
    result.target = name;
    return true;
}

// Takes the DXF file's name and creates the file: true when it is open, otherwise the
// result says how the export ends.
bool OpenTargetFile(ExportJob& job) {
    ExportResult& result = job.result;
    DxfExport().exportAborted = false;
    result.outcome = ExportOutcome::Cancelled;
    if (!TakeTargetName(job)) return false;
    const std::string& name = result.target;
    DxfExport().targetLock.Lock({DirectoryOf(name)});

    // Opened for reading only, so that a write-protected file is asked about too.
    DrawingFile probe;
    OpenFileForReading(probe, name, job.ask);
    if (IoOk()) {
        const bool replace = job.request.replaceExisting || job.ask.ConfirmOverwrite(name);
        CloseDrawingFile(probe, job.ask);
        if (!replace) {
            result.stop = ExportStop::NotReplaced;
            return false;
        }
    }

    // The new file replaces an old one only when the export closes it.
    RetryFileOperation([&] { return OpenDxfOut(name); }, job.ask);
    if (!IoOk()) {
        job.ask.TargetNotCreated(name);
        result.outcome = ExportOutcome::NotCreated;
        result.stop = ExportStop::CannotCreate;
        return false;
    }
    return true;
}

// ---- passes

void RunPasses(ExportJob& job) {
    DxfExportState& s = DxfExport();
    ExportQuestions& ask = job.ask;
    ExportResult& result = job.result;
    if (!OpenTargetFile(job)) return;
    const auto pass = [&job](bool (*action)(ExportJob&, const DrawingRecord&)) {
        return ForEachElement(DxfExport().drawing,
                              [&job, action](const DrawingRecord& r) { return action(job, r); });
    };

    ask.Progress(ExportStep::Usage);
    WriteHeaderSection();
    s.usage = LevelUsage{};
    if (!pass(UsageAction)) s.exportAborted = true;

    ask.Progress(ExportStep::Tables);
    MarkLevelsInUse(s.usage);
    ask.EditLayers(s.usage);
    WriteProlog();
    BeginBlocks();

    ask.Progress(ExportStep::Macros);
    if (!s.exportAborted && !pass(BlockAction)) s.exportAborted = true;
    EndSection();

    ask.Progress(ExportStep::Elements);
    BeginEntities();
    s.elementCounter = 0;
    s.elementWriter.emplace(s.context, s.entities);
    if (!s.exportAborted && !pass(ElementAction)) s.exportAborted = true;
    s.elementWriter->Finish();

    if (s.exportAborted) {
        DiscardDxfOut();  // an older file of the name stays as it was
    } else {
        WriteFileEnd();
        WriteDxfByte(DxfEndOfFileMark);
        if (CloseDxfOut() == IoAlreadyThere) {
            s.targetLock.Release();
            ask.TargetAppeared(result.target);
            result.outcome = ExportOutcome::NotCreated;
            result.stop = ExportStop::TargetAppeared;
            return;
        }
    }
    s.targetLock.Release();
    ask.Finished(s.exportAborted);
    if (s.exportAborted) {
        result.outcome = ExportOutcome::Aborted;
        result.stop =
            result.missingMacro.empty() ? ExportStop::ReadError : ExportStop::MacroMissing;
    } else {
        result.outcome = ExportOutcome::Written;
        result.stop = ExportStop::None;
    }
}

void Export(ExportJob& job) {
    DxfExportState& s = DxfExport();
    ClearMacroList();
    s.exportAborted = false;
    // The export only reads: a write-protected drawing (or macro) is exported too.
    OpenFileForReading(s.drawing, job.request.DrawingPath(), job.ask);
    if (!IoOk()) {
        job.ask.DrawingMissing(job.request.drawingName);
        FreeMacroList();
        job.result.outcome = ExportOutcome::DrawingMissing;
        return;
    }
    s.drawingOpen = true;
    if (ReadHeader(s.drawing)) {
        s.context = ExportContextFromInstallInfo();
        RunPasses(job);
    } else {
        job.ask.HeaderUnreadable();
        job.result.outcome = ExportOutcome::HeaderUnreadable;
    }
    CloseDrawingFile(s.drawing, job.ask);
    s.drawingOpen = false;
    FreeMacroList();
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

std::string ExportRequest::DrawingPath() const {
    return JoinPath(drawingDir, drawingName + ".BLD");
}

ExportResult RunExport(const ExportRequest& request, ExportQuestions& questions) {
    // The drawing's header is read over the installation record's header copy, which is
    // put back however the export ends.
    struct Scope {
        InstallInfo savedInfo = TheInstallInfo();
        ~Scope() { TheInstallInfo() = savedInfo; }
    } scope;
    const DrawingLayerTableScope layers(request.DrawingPath());
    ExportJob job{request, questions, ExportResult{}};
    Export(job);
    return job.result;
}

}  // namespace hp
