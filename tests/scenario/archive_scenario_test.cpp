// Main menu entry 1: the demo drawing HAUS and small drawings of the tests archived into
// real temporary directories, on one file system and, where the tests may mount a
// tmpfs, on two; the overwrite answers, faults on the status line, the space check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/scan_codes.h"
#include "sample_drawings.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kCtrlY = 25;
// The window's text area: screen columns 6-73, rows 6-20.
constexpr int kAreaLeft = 6, kAreaTop = 6, kAreaWidth = 68;

// Row `row` of the window's text area as UTF-8, trailing blanks removed.
std::string Area(const ScreenShot& shot, int row) {
    std::string t = Cp437ToUtf8(shot.RowText(row + kAreaTop - 1).substr(kAreaLeft - 1, kAreaWidth));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// len characters of the text area's row from its column col, as UTF-8.
std::string At(const ScreenShot& shot, int row, int col, int len) {
    return Cp437ToUtf8(
        shot.RowText(row + kAreaTop - 1)
            .substr(static_cast<size_t>(kAreaLeft + col - 2), static_cast<size_t>(len)));
}

void WriteFileAt(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

bool Shows(const ScreenShot& shot, std::string_view utf8) {
    return shot.Text().find(utf8) != std::string::npos;
}

// The first shot that shows the text (nullptr: none).
const ScreenShot* ShotWith(const RunResult& r, std::string_view utf8) {
    for (const ScreenShot& s : r.shots)
        if (Shows(s, utf8)) return &s;
    return nullptr;
}

size_t ShotsWith(const RunResult& r, std::string_view utf8) {
    return static_cast<size_t>(std::count_if(r.shots.begin(), r.shots.end(),
                                             [&](const ScreenShot& s) { return Shows(s, utf8); }));
}

// The shot of the closing count, and its text area row of the count line.
const ScreenShot* Closing(const RunResult& r) {
    return ShotWith(r, "Dateien kopiert ! < irgeneine Taste >");
}

std::string Real(const std::string& path) {
    return std::filesystem::canonical(path).string();
}

// The distinct macro names of a sample drawing, upper-cased and sorted.
std::vector<std::string> MacrosOf(const std::string& drawing) {
    std::set<std::string> names;
    for (const demo::SampleFile& d : demo::SampleDrawings())
        if (d.name == drawing)
            for (const DrawingRecord& r : demo::ElementsOf(d))
                if (r.ElementType() == ElementType::MacroRef) names.insert(r.MacroName());
    return {names.begin(), names.end()};
}

// A drawing file dir/<name>.BLD: the prologue and macro references to the names.
void WriteDrawing(const std::string& dir, const std::string& name,
                  const std::vector<std::string>& macros) {
    demo::SampleFile d;
    d.name = name;
    for (const std::string& m : macros) d.records.push_back(MacroReference(m));
    demo::WriteSampleFile(dir, d);
}

struct timespec MTime(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Bytes that files of these sizes take in allocation units of the file system of dir
// (one unit more than the whole ones), in K.
uint64_t NeedK(const std::string& dir, const std::vector<std::string>& files) {
    struct statvfs vfs {};
    statvfs(dir.c_str(), &vfs);
    const uint64_t unit = std::clamp<uint64_t>(vfs.f_frsize, 512, 8192);
    uint64_t units = 0;
    for (const std::string& f : files) units += std::filesystem::file_size(f) / unit + 1;
    return units * unit / 1024;
}

#define HP_SKIP_WITHOUT_TMPFS(fs) \
    if (!(fs).Mounted())          \
    GTEST_SKIP() << "a second file system needs a tmpfs, which only root may mount here"

class ArchiveScenario : public ::testing::Test {
  protected:
    std::string Drawings() const { return sc.File("ZEICHNG"); }
    std::string Library() const { return sc.File("MAKROS"); }
    std::string Macro(const std::string& name) const { return Library() + "/" + name + ".BLD"; }

    // Menu entry 1 (the bar starts on it).
    void Entry() { sc.Console().Key(kEnter); }
    // A target field cleared and typed anew.
    void Type(const std::string& text) {
        sc.Console().Key(kCtrlY);
        sc.Console().Text(text);
        sc.Console().Key(kEnter);
    }
    // Fields left with Enter, the copy confirmed, the count seen, the program left.
    void Confirmed(int fields, std::initializer_list<uint8_t> answers = {}) {
        for (int i = 0; i < fields; ++i) sc.Console().Key(kEnter);
        Rest(answers);
    }
    void Rest(std::initializer_list<uint8_t> answers = {}) {
        sc.Console().Key(' ');
        for (uint8_t a : answers) sc.Console().Key(a);
        sc.Console().Key(' ');
        sc.Console().Key(kEsc);
    }
    // Scenario::Run with the shots of this run only (the console keeps those of earlier
    // runs).
    RunResult Run(const std::vector<std::string>& args = {}) { return ThisRun(sc.Run(args)); }
    RunResult ThisRun(RunResult r) {
        r.shots.erase(r.shots.begin(), r.shots.begin() + static_cast<std::ptrdiff_t>(shotsSeen_));
        shotsSeen_ += r.shots.size();
        return r;
    }

    Scenario sc;
    TempDir out;  // the targets' file system is the installation's
    size_t shotsSeen_ = 0;
};

TEST_F(ArchiveScenario, DefaultTargetsSkipTheDrawingAndCopyEachMacroOnce) {
    Entry();
    Confirmed(2);
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);

    const std::vector<std::string> macros = MacrosOf("HAUS");
    ASSERT_EQ(macros.size(), 20u) << "HAUS references some macros more than once";
    const ScreenShot& fields = r.shots.at(1);
    EXPECT_EQ(Area(fields, 1), "Zeichnung  : " + Drawings() + "/HAUS.BLD");
    EXPECT_EQ(Area(fields, 2), "Bibliothek : " + Library());
    EXPECT_EQ(Area(fields, 3), "Anzahl der verwendeten Macros : 20");
    EXPECT_EQ(Area(fields, 5), "Archivierung der Zeichnung auf Laufwerk/Pfad :");
    // Without parameters the drawing goes to its own directory, the macros below it.
    const std::string field = Real(Drawings());
    EXPECT_EQ(Area(fields, 6), "Zeichnung  -> " + field + std::string(50 - field.size(), '_'));
    EXPECT_EQ(Area(fields, 7), "Bibliothek -> " + field + "/HAUS");
    EXPECT_TRUE(fields.cursorVisible);

    const ScreenShot* closing = Closing(r);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(Area(*closing, 12), "20 Dateien kopiert ! < irgeneine Taste >");
    // The last file's paths, as far as the window's row holds them.
    const std::string last = Library() + "/WC.BLD -> " + field + "/HAUS/WC.BLD";
    EXPECT_EQ(Area(*closing, 10), last.substr(0, kAreaWidth));
    EXPECT_EQ(Area(*closing, 11), "") << "its status line";
    // The drawing is its own target: never shown, never counted.
    EXPECT_EQ(ShotsWith(r, "HAUS.BLD ->"), 0u);
    EXPECT_EQ(EntryCount(Drawings() + "/HAUS"), macros.size());
    for (const std::string& m : macros)
        EXPECT_EQ(ReadFile(Drawings() + "/HAUS/" + m + ".BLD"), ReadFile(Macro(m))) << m;
}

// The confirmation says "any key": Enter goes on as a character does.
TEST_F(ArchiveScenario, EnterAtTheConfirmationGoesOn) {
    Entry();
    Type(out.Path() + "/d");
    Type(out.Path() + "/l");
    sc.Console().Key(kEnter);  // "Irgendeine Taste für Weiter oder <Esc> für Ende"
    sc.Console().Key(' ');     // the count
    sc.Console().Key(kEsc);
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* closing = Closing(r);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(Area(*closing, 12), "21 Dateien kopiert ! < irgeneine Taste >");
}

// Alt-H in the confirmation opens help; it is no "go on": after it, Esc ends the job
// with nothing copied.
TEST_F(ArchiveScenario, AltHAtTheConfirmationOpensHelpAndCopiesNothing) {
    Entry();
    Type(out.Path() + "/D");
    Type(out.Path() + "/L");
    sc.Console().Extended(scan::AltH);  // "Irgendeine Taste für Weiter oder <Esc> für Ende"
    sc.Console().Key(kEsc);             // closes the help viewer
    sc.Console().Key(kEsc);             // the box still waits: the end
    sc.Console().Key(kEsc);
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_TRUE(std::any_of(r.shots.begin(), r.shots.end(), [](const ScreenShot& s) {
        const std::string row = s.RowText(6);  // the help window's double frame
        return static_cast<uint8_t>(row[5]) == 0xC9 && static_cast<uint8_t>(row[72]) == 0xBB;
    })) << "the help viewer was shown";
    EXPECT_GE(ShotsWith(r, "Irgendeine Taste für Weiter oder <Esc> für Ende"), 2u);
    EXPECT_EQ(Closing(r), nullptr);
    EXPECT_EQ(EntryCount(out.File("D")), 0u);
    EXPECT_EQ(EntryCount(out.File("L")), 0u);
}

// Names are resolved ignoring case: a macro whose file is in lower case is archived.
TEST_F(ArchiveScenario, LowerCaseMacroFileIsArchived) {
    const std::string bytes = ReadFile(Macro("TUER90"));
    std::filesystem::rename(Macro("TUER90"), Library() + "/tuer90.BLD");
    Entry();
    Confirmed(2);
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    ASSERT_NE(Closing(r), nullptr);
    EXPECT_EQ(Area(*Closing(r), 12), "21 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_EQ(ReadFile(out.File("HAUS/TUER90.BLD")), bytes);
}

TEST_F(ArchiveScenario, CommandLineTargetGetsTheFilesWithDateTimeAndPermissions) {
    // HAUS.BAK is a backup and stays; HAUS.TXT belongs to the drawing; a directory of the
    // drawing's name is no file of it.
    const std::string bak = sc.File("ZEICHNG/HAUS.BAK");
    const std::string txt = sc.File("ZEICHNG/HAUS.TXT");
    WriteFileAt(bak, "backup");
    WriteFileAt(txt, std::string(5000, 't'));
    std::filesystem::create_directory(sc.File("ZEICHNG/HAUS.DIR"));
    chmod(txt.c_str(), 0640);
    const struct timespec old[2] = {{0, UTIME_OMIT}, {981173045, 123456789}};
    for (const std::string& f : {txt, sc.File("ZEICHNG/HAUS.BLD"), Macro("TUER90")})
        utimensat(AT_FDCWD, f.c_str(), old, 0);

    Entry();
    Confirmed(2);
    const RunResult r = Run({"/FA2", out.Path()});
    ASSERT_FALSE(r.scriptExhausted);

    const std::string target = Real(out.Path());
    EXPECT_EQ(Area(r.shots.at(1), 6).substr(0, 14 + target.size()), "Zeichnung  -> " + target);
    EXPECT_EQ(Area(r.shots.at(1), 7), "Bibliothek -> " + target + "/HAUS");
    const ScreenShot* closing = Closing(r);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(Area(*closing, 12), "22 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_EQ(EntryCount(out.Path()), 3u) << "HAUS.BLD, HAUS.TXT and the macro directory HAUS";
    EXPECT_FALSE(Exists(out.File("HAUS.BAK")));
    EXPECT_FALSE(Exists(out.File("HAUS.DIR")));
    EXPECT_EQ(ReadFile(out.File("HAUS.TXT")), std::string(5000, 't'));
    EXPECT_EQ(Mode(out.File("HAUS.TXT")), 0640u);
    for (const auto& [from, to] : {std::pair{txt, out.File("HAUS.TXT")},
                                   {sc.File("ZEICHNG/HAUS.BLD"), out.File("HAUS.BLD")},
                                   {Macro("TUER90"), out.File("HAUS/TUER90.BLD")}}) {
        EXPECT_EQ(MTime(to).tv_sec, 981173045) << to;
        EXPECT_EQ(MTime(to).tv_nsec, MTime(from).tv_nsec) << to;
    }
    EXPECT_EQ(MTime(out.File("HAUS/WC.BLD")).tv_sec, MTime(Macro("WC")).tv_sec);
}

TEST_F(ArchiveScenario, DrawingWithoutMacrosAsksOneTargetAndShowsOneSpaceLine) {
    WriteDrawing(Drawings(), "LEER", {});
    sc.WriteSelection("LEER", Drawings(), Library());
    Entry();
    Confirmed(1);
    const RunResult r = Run({"/FA2", out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(Area(r.shots.at(1), 3), "Anzahl der verwendeten Macros : 0");
    EXPECT_EQ(Area(r.shots.at(1), 7), "");
    const ScreenShot* confirm = ShotWith(r, "Irgendeine Taste für Weiter oder <Esc> für Ende");
    ASSERT_NE(confirm, nullptr);
    const std::string need = std::to_string(NeedK(out.Path(), {Drawings() + "/LEER.BLD"}));
    EXPECT_EQ(At(*confirm, 8, 1, 19 + static_cast<int>(need.size())),
              "Nötig     :  " + need + "K-Byte");
    EXPECT_EQ(At(*confirm, 8, 30, 12), "Verfügbar : ");
    EXPECT_EQ(Area(*confirm, 8).find("Zeichnung"), std::string::npos);
    EXPECT_EQ(Area(*confirm, 9), "");
    ASSERT_NE(Closing(r), nullptr);
    EXPECT_EQ(Area(*Closing(r), 11), "1 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_TRUE(Exists(out.File("LEER.BLD")));
    EXPECT_FALSE(Exists(out.File("LEER")));
}

// The target holds older copies of the first three files (HAUS.BLD and the macros
// BADEWANN and BETT); the answers decide which are replaced.
TEST_F(ArchiveScenario, OverwriteAnswersAllNoneYesNo) {
    struct Case {
        const char* name;
        std::vector<uint8_t> answers;
        std::vector<bool> replaced;  // HAUS.BLD, BADEWANN, BETT
        int copied;
    };
    const Case cases[] = {
        {"A replaces all without asking again", {'a'}, {true, true, true}, 21},
        {"K replaces none and counts none", {'K'}, {false, false, false}, 18},
        {"J and N per file", {'J', 'n', 'j'}, {true, false, true}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir target;
        const std::vector<std::string> olds = {target.File("HAUS.BLD"),
                                               target.File("HAUS/BADEWANN.BLD"),
                                               target.File("HAUS/BETT.BLD")};
        for (const std::string& f : olds) {
            std::filesystem::create_directories(std::filesystem::path(f).parent_path());
            WriteFileAt(f, "older copy");
        }
        Entry();
        sc.Console().Key(kEnter);
        sc.Console().Key(kEnter);
        sc.Console().Key(' ');
        for (uint8_t a : c.answers) sc.Console().Key(a);
        sc.Console().Key(' ');
        sc.Console().Key(kEsc);
        const RunResult r = Run({target.Path()});
        ASSERT_FALSE(r.scriptExhausted);
        EXPECT_EQ(ShotsWith(r, "Zieldatei schon vorhanden! Ersetze :A=Alle,K=Keine,J=Ja,N=Nein ?"),
                  c.answers.size());
        const std::vector<std::string> sources = {Drawings() + "/HAUS.BLD", Macro("BADEWANN"),
                                                  Macro("BETT")};
        for (size_t i = 0; i < olds.size(); ++i)
            EXPECT_EQ(ReadFile(olds[i]), c.replaced[i] ? ReadFile(sources[i]) : "older copy")
                << olds[i];
        ASSERT_NE(Closing(r), nullptr);
        EXPECT_EQ(Area(*Closing(r), 12),
                  std::to_string(c.copied) + " Dateien kopiert ! < irgeneine Taste >");
        EXPECT_EQ(EntryCount(target.File("HAUS")), 20u) << "no temporary file left";
    }
}

// Faults of creating a target: the status line of the file names the cause, the job goes
// on with the next file, and an older copy stays as it was.
TEST_F(ArchiveScenario, TargetFaultsAreReportedOnTheStatusLine) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{150, "Schreibschutz"}, {101, "Diskette voll"}, {5, "Dateizugriff verweigert"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir target;
        WriteFileAt(target.MakeDir("HAUS") + "/WC.BLD", "older copy");
        Entry();
        Confirmed(2, {'A'});
        sc.InjectFault(FileOp::Create, "HAUS/BADEWANN.BLD", c.code);
        sc.InjectFault(FileOp::Create, "HAUS/WC.BLD", c.code);
        sc.InjectFault(FileOp::Write, "HAUS/TISCH.BLD", 101);  // a new copy cut short
        const RunResult r = Run({target.Path()});
        ASSERT_FALSE(r.scriptExhausted);
        const ScreenShot* closing = Closing(r);
        ASSERT_NE(closing, nullptr);
        // The last file's status line, run on into the next row.
        const std::string status = std::string(c.text) +
                                   "Zieldatei konnte nicht geöffnet werden -" +
                                   ">Fehler beim Kopieren";
        EXPECT_EQ(Area(*closing, 11), Cp437ToUtf8(Cp(status).substr(0, kAreaWidth)));
        EXPECT_EQ(Area(*closing, 12), "18 Dateien kopiert ! < irgeneine Taste >");
        EXPECT_FALSE(Exists(target.File("HAUS/BADEWANN.BLD")));
        EXPECT_FALSE(Exists(target.File("HAUS/TISCH.BLD")));
        EXPECT_TRUE(Exists(target.File("HAUS/BETT.BLD"))) << "the job goes on";
        EXPECT_EQ(ReadFile(target.File("HAUS/WC.BLD")), "older copy");
        EXPECT_EQ(EntryCount(target.File("HAUS")), 18u) << "no part of a copy left";
    }
}

TEST_F(ArchiveScenario, MissingSourceAndNamesWithAPathAreNotCopied) {
    // A name with a path in it never reaches the file system, even where the file exists.
    WriteFileAt(sc.File("GEHEIM.BLD"), "not a macro of the library");
    WriteDrawing(Drawings(), "PFADE", {"../GEHEIM", "FEHLT"});
    sc.WriteSelection("PFADE", Drawings(), Library());
    Entry();
    Confirmed(2);
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    ASSERT_NE(Closing(r), nullptr);
    // FEHLT is the last file: its status line is seen at the end.
    EXPECT_EQ(Area(*Closing(r), 11), "Quelldatei nicht gefunden  ->Fehler beim Kopieren");
    EXPECT_EQ(Area(*Closing(r), 12), "1 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_EQ(EntryCount(out.File("PFADE")), 0u);
    EXPECT_FALSE(Exists(out.File("GEHEIM.BLD")));
}

TEST_F(ArchiveScenario, NotEnoughSpaceCopiesNothing) {
    Entry();
    sc.Console().Key(kEnter);
    sc.Console().Key(kEnter);
    sc.Console().Key(kEsc);  // the message
    sc.Console().Key(kEsc);
    sc.InjectFault(FileOp::FreeSpace, out.Path().substr(4), 162);
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* message = ShotWith(r, "Nicht genug Platz auf Ziellaufwerk ! - <Esc>-Taste");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(Shows(*message, "╔═ Fehler: ═"));
    EXPECT_EQ(At(*message, 9, 30, 26), "Verfügbar :   0K-Byte     ");
    EXPECT_EQ(EntryCount(out.Path()), 1u) << "only the macro directory, made at its field";
    EXPECT_EQ(EntryCount(out.File("HAUS")), 0u);
}

TEST_F(ArchiveScenario, EscAtTheTargetsMakesNoDirectoryAndCopiesNothing) {
    Entry();
    Type(out.File("NEU"));  // field 1 made: out/NEU
    sc.Console().Key(kCtrlY);
    sc.Console().Text(out.File("AUCH"));
    sc.Console().Key(kEsc);  // field 2 left with Esc
    sc.Console().Key(kEsc);
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Exists(out.File("NEU")));
    EXPECT_FALSE(Exists(out.File("AUCH")));
    EXPECT_EQ(EntryCount(out.File("NEU")), 0u);
    EXPECT_FALSE(Exists(Drawings() + "/HAUS"));
    EXPECT_EQ(ShotsWith(r, "Irgendeine Taste für Weiter"), 0u);
}

TEST_F(ArchiveScenario, DirectoryThatCannotBeMadeIsAskedAgain) {
    Entry();
    Type(out.File("ZWEI/EBENEN"));  // only one level is made
    sc.Console().Key(' ');          // the message
    Type(out.File("ZWEI"));
    Confirmed(1);
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* message = ShotWith(r, "Pfad kann nicht angelegt werden - <Esc>");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(Exists(out.File("ZWEI/HAUS.BLD")));
}

TEST_F(ArchiveScenario, MoreThan512MacrosEndTheProgram) {
    std::vector<std::string> names;
    for (int i = 0; i < 513; ++i) names.push_back("M" + std::to_string(i));
    WriteDrawing(Drawings(), "VIELE", names);
    sc.WriteSelection("VIELE", Drawings(), Library());
    Entry();
    sc.Console().Key(' ');  // the report
    const RunResult r = Run();
    ASSERT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 205);
    ASSERT_FALSE(r.shots.empty());
    EXPECT_EQ(r.shots.back().RowUtf8(2).substr(0, 36), "Zuviele Macros in der Zeichnung >512");
}

// The library target on a file system of its own: two lines in the space check.
TEST_F(ArchiveScenario, TwoFileSystemsShowTwoSpaceLines) {
    const Tmpfs library("size=1m");
    HP_SKIP_WITHOUT_TMPFS(library);
    Entry();
    sc.Console().Key(kEnter);
    Type(library.Path());
    Rest();
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* confirm = ShotWith(r, "Irgendeine Taste für Weiter oder <Esc> für Ende");
    ASSERT_NE(confirm, nullptr);
    std::vector<std::string> macros;
    for (const std::string& m : MacrosOf("HAUS")) macros.push_back(Macro(m));
    const std::string need = std::to_string(NeedK(out.Path(), {Drawings() + "/HAUS.BLD"}));
    const std::string libraryNeed = std::to_string(NeedK(library.Path(), macros));
    EXPECT_EQ(At(*confirm, 9, 1, 19 + static_cast<int>(need.size())),
              "Nötig     :  " + need + "K-Byte");
    EXPECT_NE(Area(*confirm, 9).find("Zeichnung"), std::string::npos);
    EXPECT_EQ(Area(*confirm, 10), "Nötig     :  " + libraryNeed + "K-Byte" +
                                      std::string(16 - libraryNeed.size() - 6, ' ') +
                                      "Verfügbar :   1024K-Byte" + std::string(1, ' ') +
                                      "Bibliothek");
    ASSERT_NE(Closing(r), nullptr);
    EXPECT_EQ(Area(*Closing(r), 13), "21 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_EQ(EntryCount(library.Path()), 20u);
}

// Both targets on one file system: one line with the sums.
TEST_F(ArchiveScenario, OneFileSystemShowsTheSums) {
    Entry();
    Confirmed(2);
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    const ScreenShot* confirm = ShotWith(r, "Irgendeine Taste für Weiter oder <Esc> für Ende");
    ASSERT_NE(confirm, nullptr);
    std::vector<std::string> files = {Drawings() + "/HAUS.BLD"};
    for (const std::string& m : MacrosOf("HAUS")) files.push_back(Macro(m));
    const std::string need = std::to_string(NeedK(out.Path(), files));
    EXPECT_EQ(At(*confirm, 9, 1, 19 + static_cast<int>(need.size())),
              "Nötig     :  " + need + "K-Byte");
    EXPECT_EQ(Area(*confirm, 9).find("Zeichnung"), std::string::npos);
    EXPECT_EQ(Area(*confirm, 10), "");
}

// A copy that runs out of space leaves the older copy and no temporary file.
TEST_F(ArchiveScenario, OutOfSpaceMidCopyKeepsTheOlderCopy) {
    const Tmpfs library("size=64k");
    HP_SKIP_WITHOUT_TMPFS(library);
    WriteFileAt(Macro("GROSS"), std::string(40000, 'n'));
    WriteFileAt(library.Path() + "/GROSS.BLD", std::string(40000, 'o'));
    WriteDrawing(Drawings(), "EINS", {"GROSS"});
    sc.WriteSelection("EINS", Drawings(), Library());
    Entry();
    sc.Console().Key(kEnter);
    Type(library.Path());
    Rest({'J'});
    const RunResult r = Run({out.Path()});
    ASSERT_FALSE(r.scriptExhausted);
    ASSERT_NE(Closing(r), nullptr);
    EXPECT_EQ(Area(*Closing(r), 12), ">Fehler beim Kopieren");
    EXPECT_EQ(Area(*Closing(r), 13), "1 Dateien kopiert ! < irgeneine Taste >");
    EXPECT_EQ(ReadFile(library.Path() + "/GROSS.BLD"), std::string(40000, 'o'));
    EXPECT_EQ(EntryCount(library.Path()), 1u);
}

}  // namespace
}  // namespace hp::test
