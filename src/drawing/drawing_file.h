#pragma once
// Reading and writing drawing and macro files: the header, the element walk, single
// records with the IoOk latch, and the prologue of a new file (records 0-4).
// Open, create and close with OpenDrawingFile, CreateDrawingFile, CloseDrawingFile.
#include <functional>
#include <string>
#include <string_view>

#include "drawing/records.h"
#include "frame/errors.h"

namespace hp {

// The message for a drawing `name` (without ".BLD") that is not there.
std::string DrawingMissingText(std::string_view name);

// Positions at record 0 and reads it into the header template (the first 37 bytes of
// TheInstallInfo()); false on any read error, and then the template is left as it was.
bool ReadHeader(DrawingFile& file);
// The same into a record of the caller's.
bool ReadHeader(DrawingFile& file, DrawingRecord& header);

// The action gets each element; it returns false to stop the walk (an abort).
using ElementAction = std::function<bool(const DrawingRecord&)>;
// Skip: macro references are passed over too (a macro written out as a block does not
// follow the references inside it).
enum class MacroRefs { Include, Skip };

// Walks the file from record 1 to its end and hands every element (status 0, type
// <= 16) to the action. True exactly when the end of the file was reached without a
// read error and without an abort. A file shorter than its header, or one that ends in
// a part of a record, is a read error.
bool ForEachElement(DrawingFile& file, const ElementAction& action,
                    MacroRefs macroRefs = MacroRefs::Include);

// Writes one record at the current position while IoOk() is true and sets IoCode and
// IoOk from the result: after the first failure nothing more is written.
void WriteRecord(DrawingFile& file, const DrawingRecord& record);

// Records 0-4 of a new file: the header template with the format mark 0x0503, the three
// setup records from the installation record (the level sets of record 2 set to all
// levels / none, in the installation record too), the date record stamped now.
void WriteDrawingPrologue(DrawingFile& file);

// Ends a file made with CreateDrawingFile. When every write succeeded (IoOk) the file is
// closed with CloseDrawingFile, which puts it in the place of an old file of that name;
// otherwise the new file is discarded and an old file of the name stays as it was
// (IoCode keeps the write error). True when the new file was kept.
bool FinishNewDrawingFile(DrawingFile& file, FileQuestions& ask);

// The file of a macro in its library: the name and ".BLD".
std::string MacroFileName(std::string_view macroName);

// Where the macros that a drawing references are looked for, in this order: the library,
// then the folder beside the drawing that is named like it, where the import writes the
// macros of the DXF file it read (DXF/GRUNDRIS.BLD: DXF/GRUNDRIS).
struct MacroFolders {
    std::string library;
    std::string besideDrawing;
};
// The folders of the drawing or macro file at drawingPath (extension included).
MacroFolders MacroFoldersOf(std::string_view libraryDir, std::string_view drawingPath);

// The folder of `folders` that holds the file of the macro (names resolved ignoring case),
// empty when neither does or the name is no plain file name (IsPlainMacroName).
std::string FindMacroFolder(const MacroFolders& folders, std::string_view macroName);

// Opens the file of a referenced macro for reading, with the guarded open's retry
// question: from the library, and when it is missing there from the folder beside the
// drawing. False when the name is no plain file name or the file cannot be opened.
bool OpenDrawingMacro(DrawingFile& macro, const MacroFolders& folders, std::string_view macroName,
                      FileQuestions& ask);

// The message for a macro that is in neither folder: "Datei FENSTER nicht gefunden", and
// for a plain name the folders searched, " (in /x/MAKROS und /x/DXF/GRUNDRIS)".
std::string MacroNotFoundText(std::string_view macroName, const MacroFolders& searched);
// The same cut to at most width characters: the folders are shortened first, so that the
// start of the message stays whole.
std::string MacroNotFoundText(std::string_view macroName, const MacroFolders& searched,
                              size_t width);

}  // namespace hp
