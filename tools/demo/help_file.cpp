/*
 * Builds the help file of the demo installation from its text source. The registered step reads
 * the source and passes it to CompileHelpSource(), which parses it into pages and then lays them
 * out as blocks of fixed size. Text is converted and measured during parsing, so the layout code
 * can rely on its fitting. Errors are thrown before the output file is written.
 */
#include "help_file.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "demo.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "tui/help.h"

namespace hp::demo {
namespace {

struct SourcePage {
    int number = 0;
    std::string title;               // CP437
    std::vector<std::string> lines;  // CP437
};

[[noreturn]] void Refuse(int lineNumber, const std::string& why) {
    throw std::runtime_error("help source line " + std::to_string(lineNumber) + ": " + why);
}

// The length is checked after the conversion, because the limit counts CP437 bytes: an "ä" is two
// bytes in UTF-8 but one here.
std::string FieldText(std::string_view utf8, int lineNumber) {
    std::string cp437;
    if (!Utf8ToCp437(utf8, cp437)) Refuse(lineNumber, "a character without a CP437 form");
    if (cp437.size() > HelpTextMax)
        Refuse(lineNumber, "longer than " + std::to_string(HelpTextMax) + " characters");
    return cp437;
}

// Slots are 65 bytes, so slot 2 starts at 130 with its length byte. As many bytes are replaced as
// are inserted, which keeps the page size; the rest of the slot stays zero. The text must have
// passed FieldText(), or it would run into the next slot.
void PutField(std::string& page, size_t slot, const std::string& text) {
    const size_t at = slot * HelpLineSize;
    page[at] = static_cast<char>(text.size());
    page.replace(at + 1, text.size(), text);
}

std::string PageBytes(const std::string& title, const std::vector<std::string>& lines) {
    std::string page(HelpPageSize, '\0');
    PutField(page, 0, title);
    for (size_t k = 0; k < lines.size(); ++k) PutField(page, k + 1, lines[k]);
    return page;
}

// Comment lines are skipped but still counted, so that an error names the line as an editor shows
// it.
std::vector<SourcePage> ParseSource(std::string_view source) {
    std::vector<SourcePage> pages;
    int lineNumber = 0;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        // The last line may lack a newline; start then passes the end and the loop stops.
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("#")) continue;
        if (line.starts_with("@")) {
            std::string_view rest = line.substr(1);
            while (rest.starts_with(" ")) rest.remove_prefix(1);
            SourcePage page;
            const auto [next, ec] =
                std::from_chars(rest.data(), rest.data() + rest.size(), page.number);
            // from_chars() accepts a minus sign, hence the separate test for negative numbers.
            if (ec != std::errc{} || page.number < 0) Refuse(lineNumber, "no page number");
            if (!pages.empty() && page.number <= pages.back().number)
                Refuse(lineNumber, "page numbers must ascend");
            // Every page has text of its own: a left-out page would be an empty one.
            if (!pages.empty() && page.number != pages.back().number + 1)
                Refuse(lineNumber,
                       "page " + std::to_string(pages.back().number + 1) + " is missing");
            if (pages.empty() && page.number != 0) Refuse(lineNumber, "page 0 must come first");
            // Drops the digits just read: from "3 Title" there remains " Title", and the blanks go
            // next.
            rest.remove_prefix(static_cast<size_t>(next - rest.data()));
            while (rest.starts_with(" ")) rest.remove_prefix(1);
            page.title = FieldText(rest, lineNumber);
            pages.push_back(std::move(page));
            continue;
        }
        if (pages.empty()) {
            if (line.empty()) continue;
            Refuse(lineNumber, "text before the first page");
        }
        SourcePage& page = pages.back();
        // Blank lines count here too, since they are trimmed only after the whole source has been
        // read.
        if (page.lines.size() == HelpTextLines)
            Refuse(lineNumber, "more than " + std::to_string(HelpTextLines) + " lines");
        page.lines.push_back(FieldText(line, lineNumber));
    }
    // Blank lines at the end of a page are only spacing in the source.
    for (SourcePage& page : pages)
        while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    return pages;
}

void InstallHelpFile(const std::string& installDir) {
    std::string source;
    if (ReadWholeFile(ProgramPathOf(DataDir() + "/HILFE.TXT"), source) != 0)
        throw std::runtime_error("cannot read data/HILFE.TXT");
    if (WriteWholeFile(ProgramPathOf(installDir + "/TARVO.HLP"), CompileHelpSource(source)) != 0)
        throw std::runtime_error("cannot write TARVO.HLP");
}

// Constructing this object at program start registers the step; nothing else in this file refers
// to it.
const Step helpStep("help file", 40, InstallHelpFile);

}  // namespace

// Page numbers run from 0 without gaps, so page N begins at byte N * 975 and the file needs no
// index.
std::string CompileHelpSource(std::string_view source) {
    const std::vector<SourcePage> pages = ParseSource(source);
    if (pages.empty()) throw std::runtime_error("help source has no page");
    std::string file;
    for (const SourcePage& page : pages) file += PageBytes(page.title, page.lines);
    return file;
}

}  // namespace hp::demo
