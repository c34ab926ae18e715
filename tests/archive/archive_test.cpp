// The archive job's parts: macro names, paths and proposals, the space count, one copy
// under faults, and the window's texts where no key wait shows them.
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_screen.h"
#include "drawing/drawing_file.h"
#include "drawing/records.h"
#include "frame/config.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"
#include "tui/line_input.h"
#include "tui/window.h"

namespace hp::test {
namespace {

// The answers and the notes of a job without screen.
class Recorder final : public ArchiveProposals {
  public:
    // The callbacks append in call order, so a test can compare the whole vector and notice a
    // missing note as well as an extra one.
    std::vector<CopyNote> notes;
    std::vector<std::string> started;
    OverwriteAnswer answer = OverwriteAnswer::Yes;
    // Counts the AskOverwrite calls, which tells a copy that asked first from one that replaced
    // its target unasked.
    int questions = 0;

    // The targets as the test set them (no directories made).
    bool AskTargets(ArchiveTargetPaths&, bool) override { return true; }
    void FileStarted(const std::string& source, const std::string&) override {
        started.push_back(source);
    }
    OverwriteAnswer AskOverwrite(const std::string&) override {
        ++questions;
        return answer;
    }
    void FileNote(CopyNote note) override { notes.push_back(note); }
};

// Keeps the plan the job shows before it copies; go answers it.
class PlanRecorder final : public ArchiveProposals {
  public:
    CopyPlan plan;
    bool go = true;
    bool ConfirmCopy(const CopyPlan& p) override {
        plan = p;
        return go;
    }
};

// The job for the current drawing and library.
ArchiveRequest CurrentRequest() {
    ArchiveRequest r;
    r.drawingDir = DrawingDir();
    r.drawingName = DrawingName();
    r.libraryDir = LibraryDir();
    return r;
}

// Binary mode keeps the file exactly as long as the string, which the space count depends on. The
// stream is a temporary that closes at the end of the statement, so the contents are written out
// when Put returns. The directory must exist already.
void Put(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// A drawing file whose elements are references to the macros named.
void WriteDrawingReferencing(const std::string& path, const std::vector<std::string>& macros) {
    DrawingFile f;
    ASSERT_EQ(f.file.Open(path, OpenMode::Create), 0);
    IoCode() = 0;
    IoOk() = true;
    WriteDrawingPrologue(f);
    for (const std::string& name : macros) {
        DrawingRecord r;
        r.SetElementType(ElementType::MacroRef);
        r.SetMacroName(name);
        WriteRecord(f, r);
    }
    ASSERT_EQ(f.file.Close(), 0);
}

class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetThroughDrawing();
        ResetTuiModules();
        ResetArchiveModules();
        vc = &UseVirtualConsole();
        vc->SetPaced(true);
    }
    void TearDown() override { ClearFaults(); }

