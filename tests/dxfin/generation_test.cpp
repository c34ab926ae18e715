// The generation of the drawing and macro files of an import, with the questions
// answered by the test: open and write errors, the retry, the safe replacement of an
// existing file, a macro folder that cannot be made.
#include "dxfin/generation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dxfin/group_reader.h"
#include "dxfin/import_job.h"
#include "dxfin/import_screen.h"
#include "dxfin/meta_items.h"
#include "dxfin/proposal_answers.h"
#include "frame/ends.h"
#include "frame/errors.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/virtual_console.h"
#include "support/test_support.h"
#include "tui/keys.h"

namespace hp {
namespace {

// Every proposal taken; the answers to the open error and the folder as set.
class Answers final : public ProposalAnswers {
  public:
    bool AskNormaliseMacroOrigins() override { return normalise; }
    // The proposal is noted before it is replaced, so a test can check it even when it sets
    // another name. An empty drawingName accepts the proposal.
    bool AskDrawingFileName(std::string& name) override {
        proposedName = name;
        if (!drawingName.empty()) name = drawingName;
        return true;
    }
    bool AskOverwriteDrawing(std::string_view) override {
        ++overwriteQuestions;
        return true;
    }
    void ReportLibraryDirFailed(std::string_view dir) override { failedDir = std::string(dir); }
    // False lets the generation try the file again, true ends it. The codes are kept in order, so
    // their number shows how often the question came.
    bool AbortAfterOpenError(int code) override {
        openErrors.push_back(code);
        return abortOnOpenError;
    }
    void ReportDrawingNotCreated(std::string_view) override { notCreated = true; }
    // Progress and error lines share one list, so Said finds a message whichever way it was
    // reported.
    void Progress(std::string_view line) override { lines.emplace_back(line); }
    void LineError(std::string_view message) override { lines.emplace_back(message); }
    void ImportFinished(std::string_view) override { finished = true; }

    std::string drawingName, proposedName, failedDir;
    bool abortOnOpenError = false, notCreated = false, finished = false, normalise = false;
    int overwriteQuestions = 0;
    std::vector<int> openErrors;
    std::vector<std::string> lines;
};

class GenerationTest : public ::testing::Test {
  protected:
    // Job, files, error and program-end state live outside the fixture and would carry over from
    // another test, so they are reset before anything is written. The DXF file is then made anew
    // for each test.
    void SetUp() override {
        ResetProgramEnd();
        ResetFiles();
        ResetErrorState();
        ResetDxfImportJob();
        UseVirtualConsole();
        TheScreen().Reset();
        std::filesystem::create_directories(dir.Path() + "/x");
        std::ofstream(dir.File("x/HAUS.DXF"), std::ios::binary) << kHouse;
    }
    void TearDown() override {
        ResetDxfImportJob();
        ResetFiles();
        ResetProgramEnd();
    }

    // The name is relative and resolves because cwd has made the temporary folder the current one.
    void Import() { RunImport(ImportRequest{"x/HAUS.DXF", "", nullptr}, answers); }
    // Compares whole lines, so a message with anything before or after it does not count.
    bool Said(const std::string& text) const {
        for (const std::string& l : answers.lines)
            if (l == text) return true;
        return false;
    }
    // Files in x/ other than the expected ones (a temporary left behind).
    std::vector<std::string> Strays() const {
        // The iterator does not go into subfolders: the macro folder counts as the one name HAUS.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.File("x"))) {
            const std::string name = e.path().filename().string();
            if (name != "HAUS.DXF" && name != "HAUS.BLD" && name != "HAUS.LAY" && name != "HAUS")
                out.push_back(name);
        }
        return out;
    }

    static constexpr const char* kHouse =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nTUER\n70\n0\n10\n0\n20\n0\n"
        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1000\n21\n0\n"
        "0\nINSERT\n8\n0\n2\nTUER\n10\n500\n20\n0\n0\nENDSEC\n0\nEOF\n";

