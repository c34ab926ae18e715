#include "dxfin/generation.h"

#include <unistd.h>

#include <algorithm>

#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "dxfin/block_expansion.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/import_texts.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/meta_items.h"
#include "dxfin/section_parser.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"

namespace hp {
namespace {

constexpr size_t PendingRecords = 1024;  // records gathered before they are written

// With nothing buffered it returns at once and leaves lastResult as it was.
void Flush(OutputFile& out) {
    if (out.pending.empty()) return;
    out.lastResult = out.file.file.Write(out.pending.data(), out.pending.size());
    out.pending.clear();
    EndOnWriteError(out);
}

// Opens with the retry loop of the guarded opens; an error that is not a missing file or
// path ends the import as a write error does.
template <typename Open>
void OpenWithRetry(OutputFile& out, std::string_view name, Open open) {
    out.name = std::string(name);
    out.lastResult = 0;  // binding the name cannot fail
    EndOnWriteError(out);
    out.lastResult = RetryOpen([&] { return open(out.file.file, out.name); }, *out.ask);
    out.ok = out.lastResult == 0;
    out.open = out.ok;
    if (!out.ok && ClassifyOpenFailure(out.lastResult) != OpenFailure::Missing)
        EndOnWriteError(out);
}

// Feeds one item to the queue and converts when the queue is full or this is the last.
void Feed(const MetaItem& item, bool last, const RealPoint& origin, const RecordSink& sink) {
    ItemQueue& queue = Generation().queue;
    if (queue.Count() < QueueSlots) PutItem(queue, item);
    // The end flag is set before the conversion, and the last item forces one even while slots are
    // free; otherwise the tail of the items would stay in the queue.
    queue.SetEndFlag(last);
    if (queue.Count() >= QueueSlots || last) ConvertQueuedItems(queue, origin, sink);
}

// An output that would be the DXF file itself is refused.
bool IsTheDxfFile(std::string_view output, ImportQuestions& ask) {
    if (!SameFile(output, Generation().dxfPath)) return false;
    ask.ReportOutputRefused(Cp("Die Ausgabe ") + std::string(output) +
                            Cp(" wäre die DXF-Datei selbst"));
    ImportAborted() = true;
    return true;
}

// The lock's note is a plain function: it reaches the questions the running import bound.
void NoteWaiting(const std::string& dir) {
    CurrentImportQuestions().Progress(Cp("Warten auf einen anderen Lauf in ") + dir);
}

std::string ProgramNameOf(const std::string& hostPath) {
    std::string name;
    return HostToProgramPath(hostPath, name) ? name : Cp(hostPath);
}

// The drawing's own layer table beside the drawing written, one of the outputs that take
// their places together.
void WriteDrawingLayerTable(ImportQuestions& ask) {
    const LevelAssignmentTable table = ImportedLevelAssignment(Generation().usage);
    const std::string name = DrawingLayerTablePath(Generation().drawingPath);
    if (IsTheDxfFile(name, ask)) return;
    OutputFile out(ask);
    CreateOutputFile(out, name);
    if (!out.ok) EndOnWriteError(out);  // the drawing beside it could be created
    out.pending.assign(table.bytes.begin(), table.bytes.end());
    CloseOutputFile(out);
}

void WriteMacro(const BlockDescriptor& block, ImportQuestions& ask) {
    OutputFile out(ask);
    const RealPoint origin = NormaliseMacroOrigins() ? block.extentsMin : RealPoint{};
    const std::string name = JoinPath(ImportLibraryDir(), block.macroName + ".BLD");
    if (IsTheDxfFile(name, ask)) return;
    CreateOutputFile(out, name);
    const RecordSink sink = [&out](const DrawingRecord& r) { StoreRecordUnlessSkipped(out, r); };
    // A file whose path is missing fails here, at its first record.
    WriteDrawingPrologue(out.file);
    out.lastResult = IoOk() ? 0 : IoCode();
    EndOnWriteError(out);
    ClearItemQueue(Generation().queue);
    for (ItemLink link = block.firstItem; !link.IsNull();) {
        const ItemNode node = ReadNode(link);
        link = node.Next();
        Feed(node.Item(), link.IsNull(), origin, sink);
    }
    CloseOutputFile(out);
    ++Generation().macrosWritten;
}

}  // namespace

GenerationState& Generation() {
    static GenerationState state;
    return state;
}

void ResetGeneration() {
    Generation() = GenerationState{};
    ResetConversion();
}

// An asterisk anywhere in the name rules a block out, not just a leading one. The item count
// matters to WriteMacro, whose loop would feed nothing for an empty list and leave a file with a
// prologue alone.
bool IsKeptMacro(const BlockDescriptor& b) {
    return b.name.find('*') == std::string::npos && (b.flags & 1) == 0 && b.itemCount > 0 &&
           b.usedAsMacro == 1;
}

std::string GenerationErrorText(int code) {
    switch (code) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 101:
        case 150:
        case 152:
            return DosErrorText(code);
        default:
            return DosErrorText(-1);  // "unbek. Disk-Fehler"
    }
}