    TempDir dir;
    VirtualConsole* vc = nullptr;
};

TEST_F(ArchiveTest, UsedMacrosAreDistinctUpperCaseAndSorted) {
    const std::string path = dir.File("Z.BLD");
    {
        // The inner block ends the life of the writing DrawingFile before the same path is opened
        // for reading below.
        DrawingFile f;
        ASSERT_EQ(f.file.Open(path, OpenMode::Create), 0);
        // The file is opened directly and not through CreateDrawingFile, so the error state is set
        // to good by hand; WriteRecord skips its write while an earlier failure is latched.
        IoCode() = 0;
        IoOk() = true;
        WriteDrawingPrologue(f);
        // Five references fold to three names: "tuer" with "TUER", "WC" with "Wc", and "bett".
        // They are written in an unsorted order, so the expected list also proves the sorting.
        for (const char* name : {"tuer", "WC", "TUER", "bett", "Wc"}) {
            DrawingRecord r;
            r.SetElementType(ElementType::MacroRef);
            r.SetMacroName(name);
            WriteRecord(f, r);
        }
        DrawingRecord deleted;  // a deleted reference is no reference
        deleted.SetStatus(1);
        deleted.SetElementType(ElementType::MacroRef);
        deleted.SetMacroName("ALT");
        WriteRecord(f, deleted);
        ASSERT_EQ(f.file.Close(), 0);
    }
    DrawingFile f;
    ASSERT_EQ(f.file.Open(path, OpenMode::Read), 0);
    CollectUsedMacros(f);
    EXPECT_EQ(Archive().usedMacroNames, (std::vector<std::string>{"BETT", "TUER", "WC"}));
}

TEST_F(ArchiveTest, NormalisedPathsAreUpperCaseAbsoluteAndResolved) {
    std::filesystem::create_directory(dir.File("real"));
    // The expected paths are built on the canonical form because the temporary directory may
    // itself be reached through a link, which NormalisePath resolves.
    const std::string base = std::filesystem::canonical(dir.Path()).string();
    const ScopedCwd cwd(dir.Path());
    // The second case in steps: "." drops out, "a/.." cancels although no such directory exists,
    // REAL takes the name of the existing "real", and B, which does not exist, stays in upper
    // case. The last case climbs out of the base and back in, with backslashes as separators.
    const std::pair<std::string, std::string> cases[] = {
        {"neu/x.bld  ", base + "/NEU/X.BLD"},     // trailing blanks go
        {"REAL/./a/../B", base + "/real/B"},      // existing parts by their real names
        {dir.Path() + "/real/", base + "/real"},  // absolute, no trailing separator
        {"..\\" + std::filesystem::path(base).filename().string() + "\\real", base + "/real"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(NormalisePath(given), expected) << given;
}

TEST_F(ArchiveTest, ProposedTargetFollowsTheCommandLine) {
    const std::string target = dir.MakeDir("ziel");
    const std::string real = std::filesystem::canonical(target).string();
    const std::string drawings = dir.MakeDir("ZEICHNG");
    const std::string realDrawings = std::filesystem::canonical(drawings).string();
    Config().drawingDir = drawings;
    Config().drawingName = "HAUS";
    const struct {
        std::vector<std::string> args;
        std::string drawing;
    } cases[] = {
        {{}, realDrawings},                 // no parameters: "/"
        {{"/FA2", target}, real},           // all begin with "/": the last
        {{"/M2", "ziel", "/FA3"}, real},    // the first without "/", relative
        {{target, "/FA2"}, realDrawings},   // the last names no directory
        {{"fehlt", target}, realDrawings},  // the first without "/" counts
        {{"/"}, realDrawings},
    };
    const ScopedCwd cwd(dir.Path());
    for (const auto& c : cases) {
        Config().commandLine = c.args;
        const ArchiveTargetPaths t = ProposedTargets(CurrentRequest());
        EXPECT_EQ(t.drawing, c.drawing) << ::testing::PrintToString(c.args);
        EXPECT_EQ(t.library, c.drawing + "/HAUS") << ::testing::PrintToString(c.args);
    }
}

TEST_F(ArchiveTest, EnsureDirectoryMakesOneLevelAndComesBack) {
    // Compared again at the end, after successes and failures alike: neither may leave the process
    // in another directory.
    const std::string before = std::filesystem::current_path().string();
    EXPECT_TRUE(EnsureDirectory(dir.Path()));
    EXPECT_TRUE(EnsureDirectory(dir.File("EINS")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("EINS")));
    // ZWEI does not exist, so DREI would need two levels at once.
    EXPECT_FALSE(EnsureDirectory(dir.File("ZWEI/DREI")));
    // A plain file that already has the name does not count as the directory.
    Put(dir.File("DATEI"), "x");
    EXPECT_FALSE(EnsureDirectory(dir.File("DATEI")));
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST_F(ArchiveTest, SpaceCountsOneUnitMoreThanWholeUnitsPerFile) {
    const std::string drawings = dir.MakeDir("Z");
    const std::string target = dir.MakeDir("T");
    const uint32_t unit = ClusterSize(target);
    struct statvfs vfs {};
    statvfs(target.c_str(), &vfs);
    EXPECT_EQ(unit, std::clamp<uint32_t>(static_cast<uint32_t>(vfs.f_frsize), 512, 8192));
    Put(drawings + "/HAUS.BLD", "");                           // 1 unit
    Put(drawings + "/HAUS.TXT", std::string(unit, 'x'));       // an exact multiple: 2
    Put(drawings + "/haus.dat", std::string(unit + 1, 'x'));   // 2
    Put(drawings + "/haus.bak", std::string(9 * unit, 'b'));   // a backup in any case: none
    Put(drawings + "/HAUSX.BLD", std::string(9 * unit, 'b'));  // another drawing
    Put(target + "/HAUS.TXT", std::string(3 * unit, 'o'));     // replaced: 4 units free
    Config().drawingDir = drawings;
    Config().drawingName = "HAUS";
    uint64_t freeBefore = 0, freeAfter = 0;
    ASSERT_EQ(FreeSpace(target, &freeBefore, nullptr), 0);
    const TargetSpace sp = CheckTargetSpace(CurrentRequest(), {target, target + "/HAUS"});
    ASSERT_EQ(FreeSpace(target, &freeAfter, nullptr), 0);
    EXPECT_EQ(Archive().archiveFiles,
              (std::vector<std::string>{"HAUS.BLD", "HAUS.TXT", "haus.dat"}));
    EXPECT_TRUE(sp.sameDrive);
    EXPECT_EQ(sp.need, 5u * unit);
    EXPECT_EQ(sp.libraryNeed, sp.need);
    // The disk is shared with other work: the figure lies between the free space seen
    // before and after, plus the 4 units of the replaced file.
    const uint64_t slack = 64u * unit;
    EXPECT_GE(sp.free + slack, std::min(freeBefore, freeAfter) + 4u * unit);
    EXPECT_LE(sp.free, std::max(freeBefore, freeAfter) + 4u * unit + slack);
    EXPECT_EQ(sp.libraryFree, sp.free);
}

// A copy that fails leaves an older target as it was and no temporary file beside it;
// it is not counted.
TEST_F(ArchiveTest, FailedCopyKeepsTheOlderTarget) {
    const std::string source = dir.Write("SRC/M.BLD", std::string(100000, 'n'));
    const std::string target = dir.Write("DST/M.BLD", "older copy");
    // One fault for each stage of a copy: reading, writing, setting the time and closing. The late
    // stages matter because all the data has been written by then, yet the older target must still
    // be intact.
    const struct {
        FileOp op;
        const char* path;
        int code;
    } faults[] = {{FileOp::Write, "DST/M.BLD", 101},
                  {FileOp::Read, "SRC/M.BLD", 100},
                  {FileOp::SetTime, "DST/M.BLD", 162},
                  {FileOp::Close, "DST/M.BLD", 101}};
    Archive().askEachFile = false;  // as after "A": the target is not looked at first
    for (const auto& f : faults) {
        SCOPED_TRACE(static_cast<int>(f.op));
        InjectFault(f.op, f.path, f.code, 1);
        // A fresh recorder and count for each round, so the expected list of exactly one note
        // holds for this fault alone.
        Recorder ui;
        int copied = 0;
        CopyOneFile(source, target, copied, ui);
        EXPECT_EQ(copied, 0);
        EXPECT_EQ(ui.notes, std::vector<CopyNote>{CopyNote::CopyFailed});
        EXPECT_EQ(ReadFile(target), "older copy");
        // The one entry is M.BLD itself; a leftover temporary file would make it two.
        EXPECT_EQ(EntryCount(dir.File("DST")), 1u);
        ClearFaults();
    }
    // A new target whose copy fails is not left behind either.
    InjectFault(FileOp::Write, "DST/NEU.BLD", 101, 1);
    Recorder failed;
    int none = 0;
    CopyOneFile(source, dir.File("DST/NEU.BLD"), none, failed);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(failed.notes, std::vector<CopyNote>{CopyNote::CopyFailed});
    EXPECT_EQ(EntryCount(dir.File("DST")), 1u);

    // Comes last because this copy succeeds and replaces the older text that the rounds above
    // compare with. The recorder answers Yes, so there is one question, no note and a count of 1.
    Archive().askEachFile = true;
    Recorder ui;
    int copied = 0;
    CopyOneFile(source, target, copied, ui);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(ui.notes.empty());
    EXPECT_EQ(ui.questions, 1);
    EXPECT_EQ(ReadFile(target), std::string(100000, 'n'));
}

TEST_F(ArchiveTest, FileIsNeverCopiedOntoItself) {
    const std::string source = dir.Write("Z/HAUS.BLD", "drawing");
    std::filesystem::create_directory_symlink(dir.File("Z"), dir.File("LINK"));
    Recorder ui;
    int copied = 0;
    // Three ways to name one file: the same path, another letter case, and a linked directory.
    // Comparing the strings would catch only the first, and a copy that got through could destroy
    // its own source.
    for (const std::string& target : {source, dir.File("z/haus.bld"), dir.File("LINK/HAUS.BLD")})
        CopyOneFile(source, target, copied, ui);
    EXPECT_EQ(copied, 0);
    EXPECT_TRUE(ui.started.empty()) << "skipped without a message";
    EXPECT_EQ(ReadFile(source), "drawing");
}

// Texts that stand in the window only until it closes.
TEST_F(ArchiveTest, WindowShowsCancelAndMissingDrawing) {
    // Reads a row of the window's inner area: row 9 is screen row 14, from column 5 on for 68
    // columns. Trailing blanks are cut so that only the text is compared.
    const auto area = [](int row) {
        std::string t = Cp437ToUtf8(TheScreen().RowText(row + 5).substr(5, 68));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    ArchiveScreen ui;
    ui.Begin();
    EXPECT_EQ(TheScreen().RowText(5).substr(10, 29), " Archivierung von Zeichnungen");
    EXPECT_EQ(TheScreen().Get(6, 6).attr, 113);
    ui.ShowSources("/Z/HAUS.BLD", "/LIB");
    ui.ShowMacroCount(2);
    // The key is queued before AskTargets runs, as the call waits for input and nothing could
    // supply it later.
    vc->Key(key::Esc);
    ArchiveTargetPaths t{dir.File("A"), dir.File("B")};
    EXPECT_FALSE(ui.AskTargets(t, true));
    ui.Cancelled();
    EXPECT_EQ(area(9), "abgebrochen");  // three rows below the field left
    EXPECT_FALSE(Exists(dir.File("A"))) << "Esc makes no directory";
    ui.End();
    EXPECT_EQ(TheScreen().RowText(5), std::string(80, ' '));

    ArchiveScreen missing;
    missing.Begin();
    missing.DrawingMissing("HAUS");
    EXPECT_EQ(area(2), "Keine Bildatei HAUS gefunden");
    missing.End();
}

TEST_F(ArchiveTest, JobDoesNotStartWithoutMemory) {
    // One byte below the need is the largest budget that must still be refused.
    SetMemoryBudget(ArchiveMemoryNeed - 1);
    vc->Key(' ');
    ArchiveDrawing();
    // A single shot means that the job got no further than the message; the check on row 5 below
    // adds that the window title was not drawn yet.
    ASSERT_EQ(vc->Shots().size(), 1u);
    EXPECT_NE(vc->Shots()[0].Text().find("Nicht genug Speicher , <Esc>"), std::string::npos);
    EXPECT_EQ(vc->Shots()[0].RowText(5).find("Archivierung"), std::string::npos);
    SetMemoryBudget(-1);
}

// The question to go on sees what the copy will do; the result counts the copies and
// names the failed ones.
TEST_F(ArchiveTest, ThePlanShowsWhatIsCopiedAndTheResultWhatWas) {
    const std::string drawing = dir.File("Z/HAUS.BLD");
    dir.MakeDir("Z");
    dir.MakeDir("LIB");
    WriteDrawingReferencing(drawing, {"wc", "TUER"});
    dir.Write("Z/HAUS.TXT", "text");
    dir.Write("LIB/TUER.BLD", "tuer");
    dir.Write("LIB/WC.BLD", "wc");
    ArchiveRequest request;
    request.drawingDir = dir.File("Z");
    request.drawingName = "HAUS";
    request.libraryDir = dir.File("LIB");
    request.targets = {NormalisePath(dir.File("T")), NormalisePath(dir.File("T/HAUS"))};

    PlanRecorder stop;
    stop.go = false;
    EXPECT_EQ(RunArchive(request, stop).outcome, ArchiveOutcome::Stopped);
    EXPECT_EQ(stop.plan.drawingFiles, (std::vector<std::string>{"HAUS.BLD", "HAUS.TXT"}));
    EXPECT_EQ(stop.plan.macroNames, (std::vector<std::string>{"TUER", "WC"}));
    EXPECT_EQ(stop.plan.targets.library, request.targets.library);
    EXPECT_TRUE(stop.plan.space.enough);
    EXPECT_EQ(EntryCount(dir.File("T/HAUS")), 0u) << "nothing copied";

    InjectFault(FileOp::Write, "T/HAUS/WC.BLD", 101, 1);
    PlanRecorder go;
    const ArchiveResult result = RunArchive(request, go);
    ClearFaults();
    EXPECT_EQ(result.outcome, ArchiveOutcome::Copied);
    EXPECT_EQ(result.copied, 3);
    EXPECT_EQ(result.failedSources,
              std::vector<std::string>{JoinPath(NormalisePath(dir.File("LIB")), "WC.BLD")});
    EXPECT_EQ(ReadFile(dir.File("T/HAUS/TUER.BLD")), "tuer");

    request.drawingName = "FEHLT";
    EXPECT_EQ(RunArchive(request, go).outcome, ArchiveOutcome::DrawingMissing);
}

// The macros of an imported drawing are in the folder beside it: those missing from the
// library are copied from there, counted in the space check, and go to the library target
// with the others.
TEST_F(ArchiveTest, MacrosMissingFromTheLibraryComeFromTheFolderBesideTheDrawing) {
    dir.MakeDir("Z");
    dir.MakeDir("Z/haus");
    dir.MakeDir("LIB");
    WriteDrawingReferencing(dir.File("Z/HAUS.BLD"), {"TUER", "FENSTER"});
    dir.Write("LIB/TUER.BLD", "tuer");
    dir.Write("Z/haus/TUER.BLD", "the library's is taken");
    dir.Write("Z/haus/fenster.bld", "fenster");
    PlanRecorder go;
    ArchiveRequest request;
    request.drawingDir = dir.File("Z");
    request.drawingName = "HAUS";
    request.libraryDir = dir.File("LIB");
    request.targets = {NormalisePath(dir.File("T")), NormalisePath(dir.File("T/HAUS"))};
    const ArchiveResult result = RunArchive(request, go);

    EXPECT_EQ(result.outcome, ArchiveOutcome::Copied);
    EXPECT_EQ(result.copied, 3);
    EXPECT_TRUE(result.failedSources.empty());
    EXPECT_EQ(ReadFile(dir.File("T/HAUS/TUER.BLD")), "tuer");
    EXPECT_EQ(ReadFile(dir.File("T/HAUS/FENSTER.BLD")), "fenster");
    ASSERT_TRUE(go.plan.space.sameDrive);
    EXPECT_EQ(go.plan.space.need, 3u * ClusterSize(dir.File("T"))) << "HAUS.BLD and two macros";
}

}  // namespace
}  // namespace hp::test