    // The order matters: cwd is built from dir, and because members are destroyed in reverse, cwd
    // goes before the folder does.
    test::TempDir dir;
    test::ScopedCwd cwd{dir.Path()};
    Answers answers;
};

TEST_F(GenerationTest, DrawingBesideTheDxfFileAndTheMacroInItsFolder) {
    Import();
    EXPECT_TRUE(answers.finished);
    EXPECT_EQ(answers.proposedName, "x/HAUS.BLD");
    // Five records come before the elements. The drawing adds its line and its reference to make
    // 7, the macro its single line to make 6.
    EXPECT_EQ(test::ReadFile(dir.File("x/HAUS.BLD")).size(), 7 * RecordSize);
    EXPECT_EQ(test::ReadFile(dir.File("x/HAUS/TUER.BLD")).size(), 6 * RecordSize);
    EXPECT_TRUE(Said("Erzeugung der Bibliothek: x/HAUS"));
    EXPECT_EQ(answers.overwriteQuestions, 0);
    EXPECT_EQ(Generation().outputRecordCount, 2);
}

// When the macro is shifted so that its corner is the origin, each reference must move by the same
// amount the other way, or the block's contents would appear in another place.
TEST_F(GenerationTest, NormalisedMacroIsWrittenFromItsCornerAndTheReferenceMovedThere) {
    // The block's line lies at (100, 50)-(200, 50) of its own coordinates.
    std::ofstream(dir.File("x/HAUS.DXF"), std::ios::binary)
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nTUER\n70\n0\n10\n0\n20\n0\n"
           "0\nLINE\n8\n0\n10\n100\n20\n50\n11\n200\n21\n50\n0\nENDBLK\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1000\n21\n0\n"
           "0\nINSERT\n8\n0\n2\nTUER\n10\n500\n20\n0\n0\nENDSEC\n0\nEOF\n";
    answers.normalise = true;
    Import();
    const std::string macro = test::ReadFile(dir.File("x/HAUS/TUER.BLD"));
    ASSERT_EQ(macro.size(), 6 * RecordSize);
    DrawingRecord line;
    // Index 5 is the first record after the five leading ones. In the drawing that is its own
    // line, so the reference is read at index 6.
    std::copy_n(macro.begin() + 5 * RecordSize, RecordSize, line.bytes.begin());
    EXPECT_EQ(line.X(), 0);  // scale 4: (100, 50) - (200, 50) from the corner (100, 50)
    EXPECT_EQ(line.Y(), 0);
    EXPECT_EQ(line.X2(), 400);
    const std::string drawing = test::ReadFile(dir.File("x/HAUS.BLD"));
    ASSERT_EQ(drawing.size(), 7 * RecordSize);
    DrawingRecord ref;
    std::copy_n(drawing.begin() + 6 * RecordSize, RecordSize, ref.bytes.begin());
    EXPECT_EQ(ref.ElementType(), ElementType::MacroRef);
    // Insertion point (500, 0) plus the corner (100, 50) is (600, 50), times the scale 4 gives
    // (2400, 200).
    EXPECT_EQ(ref.X(), 4 * 600);
    EXPECT_EQ(ref.Y(), 4 * 50);
}

TEST_F(GenerationTest, RemediableOpenErrorIsRetriedAndTheOldFileReplacedWhole) {
    std::ofstream(dir.File("x/HAUS.BLD")) << "OLD";
    // The fault strikes twice. Both times the answer is to go on, and the third attempt succeeds.
    // The overwrite question comes only once, not again with each retry.
    InjectFault(FileOp::Create, "x/HAUS.BLD", 150, 2);
    Import();
    EXPECT_EQ(answers.openErrors, (std::vector<int>{150, 150}));
    EXPECT_EQ(answers.overwriteQuestions, 1);
    EXPECT_EQ(test::ReadFile(dir.File("x/HAUS.BLD")).size(), 7 * RecordSize);
    EXPECT_TRUE(Strays().empty());
}

TEST_F(GenerationTest, AbortAfterAnOpenErrorEndsAndKeepsTheOldFile) {
    std::ofstream(dir.File("x/HAUS.BLD")) << "OLD";
    InjectFault(FileOp::Create, "x/HAUS.BLD", 150);
    answers.abortOnOpenError = true;
    // The abort ends the program with code 0, so the message and the untouched old file are what
    // show the failure.
    EXPECT_EQ(test::Ends([&] { Import(); }), 0);
    EXPECT_EQ(answers.openErrors, std::vector<int>{150});
    EXPECT_TRUE(Said("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)"));
    EXPECT_EQ(test::ReadFile(dir.File("x/HAUS.BLD")), "OLD");
    EXPECT_TRUE(Strays().empty());
}

// The first round fails on the drawing, the second on the macro. In both, the old content must
// survive and no temporary file may remain in x/.
TEST_F(GenerationTest, WriteErrorEndsAndLeavesTheOldFilesAsTheyWere) {
    for (const char* target : {"x/HAUS.BLD", "x/HAUS/TUER.BLD"}) {
        SCOPED_TRACE(target);
        std::filesystem::create_directories(dir.File("x/HAUS"));
        std::ofstream(dir.File(target)) << "OLD";
        InjectFault(FileOp::Write, target, 101);
        EXPECT_EQ(test::Ends([&] { Import(); }), 0);
        EXPECT_TRUE(Said("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)"));
        EXPECT_EQ(test::ReadFile(dir.File(target)), "OLD");
        EXPECT_TRUE(Strays().empty());
        // Without this the second round could still fail on the drawing and never show the macro's
        // case. The lines are cleared as well, so that the message found belongs to the current
        // round.
        ClearFaults();
        ResetProgramEnd();
        answers.lines.clear();
    }
}

// Code 4 is not put to the user as 150 is: no question is recorded and the program ends directly.
TEST_F(GenerationTest, ErrorsOtherThanRemediableEndAtOnce) {
    InjectFault(FileOp::Create, "x/HAUS.BLD", 4);
    EXPECT_EQ(test::Ends([&] { Import(); }), 0);
    EXPECT_TRUE(answers.openErrors.empty());
    EXPECT_TRUE(Said("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)"));
}

// No program end is expected here, so Import is called without Ends: the run returns, reports the
// drawing as not created and leaves the import marked as aborted.
TEST_F(GenerationTest, DrawingInAMissingFolderIsNotCreated) {
    answers.drawingName = "x/NICHTDA/HAUS.BLD";
    Import();
    EXPECT_TRUE(answers.notCreated);
    EXPECT_FALSE(answers.finished);
    EXPECT_TRUE(ImportAborted());
}

// A plain file already has the name that the macro folder needs. The drawing must not appear
// either, since it would refer to a macro that was never written.
TEST_F(GenerationTest, MacroFolderThatCannotBeMadeStopsTheGeneration) {
    std::ofstream(dir.File("x/HAUS")) << "a file, not a folder";
    Import();
    EXPECT_EQ(answers.failedDir, "x/HAUS");
    EXPECT_FALSE(answers.finished);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x/HAUS.BLD")));
}

TEST(GenerationErrorText, TextsOfTheCodes) {
    EXPECT_EQ(GenerationErrorText(150), "Schreibschutz");
    EXPECT_EQ(GenerationErrorText(152), "Laufwerk nicht bereit");
    EXPECT_EQ(GenerationErrorText(5), "Dateizugriff verweigert/ Directory voll");
    EXPECT_EQ(GenerationErrorText(101), "Schreibfehler/Diskette voll");
    // Codes without a text of their own, here 100 and 162, share this general one.
    EXPECT_EQ(GenerationErrorText(100), "unbek. Disk-Fehler");
    EXPECT_EQ(GenerationErrorText(162), "unbek. Disk-Fehler");
}

TEST(GenerationScreen, OpenErrorAsksToAbort) {
    ResetProgramEnd();
    VirtualConsole& vc = UseVirtualConsole();
    vc.SetPaced(true);  // the box empties the keyboard before it waits
    TheScreen().Reset();
    // Both answers are queued before the first box opens, and each box takes one: n goes on, j
    // (for "ja") aborts.
    vc.Key('n');
    vc.Key('j');
    ScreenImportQuestions screen;
    EXPECT_FALSE(screen.AbortAfterOpenError(150));
    EXPECT_NE(vc.Shots().back().Text().find("Schreibschutz Abbruch <J/N>"), std::string::npos);
    EXPECT_TRUE(screen.AbortAfterOpenError(150));
}

}  // namespace
}  // namespace hp
