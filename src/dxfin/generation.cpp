#include "dxfin/generation.h"

#include <unistd.h>

#include <algorithm>

#include "drawing/drawing_file.h"
#include "drawing/macro_names.h"
#include "dxfin/block_expansion.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/meta_items.h"
#include "dxfin/section_parser.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/menu.h"

namespace hp {
namespace {

constexpr size_t PendingRecords = 1024;  // records gathered before they are written
constexpr int NameFieldLength = 50;
constexpr int NameFieldColumn = 14;

void Flush(OutputFile& out) {
    if (out.pending.empty()) return;
    out.lastResult = out.file.file.Write(out.pending.data(), out.pending.size());
    out.pending.clear();
    EndOnWriteError(out);
}

// Opens with the retry policy of the generation.
template <typename Open>
void OpenWithRetry(OutputFile& out, std::string_view name, Open open) {
    out.name = std::string(name);
    out.lastResult = 0;  // binding the name cannot fail
    EndOnWriteError(out);
    do {
        out.lastResult = open(out.file.file, out.name);
        out.ok = out.lastResult == 0;
        out.open = out.ok;
    } while (RetryAfterOpenError(out));
}

// Feeds one item to the queue and converts when the queue is full or this is the last.
void Feed(const MetaItem& item, bool last, const RealPoint& origin, const RecordSink& sink) {
    ItemQueue& queue = Generation().queue;
    if (queue.Count() < QueueSlots) PutItem(queue, item);
    queue.SetEndFlag(last);
    if (queue.Count() >= QueueSlots || last) ConvertQueuedItems(queue, origin, sink);
}

// An output that would be the DXF file itself is refused.
bool IsTheDxfFile(std::string_view output) {
    if (!SameFile(output, Generation().dxfPath)) return false;
    CurrentImportQuestions().ReportOutputRefused(Cp("Die Ausgabe ") + std::string(output) +
                                                 Cp(" wäre die DXF-Datei selbst"));
    ImportAborted() = true;
    return true;
}

void NoteWaiting(const std::string& dir) {
    CurrentImportQuestions().Progress(Cp("Warten auf einen anderen Lauf in ") + dir);
}

std::string ProgramNameOf(const std::string& hostPath) {
    std::string name;
    return HostToProgramPath(hostPath, name) ? name : Cp(hostPath);
}

bool IsKeptMacro(const BlockDescriptor& b) {
    return b.name.find('*') == std::string::npos && (b.flags & 1) == 0 && b.itemCount > 0 &&
           b.usedAsMacro == 1;
}

void WriteMacro(const BlockDescriptor& block) {
    OutputFile out;
    const RealPoint origin = NormaliseMacroOrigins() ? block.extentsMin : RealPoint{};
    const std::string name = JoinPath(ImportLibraryDir(), block.macroName + ".BLD");
    if (IsTheDxfFile(name)) return;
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

void GenerateLibraryMacros() {
    GenerationState& g = Generation();
    g.libraryDirPrepared = false;
    for (const BlockDescriptor& block : MetaItems().blocks) {
        if (!IsKeptMacro(block)) continue;
        if (!PrepareImportLibraryDir()) {
            if (!g.libraryDirPrepared)
                CurrentImportQuestions().ReportLibraryDirFailed(g.importLibraryDir);
            return;
        }
        WriteMacro(block);
        if (ImportAborted()) return;
    }
}

bool CheckImportNames() {
    const std::string& base = DxfImport().dxfBaseName;
    if (!base.empty() && IsPlainMacroName(base)) return true;
    CurrentImportQuestions().ReportOutputRefused("Dateiname " + Generation().dxfPath +
                                                 " ergibt keinen Zeichnungsnamen");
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

void CommitOutputs() {
    GenerationState& g = Generation();
    if (ImportAborted()) {
        DiscardOutputs();
        if (g.libraryDirCreated) (void)::rmdir(ResolvePath(g.importLibraryDir).c_str());
        return;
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
            CommitOutputs();  // the rest thrown away, a directory made for them removed
            CurrentImportQuestions().ReportOutputAppeared(name);
            return;
        }
        OutputFile failed;
        failed.name = name;
        failed.lastResult = rc;
        EndOnWriteError(failed);
    }
    for (File& f : g.finished) {
        if (!f.ReplacesExisting()) continue;
        OutputFile failed;
        failed.lastResult = f.Commit();
        EndOnWriteError(failed);
    }
    DiscardOutputs();
}

bool PrepareImportLibraryDir() {
    GenerationState& g = Generation();
    if (g.libraryDirPrepared) return true;
    g.importLibraryDir = DxfImport().dxfDir + DxfImport().dxfBaseName;
    bool ok = false;
    if (DirectoryExists(g.importLibraryDir)) {
        ok = CurrentImportQuestions().AskOverwriteLibraryDir(DxfImport().dxfBaseName);
        g.libraryDirPrepared = true;
    } else if (MakeDirectory(g.importLibraryDir) == 0) {
        ok = g.libraryDirPrepared = g.libraryDirCreated = true;
    } else if (DirectoryExists(g.importLibraryDir)) {
        // Made by another run meanwhile: the same question as for one that was there.
        ok = CurrentImportQuestions().AskOverwriteLibraryDir(DxfImport().dxfBaseName);
        g.libraryDirPrepared = true;
    }
    ImportAborted() = !ok;
    CurrentImportQuestions().Progress("Erzeugung der Bibliothek: " + g.importLibraryDir);
    return ok;
}

void GenerateDrawing() {
    GenerationState& g = Generation();
    ClearItemQueue(g.queue);
    ReopenMetaFile();
    g.outputRecordCount = 0;
    OutputFile out;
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
    return JoinPath(DxfImport().dxfDir, DxfImport().dxfBaseName + ".BLD");
}

bool AskDrawingFileName(OutputFile& out) {
    ImportQuestions& ask = CurrentImportQuestions();
    std::string name = ProposedDrawingFileName();
    if (!ask.AskDrawingFileName(name)) return false;
    Generation().locks.Add(DirectoryOf(name), NoteWaiting);
    if (IsTheDxfFile(name)) return false;
    OpenOutputFile(out, name);
    if (out.open) {
        CloseOutputFile(out);
        if (!ask.AskOverwriteDrawing()) return false;
    }
    CreateOutputFile(out, name);
    if (!out.ok) {
        ask.ReportDrawingNotCreated();
        return false;
    }
    return true;
}

void StoreRecordUnlessSkipped(OutputFile& out, const DrawingRecord& record) {
    if (record.Level() == IgnoredLevel) return;
    ++Generation().outputRecordCount;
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
    if (out.pending.capacity() == 0) out.pending.reserve(PendingRecords * RecordSize);
    out.pending.insert(out.pending.end(), record.bytes.begin(), record.bytes.end());
    if (out.pending.size() >= PendingRecords * RecordSize) Flush(out);
}

void CloseOutputFile(OutputFile& out) {
    if (!out.open) return;
    Flush(out);
    out.open = false;
    out.lastResult = out.file.file.Finish();
    EndOnWriteError(out);
    // It takes its place with the others when the import ends well.
    if (out.file.file.Pending()) Generation().finished.push_back(std::move(out.file.file));
}

bool RetryAfterOpenError(OutputFile& out) {
    if (out.ok) return false;
    switch (ClassifyOpenFailure(out.lastResult)) {
        case OpenFailure::Missing:
            return false;
        case OpenFailure::Retryable:
            if (CurrentImportQuestions().AskAbortAfterOpenError(out.lastResult))
                EndOnWriteError(out);
            return true;
        case OpenFailure::DiskError:
            break;
    }
    EndOnWriteError(out);
    return false;
}

void EndOnWriteError(OutputFile& out) {
    out.ok = out.lastResult == 0;
    if (out.ok) return;
    ImportQuestions& ask = CurrentImportQuestions();
    ask.Progress("");
    ask.Progress("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)");
    out.pending.clear();
    out.file.file.Discard();  // an old file of the name stays as it was
    out.open = false;
    DiscardOutputs();  // and so do the old files of the others
    // The end clears the screen: the line is said again after it.
    SetEndNote("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)");
    EndProgram(0);
}

// ---- the questions on the screen

bool ScreenImportQuestions::AskDrawingFileName(std::string& name) {
    Screen& s = TheScreen();
    const int row = s.WhereY();
    s.GotoXY(1, row);
    s.ClearToEol();
    s.WriteLn("Erzeugung der Zeichnungs-Datei");
    s.Write("Dateiname: ");
    const uint8_t k =
        EditLine(name, NameFieldLength, NameFieldColumn, row + 1,
                 KeySet{key::Enter, key::PgDn, key::PgUp, key::Esc}, FileNameChars() | PathChars());
    s.GotoXY(1, row + 1);  // on the field's row, as the input leaves it
    return k != key::Esc;
}

bool ScreenImportQuestions::AskOverwriteDrawing() {
    return MessageBox(Cp("Datei existiert schon, überschreiben <J/N> ?"),
                      "Warnung:", KeySet{'J', 'N'}) == 'J';
}

bool ScreenImportQuestions::AskOverwriteLibraryDir(std::string_view baseName) {
    return MessageBox("Pfad " + std::string(baseName) +
                          Cp(" existiert schon, Dateien überschreiben <J/N> ?"),
                      "Warnung:", KeySet{key::Esc, 'J', 'N'}) == 'J';
}

void ScreenImportQuestions::ReportLibraryDirFailed(std::string_view dir) {
    MessageBox("Pfad " + std::string(dir) + " kann nicht angelegt werden, <Esc>",
               "Fehler:", KeySet{key::Esc, ' '});
}

bool ScreenImportQuestions::AskAbortAfterOpenError(int code) {
    return MessageBox(GenerationErrorText(code) + " Abbruch <J/N>",
                      "Fehler:", KeySet{key::Esc, 'J', 'N'}) == 'J';
}

void ScreenImportQuestions::ReportDrawingNotCreated() {
    MessageBox("Datei kann nicht erzeugt werden  <Esc>-Taste", "Fehler:", KeySet{key::Esc});
}

void ScreenImportQuestions::ReportOutputRefused(std::string_view message) {
    MessageBox(std::string(message) + "  <Esc>", "Fehler:", KeySet{key::Esc, ' '});
}

void ScreenImportQuestions::ReportOutputAppeared(std::string_view name) {
    MessageBox(
        "Datei " + std::string(name) + Cp(" ist inzwischen entstanden, nichts überschrieben"),
        "Fehler:", KeySet{key::Esc, ' '});
}

}  // namespace hp