void GenerateLibraryMacros(ImportQuestions& ask) {
    GenerationState& g = Generation();
    g.libraryDirPrepared = false;
    for (const BlockDescriptor& block : MetaItems().blocks) {
        if (!IsKeptMacro(block)) continue;
        if (!PrepareImportLibraryDir(ask)) {
            if (!g.libraryDirPrepared) ask.ReportLibraryDirFailed(g.importLibraryDir);
            return;
        }
        WriteMacro(block, ask);
        if (ImportAborted()) return;
    }
}

bool CheckImportNames(ImportQuestions& ask) {
    const std::string& base = DxfImport().dxfBaseName;
    if (!base.empty() && IsPlainMacroName(base)) return true;
    ask.ReportOutputRefused("Dateiname " + Generation().dxfPath + " ergibt keinen Zeichnungsnamen");
    ImportAborted() = true;
    return false;
}

void LockImportTargets() {
    Generation().locks.Lock({DirectoryOf(Generation().dxfPath)}, NoteWaiting);
}

void DiscardOutputs() {
    GenerationState& g = Generation();
    g.finished.clear();  // each temporary goes with its File
    g.locks.Release();
}

void CommitOutputs(ImportQuestions& ask) {
    GenerationState& g = Generation();
    if (ImportAborted()) {
        DiscardOutputs();
        if (g.libraryDirCreated) (void)::rmdir(ResolvePath(g.importLibraryDir).c_str());
        return;
    }
    // Their data on the disk before any takes its name, so that a crash never leaves a
    // torn file under a final name.
    {
        OutputFile failed(ask);
        failed.lastResult = SyncPendingFiles(g.finished);
        EndOnWriteError(failed);
    }
    // New files first: each may still be refused, and then those put in place go again.
    std::vector<File*> placed;
    for (File& f : g.finished) {
        if (f.ReplacesExisting()) continue;
        const int rc = f.Commit();
        if (rc == 0) {
            placed.push_back(&f);
            continue;
        }
        for (File* p : placed) p->Uncommit();
        const std::string name = ProgramNameOf(f.TargetPath());
        if (rc == IoAlreadyThere) {
            ImportAborted() = true;
            CommitOutputs(ask);  // the rest thrown away, a directory made for them removed
            ask.ReportOutputAppeared(name);
            return;
        }
        OutputFile failed(ask);
        failed.name = name;
        failed.lastResult = rc;
        EndOnWriteError(failed);
    }
    for (File& f : g.finished) {
        if (!f.ReplacesExisting()) continue;
        OutputFile failed(ask);
        failed.lastResult = f.Commit();
        EndOnWriteError(failed);
    }
    SyncFoldersOf(g.finished);
    DiscardOutputs();
}

bool PrepareImportLibraryDir(ImportQuestions& ask) {
    GenerationState& g = Generation();
    if (g.libraryDirPrepared) return true;
    g.importLibraryDir = DxfImport().dxfDir + DxfImport().dxfBaseName;
    bool ok = false;
    if (DirectoryExists(g.importLibraryDir)) {
        ok = ask.AskOverwriteLibraryDir(DxfImport().dxfBaseName);
        g.libraryDirPrepared = true;
    } else if (MakeDirectory(g.importLibraryDir) == 0) {
        ok = g.libraryDirPrepared = g.libraryDirCreated = true;
    } else if (DirectoryExists(g.importLibraryDir)) {
        // Made by another run meanwhile: the same question as for one that was there.
        ok = ask.AskOverwriteLibraryDir(DxfImport().dxfBaseName);
        g.libraryDirPrepared = true;
    }
    ImportAborted() = !ok;
    ask.Progress("Erzeugung der Bibliothek: " + g.importLibraryDir);
    return ok;
}

