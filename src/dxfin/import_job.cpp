/*
 * Runs one import from the named file to the outputs in their places. RunImport binds the
 * questions and converts a DWG file first; both kinds then take one path that reads the sections
 * into module state, asks before writing, generates macros and drawing, and commits them together.
 * An error or refusal sets the abort flag, which the later steps test, while the cleanup runs
 * regardless. Since that state is shared by the whole module, two imports cannot run side by side.
 */
#include "dxfin/import_job.h"

#include "dxfin/base_unit.h"
#include "dxfin/block_expansion.h"
#include "dxfin/dwg_input.h"
#include "dxfin/generation.h"
#include "dxfin/group_reader.h"
#include "dxfin/import_texts.h"
#include "dxfin/layer_mapping.h"
#include "dxfin/meta_items.h"
#include "dxfin/proposal_answers.h"
#include "dxfin/section_parser.h"
#include "frame/errors.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace hp {

namespace {

// Null while no import is bound; the object belongs to the caller of the import.
ImportQuestions*& BoundQuestions() {
    static ImportQuestions* questions = nullptr;
    return questions;
}

// "C:/DXF/HAUS.DXF" -> "C:/DXF/", "HAUS", "DXF" (the base name cut to 8).
void SplitDxfName(std::string_view name, DxfImportState& s) {
    // The directory keeps its final slash, so later code only appends the base name. A longer name
    // such as GRUNDRISS.DXF gives "GRUNDRIS".
    const PathParts parts = SplitPath(ForwardSlashes(name));
    s.dxfDir = parts.dir;
    s.dxfExtension = parts.ext.empty() ? std::string() : parts.ext.substr(1);
    s.dxfBaseName = parts.name.substr(0, 8);
}

// The sections of the file, each read once, until the entities are read or the import
// stops.
void ReadSections(ImportQuestions& ask) {
    DxfImportState& s = DxfImport();
    // A set bit means that section may still come. This loop clears none itself and relies on the
    // section readers for it; it ends when no bit is left or the import is aborted.
    s.sectionSet = AllSections;
    do {
        const int k = ReadSectionStart();
        // The four section keywords have consecutive indexes, 26 to 29, so a range test is enough.
        const bool known = k >= KwHeader && k <= KwEntities;
        // Finding the section start can itself abort the import, so both branches test the flag
        // before reading on or reporting a second error.
        if (known && (s.sectionSet & SectionBit(k)) != 0) {
            if (!ImportAborted()) {
                switch (k) {
                    case KwHeader:
                        SkipHeaderSection(ask);
                        break;
                    case KwTables:
                        ReadTablesSection(ask);
                        break;
                    case KwBlocks:
                        ReadBlocksSection(ask);
                        break;
                    default:
                        ReadEntitiesSection(ask);
                        break;
                }
            }
        } else if (ImportAborted()) {
        } else if (known) {
            // A known section whose bit is already gone, such as a second TABLES, stops the
            // import.
            ReportLineError(Cp("SECTION ungültig"));
        } else {
            SkipOtherSection();
        }
    } while (s.sectionSet != 0 && !ImportAborted());
}

bool WillWriteMacros() {
    for (const BlockDescriptor& b : MetaItems().blocks)
        if (IsKeptMacro(b)) return true;
    return false;
}

ImportTargets TargetsOfThisImport() {
    const DxfImportState& s = DxfImport();
    ImportTargets t;
    t.writesDrawing = s.drawingFound;
    t.drawingPath = ProposedDrawingFileName();
    t.drawingExists = FileExistsAt(t.drawingPath);
    t.writesMacros = s.blocksRead && WillWriteMacros();
    t.macroDir = s.dxfDir + s.dxfBaseName;
    t.macroDirExists = DirectoryExists(t.macroDir);
    return t;
}

}  // namespace

// Without a bound import the silent answers step in, so ReportLineError has an object to call at
// any time.
ImportQuestions& CurrentImportQuestions() {
    static ProposalAnswers silent;
    ImportQuestions* q = BoundQuestions();
    return q != nullptr ? *q : silent;
}

// The previous binding is kept and put back by the destructor, so scopes may nest; ask must
// outlive the scope.
LineErrorQuestionsScope::LineErrorQuestionsScope(ImportQuestions& ask) : saved_(BoundQuestions()) {
    BoundQuestions() = &ask;
}

LineErrorQuestionsScope::~LineErrorQuestionsScope() {
    BoundQuestions() = saved_;
}

