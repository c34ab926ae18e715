// Damaged DXF files: a valid file with lines deleted, repeated, exchanged or replaced by
// other tokens is read without a crash or a hang (the sanitizer build checks memory);
// every run ends in a result, a message or a fatal import error, and leaves no
// temporary file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dxfin/import_fixture.h"

namespace hp::test {
namespace {

class ImportRobustnessTest : public ImportTest {};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty lines are kept as entries. Text after the last LF would be dropped, but Groups ends
    // every line with one, so the seed loses nothing.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// The seed holds constructs that damage can turn nasty: block B inserts itself, the dimension
// refers to the block *D1, the insert is an array, and several vertices lack a coordinate.
const std::string Seed =
    Section("TABLES", Groups({{0, "TABLE"},
                              {2, "LAYER"},
                              {0, "LAYER"},
                              {2, "WAND"},
                              {6, "DASHED"},
                              {0, "ENDTAB"}})) +
    Section(
        "BLOCKS",
        Groups({{0, "BLOCK"}, {2, "B"},      {70, "0"},  {10, "1"},    {20, "1"},   {0, "LINE"},
                {10, "1"},    {20, "1"},     {11, "2"},  {21, "3"},    {0, "TEXT"}, {1, "T^Jx%%C"},
                {40, "1"},    {0, "INSERT"}, {2, "B"},   {41, "2"},    {42, "1"},   {0, "ENDBLK"},
                {0, "BLOCK"}, {2, "*D1"},    {70, "1"},  {0, "TEXT"},  {1, "9"},    {0, "ARC"},
                {40, "1"},    {50, "10"},    {51, "20"}, {0, "ENDBLK"}})) +
    Section("ENTITIES",
            Groups({{0, "POLYLINE"}, {8, "WAND"},   {70, "1"},        {0, "VERTEX"}, {10, "0"},
                    {42, "1"},       {0, "VERTEX"}, {10, "5"},        {0, "VERTEX"}, {20, "5"},
                    {0, "SEQEND"},   {0, "INSERT"}, {2, "B"},         {70, "2"},     {71, "3"},
                    {44, "5"},       {45, "5"},     {0, "DIMENSION"}, {2, "*D1"},    {1, "<> mm"},
                    {0, "SOLID"},    {10, "0"},     {11, "1"},        {12, "1"},     {22, "1"},
                    {0, "CIRCLE"},   {40, "3"}})) +
    EndOfFile();

TEST_F(ImportRobustnessTest, DamagedFilesEndInAResultOrAMessage) {
    const std::vector<std::string> lines = SplitLines(Seed);
    // The tokens include numbers that are no valid code, section and block keywords that will land
    // out of place, unfinished percent and caret codes, and a line longer than the 255 characters
    // a value keeps.
    const std::vector<std::string> tokens = {
        "0",      "-1",     "1.5",    "1e999", "nan",    "",       "  0",  "SECTION",
        "ENDSEC", "VERTEX", "SEQEND", "BLOCK", "ENDBLK", "INSERT", "*X",   "B",
        "TEXT",   "3",      "70",     "42",    "2",      "%%%%%",  "^^^^", std::string(300, 'W')};
    // The fixed seed repeats the same 4000 files each time. The remainder is used instead of a
    // distribution, whose results may differ between libraries.
    std::mt19937 random(20261223);
    int results = 0, messages = 0, fatal = 0;
    for (int run = 0; run < 4000; ++run) {
        std::vector<std::string> damaged = lines;
        const int changes = 1 + static_cast<int>(random() % 4);
        // Up to four changes are made. The check for an empty list guards the remainder by its
        // size.
        for (int c = 0; c < changes && !damaged.empty(); ++c) {
            const size_t at = random() % damaged.size();
            // Deleting or repeating a single line shifts codes against values, so what was a value
            // is then read as a code.
            switch (random() % 4) {
                case 0:
                    damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                case 1:
                    // Inserting an element of the vector into itself is allowed; the library has
                    // to cope with the reference moving.
                    damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), damaged[at]);
                    break;
                case 2:
                    std::swap(damaged[at], damaged[random() % damaged.size()]);
                    break;
                default:
                    damaged[at] = tokens[random() % tokens.size()];
                    break;
            }
        }
        std::string dxf;
        for (const std::string& line : damaged) dxf += line + "\n";
        // A failing run prints its whole damaged file, which is enough to replay it.
        SCOPED_TRACE(dxf);
        q = RecordingQuestions();
        // SetUp runs once for all 4000 runs, so each one has to reset the state itself.
        ResetProgramEnd();
        ResetDxfImportJob();
        InitDxfImport();
        try {
            Import(dxf);
            (q.errors.empty() ? results : messages) += 1;
        } catch (const ProgramEnd&) {
            ++fatal;
        }
        // Runs after a normal return and after a ProgramEnd alike, so the check for leftover files
        // covers both ways out.
        RunExitHandlers();
        ASSERT_EQ(EntryCount(work), 0u);
    }
    // The damage reaches both the results and the messages.
    EXPECT_GT(results, 0);
    EXPECT_GT(messages, 0);
    // Fatal ends are allowed but not required, so their number is recorded and not checked.
    RecordProperty("fatal", fatal);
}

}  // namespace
}  // namespace hp::test
