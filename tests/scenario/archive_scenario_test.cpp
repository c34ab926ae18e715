// Main menu entry 1: the demo drawing HAUS and small drawings of the tests archived into
// real temporary directories, on one file system and, where the tests may mount a
// tmpfs, on two; the overwrite answers, faults on the status line, the space check.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "program/run_program.h"
#include "sample_drawings.h"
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

DrawingRecord Ref(std::string_view name) {
    DrawingRecord r;
    r.SetElementType(ElementType::MacroRef);
    r.SetScale(1.0);
    r.SetMacroName(name);
    return r;
}

// A drawing file dir/<name>.BLD: the prologue and macro references to the names.
void WriteDrawing(const std::string& dir, const std::string& name,
                  const std::vector<std::string>& macros) {
    demo::SampleFile d;
    d.name = name;
    for (const std::string& m : macros) d.records.push_back(Ref(m));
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

// A tmpfs of the given size mounted on a fresh directory for the scope; Skip() tells
// when the tests may not mount one.
class Tmpfs {
  public:
    explicit Tmpfs(const char* size) {
        if (geteuid() != 0) return;
        mounted_ = mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, size) == 0;
    }
    ~Tmpfs() {
        if (mounted_) umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return dir_.Path(); }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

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
    // Scenario::Run with faults injected after its module reset (which forgets faults).
    RunResult RunWithFaults(const std::function<void()>& inject,
                            const std::vector<std::string>& args = {}) {
        ResetAllModules();
        inject();
        RunResult r;
        const ScopedEnv noTarvo("TARVO", std::nullopt);
        {
            const ScopedCwd cwd(sc.InstallDir());
            try {
                r.status = RunProgram(args);
            } catch (const ScriptExhausted&) {
                r.scriptExhausted = true;
            }
        }
        r.shots = sc.Console().Shots();
        return r;
    }

    Scenario sc;
    TempDir out;  // the targets' file system is the installation's
};

TEST_F(ArchiveScenario, DefaultTargetsSkipTheDrawingAndCopyEachMacroOnce) {
    Entry();
    Confirmed(2);
    const RunResult r = sc.Run();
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
    const RunResult r = sc.Run({"/FA2", out.Path()});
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
    const RunResult r = sc.Run({"/FA2", out.Path()});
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

}  // namespace
}  // namespace hp::test
