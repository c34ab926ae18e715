// The files of batch imports and exports, with the real program on temporary folders:
// names that would point outside the DXF's folder and outputs that would be their own
// input are refused with nothing written; an import's drawing and macros are replaced
// together or not at all; runs that would write the same files never interleave; what a
// killed run left behind goes with the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scenario/cli_run.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// The program started in dir with the arguments; stdin from /dev/null, stderr to errFd
// (or a file read by Wait), stdout discarded.
struct Started {
    pid_t pid = -1;
    std::string errPath;
};

Started Start(const std::string& dir, const std::vector<std::string>& args, const TempDir& capture,
              const std::string& name, int errFd = -1) {
    Started run;
    run.errPath = capture.File(name + ".err");
    run.pid = StartCli(dir, args, "", run.errPath, errFd);
    return run;
}

int Wait(const Started& run) {
    return WaitCli(run.pid);
}

struct Result {
    int status;
    std::string err;
};

Result RunNow(const std::string& dir, const std::vector<std::string>& args) {
    const TempDir capture;
    const Started run = Start(dir, args, capture, "run");
    const int status = Wait(run);
    return {status, ReadFile(run.errPath)};
}

void WriteFileAt(const std::string& path, const std::string& contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// A file's bytes for a comparison; a large file by its size and a hash, so that a failing
// comparison prints little.
std::string Fingerprint(const std::string& path) {
    std::string bytes = ReadFile(path);
    if (bytes.size() <= 256) return bytes;
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(bytes));
}

// Every entry below root (directories with a "/"), with the bytes of each file.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = Fingerprint(e.path().string());
    }
    return tree;
}

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (!fs::is_directory(dir)) return names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// A DXF file whose drawing inserts each block once (each block one line) and then has
// `lines` lines of its own.
std::string DxfWithBlocks(const std::vector<std::string>& blocks, int lines = 3) {
    std::string dxf = "0\nSECTION\n2\nBLOCKS\n";
    for (const std::string& b : blocks)
        dxf += "0\nBLOCK\n8\n0\n2\n" + b +
               "\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n" +
               std::to_string(b.size()) + "\n21\n1\n0\nENDBLK\n8\n0\n";
    dxf += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (size_t i = 0; i < blocks.size(); ++i)
        dxf += "0\nINSERT\n8\n0\n2\n" + blocks[i] + "\n10\n" + std::to_string(i * 10) + "\n20\n0\n";
    for (int i = 0; i < lines; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i % 100) + "\n20\n0\n11\n100\n21\n50\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// Whether another process holds the lock of dir.
bool LockedByOther(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

// ---- names and inputs

TEST(BatchOutputs, NamesThatGiveNoPlainDrawingNameOrNameTheInputAreRefusedAndChangeNothing) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    const std::string dxf = DxfWithBlocks({"TUER", "B"});
    struct Case {
        const char* file;     // below K/SUB, imported with --force
        const char* refusal;  // in the message
    } const cases[] = {
        {"...DXF", "ergibt keinen Zeichnungsnamen"},  // the macro folder would be K itself
        {"..DXF", "ergibt keinen Zeichnungsnamen"},   // ... would be K/SUB
        {".DXF", "ergibt keinen Zeichnungsnamen"},    // no name at all
        {"X.BLD", "DXF-Datei selbst"},                // its drawing would be X.BLD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string parent = sc.File("K");
        fs::remove_all(parent);
        WriteFileAt(parent + "/B.BLD", "an unrelated macro");
        WriteFileAt(parent + "/SUB/" + c.file, dxf);
        const auto before = Tree(parent);
        const Result r = RunNow(inst, {"import", "--force", "K/SUB/" + std::string(c.file)});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.file), std::string::npos) << "names the file: " << r.err;
        EXPECT_EQ(Tree(parent), before);
    }
}

TEST(BatchOutputs, ExportAndPictureOfADrawingOntoItselfAreRefused) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    const std::string drawing = sc.File("ZEICHNG/HAUS.BLD");
    const std::string bytes = ReadFile(drawing);
    ASSERT_FALSE(bytes.empty());
    // Another name of the drawing file itself.
    ASSERT_EQ(link(drawing.c_str(), sc.File("ZEICHNG/HAUS.DXF").c_str()), 0);
    ASSERT_EQ(link(drawing.c_str(), sc.File("ZEICHNG/HAUS.svg").c_str()), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "--force", "ZEICHNG/HAUS.BLD", "ZEICHNG/HAUS.DXF"},
          std::vector<std::string>{"svg", "--force", "ZEICHNG/HAUS.BLD", "ZEICHNG/HAUS.svg"}}) {
        SCOPED_TRACE(args[0]);
        const Result r = RunNow(inst, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(ReadFile(drawing), bytes);
    }
}

// ---- replaced together

