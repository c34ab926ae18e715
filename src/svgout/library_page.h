#pragma once
// The macro library as a web page: one picture per macro of a library and index.html, a
// grid of all of them with their names, sizes in millimetres and the scales the catalogue
// sheets give them, and a field that narrows the grid by name as one types. The page
// needs nothing but its folder (no external resource), so it works offline from the file
// system.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/macro_extents.h"

namespace hp {

// What a page shows: the library's macro files and the catalogue cell that gives their
// scales.
struct LibraryPageRequest {
    std::string libraryDir;
    std::vector<std::string> macroFiles;  // file names in libraryDir, in the page's order
    SheetLayout layout = LayoutOf(FormatOf(4));
    double maxMagnification = 8;
};

// One macro of the page.
struct LibraryEntry {
    std::string name;              // the macro name: the file name without ".BLD" (CP437)
    std::string picture;           // the picture's file name in the page's folder (CP437)
    bool measured = false;         // the catalogue could measure it: size and scale hold
    double width = 0, height = 0;  // its extents in millimetres
    std::string scale;             // the catalogue's scale label (CP437)
    std::string problem;           // why the picture is a placeholder (CP437), empty otherwise
};

// What a run did. ioCode is not 0 when a file of the page could not be written (file
// names it); the run then stops.
struct LibraryPageReport {
    std::vector<LibraryEntry> entries;
    int ioCode = 0;
    std::string file;
};

// The picture file of a macro: its name and ".svg".
std::string PictureFileName(std::string_view macroName);

// The page of the entries (UTF-8 HTML).
std::string LibraryPageHtml(std::string_view libraryDir, const std::vector<LibraryEntry>& entries);

// Writes the pictures of the request's macros and index.html into outDir, which must
// exist. A macro that cannot be drawn gets a placeholder picture with its name and the
// reason. progress is called after each macro; the opens ask ask.
LibraryPageReport WriteLibraryPage(const LibraryPageRequest& request, std::string_view outDir,
                                   FileQuestions& ask, const std::function<void()>& progress);

}  // namespace hp
