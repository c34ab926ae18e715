/*
 * Checks how the records TRV.FIL and TRV.INF are loaded, how their length-prefixed text fields are
 * read and cut, and how the work paths are checked and copied. Each test runs inside its own
 * temporary directory, because the loaders look for the files in the current directory. The loaded
 * records and the error codes are program-wide state, so a test sets or resets what it depends on
 * before calling the code. A failing load ends the program by an exception, which Ends turns into
 * an exit status.
 */
#include "frame/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "frame/ends.h"
#include "frame/errors.h"
#include "platform/files.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"

namespace hp {
namespace {

using test::Ends;

// A TRV.FIL record.
std::string SelectionRecord(std::string_view name, std::string_view drawingPath,
                            std::string_view libraryPath) {
    // The record goes through the setters and is dumped whole, so the file has the same layout as
    // the object in memory.
    DrawingSelection sel;
    sel.SetDrawingName(name);
    sel.SetDrawingPath(drawingPath);
    sel.SetLibraryPath(libraryPath);
    return std::string(sel.bytes.begin(), sel.bytes.end());
}

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetThroughFrame();
        UseVirtualConsole();
        // Taken before the change of directory. TearDown runs before the members are destroyed, so
        // the process has left the temporary directory when dir goes away.
        start = std::filesystem::current_path().string();
        std::filesystem::current_path(dir.Path());
    }
    void TearDown() override { std::filesystem::current_path(start); }

    test::TempDir dir;
    std::string start;
};

TEST_F(ConfigTest, MissingOrShortFiles) {
    // A missing file is a fatal error whose code is also the exit status. A file that is there but
    // too short ends with run-time error 100 and leaves the fatal code at 0; for TRV.FIL one byte
    // less than the record is enough.
    const struct {
        const char* file;
        size_t size;  // 0: missing
        void (*load)();
        int status;
        int fatal;
    } cases[] = {
        {"TRV.FIL", 0, LoadDrawingSelection, 11, 11},
        {"TRV.FIL", DrawingSelectionSize - 1, LoadDrawingSelection, 100, 0},
        {"TRV.INF", 0, LoadInstallInfo, 9, 9},
        {"TRV.INF", 1000, LoadInstallInfo, 100, 0},
    };
    for (const auto& c : cases) {
        // The codes outlive the exception. Without the reset the 11 of the first case would still
        // stand when the second expects 0.
        ResetProgramEnd();
        ResetErrorState();
        const std::string path = dir.File(c.file);
        std::filesystem::remove(path);
        if (c.size > 0) dir.Write(c.file, std::string(c.size, '\0'));
        EXPECT_EQ(Ends(c.load), c.status) << c.file << " " << c.size;
        EXPECT_EQ(FatalErrorCode(), c.fatal) << c.file << " " << c.size;
        EXPECT_EQ(RunTimeErrorCode(), c.fatal ? 0 : 100) << c.file << " " << c.size;
        std::filesystem::remove(path);
    }
    // A FIFO in the place of a record file counts as missing, at once.
    const test::Deadline deadline(10);
    const struct {
        const char* file;
        void (*load)();
        int fatal;
    } fifos[] = {{"TRV.FIL", LoadDrawingSelection, 11}, {"TRV.INF", LoadInstallInfo, 9}};
    for (const auto& c : fifos) {
        ResetProgramEnd();
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
        // open would hang until the deadline.
        ASSERT_EQ(mkfifo(dir.File(c.file).c_str(), 0666), 0);
        EXPECT_EQ(Ends(c.load), c.fatal) << c.file;
        EXPECT_EQ(FatalErrorCode(), c.fatal) << c.file;
    }
}

// A shared installation whose files nobody may write: they are read, not called missing.
TEST_F(ConfigTest, WriteProtectedFilesAreRead) {
    dir.Write("TRV.FIL", SelectionRecord("HAUS", "/cad/zeichng", "/cad/makros"));
    dir.Write("TRV.INF", std::string(InstallInfoSize, '\x5a'));
    // Mode 0444 refuses writing to an ordinary user, so loading works only if it asks for no more
    // than reading.
    for (const char* name : {"TRV.FIL", "TRV.INF"}) chmod(dir.File(name).c_str(), 0444);
    LoadDrawingSelection();
    LoadInstallInfo();
    EXPECT_EQ(FatalErrorCode(), 0);
    EXPECT_EQ(TheDrawingSelection().DrawingName(), "HAUS");
    EXPECT_EQ(TheInstallInfo().U8(InstallInfoSize - 1), 0x5a);
}

