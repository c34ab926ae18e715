#pragma once
// Library documentation (main menu entry " Bibliotheksdokumentation"): catalogue sheets
// of a macro library. Every macro file of the library is measured and shown, scaled by a
// power of two, in a cell of a DIN A4, A3 or A2 sheet with its name, its scale and a
// cross at its insertion point. The sheets LIBDOC01 ... LIBDOC20 are ordinary drawings in
// the drawing folder.
//
// RunCatalogue does the work on what the request names; it asks and tells the user
// everything through CatalogueQuestions and returns what it did. The screen's questions
// are in catalogue_screen.h, the texts they share with the batch in catalogue_texts.h.
#include <string>
#include <string_view>
#include <vector>

#include "drawing/macro_extents.h"
#include "frame/file_questions.h"

namespace hp {

inline constexpr int MaxMacroNames = 500;
inline constexpr int MaxSheets = 20;
inline constexpr double DefaultMaxMagnification = 8.0;

// The answer to a question that can end the run.
enum class Go { On, Stop };

// What a run works on.
struct CatalogueRequest {
    std::string libraryDir;
    std::string drawingDir;  // where the sheets go
    int format = 4;          // the proposed format: 4, 3 or 2
    double maxMagnification = DefaultMaxMagnification;
};

// A sheet as it is begun.
struct SheetTarget {
    std::string name;  // "LIBDOC01"
    std::string file;  // "LIBDOC01.BLD"
    std::string path;  // in the drawing folder
};

// How a run ended.
enum class CatalogueEnd {
    Finished,         // every macro tried, or the last sheet there may be written
    FormatCancelled,  // no format chosen; nothing was read
    LibraryEmpty,     // the library holds no macro file
    SheetKept,        // a sheet of the name exists and is not to be replaced
    SheetNotCreated,  // a sheet could not be created
    WriteFailed,      // writing a sheet failed; that sheet is not kept
};

struct CatalogueResult {
    CatalogueEnd end = CatalogueEnd::Finished;
    int format = 0;         // the format chosen; 0 when cancelled
    int sheets = 0;         // sheets kept
    int macros = 0;         // macros placed on them
    SheetTarget lastSheet;  // the last sheet begun (name empty: none)
};

// What the work asks and tells. The base answers with the proposals (the requested
// format, replace every sheet, an open error stops, a disk error ends with status 1) and
// shows nothing: scripted runs override what they need. The file questions are those of
// the sheets' and the macros' opens.
class CatalogueQuestions : public FileQuestions {
  public:
    virtual ~CatalogueQuestions() = default;
    // The sheet format, proposed as requested: 4, 3 or 2; Stop (or another number) ends
    // the run before anything is read.
    virtual Go ChooseFormat(int& format);
    virtual void FormatChosen(const SheetFormat& format, const SheetLayout& layout);
    virtual void ReadingLibrary(std::string_view libraryDir);
    virtual void SortingNames();
    virtual void LibraryEmpty();  // no macro file found; the run ends
    virtual void SheetStarted(const SheetTarget& sheet);
    // The sheet's file exists: On replaces it; Stop ends the run.
    virtual Go ReplaceSheet(const SheetTarget& sheet);
    virtual void SheetNotCreated(const SheetTarget& sheet);  // the run ends
    virtual void MacroStarted(std::string_view macroFile);
    virtual void WriteFailed(const SheetTarget& sheet);  // the sheet is not kept; the run ends
    bool AbortAfterOpenError(int code) override;
    int ReportDiskError(const DiskError& error) override;
};

// The settings of the command line, for the runs of this program.
struct LibDocState {
    int currentFormat = 4;
    int optionFormat = 4;  // the format of the command line, first in the format menu
    SheetLayout layout = LayoutOf(FormatOf(4));
    double maxMagnification = DefaultMaxMagnification;
};
LibDocState& LibDoc();
void ResetLibraryDocumentation();

// Start-up: DIN A4, then the command line.
void InitLibraryDocumentation();
// "/FA2" or "/FA3" (the first parameter beginning with "/FA") selects the format; the
// first beginning with "/M" gives the largest magnification (a number of at least 0.5).
void CatalogueOptions(const std::vector<std::string>& args);
void SetCatalogueFormat(int number);

// "LIBDOC" and the sheet number with two digits.
std::string SheetName(int sheet);

// The names of the macro files of the library (plain files named *.BLD whose name before
// the extension can be referenced by a drawing: 1 to 8 characters), at most 500, sorted
// byte-wise; empty when there is none.
std::vector<std::string> ReadLibraryNames(std::string_view libraryDir,
                                          CatalogueQuestions& questions);

// The whole run: format, library, sheets. A macro that cannot be read leaves its cell
// empty; an existing file of a sheet's name is replaced only by a sheet written
// completely. The installation record is the same afterwards.
CatalogueResult RunCatalogue(const CatalogueRequest& request, CatalogueQuestions& questions);

}  // namespace hp
