/*
 * Writes a folder with one SVG picture per macro and an HTML page that shows them as a grid.
 * WriteLibraryPage takes the macros in the order of the request: it draws each one or puts a
 * placeholder in its place, measures it, and collects an entry. LibraryPageHtml then turns the
 * collected entries into the page, which is written last, so it refers only to pictures that were
 * written before it. Names stay in CP437 up to the point where they are escaped into the UTF-8
 * page.
 */
#include "svgout/library_page.h"

#include <cstdio>

#include "drawing/macro_extents.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "svgout/svg_picture.h"

namespace hp {

namespace {

constexpr std::string_view PageFile = "index.html";

// The file name as a relative URL: UTF-8 with every byte but the unreserved ones as %XX.
std::string UrlOf(std::string_view cp437Name) {
    // The conversion to UTF-8 comes first, because the page is UTF-8 and its links are read as
    // such: a blank becomes %20 and ü, one byte in CP437, becomes %C3%BC.
    return HexEscaped(Cp437ToUtf8(cp437Name), "-_.~", '%');
}

// Millimetres with one decimal, without ".0".
std::string Millimetres(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    // 12.04 prints as "12.0" and is cut to "12", while 12.5 keeps its decimal.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// What the catalogue would print for the macro: its size and scale label.
void Measure(const LibraryPageRequest& request, std::string_view path, LibraryEntry& entry,
             FileQuestions& ask) {
    // A macro that cannot be measured, or whose box is empty, leaves the entry with measured
    // false, and the page then shows neither size nor scale for it.
    double unitLength = 0;
    ExtentsBox box;
    if (!MacroExtents(path, unitLength, box, ask) || box.Empty()) return;
    const CellScale scale = ScaleForCell(unitLength, box, request.layout, request.maxMagnification);
    // Without a defined scale the box is taken in tenths of a millimetre: 500 units wide becomes
    // 50 mm.
    const double u = scale.undefined ? 0.1 : unitLength;
    entry.measured = true;
    entry.width = (box.xmax - box.xmin) * u;
    entry.height = (box.ymax - box.ymin) * u;
    entry.scale = ScaleLabel(scale);
}

// Why a macro cannot be drawn (CP437).
std::string ProblemOf(SvgOutcome outcome) {
    // The empty text of the default case is not reached from WriteLibraryPage, which asks only
    // about outcomes where the drawing itself could not be read.
    switch (outcome) {
        case SvgOutcome::DrawingMissing:
            return "Datei nicht lesbar";
        case SvgOutcome::HeaderUnreadable:
            return "Datei-Header nicht lesbar";
        case SvgOutcome::ReadError:
            return Cp("Datei beschädigt (Lesefehler)");
        default:
            return {};
    }
}

// Goes into the page unescaped, as does the script below, so neither may hold its own closing tag.
// The ids and the problem class must match those LibraryPageHtml writes.
constexpr std::string_view PageStyle =
    "body{font-family:sans-serif;margin:1em;background:#f4f4f4;color:#222}"
    "h1{font-size:1.3em;margin:0 0 .5em}"
    "#filter{font-size:1.1em;padding:.3em;width:20em}"
    "#count{margin-left:1em;color:#555}"
    "main{display:grid;grid-template-columns:repeat(auto-fill,minmax(190px,1fr));gap:10px;"
    "margin-top:1em}"
    "figure{margin:0;background:#fff;border:1px solid #ccc;padding:6px}"
    "figure[hidden]{display:none}"
    "figure img{display:block;width:100%;height:150px;object-fit:contain}"
    "figcaption{margin-top:4px;font-size:.9em}"
    "figcaption b{display:block}"
    "figcaption span{color:#555;margin-right:.8em}"
    ".problem{color:#c00000}";

// Narrows the grid to the macros whose names hold the typed text (ignoring letter case).
constexpr std::string_view PageScript =
    "const field=document.getElementById('filter');"
    "const items=Array.from(document.querySelectorAll('figure'));"
    "const count=document.getElementById('count');"
    "function narrow(){const q=field.value.trim().toUpperCase();let shown=0;"
    "for(const e of items){const show=e.dataset.name.toUpperCase().includes(q);"
    "e.hidden=!show;if(show)shown++;}"
    "count.textContent=shown+' von '+items.length+' Macros';}"
    "field.addEventListener('input',narrow);narrow();";

}  // namespace

std::string PictureFileName(std::string_view macroName) {
    return std::string(macroName) + ".svg";
}

std::string LibraryPageHtml(std::string_view libraryDir, const std::vector<LibraryEntry>& entries) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Macro-Bibliothek " +
        XmlEscapeCp437(libraryDir) + "</title>\n<style>" + std::string(PageStyle) +
        "</style>\n</head>\n<body>\n<h1>Macro-Bibliothek " + XmlEscapeCp437(libraryDir) +
        "</h1>\n<input id=\"filter\" type=\"search\" placeholder=\"Name filtern\" "
        "autocomplete=\"off\" autofocus><span id=\"count\"></span>\n<main>\n";
    for (const LibraryEntry& e : entries) {
        // One escaped form serves the data-name attribute, the alt text and the caption; quotes
        // are escaped too, so a name cannot end an attribute early.
        const std::string name = XmlEscapeCp437(e.name);
        html += "<figure data-name=\"" + name + "\"><img src=\"" + XmlEscape(UrlOf(e.picture)) +
                "\" alt=\"" + name + "\"><figcaption><b>" + name + "</b>";
        if (e.measured) {
            html += "<span class=\"size\">" + Millimetres(e.width) + " \xC3\x97 " +
                    Millimetres(e.height) + " mm</span><span class=\"scale\">" +
                    XmlEscapeCp437(e.scale) + "</span>";
        }
        if (!e.problem.empty())
            html += "<span class=\"problem\">" + XmlEscapeCp437(e.problem) + "</span>";
        html += "</figcaption></figure>\n";
    }
    // The script follows the grid because it collects the figures as soon as it runs; placed
    // further up it would find none.
    html += "</main>\n<script>" + std::string(PageScript) + "</script>\n</body>\n</html>\n";
    return html;
}

LibraryPageReport WriteLibraryPage(const LibraryPageRequest& request, std::string_view outDir,
                                   FileQuestions& ask, const std::function<void()>& progress) {
    LibraryPageReport report;
    for (const std::string& file : request.macroFiles) {
        LibraryEntry entry;
        // Each file name must carry its four-character extension, as nothing checks it here:
        // "AB12.BLD" gives "AB12".
        entry.name = file.substr(0, file.size() - 4);  // without ".BLD"
        entry.picture = PictureFileName(entry.name);
        const std::string picturePath = JoinPath(outDir, entry.picture);
        const std::string macroPath = JoinPath(request.libraryDir, file);
        const SvgResult drawn =
            DrawingToSvg(macroPath, picturePath, entry.name, request.libraryDir, ask,
                         ThumbnailHairline);
        int code = drawn.ioCode;
        // NotWritten is left out because a placeholder would go to the same path; its code is
        // handled below. For an unreadable macro the code of the placeholder's own writing
        // replaces that of the drawing.
        if (drawn.outcome != SvgOutcome::Written && drawn.outcome != SvgOutcome::NotWritten) {
            entry.problem = ProblemOf(drawn.outcome);
            code = WritePlaceholderSvg(entry.name, entry.problem, picturePath);
        }
        // The first file that cannot be written ends the run: the report keeps the entries
        // finished so far, without this macro, and no index.html is written.
        if (code != 0) {
            report.ioCode = code;
            report.file = picturePath;
            return report;
        }
        // Reads the macro on its own, apart from the drawing above, so a failure here costs only
        // the size and scale, not the picture.
        Measure(request, macroPath, entry, ask);
        report.entries.push_back(std::move(entry));
        if (progress) progress();
    }
    const std::string page = JoinPath(outDir, PageFile);
    report.ioCode = WriteWholeFile(page, LibraryPageHtml(request.libraryDir, report.entries));
    if (report.ioCode != 0) report.file = page;
    return report;
}

}  // namespace hp