TEST(BatchOutputs, ImportOnAFullDiskKeepsTheOldDrawingAndEveryOldMacro) {
    Scenario sc;
    const Tmpfs disk("size=1m", sc.File("DXF"));
    if (!disk.Mounted()) GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount";
    // The macros are small and come first, the drawing file (about 185 KB) does not fit.
    WriteFileAt(sc.File("DXF/BIG.DXF"), DxfWithBlocks({"TUER", "FENSTER"}, 5000));
    WriteFileAt(sc.File("DXF/BIG.BLD"), "old drawing");
    WriteFileAt(sc.File("DXF/BIG/TUER.BLD"), "old TUER");
    WriteFileAt(sc.File("DXF/BIG/FENSTER.BLD"), "old FENSTER");
    disk.Fill("FILLER", 64 << 10);
    const auto before = Tree(disk.Path());
    const Result r = RunNow(sc.InstallDir(), {"import", "--force", "DXF/BIG.DXF"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Schreibfehler"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(disk.Path()), before);  // no temporary either
}

// ---- side by side

TEST(BatchOutputs, TwoExportsToOneNewFileGiveItToTheFirstAndRefuseTheSecond) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    const TempDir capture;
    fs::create_directory(sc.File("REF"));
    ASSERT_EQ(RunNow(inst, {"export", "ZEICHNG/HAUS.BLD", "REF/HAUS.DXF"}).status, 0);
    const std::string first = ReadFile(sc.File("REF/HAUS.DXF"));
    fs::create_directory(sc.File("OUT"));

    // The first export stops at its first progress line, into a pipe that is full, while it
    // holds the target's folder; the second starts then.
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const std::string fill(65536, 'x');
    while (write(pipeFds[1], fill.data(), fill.size()) > 0) {
    }
    fcntl(pipeFds[1], F_SETFL, 0);
    const Started a = Start(inst, {"export", "--progress", "ZEICHNG/HAUS.BLD", "OUT/NEU.DXF"},
                            capture, "a", pipeFds[1]);
    close(pipeFds[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!LockedByOther(sc.File("OUT")) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(LockedByOther(sc.File("OUT"))) << "the first export holds the folder";
    const Started b = Start(inst, {"export", "ZEICHNG/PLATTE.BLD", "OUT/NEU.DXF"}, capture, "b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(b.pid, nullptr, WNOHANG), 0) << "the second waits";

    char buffer[65536];
    while (read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
    close(pipeFds[0]);
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 2) << ReadFile(b.errPath);
    EXPECT_TRUE(ReadFile(sc.File("OUT/NEU.DXF")) == first) << "the first export's file";
    EXPECT_EQ(Names(sc.File("OUT")), std::set<std::string>{"NEU.DXF"});
}

TEST(BatchOutputs, ImportsWhoseNamesShareEightCharactersNeverMixTheirMacros) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    const std::vector<std::string> eg{"TUER", "FENSTER", "TREPPE"}, og{"BETT", "SCHRANK"};
    const std::set<std::string> egMacros{"TUER.BLD", "FENSTER.BLD", "TREPPE.BLD"},
        ogMacros{"BETT.BLD", "SCHRANK.BLD"};
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::string dir = "R" + std::to_string(round);
        WriteFileAt(sc.File(dir + "/GRUNDRISS_EG.DXF"), DxfWithBlocks(eg, 20000));
        WriteFileAt(sc.File(dir + "/GRUNDRISS_OG.DXF"), DxfWithBlocks(og, 20000));
        const TempDir capture;
        const Started a = Start(inst, {"import", dir + "/GRUNDRISS_EG.DXF"}, capture, "eg");
        const Started b = Start(inst, {"import", dir + "/GRUNDRISS_OG.DXF"}, capture, "og");
        const int sa = Wait(a), sb = Wait(b);
        EXPECT_EQ(std::multiset<int>({sa, sb}), std::multiset<int>({0, 2}))
            << ReadFile(a.errPath) << ReadFile(b.errPath);
        const std::set<std::string> macros = Names(sc.File(dir + "/GRUNDRIS"));
        EXPECT_EQ(macros, sa == 0 ? egMacros : ogMacros);
        EXPECT_TRUE(Exists(sc.File(dir + "/GRUNDRIS.BLD")));
        EXPECT_EQ(Names(sc.File(dir)).size(), 5u)
            << "the two DXF files, one drawing with its layer table, one folder";
    }
}

// ---- what killed runs leave

TEST(BatchOutputs, AKilledImportsTemporariesGoWithTheNextImport) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    WriteFileAt(sc.File("DXF/GROSS.DXF"), DxfWithBlocks({"TUER"}, 300000));
    WriteFileAt(sc.File("DXF/KLEIN.DXF"), DxfWithBlocks({"TUER"}));
    const std::set<std::string> before = Names(inst);

    const TempDir capture;
    const Started killed = Start(inst, {"import", "DXF/GROSS.DXF"}, capture, "killed");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Names(inst) == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(killed.pid, SIGKILL);
    Wait(killed);
    if (Names(inst) == before) GTEST_SKIP() << "the import ended before it was killed";

    // Beside them: a drawing's temporary of another dead run, and what must stay: a file of
    // a run that lives (this test), a link of the pattern, a name of another pattern.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(getpid());
    WriteFileAt(sc.File("DXF/.KLEIN.BLD.~" + deadPid + "~"), "torn");
    WriteFileAt(sc.File("DXF/.KLEIN.BLD.~" + livePid + "~"), "being written");
    WriteFileAt(sc.File("$$DXF$$.MTA." + livePid), "being written");
    WriteFileAt(sc.File("DXF/KEEP.TXT"), "kept");
    ASSERT_EQ(symlink("DXF/KEEP.TXT", sc.File("$$DXF$$.BLK." + deadPid).c_str()), 0);

    const Result r = RunNow(inst, {"import", "DXF/KLEIN.DXF"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> expected = before;
    expected.insert({"$$DXF$$.MTA." + livePid, "$$DXF$$.BLK." + deadPid});
    EXPECT_EQ(Names(inst), expected);
    EXPECT_FALSE(Exists(sc.File("DXF/.KLEIN.BLD.~" + deadPid + "~")));
    EXPECT_TRUE(Exists(sc.File("DXF/.KLEIN.BLD.~" + livePid + "~")));
    EXPECT_EQ(ReadFile(sc.File("DXF/KEEP.TXT")), "kept");
}

}  // namespace
}  // namespace hp::test
