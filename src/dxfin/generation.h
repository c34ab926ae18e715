#pragma once
// The results of an import written as drawing files: first one library macro for every
// block kept as a macro reference, in the import's own library directory (the DXF
// file's directory and base name, C:\DXF\HAUS.DXF -> C:\DXF\HAUS), then the drawing.
// Every item goes through the item queue and its converters; the records that come out
// are written unless their level is the ignored one. A file that replaces an existing
// one takes its place only when it was written completely.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/level_assignment.h"
#include "dxfin/item_queue.h"
#include "frame/errors.h"
#include "platform/files.h"

namespace hp {

class ImportQuestions;

// The file being written, with its last result (0 = success) and flags, and the questions
// of the import that writes it (the open error, the write error).
struct OutputFile {
    explicit OutputFile(ImportQuestions& questions) : ask(&questions) {}
    ImportQuestions* ask;
    DrawingFile file;
    std::string name;
    int lastResult = 0;
    bool ok = false;
    bool open = false;
    std::vector<uint8_t> pending;  // records not yet written to the file
};

struct GenerationState {
    std::string dxfPath;           // the DXF file being imported, as named
    std::string requestedDrawing;  // the drawing file the request names, "" for none
    std::string drawingPath;       // the drawing file written
    size_t macrosWritten = 0;
    std::string importLibraryDir;
    bool libraryDirPrepared = false;
    bool libraryDirCreated = false;  // by this import
    uint16_t outputRecordCount = 0;  // records written to the drawing file
    // The drawing file was written: the conversion gave at least one record for it.
    bool drawingWritten = false;
    // The levels and line types that the records written use, as the export counts them.
    LevelUsage usage;
    ItemQueue queue;
    // The drawing and the macros written so far, complete under their temporary names:
    // they take their places together when the import ends well (CommitOutputs).
    std::vector<File> finished;
    // The directories this import writes into, locked from the first question about its
    // outputs until they are in place.
    DirectoryLocks locks;
};
GenerationState& Generation();
// Tests: the generation's state and the conversion's (scale, flags, font ratios).
void ResetGeneration();
inline std::string& ImportLibraryDir() {
    return Generation().importLibraryDir;
}

// A block kept as a macro: name without "*", not anonymous, with items, used as a macro.
struct BlockDescriptor;
bool IsKeptMacro(const BlockDescriptor& b);

// One macro file per kept block (name without "*", not anonymous, with items, used as a
// macro), after the library directory is prepared.
void GenerateLibraryMacros(ImportQuestions& ask);
// The drawing file from the meta file, under the name the user confirms, and beside it
// the drawing's own layer table (the level assignment the import used); the meta file
// is deleted afterwards. A drawing for which the conversion gives no record is not
// written (an old file of the name, and its layer table, stay).
void GenerateDrawing(ImportQuestions& ask);

// The name the import's outputs are derived from is a plain file name: the DXF file's
// base name is not empty, "." or ".."; otherwise the refusal is reported (false).
bool CheckImportNames(ImportQuestions& ask);
// Before the outputs are written: the directories they go into are locked (waiting for
// another run that writes there, which the running import's questions are told).
void LockImportTargets();
// Puts every finished output in place: the new files first, none of them over a file that
// appeared meanwhile (then none stays and the outputs are refused), then those that
// replace old files. Afterwards, or when the import did not end well, nothing is pending
// and the locks are released.
void CommitOutputs(ImportQuestions& ask);
// Throws away what is pending (the old files stay) and releases the locks.
void DiscardOutputs();

// Prepares the import's library directory once per import: an existing one only after
// the user agrees to overwrite its files, a missing one is created. False when the
// user declined (ImportAborted) or it could not be created.
bool PrepareImportLibraryDir(ImportQuestions& ask);
// Asks for the drawing file name, and whether to overwrite an existing file; creates
// the file. False (ImportAborted then) when the user cancels or it cannot be created.
bool AskDrawingFileName(OutputFile& out);
// The drawing file the question proposes: the one the request names, else the DXF file's
// base name with ".BLD", beside it.
std::string ProposedDrawingFileName();

// The sink of the conversion: records on the ignored level are dropped, the others
// counted, their levels and line types noted, and written.
void StoreRecordUnlessSkipped(OutputFile& out, const DrawingRecord& record);

// Opens an existing file (read-write), or creates one that replaces an old file when
// closed; both retry after remediable errors as the user decides. Bad results other
// than a missing file or path end the program (EndOnWriteError).
void OpenOutputFile(OutputFile& out, std::string_view name);
void CreateOutputFile(OutputFile& out, std::string_view name);
void WriteOutputRecord(OutputFile& out, const DrawingRecord& record);
// Closes; a created file takes the place of an old one here. A created file that
// cannot be put in place ends the program as a write error does.
void CloseOutputFile(OutputFile& out);
// When the last result is an error: "Schreibfehler beim Erzeugen der
// Zeichnungsdatei(en)", the file thrown away (an old one stays), and the end with exit
// status 0.
void EndOnWriteError(OutputFile& out);

// The message of an open or write error code.
std::string GenerationErrorText(int code);

}  // namespace hp
