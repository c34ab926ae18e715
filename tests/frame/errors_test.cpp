/*
 * Checks what happens after a file error, a fatal error, a run-time error or an internal fault:
 * what is asked, what is shown, and with which status the program ends. File operations leave
 * their result in IoOk and IoCode; the FileQuestions object passed to them decides whether to ask,
 * report or stay off the screen. Errors are provoked by injected faults or a small memory budget,
 * and the virtual console supplies the keys. It also takes a screen shot for each key read, so the
 * number of shots tells how often the program waited.
 */
#include "frame/errors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <vector>

#include "frame/config.h"
#include "frame/ends.h"
#include "frame/frame_screen.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/virtual_console.h"
#include "program/modules.h"
#include "support/test_support.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace hp {
namespace {

using test::Ends;

class ErrorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetThroughFrame();
        ResetTuiModules();
    }
    void TearDown() override {
        // Faults and the memory budget outlive the fixture, so whatever a test left of them would
        // strike in the next one.
        ClearFaults();
        SetMemoryBudget(-1);
    }

    // WaitAnyKey drops a keystroke that is already waiting, then reads the next one.
    void AnyKey() {
        vc.Key(' ');
        vc.Key(' ');
    }

    // Initialised with the fixture object, so the virtual console is in place before SetUp resets
    // the modules that draw on it.
    VirtualConsole& vc = UseVirtualConsole();
    test::TempDir dir;
    ScreenFileQuestions screen;
};

std::string Blank() {
    return std::string(80, ' ');
}
// Converts before padding: an umlaut is two bytes in UTF-8 but one in code page 437, so padding
// first would give fewer than 80 columns.
std::string Row(std::string_view utf8) {
    std::string s = Cp(utf8);
    s.resize(80, ' ');
    return s;
}

TEST_F(ErrorsTest, MissingFileOrPathReturnsQuietly) {
    // A missing file gives 2 and a missing directory 3. Neither is asked about or reported; the
    // caller learns of it through IoOk and IoCode alone.
    const struct {
        const char* name;
        int code;
    } cases[] = {{"NONE.BLD", 2}, {"NODIR/NONE.BLD", 3}};
    for (const auto& c : cases) {
        DrawingFile f;
        OpenDrawingFile(f, dir.File(c.name), screen);
        EXPECT_FALSE(IoOk()) << c.name;
        EXPECT_EQ(IoCode(), c.code) << c.name;
        EXPECT_FALSE(f.file.IsOpen());
    }
    EXPECT_TRUE(vc.Shots().empty());
    for (int r = 1; r <= ScreenRows; ++r) EXPECT_EQ(TheScreen().RowText(r), Blank());
}

// A library directory fits the 64 characters of TRV.FIL, its macro's path does not: the
// macro is opened by its whole path.
TEST_F(ErrorsTest, MacroBeyondSixtyFourCharactersOpens) {
    std::string library = dir.Path() + "/";
    // Fills the directory up to 56 characters, which needs a temporary path shorter than that.
    // With the slash and the 10 characters of TUER90.BLD the macro's path has 67.
    library += std::string(56 - library.size(), 'b');
    dir.Write(library.substr(dir.Path().size() + 1) + "/TUER90.BLD", std::string(37, 'x'));
    const std::string macro = JoinPath(library, "TUER90.BLD");
    ASSERT_EQ(macro.size(), 67u);
    DrawingFile f;
    OpenDrawingFile(f, macro, screen);
    EXPECT_TRUE(IoOk());
    EXPECT_TRUE(f.file.IsOpen());
    CloseDrawingFile(f, screen);
    EXPECT_TRUE(IoOk());
}

