/*
 * Exercises the file layer against a real temporary directory: names in any letter case and in
 * CP437 are resolved to host files, and results come back as numeric codes with 0 for success.
 * Replacements are written to a temporary and reach their name at Close, or at Commit after
 * Finish; the tests check the old contents and count directory entries to prove that nothing stray
 * remains. Injected faults stand in for disk errors that are hard to provoke. The later tests
 * cover listing, line reading with a length limit, and directory operations.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::TempDir;

// Resetting before and after each test keeps faults and registered temporaries from reaching the
// next one.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFiles(); }
    void TearDown() override { ResetFiles(); }
    TempDir tmp;
};

TEST_F(FilesTest, IoCodeFromErrnoTable) {
    // ENOENT is the one error here whose code depends on the path. If the folder part exists, or
    // there is none, the file is missing (2); if the folder itself is missing, the code is 3.
    const std::string existingDir = tmp.MakeDir("d");
    const struct {
        int err;
        std::string path;
        int code;
    } cases[] = {
        {0, "", 0},
        {ENOENT, "", 2},
        {ENOENT, existingDir + "/missing", 2},
        {ENOENT, tmp.File("nodir/missing"), 3},
        {ENOENT, "bare-name", 2},
        {ENOTDIR, "", 3},
        {EMFILE, "", 4},
        {ENFILE, "", 4},
        {EACCES, "", 5},
        {EPERM, "", 5},
        {EISDIR, "", 5},
        {EEXIST, "", 5},
        {EBADF, "", 6},
        {EINVAL, "", 12},
        {ENOSPC, "", 101},
        {EDQUOT, "", 101},
        {EFBIG, "", 101},
        {EROFS, "", 150},
        {ENXIO, "", 152},
        {ENODEV, "", 152},
        {ENOMEDIUM, "", 152},
        {EIO, "", 154},
        {ELOOP, "", 162},
        {ENAMETOOLONG, "", 162},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IoCodeFromErrno(c.err, c.path), c.code) << c.err << " " << c.path;
}

TEST_F(FilesTest, ResolvesLetterCaseComponentByComponent) {
    tmp.Write("cad/haus.bld", "lower");
    std::string contents;
    // Upper-cased directory and file name, "\" as separator, "." and ".." on the way.
    EXPECT_EQ(ReadWholeFile(UpperCaseText(tmp.Path()) + "\\CAD\\HAUS.BLD", contents), 0);
    EXPECT_EQ(contents, "lower");
    // Existing components take their spelling from the disk, while "." and "CAD/.." drop out of
    // the result.
    EXPECT_EQ(ResolvePath(UpperCaseText(tmp.Path()) + "/./CAD/../Cad/HAUS.BLD"),
              tmp.File("cad/haus.bld"));
    // Missing components stay as the program forms them.
    EXPECT_EQ(ResolvePath(UpperCaseText(tmp.Path()) + "/CAD/NEU/NEU.BLD"),
              tmp.File("cad/NEU/NEU.BLD"));
    {
        test::ScopedCwd cwd(tmp.Path());
        // A relative path stays relative after resolving; FullPath below is what makes it
        // absolute.
        EXPECT_EQ(ResolvePath("CAD\\HAUS.BLD"), "cad/haus.bld");
        // A path that cancels itself out becomes ".", not an empty string.
        EXPECT_EQ(ResolvePath("CAD/.."), ".");
        EXPECT_EQ(ReadWholeFile("cad/../CAD/Haus.Bld", contents), 0);
        // ".." goes up from the working directory too.
        test::ScopedCwd sub(tmp.File("cad"));
        // The inner scope now stands in cad, so ".." must be followed before CAD can be matched.
        EXPECT_EQ(ReadWholeFile("../CAD/HAUS.BLD", contents), 0);
        EXPECT_EQ(FullPath(".."), tmp.Path());
        EXPECT_EQ(FullPath("HAUS.BLD"), tmp.File("cad/haus.bld"));
        // NEU does not exist, yet "NEU/.." is still removed, by its text alone.
        EXPECT_EQ(FullPath("NEU/../NEU.BLD"), tmp.File("cad/NEU.BLD"));
    }
    // The root keeps its slash, whereas the trailing slash of the next path is dropped.
    EXPECT_EQ(FullPath("/"), "/");
    EXPECT_EQ(FullPath(UpperCaseText(tmp.Path()) + "/CAD/"), tmp.File("cad"));
}

TEST_F(FilesTest, ExactNamePreferredThenFirstInByteOrder) {
    // Three names that differ just in letter case can stand side by side here, so the choice
    // between them has to be defined.
    tmp.Write("Haus.bld", "mixed");
    tmp.Write("haus.bld", "lower");
    tmp.Write("HAUS.BLD", "upper");
    std::string contents;
    ASSERT_EQ(ReadWholeFile(tmp.File("haus.bld"), contents), 0);
    EXPECT_EQ(contents, "lower");
    ASSERT_EQ(ReadWholeFile(tmp.File("HAUS.BLD"), contents), 0);
    EXPECT_EQ(contents, "upper");
    // No exact match: "HAUS.BLD" < "Haus.bld" < "haus.bld" in byte order.
    EXPECT_EQ(ResolvePath(tmp.File("hAUS.bld")), tmp.File("HAUS.BLD"));
}

TEST_F(FilesTest, ProgramPathsAreCp437) {
    const std::string name = Cp("Größe.bld");  // CP437 bytes
    tmp.Write("Größe.bld", "x");               // the host name in UTF-8
    // The program's single-byte name has to be converted to find the file, whose name on the host
    // is UTF-8.
    EXPECT_TRUE(FileExistsAt(tmp.Path() + "/" + name));
    std::string back;
    EXPECT_TRUE(HostToProgramPath(tmp.File("Größe.bld"), back));
    EXPECT_EQ(back, tmp.Path() + "/" + name);
    // No CP437 form, or one that would not come back as the same name.
    EXPECT_FALSE(HostToProgramPath("/tmp/日本", back));
    EXPECT_FALSE(HostToProgramPath("/tmp/a\x01", back));
    // A backslash is a separator to the program, so this one name would come back as a folder and
    // a file.
    EXPECT_FALSE(HostToProgramPath("/tmp/a\\b", back));
    EXPECT_FALSE(HostToProgramPath("/tmp/\xff", back));
}

TEST_F(FilesTest, OpenModesAndCodes) {
    const std::string ro = tmp.Write("ro.bld", "keep");
    // Without write permission the file can still be read, and each way of writing to it is
    // refused with a code of its own.
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    tmp.MakeDir("sub");
    File f;
    EXPECT_EQ(f.Open(ro, OpenMode::ReadWrite), 2);  // write-protected counts as missing
    EXPECT_FALSE(f.IsOpen());
    // Create and Replace report access denied (5) where ReadWrite above reports 2. The contents
    // are checked afterwards because a refused Create must not have emptied the file.
    EXPECT_EQ(f.Open(ro, OpenMode::Create), 5);
    EXPECT_EQ(f.Open(ro, OpenMode::Replace), 5);
    EXPECT_EQ(DeleteFile(ro), 5);
    EXPECT_EQ(test::ReadFile(ro), "keep");
    EXPECT_EQ(f.Open(ro, OpenMode::Read), 0);
    char buf[8];
    EXPECT_EQ(f.ReadExact(buf, 4), 0);
    // The file has four bytes and all are read, so one more gives the code for a short read.
    EXPECT_EQ(f.ReadExact(buf, 1), 100);  // short read
    EXPECT_EQ(f.Close(), 0);
    // The first Close released the file, so a second one reports that nothing is open.
    EXPECT_EQ(f.Close(), IoNotOpen);

    EXPECT_EQ(f.Open(tmp.File("missing"), OpenMode::ReadWrite), 2);
    EXPECT_EQ(f.Open(tmp.File("nodir/missing"), OpenMode::Read), 3);
    EXPECT_EQ(f.Open(tmp.File("nodir/new"), OpenMode::Create), 3);
    // Here a file stands where a folder is needed, which gives the same code as a missing folder.
    EXPECT_EQ(f.Open(tmp.File("ro.bld/x"), OpenMode::Create), 3);
    // "SUB" resolves to the directory "sub", and a directory is refused with 5 in each mode.
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create, OpenMode::Replace})
        EXPECT_EQ(f.Open(tmp.File("SUB"), mode), 5);
    // A path without a file name names no file; creating it must not get as far as a
    // temporary that cannot be renamed.
    for (OpenMode mode : {OpenMode::Create, OpenMode::Replace}) {
        EXPECT_EQ(f.Open("", mode), 2);
        // The trailing slash decides before the missing folder does: this gives 2, while
        // "nodir/new" above gives 3.
        EXPECT_EQ(f.Open(tmp.File("nodir/"), mode), 2);
        EXPECT_FALSE(f.IsOpen());
    }
}

TEST_F(FilesTest, RecordFileReadWriteSeekSizeAndMove) {
    File f;
    ASSERT_EQ(f.Open(tmp.File("rec.bin"), OpenMode::Create), 0);
    EXPECT_EQ(f.Write("AAAABBBBCCCC", 12), 0);
    // Seeking counts from the start of the file. Four bytes written at 4 replace the second group
    // and leave the position at 8.
    EXPECT_EQ(f.Seek(4), 0);
    EXPECT_EQ(f.Write("bbbb", 4), 0);
    EXPECT_EQ(f.Position(), 8u);
    // The move hands over the open file. The source counts as closed, and a write to it at the end
    // gives IoNotOpen.
    File g = std::move(f);
    EXPECT_FALSE(f.IsOpen());
    uint64_t size = 0;
    EXPECT_EQ(g.Size(&size), 0);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(g.Seek(2), 0);
    char buf[16];
    size_t got = 0;
    // Read accepts fewer bytes than asked for: from offset 2 of 12 it delivers 10 into a buffer of
    // 16 and still returns 0, unlike ReadExact.
    EXPECT_EQ(g.Read(buf, sizeof buf, &got), 0);
    EXPECT_EQ(std::string(buf, got), "AAbbbbCCCC");
    EXPECT_EQ(g.Close(), 0);
    EXPECT_EQ(test::ReadFile(tmp.File("rec.bin")), "AAAAbbbbCCCC");
    EXPECT_EQ(f.Write("x", 1), IoNotOpen);
}

// A new file never replaces one that another process made while it was written; finished
// files wait for their Commit, and one put in place can be taken back.
TEST_F(FilesTest, NewFileTakesItsPlaceOnlyWhereNoneAppeared) {
    const std::string target = tmp.File("NEU.BLD");
    {
        File f;
        ASSERT_EQ(f.Open(target, OpenMode::Replace), 0);
        EXPECT_EQ(f.Write("mine", 4), 0);
        // Written behind the File's back, after Open found no file under this name.
        std::ofstream(target, std::ios::binary) << "theirs";
        EXPECT_EQ(f.Close(), IoAlreadyThere);
        EXPECT_EQ(test::ReadFile(target), "theirs");
        // The single entry is the other process's file, so the refused temporary was removed as
        // well.
        EXPECT_EQ(test::EntryCount(tmp.Path()), 1u) << "no temporary left";
    }
    ASSERT_EQ(unlink(target.c_str()), 0);
    File f;
    ASSERT_EQ(f.Open(target, OpenMode::Replace), 0);
    EXPECT_EQ(f.Write("mine", 4), 0);
    // Finish completes the contents without giving them their name, hence the checks that the file
    // is pending and the target still absent.
    EXPECT_EQ(f.Finish(), 0);
    EXPECT_TRUE(f.Pending());
    EXPECT_FALSE(test::Exists(target));
    EXPECT_EQ(f.Commit(), 0);
    EXPECT_EQ(test::ReadFile(target), "mine");
    // Taking back a committed new file removes it, which leaves the directory empty.
    f.Uncommit();
    EXPECT_EQ(test::EntryCount(tmp.Path()), 0u);

    // Finished to be synced later, with others: synced together, then put in place.
    std::vector<File> later(2);
    for (size_t i = 0; i < later.size(); ++i) {
        ASSERT_EQ(later[i].Open(tmp.File("L" + std::to_string(i) + ".BLD"), OpenMode::Replace), 0);
        EXPECT_EQ(later[i].Write("data", 4), 0);
        // With Later, Finish leaves the syncing to SyncPendingFiles, so several files can share
        // that step.
        EXPECT_EQ(later[i].Finish(File::Sync::Later), 0);
        EXPECT_TRUE(later[i].Pending());
    }
    // The order matters: contents are synced before any file gets its name, and the folders
    // afterwards, once the new names are in them. A crash in between then cannot leave a name
    // whose data never reached the disk.
    EXPECT_EQ(SyncPendingFiles(later), 0);
    for (File& l : later) EXPECT_EQ(l.Commit(), 0);
    SyncFoldersOf(later);
    EXPECT_EQ(test::ReadFile(tmp.File("L1.BLD")), "data");
    EXPECT_EQ(test::EntryCount(tmp.Path()), 2u) << "no temporary left";
}

TEST_F(FilesTest, ReplaceOnlyOnSuccessfulClose) {
    const std::string target = tmp.Write("haus.bld", "old");
    // A mode that differs from the usual default, so the check at the end can tell kept
    // permissions from fresh ones.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    auto onlyTarget = [&] {  // the old file as it was, and no temporary beside it
        return test::EntryCount(tmp.Path()) == 1 && test::ReadFile(target) == "old";
    };
    {  // discarded
        File f;
        // The upper-case name resolves to the existing haus.bld, so that file is the one to be
        // replaced.
        ASSERT_EQ(f.Open(tmp.File("HAUS.BLD"), OpenMode::Replace), 0);
        EXPECT_EQ(f.Write("new", 3), 0);
        EXPECT_EQ(test::ReadFile(target), "old");
        f.Discard();
        EXPECT_TRUE(onlyTarget());
    }
    {  // abandoned mid-way: the File is destroyed without Close
        File f;
        ASSERT_EQ(f.Open(target, OpenMode::Replace), 0);
        // No Close follows, so the destructor has to drop the temporary and leave the target
        // alone.
        EXPECT_EQ(f.Write("ne", 2), 0);
    }
    EXPECT_TRUE(onlyTarget());
    {  // a write fails: WriteWholeFile gives up and keeps the old file
        // The fault names the target although the bytes go to a temporary; it is matched by the
        // name the caller used.
        InjectFault(FileOp::Write, "haus.bld", 101, 1);
        EXPECT_EQ(WriteWholeFile(target, "new"), 101);
        EXPECT_TRUE(onlyTarget());
    }
    {  // a signal ends the program while writing: its handler removes the temporary
        File f;
        ASSERT_EQ(f.Open(target, OpenMode::Replace), 0);
        EXPECT_EQ(f.Write("new", 3), 0);
        // The handler's function is called directly, without raising a signal. The File is still
        // open here, and its destructor later has to cope with a temporary that is already gone.
        RemoveTemporaryFilesFromSignal();
        EXPECT_TRUE(onlyTarget());
    }
    {  // a failing close leaves the old file
        File f;
        ASSERT_EQ(f.Open(target, OpenMode::Replace), 0);
        EXPECT_EQ(f.Write("new", 3), 0);
        // An error at close may mean that data was lost, so the temporary must not take the
        // target's place.
        InjectFault(FileOp::Close, "haus.bld", 154, 1);
        EXPECT_EQ(f.Close(), 154);
        EXPECT_TRUE(onlyTarget());
    }
    // Success: the contents change, the permission bits stay.
    EXPECT_EQ(WriteWholeFile(tmp.File("Haus.Bld"), "new"), 0);
    EXPECT_EQ(test::ReadFile(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions, which were carried over from
    // the old file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file gets the name as the program forms it.
    EXPECT_EQ(WriteWholeFile(tmp.File("NEU.BLD"), "n"), 0);
    EXPECT_EQ(test::ReadFile(tmp.File("NEU.BLD")), "n");
}

// The import's temporaries and a replacement are named relative to the working directory;
// a signal while a selector looks into another directory removes them, not namesakes there.
TEST_F(FilesTest, SignalRemovesTemporariesWhereTheyWereMade) {
    const std::string work = tmp.MakeDir("work");
    const std::string other = tmp.MakeDir("other");
    // It has the same name as the import's temporary. A cleanup that looked up the relative name
    // in the current directory would delete this one.
    const std::string keep = tmp.Write("other/$$DXF$$.MTA", "someone else's");
    tmp.Write("work/haus.bld", "old");
    // Declared outside the block so that it is still open when the cleanup runs, and is destroyed
    // after both directory changes have ended.
    File replacement;
    {
        test::ScopedCwd cwd(work);
        tmp.Write("work/$$DXF$$.MTA", "meta");
        RegisterTemporaryFile("$$DXF$$.MTA");
        ASSERT_EQ(replacement.Open("HAUS.BLD", OpenMode::Replace), 0);
        // From here on the relative names registered above point into the wrong directory, which
        // is the situation under test.
        test::ScopedCwd elsewhere(other);
        RemoveTemporaryFilesFromSignal();
    }
    EXPECT_FALSE(test::Exists(tmp.File("work/$$DXF$$.MTA")));
    EXPECT_EQ(test::ReadFile(keep), "someone else's");
    EXPECT_EQ(test::EntryCount(work), 1u) << "only the old file is left";
    EXPECT_EQ(test::ReadFile(tmp.File("work/haus.bld")), "old");
}

TEST_F(FilesTest, CreateDiscardRemovesTheFile) {
    File f;
    ASSERT_EQ(f.Open(tmp.File("part.tmp"), OpenMode::Create), 0);
    f.Write("x", 1);
    // Create makes a new file under the name itself, so discarding it has to delete that file.
    f.Discard();
    EXPECT_FALSE(test::Exists(tmp.File("part.tmp")));
    // Discarding a file opened for reading never deletes it.
    tmp.Write("keep", "k");
    ASSERT_EQ(f.Open(tmp.File("keep"), OpenMode::ReadWrite), 0);
    // The file existed before this Open, so Discard just lets go of it.
    f.Discard();
    EXPECT_TRUE(test::Exists(tmp.File("keep")));
}

TEST_F(FilesTest, InjectedFaultsFailWithoutTouchingTheDisk) {
    const std::string path = tmp.Write("cad/haus.bld", "old");
    File f;
    // The count of 2 covers the Open and the first WriteWholeFile; the third attempt goes through.
    // The suffix is upper case and the path lower case, so letter case plays no part in the match.
    InjectFault(FileOp::Create, "CAD/HAUS.BLD", 150, 2);
    EXPECT_EQ(f.Open(path, OpenMode::Create), 150);
    EXPECT_EQ(WriteWholeFile(path, "new"), 150);
    EXPECT_EQ(test::ReadFile(path), "old");
    EXPECT_EQ(WriteWholeFile(path, "new"), 0);  // used up

    // Without a count the fault stays until ClearFaults, so both reads fail.
    InjectFault(FileOp::Read, ".bld", 154);  // always
    std::string contents;
    EXPECT_EQ(ReadWholeFile(path, contents), 154);
    EXPECT_EQ(ReadWholeFile(path, contents), 154);
    ClearFaults();
    EXPECT_EQ(ReadWholeFile(path, contents), 0);

    {
        test::ScopedCwd cwd(tmp.Path());  // relative paths match the absolute suffix too
        // The fault is given as an absolute path and the call as a relative one, and they still
        // have to meet.
        InjectFault(FileOp::Delete, tmp.File("cad/haus.bld"), 5, 1);
        EXPECT_EQ(DeleteFile("cad/haus.bld"), 5);
        EXPECT_TRUE(test::Exists(path));
    }
    InjectFault(FileOp::Open, "other.bld", 152);
    EXPECT_EQ(f.Open(path, OpenMode::ReadWrite), 0);  // another path is not affected
    f.Close();

    // One row per remaining operation. The lambdas capture nothing, so they convert to plain
    // function pointers, and each gets the directory as its argument.
    const struct {
        FileOp op;
        const char* suffix;
        int (*run)(const TempDir&);
    } ops[] = {
        {FileOp::List, "/cad",
         [](const TempDir& t) {
             std::vector<DirEntry> e;
             return ListDirectory(t.File("cad"), "*.*", e);
         }},
        {FileOp::MakeDir, "cad/neu",
         [](const TempDir& t) { return MakeDirectory(t.File("cad/neu")); }},
        {FileOp::ChangeDir, "/cad", [](const TempDir& t) { return ChangeDir(t.File("cad")); }},
        {FileOp::Rename, "/haus.bld",
         [](const TempDir& t) { return RenameFile(t.File("cad/haus.bld"), t.File("cad/x")); }},
        {FileOp::SetTime, "/cad", [](const TempDir& t) { return SetFileTime(t.File("cad"), 0); }},
        {FileOp::FreeSpace, "/cad",
         [](const TempDir& t) {
             uint64_t b;
             uint32_t u;
             return FreeSpace(t.File("cad"), &b, &u);
         }},
    };
    test::ScopedCwd cwd(tmp.Path());  // a change of directory that slips through stays here
    for (const auto& op : ops) {
        // Clears whatever the previous row left, so a row whose fault was not consumed cannot
        // influence the next.
        ResetFiles();
        InjectFault(op.op, op.suffix, 152, 1);
        EXPECT_EQ(op.run(tmp), 152) << static_cast<int>(op.op);
    }
    // The two checks show that the faulty calls stopped before acting: no directory was made, and
    // haus.bld was not renamed.
    EXPECT_FALSE(test::Exists(tmp.File("cad/neu")));
    EXPECT_TRUE(test::Exists(path));
}

TEST_F(FilesTest, DosNameMatchesTable) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "HAUS.BLD", true},
        {"*.*", "README", true},  // no extension
        {"*.*", ".profile", true},
        {"*.*", "..", true},
        {"*.BLD", "haus.bld", true},
        {"*.BLD", "Haus.Bld", true},
        {"*.BLD", "haus.bld.bak", false},
        {"*.BLD", "a.b.bld", true},
        {"*.BLD", "haus.bl", false},
        {"*.BLD", "bld", false},
        {"*.BLD", "..", false},
        {"*.DXF", "plan.dxf", true},
        {"H*.BLD", "haus.bld", true},
        {"H*.BLD", "xhaus.bld", false},
        {"*S.BLD", "haus.bld", true},
        {"H?US.BLD", "HAUS.BLD", true},
        {"H?US.BLD", "HUS.BLD", false},
        {"HAUS????.BLD", "haus.bld", true},  // "?" also matches the end of the name
        {"HAUS?.B??", "haus.b", true},
        {"HAUS?X.BLD", "haus.bld", false},
        {"LIBDOC??.BLD", "LIBDOC01.BLD", true},
        {"LIBDOC??.BLD", "LIBDOC100.BLD", false},
        {"HAUS.BLD", "haus.bld", true},
        {"HAUS.BLD", "haus.bldx", false},
        {"*", "README", true},  // no dot in the pattern: names without extension
        {"*", "haus.bld", false},
        {"*.", "README", true},
        {"", "haus.bld", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, ListDirectoryEntriesAndAttributes) {
    tmp.Write("haus.bld", "12345");
    tmp.Write("PLAN.DXF", "x");
    const std::string ro = tmp.Write("ro.bld", "r");
    // Removing write permission is what makes the entry appear with attribute 1.
    chmod(ro.c_str(), 0444);
    tmp.Write(".hidden.bld", "h");
    tmp.MakeDir("sub");
    tmp.MakeDir(".git");
    // One character over the longest name that is listed; the next file sits exactly on the limit.
    tmp.Write("sixteen-chars.bl", "long");  // 16 characters
    tmp.Write("fifteen-char.bl", "ok");     // 15
    tmp.Write("日本.bld", "no cp437");
    tmp.Write("Größe.bld", "cp437");
    ASSERT_EQ(SetFileTime(tmp.File("HAUS.BLD"), 1000000000), 0);

    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(UpperCaseText(tmp.Path()), "*.*", entries), 0);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& e : entries) got.emplace_back(e.name, e.attr);
    // Entries are sorted before comparing, so the test does not depend on the order in which the
    // directory delivers them.
    std::sort(got.begin(), got.end());
    // Attributes add up: 1 for read-only, 2 for a name with a leading dot, 16 for a directory, so
    // ".git" has 18. The parent entry ".." is not marked hidden. The 16-character name and the one
    // without a CP437 form are left out.
    const std::vector<std::pair<std::string, int>> want = {
        {"..", 16},           {".git", 16 + 2}, {".hidden.bld", 2},
        {Cp("Größe.bld"), 0}, {"PLAN.DXF", 0},  {"fifteen-char.bl", 0},
        {"haus.bld", 0},      {"ro.bld", 1},    {"sub", 16},
    };
    EXPECT_EQ(got, want);
    for (const auto& e : entries) {
        if (e.name == "haus.bld") {
            EXPECT_EQ(e.size, 5u);
            EXPECT_EQ(e.modified, 1000000000);
        }
    }

    ASSERT_EQ(ListDirectory(tmp.Path(), "*.BLD", entries), 0);
    got.clear();
    for (const auto& e : entries) got.emplace_back(e.name, e.attr);
    std::sort(got.begin(), got.end());
    // The pattern applies to directories and ".." as well, and neither "sub" nor ".git" fits it.
    const std::vector<std::pair<std::string, int>> bld = {
        {".hidden.bld", 2}, {Cp("Größe.bld"), 0}, {"haus.bld", 0}, {"ro.bld", 1}};
    EXPECT_EQ(got, bld);

    // The root has no "..".
    ASSERT_EQ(ListDirectory("/", "*.*", entries), 0);
    for (const auto& e : entries) EXPECT_NE(e.name, "..");
    EXPECT_EQ(ListDirectory(tmp.File("missing"), "*.*", entries), 3);
    // The list still held the root's entries from the call above, so a failing call has to empty
    // it.
    EXPECT_TRUE(entries.empty());
}

// Every case is read from a file and from memory, with the limit given.
TEST_F(FilesTest, TextReaderLineEndsAndLimits) {
    // With limit 3, "abcdef" yields "abc" marked as cut, and the rest is skipped up to the line
    // end, so "xy" is the next line. "abc" before CR LF has exactly three characters and is not
    // cut, but in "abc" CR "d" the CR belongs to the text and exceeds the limit. Ctrl-Z ends the
    // input even inside the skipped part.
    const struct {
        std::string contents;
        std::vector<std::string> lines;
        // The default initialisers let most rows give just contents and lines.
        size_t limit = TextReader::DefaultLineLimit;
        std::vector<bool> cut = {};  // per line; empty: none cut
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},        // last line without line end
        {"a\n\nb\n", {"a", "", "b"}},  // empty line kept
        {"a\nb\x1a"
         "c\nd\n",
         {"a", "b"}},  // Ctrl-Z ends the file
        {"a\r\n\x1a\r\n", {"a"}},
        {"a\rb\n", {"a\rb"}},  // a lone CR is no line end
        {"", {}},
        {"abcdef\nxy\n", {"abc", "xy"}, 3, {true, false}},
        {"abc\r\nabcd\r\n", {"abc", "abc"}, 3, {false, true}},  // the CR is no character
        {"abc\rd\n", {"abc"}, 3, {true}},
        {"abcdef", {"abc"}, 3, {true}},
        {"abcdef\x1aghi\n", {"abc"}, 3, {true}},
    };
    for (const auto& c : cases) {
        const std::string path = tmp.Write("t.txt", c.contents);
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(c.contents + (inMemory ? " (memory)" : " (file)"));
            TextReader reader(c.limit);
            if (inMemory)
                reader.OpenMemory(c.contents);
            else
                ASSERT_EQ(reader.Open(path), 0);
            std::vector<std::string> lines;
            std::vector<bool> cut;
            std::string line;
            // Starts at a value that is no success, so ReadLine must itself report 0 at the end of
            // the text.
            int error = -1;
            while (reader.ReadLine(line, &error)) {
                lines.push_back(line);
                cut.push_back(reader.LineCut());
                // The number counts from 1 and belongs to the line just read, so it equals the
                // count collected so far.
                EXPECT_EQ(reader.LineNumber(), lines.size());
            }
            EXPECT_EQ(error, 0);
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(cut, c.cut.empty() ? std::vector<bool>(lines.size(), false) : c.cut);
            // Asking again after the end must go on giving false and not start over.
            EXPECT_FALSE(reader.ReadLine(line, &error));
            reader.Close();
        }
    }
}

// What a crash can leave: a 100 MB file of NUL bytes. Its one line streams by in the
// reader's buffer; only the limit is kept.
TEST_F(FilesTest, TextReaderLineWithoutEndTakesBoundedMemory) {
    const std::string path = tmp.File("ZEROS.TXT");
    test::WriteZeroFile(path, size_t{100} << 20);
    // The peak never falls during a run, so the figure is taken before reading and just the growth
    // is judged.
    const size_t before = test::PeakMemoryBytes();
    TextReader reader;
    ASSERT_EQ(reader.Open(path), 0);
    std::string line;
    int error = -1;
    ASSERT_TRUE(reader.ReadLine(line, &error));
    EXPECT_EQ(line, std::string(TextReader::DefaultLineLimit, '\0'));
    EXPECT_TRUE(reader.LineCut());
    // Checks the capacity, not the length, since a string that had grown to the whole line and was
    // then shortened would keep its memory.
    EXPECT_LT(line.capacity(), size_t{1} << 20);
    EXPECT_FALSE(reader.ReadLine(line, &error));
    EXPECT_EQ(error, 0);
    if (test::MemoryFiguresMeaningful()) {
        // The growth allowed is 8 MB for a file of 100 MB, so reading it whole would be noticed.
        EXPECT_LT(test::PeakMemoryBytes() - before, size_t{8} << 20);
    }
}

// A FIFO would make an open wait for its other end, a device like /dev/zero feeds
// without end: neither is a file. Each counts as missing at once.
TEST_F(FilesTest, FifosAndDevicesAreNoFiles) {
    const std::string fifo = tmp.File("PROLOG.DXF");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // The link has an ordinary name, so what it points to has to be examined, not the link.
    const std::string zero = tmp.File("zero.link");
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    // Guards the test run itself: an open that waited for the pipe's other end would otherwise
    // hang here.
    const test::Deadline deadline(10);
    for (const std::string& path : {fifo, zero, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        File f;
        for (OpenMode mode :
             {OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create, OpenMode::Replace}) {
            EXPECT_EQ(f.Open(path, mode), 2);
            EXPECT_FALSE(f.IsOpen());
        }
        EXPECT_FALSE(FileExistsAt(path));
        std::string contents;
        EXPECT_EQ(ReadWholeFile(path, contents), 2);
        TextReader reader;
        EXPECT_EQ(reader.Open(path), 2);
        std::string line;
        int error = 0;
        // After a failed Open the reader has no text, and reading must end at once.
        EXPECT_FALSE(reader.ReadLine(line, &error));
    }
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
    // The pipe and the link are all there is: neither Create nor Replace left a temporary beside
    // them.
    EXPECT_EQ(test::EntryCount(tmp.Path()), 2u);
}

TEST_F(FilesTest, TextReaderLinesAcrossBufferBoundaries) {
    std::string contents;
    std::vector<std::string> want;
    for (int i = 0; want.size() < 30000; ++i) {
        // Lengths vary from line to line, so the buffer boundaries fall at many different places,
        // and the number makes each line distinct.
        want.push_back(std::string(static_cast<size_t>(i % 17), 'x') + std::to_string(i));
        contents += want.back() + "\r\n";
    }
    // A CR LF split by the buffer's end is still one line end.
    const std::string first(TextReader::BufferSize - 1, 'y');
    contents.insert(0, first + "\r\n");
    want.insert(want.begin(), first);
    const std::string path = tmp.Write("big.txt", contents);
    // The limit has to be at least as long as that first line, or it would be cut.
    TextReader reader(TextReader::BufferSize);
    ASSERT_EQ(reader.Open(path), 0);
    std::vector<std::string> lines;
    std::string line;
    int error = 0;
    while (reader.ReadLine(line, &error)) lines.push_back(line);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(lines, want);

    InjectFault(FileOp::Read, "big.txt", 154, 1);
    // Opening succeeds because the fault applies to reading. It surfaces at the first ReadLine,
    // which returns false with the code, and so differs from a normal end with 0.
    ASSERT_EQ(reader.Open(path), 0);
    EXPECT_FALSE(reader.ReadLine(line, &error));
    EXPECT_EQ(error, 154);
}

TEST_F(FilesTest, DirectoryOperations) {
    tmp.Write("a.bld", "x");
    EXPECT_TRUE(FileExistsAt(tmp.File("A.BLD")));
    // The path exists but is a directory, which does not count as a file; the check on a.bld below
    // is the reverse.
    EXPECT_FALSE(FileExistsAt(tmp.Path()));
    EXPECT_TRUE(DirectoryExists(UpperCaseText(tmp.Path())));
    EXPECT_FALSE(DirectoryExists(tmp.File("a.bld")));

    EXPECT_EQ(MakeDirectory(tmp.File("NEU")), 0);
    EXPECT_EQ(MakeDirectory(tmp.File("neu")), 5);  // exists (letter case resolved)
    EXPECT_EQ(MakeDirectory(tmp.File("x/y")), 3);
    EXPECT_TRUE(DirectoryExists(tmp.File("NEU")));

    // Rename never overwrites; a change of letter case only is a rename.
    tmp.Write("b.bld", "b");
    // "B.BLD" resolves to the existing b.bld, so the target is taken although no file is spelled
    // that way.
    EXPECT_EQ(RenameFile(tmp.File("A.BLD"), tmp.File("B.BLD")), 5);
    EXPECT_EQ(RenameFile(tmp.File("a.bld"), tmp.File("NEU/C.BLD")), 0);
    EXPECT_EQ(test::ReadFile(tmp.File("NEU/C.BLD")), "x");
    // The target resolves to the source itself, which must not be mistaken for a file in the way.
    EXPECT_EQ(RenameFile(tmp.File("NEU/C.BLD"), tmp.File("NEU/c.bld")), 0);
    EXPECT_TRUE(test::Exists(tmp.File("NEU/c.bld")));
    EXPECT_FALSE(test::Exists(tmp.File("NEU/C.BLD")));
    // Renaming a file to its own name succeeds and must leave it in place.
    EXPECT_EQ(RenameFile(tmp.File("neu/c.bld"), tmp.File("neu/c.bld")), 0);
    EXPECT_TRUE(test::Exists(tmp.File("NEU/c.bld")));
    EXPECT_EQ(RenameFile(tmp.File("missing"), tmp.File("z")), 2);

    EXPECT_EQ(DeleteFile(tmp.File("B.BLD")), 0);
    EXPECT_EQ(DeleteFile(tmp.File("B.BLD")), 2);
    EXPECT_EQ(DeleteFile(tmp.File("NEU")), 5);
    EXPECT_EQ(DeleteFile(tmp.File("x/y")), 3);

    DirEntry info;
    ASSERT_EQ(StatFile(tmp.File("NEU/C.BLD"), info), 0);
    // The entry carries the name as it is on disk, not as it was asked for.
    EXPECT_EQ(info.name, "c.bld");
    EXPECT_EQ(info.size, 1u);
    EXPECT_EQ(StatFile(tmp.File("nothing"), info), 2);

    std::string cwd;
    {
        // The scope puts the working directory back, however many ChangeDir calls follow inside
        // it.
        test::ScopedCwd scoped("/");
        ASSERT_EQ(GetCurrentDir(cwd), 0);
        EXPECT_EQ(cwd, "/");
        EXPECT_EQ(ChangeDir(UpperCaseText(tmp.Path()) + "/NEU"), 0);
        ASSERT_EQ(GetCurrentDir(cwd), 0);
        EXPECT_EQ(cwd, tmp.File("NEU"));  // the name as created
        EXPECT_EQ(ChangeDir("missing"), 3);
        EXPECT_EQ(ChangeDir("c.bld"), 3);
        EXPECT_EQ(ChangeDir(".."), 0);
        ASSERT_EQ(GetCurrentDir(cwd), 0);
        EXPECT_EQ(cwd, tmp.Path());
        // An empty path stands for the working directory itself.
        EXPECT_EQ(FullPath(""), tmp.Path());
    }

    // The two device numbers start out different, so they can match below just if the calls filled
    // them in.
    uint64_t freeBytes = 0, device = 0, missingDevice = 1;
    uint32_t unit = 0;
    // None of these components exist yet. The answer has to come from a folder above them, so
    // space can be checked before anything is created.
    ASSERT_EQ(FreeSpace(tmp.File("not/yet/there.bld"), &freeBytes, &unit), 0);
    EXPECT_GT(unit, 0u);
    EXPECT_GT(freeBytes, 0u);
    ASSERT_EQ(DeviceOf(tmp.Path(), &device), 0);
    ASSERT_EQ(DeviceOf(tmp.File("not/yet"), &missingDevice), 0);
    EXPECT_EQ(device, missingDevice);

    struct stat before;
    ASSERT_EQ(stat(tmp.File("NEU/c.bld").c_str(), &before), 0);
    ASSERT_EQ(SetFileTime(tmp.File("NEU/C.BLD"), 1234567890), 0);
    struct stat after;
    ASSERT_EQ(stat(tmp.File("NEU/c.bld").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, 1234567890);
    // Setting the modification time needs both times in the underlying call, so the access time
    // must be passed through unchanged.
    EXPECT_EQ(after.st_atime, before.st_atime);
}

TEST_F(FilesTest, EnvironmentIsCp437) {
    setenv("HP_FILES_TEST", "/tmp/Größe", 1);
    EXPECT_EQ(GetEnvironment("HP_FILES_TEST"), Cp("/tmp/Größe"));
    unsetenv("HP_FILES_TEST");
    // An unset variable gives an empty string, so callers cannot tell it from one set to nothing.
    EXPECT_EQ(GetEnvironment("HP_FILES_TEST"), "");
}

}  // namespace
}  // namespace hp