namespace {

ImportResult ImportDxf(const ImportRequest& request, ImportQuestions& ask) {
    DxfReaderState& r = DxfReader();
    ByteSource* source = request.source;
    // A source given by the caller is read as it is, and the path then only supplies the names.
    if (source == nullptr) {
        if (r.file.Open(request.dxfPath) != 0)
            FatalImportError("Datei-Lesefehler der DXF-Quelldatei");
        source = &r.file;
    }
    ImportResult result;
    DxfImportState& s = DxfImport();
    GenerationState& g = Generation();
    SplitDxfName(request.dxfPath, s);
    g.dxfPath = request.dxfPath;
    g.requestedDrawing = request.drawingPath;
    g.drawingPath.clear();
    g.macrosWritten = 0;
    g.libraryDirCreated = false;
    ImportAborted() = false;
    // This exit lies before the text buffer is acquired and before the cleanup object below
    // exists, so only the file needs closing.
    if (!CheckImportNames(ask)) {
        r.file.Close();
        return result;
    }
    // However the import ends, what it has not put in place goes and its locks are free.
    struct OutputsLeftAtEnd {
        // Runs on every return from here on. After a CommitOutputs nothing is pending any more, so
        // the finished outputs stay.
        ~OutputsLeftAtEnd() { DiscardOutputs(); }
    } const outputsLeftAtEnd;
    ResetBlockLists();
    ResetBlockExpansion();
    char* buffer = AcquireTextBuffer();
    ShowFreeMemory(ask);
    ResetLayerMapping();
    ImportAborted() = false;
    LineNumber() = 0;
    r.decoding = DxfTextDecoding{};
    // These flags decide below what is asked and generated; one left over from an earlier import
    // would start a generation without data.
    s.headerRead = s.tablesRead = s.blocksRead = s.drawingFound = s.threeDSeen = false;
    s.explodeSimpleInserts = false;
    s.losses = LossTally();
    g.drawingWritten = false;
    g.usage = LevelUsage{};
    s.context = ParseContext();

    r.reader.Start(*source, buffer, TextBufferSize);
    ReadSections(ask);
    // The reader works through the text buffer and the source, so it stops before either is given
    // back.
    r.reader.Stop();
    r.file.Close();

    const bool writes = s.blocksRead || s.drawingFound;
    // The question is put only when there is something to write. A refusal counts as an abort, so
    // no locks are taken and nothing is generated.
    if (!ImportAborted() && writes && !ask.BeforeWriting(TargetsOfThisImport()))
        ImportAborted() = true;
    if (!ImportAborted() && writes) LockImportTargets();
    CountingPhase() = false;
    if (!ImportAborted() && s.blocksRead) GenerateLibraryMacros(ask);
    CountingPhase() = true;
    if (!ImportAborted() && s.drawingFound) GenerateDrawing(ask);
    // Nothing needs the items after the generation: the meta file goes at once.
    DeleteMetaFile();
    // A library of blocks without entities still gives its macros: only an import that
    // keeps nothing at all says so.
    const bool anyOutput = g.drawingWritten || !g.finished.empty();
    // Also called after an abort, to drop what is pending and free the locks. It empties the list
    // of finished files, so anyOutput has to be worked out before it.
    CommitOutputs(ask);
    result.losses = s.losses;
    // Limits come from the entities; an import of blocks alone leaves min and max at their initial
    // values.
    result.limitsKnown = s.drawingFound;
    if (s.drawingFound) {
        result.min = DrawingMin();
        result.max = DrawingMax();
    }
    result.threeD = s.threeDSeen;
    // An aborted import still returns its losses and limits, but its outcome and output paths keep
    // their defaults.
    if (!ImportAborted()) {
        result.outcome = anyOutput ? ImportOutcome::Written : ImportOutcome::NothingTakenOver;
        result.drawingWritten = g.drawingWritten;
        if (g.drawingWritten) result.drawingPath = g.drawingPath;
        result.macrosWritten = g.macrosWritten;
        if (g.macrosWritten > 0) result.macroDir = g.importLibraryDir;
        const std::string lossLine = s.losses.Line(ImportWindowTextWidth);
        if (anyOutput)
            ask.ImportFinished(lossLine);
        else
            ask.NothingTakenOver(lossLine);
    }
    ReleaseTextBuffer();
    ReleaseBlockLists();
    return result;
}

// The DWG file converted to a temporary DXF file, which is read in its place under the DWG
// file's name.
ImportResult ImportDwg(const ImportRequest& request, ImportQuestions& ask) {
    // Declared before the source that reads its DXF file, so it is destroyed after it and outlasts
    // the whole import.
    ConvertedDwg converted;
    ask.Progress("DWG-Datei wird umgewandelt");
    std::string partial;
    // An empty text means success. A failure is shown without a line number, since no DXF line has
    // been read yet; a partial conversion only gives a warning and goes on.
    if (const std::string failure = converted.Convert(request.dxfPath, partial); !failure.empty()) {
        ask.LineError(failure.substr(0, 80) + "  <Esc>");
        return ImportResult{};
    }
    if (!partial.empty()) ask.Warning(partial);
    DxfReaderState& r = DxfReader();
    if (r.file.Open(converted.DxfHostPath()) != 0)
        FatalImportError("Datei-Lesefehler der DXF-Quelldatei");
    ConvertedDxfSource source(r.file);
    // The copy keeps the DWG path, so names derive from it: C:/DXF/HAUS.DWG puts its macros into
    // C:/DXF/HAUS.
    ImportRequest fromDxf = request;
    fromDxf.source = &source;
    return ImportDxf(fromDxf, ask);
}

}  // namespace

ImportResult RunImport(const ImportRequest& request, ImportQuestions& ask) {
    const LineErrorQuestionsScope bound(ask);
    // A request that brings its own source is read as DXF whatever its path names.
    if (request.source == nullptr && IsDwgFile(request.dxfPath)) return ImportDwg(request, ask);
    return ImportDxf(request, ask);
}

// Goes further than the start of an import, which resets these modules only in part.
void ResetDxfImportJob() {
    ResetDxfReader();
    ResetMetaItems();
    ResetBlockExpansion();
    ResetDxfImport();
    ResetLayerMapping();
    ResetGeneration();
}

}  // namespace hp