TEST_F(ConfigTest, FindsTheFilesIgnoringCaseAndKeepsEveryByte) {
    dir.Write("trv.fil", SelectionRecord("HAUS", "C:\\CAD\\ZEICHNG", "/cad/makros"));
    std::string info(InstallInfoSize, '\0');
    // 7 and 256 share no factor, so 256 bytes in a row take every value once, line ends and 0x1A
    // included. A loader that changed or stopped at one of them would be caught.
    for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<char>(i * 7);
    dir.Write("Trv.Inf", info);
    LoadDrawingSelection();
    LoadInstallInfo();
    EXPECT_EQ(TheDrawingSelection().DrawingName(), "HAUS");
    EXPECT_EQ(TheDrawingSelection().DrawingPath(), "C:/CAD/ZEICHNG");
    EXPECT_EQ(TheDrawingSelection().LibraryPath(), "/cad/makros");
    EXPECT_EQ(std::string(TheInstallInfo().bytes.begin(), TheInstallInfo().bytes.end()), info);
}

TEST_F(ConfigTest, LengthBytesAboveTheCapacity) {
    DrawingSelection sel;
    sel.SetDrawingPath("/p");
    // The name field is one length byte and 15 characters. A length of 255 must be read as 15, or
    // the name would run into the path behind it.
    sel.bytes[0] = 255;  // name length byte
    for (size_t i = 1; i < 16; ++i) sel.bytes[i] = 'A';
    EXPECT_EQ(sel.DrawingName(), std::string(15, 'A'));
    EXPECT_EQ(sel.DrawingPath(), "/p");
    // Byte 16 follows the name field and is the length byte of the drawing path; 200 is read as
    // 64.
    sel.bytes[16] = 200;
    EXPECT_EQ(sel.DrawingPath().size(), 64u);

    InstallInfo info;
    info.bytes[InstallInfo::StartScreenText] = 255;
    info.bytes[InstallInfo::CharSetFile] = 100;
    EXPECT_EQ(info.StartScreenTextValue().size(), 42u);
    EXPECT_EQ(info.CharSetFileName().size(), 15u);

    // One length byte plus 10 characters: the 16 letters are cut to 10 and the length byte says
    // 10, not 16.
    uint8_t field[11] = {};
    SetPascalString(field, 10, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(field[0], 10);
    EXPECT_EQ(GetPascalString(field, 10), "ABCDEFGHIJ");
}

TEST_F(ConfigTest, WorkPathsAreCheckedAndTheDirectoryStays) {
    dir.MakeDir("ZEICHNG");
    dir.MakeDir("MAKROS");
    const struct {
        const char* drawing;
        const char* library;
        int status;  // -1: accepted
    } cases[] = {
        {"ZEICHNG", "MAKROS", -1},
        {"zeichng", "", -1},  // an empty path is the current directory
        {"ZEICHNG", "FEHLT", 13},
        {"FEHLT", "MAKROS", 13},
    };
    for (const auto& c : cases) {
        ResetProgramEnd();
        TheDrawingSelection().SetDrawingPath(c.drawing);
        TheDrawingSelection().SetLibraryPath(c.library);
        if (c.status < 0) {
            CheckWorkPaths();
            // The path is kept as it was given: "zeichng" is accepted for the directory ZEICHNG
            // and stays in lower case.
            EXPECT_EQ(DrawingDir(), c.drawing);
            EXPECT_EQ(LibraryDir(), c.library);
        } else {
            EXPECT_EQ(Ends(CheckWorkPaths), c.status) << c.drawing << " " << c.library;
            EXPECT_EQ(FatalErrorCode(), c.status);
        }
        // Compares the directories themselves, not their spelling, and does so after the refused
        // paths too: the check enters directories and must come back each time.
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir.Path()))
            << c.drawing << " " << c.library;
    }
}

TEST_F(ConfigTest, CurrentDirectoryThatCannotBeReadOrRestoredIsFatal12) {
    dir.MakeDir("ZEICHNG");
    TheDrawingSelection().SetDrawingPath("ZEICHNG");
    InjectFault(FileOp::CurrentDir, "", 152, 1);
    EXPECT_EQ(Ends(CheckWorkPaths), 12);
    // entering works, going back does not
    const std::string base = std::filesystem::path(dir.Path()).filename().string();
    // The fault is tied to the temporary directory's own name, which the relative path ZEICHNG
    // does not contain, so only the way back fails.
    InjectFault(FileOp::ChangeDir, base, 5, 1);
    EXPECT_EQ(Ends(CheckWorkPaths), 12);
    EXPECT_EQ(FatalErrorCode(), 12);
}

TEST_F(ConfigTest, WorkingCopiesCutTheNameTo10) {
    TheDrawingSelection() = DrawingSelection{};
    // 14 characters fit the record's 15 but not the working copy's 10, so the copy ends after the
    // first digit while the record keeps the whole name.
    TheDrawingSelection().SetDrawingName("GRUNDRISS12345");
    TheDrawingSelection().SetDrawingPath("/a\\b");
    TheDrawingSelection().SetLibraryPath("/lib");
    RefreshWorkingCopies();
    EXPECT_EQ(DrawingName(), "GRUNDRISS1");
    EXPECT_EQ(DrawingDir(), "/a/b");
    EXPECT_EQ(LibraryDir(), "/lib");
    EXPECT_EQ(TheDrawingSelection().DrawingName(), "GRUNDRISS12345");
}

}  // namespace
}  // namespace hp
