#pragma once
// Tests of the import below the screen: the import's questions answered and recorded,
// DXF text built from groups, a fresh working directory for the temporary files.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/meta_items.h"
#include "dxfin/proposal_answers.h"
#include "dxfin/section_parser.h"
#include "frame/fonts.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "support/test_support.h"

namespace hp::test {

struct RecordedBlock {
    BlockDescriptor descriptor;
    std::vector<MetaItem> items;
};

// Takes every proposal (blocks exploded on request) and records what the import showed.
class RecordingQuestions final : public ProposalAnswers {
  public:
    bool explode = false;
    std::vector<std::string> errors;     // messages of ReportLineError
    std::vector<std::string> progress;   // progress lines
    std::vector<MetaItem> drawingItems;  // the meta file, read when the limits are shown
    std::vector<RecordedBlock> blocks;   // the block lists at the end message
    bool limitsShown = false, finished = false, threeD = false;
    bool nothingKept = false;  // the end said that no element was taken over
    std::string notTakenOver;  // the line of the end message
    RealPoint min, max;

    bool AskExplodeBlocks() override { return explode; }
    void Progress(std::string_view line) override { progress.emplace_back(line); }
    void ShowLimits(const RealPoint& lo, const RealPoint& hi, bool is3d) override {
        limitsShown = true;
        min = lo;
        max = hi;
        threeD = is3d;
        ReopenMetaFile();
        MetaItem item;
        while (ReadMetaItem(item)) drawingItems.push_back(item);
    }
    void LineError(std::string_view message) override { errors.emplace_back(message); }
    void ImportFinished(std::string_view line) override {
        finished = true;
        notTakenOver = line;
        for (const BlockDescriptor& d : MetaItems().blocks) {
            RecordedBlock b{d, {}};
            ItemLink link = d.firstItem;
            for (uint32_t n = d.itemCount; n > 0 && !link.IsNull(); --n) {
                const ItemNode node = ReadNode(link);
                b.items.push_back(node.Item());
                link = node.Next();
            }
            blocks.push_back(std::move(b));
        }
    }
    void NothingTakenOver(std::string_view line) override {
        ImportFinished(line);
        nothingKept = true;
    }
    const RecordedBlock* Block(std::string_view name) const {
        for (const RecordedBlock& b : blocks)
            if (b.descriptor.name == name) return &b;
        return nullptr;
    }
};

// DXF text of groups: the code right-aligned in 3 characters, then the value; LF ends.
inline std::string Groups(std::initializer_list<std::pair<int, std::string>> groups) {
    std::string out;
    for (const auto& [code, value] : groups) {
        std::string c = std::to_string(code);
        out += std::string(c.size() < 3 ? 3 - c.size() : 0, ' ') + c + "\n" + value + "\n";
    }
    return out;
}
inline std::string Section(const std::string& name, const std::string& body) {
    return Groups({{0, "SECTION"}, {2, name}}) + body + Groups({{0, "ENDSEC"}});
}
inline std::string EndOfFile() {
    return Groups({{0, "EOF"}});
}
// A file of a BLOCKS section (when blocks is not empty) and an ENTITIES section.
inline std::string DxfFile(const std::string& blocks, const std::string& entities) {
    std::string out;
    if (!blocks.empty()) out += Section("BLOCKS", blocks);
    return out + Section("ENTITIES", entities) + EndOfFile();
}

// Every import module fresh, the recording questions, a temporary working directory
// (work, for the temporary files) and a directory for the DXF file and what is generated
// from it (out);
// font 0 measures every character 5 units of a reference size of 10, line advance 15.
class ImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramEnd();
        ResetFiles();
        ResetFonts();
        ResetDxfImportJob();
        // The tag reader's line errors of groups read outside an import reach q too.
        lineErrors = std::make_unique<LineErrorQuestionsScope>(q);
        work = dir.MakeDir("work");
        out = dir.MakeDir("out");
        cwd = std::make_unique<ScopedCwd>(work);
        FontWidthTable& f = SourceFontWidths()[0];
        f.fill(5);
        f[0] = 10;
        f[10] = 15;
    }
    void TearDown() override {
        lineErrors.reset();
        ResetDxfImportJob();
        SetMemoryBudget(-1);
        cwd.reset();
        ResetFonts();
    }
    // Imports the DXF text as the file out/TEST.DXF.
    void Import(const std::string& dxf) {
        MemoryByteSource source(dxf);
        RunImport(ImportRequest{out + "/TEST.DXF", "", &source}, q);
    }
    // The one message shown, or "" when none.
    std::string Error() const { return q.errors.empty() ? std::string() : q.errors.front(); }

    TempDir dir;
    std::string work, out;
    std::unique_ptr<ScopedCwd> cwd;
    RecordingQuestions q;
    std::unique_ptr<LineErrorQuestionsScope> lineErrors;
};

}  // namespace hp::test