void GenerateDrawing(ImportQuestions& ask) {
    GenerationState& g = Generation();
    ClearItemQueue(g.queue);
    ReopenMetaFile();
    g.outputRecordCount = 0;
    OutputFile out(ask);
    if (AskDrawingFileName(out)) {
        WriteDrawingPrologue(out.file);
        out.lastResult = IoOk() ? 0 : IoCode();
        EndOnWriteError(out);
        const RecordSink sink = [&out](const DrawingRecord& r) {
            StoreRecordUnlessSkipped(out, r);
        };
        const RealPoint origin = DrawingMin();
        const uint32_t recordsBefore = Conversion().recordsEmitted;
        MetaItem item;
        while (!MetaFileAtEnd()) {
            if (!ReadMetaItem(item)) break;
            Feed(item, MetaFileAtEnd(), origin, sink);
        }
        // Records on the ignored level count: the user chose to leave them out.
        if (Conversion().recordsEmitted != recordsBefore) {
            CloseOutputFile(out);
            g.drawingWritten = true;
            g.drawingPath = out.name;
            WriteDrawingLayerTable(ask);
        } else {
            out.pending.clear();
            out.file.file.Discard();
            out.open = false;
        }
    } else {
        ImportAborted() = true;
    }
    DeleteMetaFile();
}

std::string ProposedDrawingFileName() {
    if (!Generation().requestedDrawing.empty()) return Generation().requestedDrawing;
    return JoinPath(DxfImport().dxfDir, DxfImport().dxfBaseName + ".BLD");
}

bool AskDrawingFileName(OutputFile& out) {
    ImportQuestions& ask = *out.ask;
    std::string name = ProposedDrawingFileName();
    if (!ask.AskDrawingFileName(name)) return false;
    Generation().locks.Add(DirectoryOf(name), NoteWaiting);
    if (IsTheDxfFile(name, ask)) return false;
    OpenOutputFile(out, name);
    if (out.open) {
        CloseOutputFile(out);
        if (!ask.AskOverwriteDrawing(name)) return false;
    }
    CreateOutputFile(out, name);
    if (!out.ok) {
        ask.ReportDrawingNotCreated(name);
        return false;
    }
    return true;
}

void StoreRecordUnlessSkipped(OutputFile& out, const DrawingRecord& record) {
    if (record.Level() == IgnoredLevel) return;
    ++Generation().outputRecordCount;
    AddElementUsage(Generation().usage, record);
    WriteOutputRecord(out, record);
}

void OpenOutputFile(OutputFile& out, std::string_view name) {
    OpenWithRetry(out, name,
                  [](File& f, const std::string& n) { return f.Open(n, OpenMode::ReadWrite); });
}

void CreateOutputFile(OutputFile& out, std::string_view name) {
    OpenWithRetry(out, name,
                  [](File& f, const std::string& n) { return f.Open(n, OpenMode::Replace); });
    // The prologue goes through the record writer of the drawing files and its latch.
    IoCode() = out.lastResult;
    IoOk() = out.ok;
}

void WriteOutputRecord(OutputFile& out, const DrawingRecord& record) {
    // Room for a whole batch is taken at the first record. Flush clears the buffer but keeps its
    // capacity, so later batches need no new allocation.
    if (out.pending.capacity() == 0) out.pending.reserve(PendingRecords * RecordSize);
    out.pending.insert(out.pending.end(), record.bytes.begin(), record.bytes.end());
    if (out.pending.size() >= PendingRecords * RecordSize) Flush(out);
}

void CloseOutputFile(OutputFile& out) {
    if (!out.open) return;
    Flush(out);
    out.open = false;
    // Synced with the import's other outputs, once, when they take their places.
    out.lastResult = out.file.file.Finish(File::Sync::Later);
    EndOnWriteError(out);
    // It takes its place with the others when the import ends well.
    if (out.file.file.Pending()) Generation().finished.push_back(std::move(out.file.file));
}

void EndOnWriteError(OutputFile& out) {
    out.ok = out.lastResult == 0;
    if (out.ok) return;
    out.ask->Progress("");
    out.ask->Progress(WriteErrorText());
    out.pending.clear();
    out.file.file.Discard();  // an old file of the name stays as it was
    out.open = false;
    DiscardOutputs();  // and so do the old files of the others
    // The end clears the screen: the line is said again after it.
    SetEndNote(WriteErrorText());
    EndProgram(0);
}

}  // namespace hp