// Unlike the record files, a drawing must be open to writing. Without that permission it gives
// code 2 and no question, not code 5, which would bring up the prompt.
TEST_F(ErrorsTest, FileWithoutWritePermissionCountsAsMissing) {
    const std::string path = dir.Write("RO.BLD", std::string(37, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    DrawingFile f;
    OpenDrawingFile(f, path, screen);
    EXPECT_FALSE(IoOk());
    EXPECT_EQ(IoCode(), 2);
    EXPECT_TRUE(vc.Shots().empty());
}

TEST_F(ErrorsTest, RemediableErrorsAskAndRetryOnNOrEsc) {
    // The prompt goes to row 25 of the screen also from inside a job's smaller text
    // window, which the job gets back afterwards.
    const ScreenRect full{}, inner{6, 6, 73, 20};
    const struct {
        int code;
        uint8_t answer;
        ScreenRect window;
        const char* echo;
    } cases[] = {{5, 'n', full, "N"}, {150, key::Esc, full, ""}, {152, 'N', inner, "N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case needs a fresh screen and a console without shots, since the count below must
        // be exactly one.
        SetUp();
        VirtualConsole& console = UseVirtualConsole();
        TheScreen().SetTextWindow(c.window);
        TheScreen().GotoXY(3, 4);
        const std::string path = dir.Write("X.BLD", std::string(37, 'x'));
        // The fault strikes once, so the attempt after the answer succeeds and the file ends up
        // open.
        InjectFault(FileOp::Open, "X.BLD", c.code, 1);
        console.Key(c.answer);
        DrawingFile f;
        OpenDrawingFile(f, path, screen);
        EXPECT_TRUE(IoOk());
        EXPECT_TRUE(f.file.IsOpen());
        ASSERT_EQ(console.Shots().size(), 1u);
        const std::string prompt = Cp437ToUtf8(DosErrorText(c.code)) + "  Abbruch (J/N) ?";
        // The shot is taken while the program waits for the key, so it shows the prompt without
        // the echo. Esc leaves no echo at all.
        EXPECT_EQ(console.Shots()[0].RowText(25), Row(prompt));
        // the answer is echoed and stays on the status line
        EXPECT_EQ(TheScreen().RowText(25), Row(prompt + c.echo));
        EXPECT_GE(console.Beeps(), 1);
        EXPECT_EQ(TheScreen().TextWindow(), c.window);
        if (c.window != full) {
            // The cursor was set to 3,4 within the inner window. Writing the prompt on row 25
            // moves it, so both the window and the position must be put back.
            EXPECT_EQ(TheScreen().WhereX(), 3);
            EXPECT_EQ(TheScreen().WhereY(), 4);
        }
        CloseDrawingFile(f, screen);
    }
}

TEST_F(ErrorsTest, AnswerJShowsTheDiskErrorReportAndEndsWithZero) {
    const std::string path = dir.Write("X.BLD", std::string(37, 'x'));
    InjectFault(FileOp::Open, "X.BLD", 152);
    vc.Key('X');  // not an answer: beeps, keeps asking
    vc.Key('j');
    AnyKey();
    DrawingFile f;
    // The status is 0 although the disk error ended the program: the user has chosen to stop and
    // has seen the report.
    EXPECT_EQ(Ends([&] { OpenDrawingFile(f, path, screen); }), 0);
    // Four keys were read: X, j, the waiting key that is dropped, and the one that leaves the
    // report. Shot 1 is the prompt still standing after X, shot 3 the report.
    ASSERT_EQ(vc.Shots().size(), 4u);
    EXPECT_EQ(vc.Shots()[1].RowText(25), Row("Laufwerk nicht bereit  Abbruch (J/N) ?"));
    const ScreenShot& report = vc.Shots()[3];
    EXPECT_EQ(report.RowText(1), Row("Schwerer Disk-IO/Fehler : "));
    EXPECT_EQ(report.RowText(2), Blank());
    EXPECT_EQ(report.RowText(3), Row("Laufwerk nicht bereit"));
    EXPECT_EQ(report.RowText(4), Row("Weiter : Irgendeine Taste"));
    for (int r = 5; r <= ScreenRows; ++r) EXPECT_EQ(report.RowText(r), Blank());
    EXPECT_FALSE(IoOk());
}

TEST_F(ErrorsTest, OtherErrorsReportAtOnce) {
    const std::string path = dir.Write("X.BLD", std::string(37, 'x'));
    InjectFault(FileOp::Open, "X.BLD", 154);
    AnyKey();
    DrawingFile f;
    EXPECT_EQ(Ends([&] { OpenDrawingFile(f, path, screen); }), 0);
    // Both keys belong to the wait under the report. A question beforehand would have taken one of
    // them and added a shot.
    ASSERT_EQ(vc.Shots().size(), 2u);
    EXPECT_EQ(vc.Shots()[1].RowText(3), Row("CRC-Fehler/ schlechte Diskette"));
}

TEST_F(ErrorsTest, FailingCloseShowsObjectNumber65535) {
    DrawingFile f;
    CreateDrawingFile(f, dir.File("NEW.BLD"), screen);
    ASSERT_TRUE(IoOk());
    InjectFault(FileOp::Close, "NEW.BLD", 101);
    AnyKey();
    EXPECT_EQ(Ends([&] { CloseDrawingFile(f, screen); }), 0);
    ASSERT_EQ(vc.Shots().size(), 2u);
    const ScreenShot& report = vc.Shots()[1];
    EXPECT_EQ(report.RowText(1), Row("Schwerer Disk-IO/Fehler : "));
    // A report with an object number shows it on row 2 and moves the error text from row 3 to row
    // 4, with the key prompt below on row 5.
    EXPECT_EQ(report.RowText(2), Row("Objekt-Nummer : 65535"));
    EXPECT_EQ(report.RowText(3), Blank());
    EXPECT_EQ(report.RowText(4), Row("Schreibfehler/Diskette voll"));
    EXPECT_EQ(report.RowText(5), Row("Weiter : Irgendeine Taste"));
}

// The one retry loop of every open: only access denied, write protection and a drive
// not ready are asked about; the answer decides whether the next attempt comes.
TEST(RetryOpen, AsksOnlyAfterRetryableErrorsAndStopsWhenTold) {
    class Scripted final : public FileQuestions {
      public:
        explicit Scripted(std::vector<bool> answers) : answers_(std::move(answers)) {}
        // Returning true stops the loop. A question beyond the scripted answers makes at() throw,
        // so asking too often fails the test.
        bool AbortAfterOpenError(int code) override {
            asked.push_back(code);
            return answers_.at(asked.size() - 1);
        }
        // The loop only hands back the last code; reporting it is the caller's business, so a call
        // from inside the loop is an error.
        int ReportDiskError(const DiskError&) override { throw std::logic_error("not here"); }
        std::vector<int> asked;

      private:
        std::vector<bool> answers_;
    };
    // For example, 5 then 101 with one answer: 5 is asked about and tried again, 101 is not
    // retryable and comes back without a second question. With 152 twice, the second answer is to
    // stop, so 152 is the result.
    const struct {
        std::vector<int> results;  // of the attempts, in order
        std::vector<bool> answers;
        int code;  // the loop's result
        std::vector<int> asked;
    } cases[] = {
        {{0}, {}, 0, {}},
        {{5, 150, 0}, {false, false}, 0, {5, 150}},
        {{152, 152}, {false, true}, 152, {152, 152}},
        {{2}, {}, 2, {}},
        {{3}, {}, 3, {}},
        {{154}, {}, 154, {}},
        {{5, 101}, {false}, 101, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.results));
        Scripted ask(c.answers);
        size_t attempts = 0;
        // An attempt too many throws in at(); one too few shows in the count on the next line.
        EXPECT_EQ(RetryOpen([&] { return c.results.at(attempts++); }, ask), c.code);
        EXPECT_EQ(attempts, c.results.size());
        EXPECT_EQ(ask.asked, c.asked);
    }
}

TEST_F(ErrorsTest, CheckDiskErrorAfterSuccessOnlySetsTheFlag) {
    // The flag starts out wrong on purpose: with code 0 the check must set it to true itself, and
    // the object number 7 appears nowhere.
    IoOk() = false;
    IoCode() = 0;
    CheckDiskError(7, screen);
    EXPECT_TRUE(IoOk());
    EXPECT_TRUE(vc.Shots().empty());
}

TEST_F(ErrorsTest, CreateReplacesTheOldFileOnlyWhenClosed) {
    const std::string path = dir.Write("HAUS.BLD", "old");
    {
        DrawingFile f;
        CreateDrawingFile(f, path, screen);
        ASSERT_TRUE(IoOk());
        ASSERT_EQ(f.file.Write("new contents", 12), 0);
        // What is written does not touch the file under its final name before the close, so a
        // program that ends halfway leaves the old drawing whole.
        EXPECT_EQ(test::ReadFile(path), "old");
    }  // not closed: abandoned
    EXPECT_EQ(test::ReadFile(path), "old");
    DrawingFile f;
    CreateDrawingFile(f, path, screen);
    ASSERT_EQ(f.file.Write("new contents", 12), 0);
    CloseDrawingFile(f, screen);
    EXPECT_EQ(test::ReadFile(path), "new contents");
}

TEST_F(ErrorsTest, FatalErrorIsReportedOnTheClearedScreen) {
    PutScreenText(1, 2, 0x1E, "left over from the job");
    InstallExitHandler(ConfigExitHandler);
    AnyKey();
    const int status = Ends([] { FatalError(2); });
    // FatalError only records the code and ends the program. The exit handler writes the report
    // and waits for the key, so the shots exist only after this call.
    RunExitHandlers();
    EXPECT_EQ(status, 2);
    ASSERT_EQ(vc.Shots().size(), 2u);
    EXPECT_TRUE(vc.ScriptDone());
    const ScreenShot& shot = vc.Shots()[1];
    EXPECT_EQ(shot.RowText(1), Blank());
    // Code 2 has no message of its own and gets the general one. Attribute 0x0F, white on black,
    // shows that the job's 0x1E is gone along with its text.
    EXPECT_EQ(shot.RowText(2), Row("Unbekannter Fehler"));
    EXPECT_EQ(shot.AttrAt(1, 2), 0x0F);
    EXPECT_EQ(shot.RowText(3), Row("Weiter : Irgendeine Taste !"));
    for (int r = 4; r <= ScreenRows; ++r) EXPECT_EQ(shot.RowText(r), Blank());
}

TEST_F(ErrorsTest, NoReportWithoutFatalError) {
    // The same handler as after a fatal error, but it finds the fatal code 0 and so neither writes
    // nor waits.
    InstallExitHandler(ConfigExitHandler);
    EXPECT_EQ(Ends([] { EndProgram(0); }), 0);
    RunExitHandlers();  // would throw ScriptExhausted if it waited for a key
    EXPECT_TRUE(vc.Shots().empty());
    EXPECT_EQ(TheScreen().RowText(2), Blank());
}

TEST_F(ErrorsTest, MessageTables) {
    // Code 1000 takes its message from this text instead of the fixed table, so the text must be
    // set before the lookup.
    FatalErrorText() = "Fehler in Zeile 12";
    const std::pair<int, const char*> fatal[] = {
        {3, "Zeichensatz nicht gefunden"}, {11, "TRV.FIL nicht gefunden "},
        {12, "Programmpfad ungültig"},     {103, "Lesefehler/Format-Fehler in Zeichbreiten-Datei"},
        {1000, "Fehler in Zeile 12"},      {2, "Unbekannter Fehler"},
        {0, "Unbekannter Fehler"}};
    for (const auto& [code, text] : fatal) EXPECT_EQ(FatalErrorMessage(code), Cp(text)) << code;
    const std::pair<int, const char*> dos[] = {
        {3, "Pfad  nicht gefunden"},      {6, "Datei-Handle ungülig"},
        {106, "Ungültiges Zahlenformat"}, {158, "Sektor nicht gefunden"},
        {999, "unbek. Disk-Fehler"},      {0, "unbek. Disk-Fehler"}};
    for (const auto& [code, text] : dos) EXPECT_EQ(DosErrorText(code), Cp(text)) << code;
    TheScreen().GotoXY(5, 3);
    WriteDosErrorText(999);
    // The text starts in column 5: four blanks and the first 76 characters of the padded row make
    // the 80 columns.
    EXPECT_EQ(TheScreen().RowText(3), "    " + Row("unbek. Disk-Fehler").substr(0, 76));
    EXPECT_EQ(TheScreen().WhereY(), 3);  // no line end
}

TEST_F(ErrorsTest, RunTimeErrorEndsWithItsNumber) {
    EXPECT_EQ(Ends([] { RunTimeIoError(100, "TRV.INF"); }), 100);
    EXPECT_EQ(RunTimeErrorCode(), 100);
    EXPECT_EQ(RunTimeErrorReport(), "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei TRV.INF");
    EXPECT_EQ(FatalErrorCode(), 0);
    ResetErrorState();
    // An exit status has only one byte, in which 1000 would become 232. A number too large for it
    // ends with 255 instead; 100 above passes unchanged.
    EXPECT_EQ(Ends([] { RunTimeIoError(1000); }), 255);
}

// A job may upper-case the path it was given; the reports name the file as it is on disk,
// the part that does not exist as given.
TEST_F(ErrorsTest, ReportsNameFilesAsOnDisk) {
    dir.Write("plaene/haus.bld", "");
    const std::string given = dir.Path() + "/PLAENE/HAUS.BLD";
    const std::string onDisk = dir.Path() + "/plaene/haus.bld";
    EXPECT_EQ(Ends([&] { RunTimeIoError(100, given); }), 100);
    EXPECT_EQ(RunTimeErrorReport(), "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei " + onDisk);

    UnattendedFileQuestions batch;
    InjectFault(FileOp::Open, "haus.bld", 154);
    DrawingFile f;
    // Without a user the disk error ends with status 1, not 0 as on the screen, and its text is
    // kept as one line to be fetched afterwards.
    EXPECT_EQ(Ends([&] { OpenDrawingFile(f, given, batch); }), 1);
    EXPECT_EQ(batch.DiskErrorLine(),
              Cp("Schwerer Disk-IO/Fehler : CRC-Fehler/ schlechte Diskette bei ") + onDisk);
    ResetErrorState();
    UnattendedFileQuestions again;
    InjectFault(FileOp::Open, "NEU/X.BLD", 154);
    // The directory plaene exists and gets its spelling on disk; NEU does not exist, so it and the
    // name after it stay as given.
    EXPECT_EQ(Ends([&] { OpenDrawingFile(f, dir.Path() + "/PLAENE/NEU/X.BLD", again); }), 1);
    EXPECT_EQ(again.DiskErrorLine(),
              Cp("Schwerer Disk-IO/Fehler : CRC-Fehler/ schlechte Diskette bei ") + dir.Path() +
                  "/plaene/NEU/X.BLD");
}

// A fault of the program itself: its report names it in characters every screen shows,
// cut to a line and a half.
TEST_F(ErrorsTest, InternalErrorReportNamesTheFault) {
    // Control characters and bytes above 0x7F each become one question mark, so the five bytes of
    // the second case stay five characters. An empty text becomes a single one. The limit of 150
    // applies to the fault's text, not to the whole report.
    const struct {
        std::string what, shown;
    } cases[] = {
        {"vector::_M_range_check", "vector::_M_range_check"},
        {std::string("a\x1A\nb\x84", 5), "a??b?"},
        {"", "?"},
        {std::string(400, 'x'), std::string(150, 'x')},
    };
    for (const auto& c : cases) {
        ResetErrorState();
        // Only records the fault and hands back the exit status; unlike the run-time error it does
        // not end the program itself.
        EXPECT_EQ(RecordInternalError(c.what), 255);
        EXPECT_EQ(RunTimeErrorCode(), InternalErrorNumber);
        EXPECT_EQ(RunTimeErrorReport(), "Laufzeitfehler 255: interner Fehler (" + c.shown + ")");
        EXPECT_EQ(FatalErrorCode(), 0);
    }
}

TEST_F(ErrorsTest, TextBufferNeedsMemory) {
    // One byte less than the buffer ends the program with fatal error 6, while exactly its size is
    // enough.
    SetMemoryBudget(static_cast<int64_t>(TextBufferSize) - 1);
    EXPECT_EQ(Ends([] { AcquireTextBuffer(); }), 6);
    EXPECT_EQ(FatalErrorCode(), 6);
    SetMemoryBudget(static_cast<int64_t>(TextBufferSize));
    char* buffer = AcquireTextBuffer();
    ASSERT_NE(buffer, nullptr);
    buffer[TextBufferSize - 1] = 'x';
    ReleaseTextBuffer();
}

TEST_F(ErrorsTest, DateStampOrder) {
    const DateTime before = CurrentDateTime();
    const DateStamp s = StampDateTime();
    EXPECT_EQ(s.year, before.year);
    // Day and month are compared separately, so a stamp that swapped them fails on any date where
    // the two numbers differ.
    EXPECT_EQ(s.day, before.day);
    EXPECT_EQ(s.month, before.month);
    EXPECT_EQ(s.hour, before.hour);
}

}  // namespace
}  // namespace hp
