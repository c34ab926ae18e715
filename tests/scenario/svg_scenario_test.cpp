// The pictures from the command line: the real program on the demo installation, the
// pictures checked by their peers (XML parser, rsvg-convert, ezdxf's drawing of the
// export, headless chromium for the library page; tests/scenario/svg_peer.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// Wraps a string in single quotes for the shell. A quote inside it closes the string, adds an
// escaped quote and opens the string again, so a'b becomes 'a'\''b' and a path with blanks stays
// one word.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Ran {
    // Stays -1 when popen fails or the command does not exit normally, so it cannot be mistaken
    // for one of the statuses 0 to 3 the tests look for.
    int status = -1;
    std::string out, err;
};

// Runs a shell command line; its stdout and stderr apart.
Ran Shell(const std::string& command, const std::string& errFile) {
    Ran r;
    // popen hands back a single stream, so stderr is sent to a file. The redirection is appended
    // to the text and covers only the last command of the line; the callers here pass just one.
    FILE* p = popen((command + " 2>" + Quote(errFile)).c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the command to end, so the error file is complete when it is read below.
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

std::string Python() {
    // An empty HP_PYTHON counts as unset.
    const char* env = std::getenv("HP_PYTHON");
    return env != nullptr && *env != '\0' ? env : "/usr/bin/python3";
}

std::vector<std::string> Lines(const std::string& text, const std::string& key) {
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test. With the key "visible" the line "visible TUER80"
        // gives "TUER80"; a line with the bare key and no blank after it is passed over.
        if (line.rfind(key + " ", 0) == 0) v.push_back(line.substr(key.size() + 1));
    }
    return v;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the program and the peer script through Shell, with all outputs in one temporary directory.
// gtest builds a new fixture object for each test, so the reason in skip starts out empty and
// never carries over to the next test.
class SvgScenarioTest : public ::testing::Test {
  protected:
    // The program in the demo installation.
    Ran Program(const std::string& args) {
        // The arguments go to the shell as they are, so callers must quote each path themselves.
        return Shell(Quote(HP_BINARY_DIR "/hilfsprogramme") + " " + args + " --installation " +
                         Quote(scenario.InstallDir()),
                     work.File("stderr.txt"));
    }
    // The peer script; a missing tool skips the test (status 3).
    Ran Peer(const std::string& args) {
        Ran r = Shell(
            Quote(Python()) + " " + Quote(HP_SOURCE_DIR "/tests/scenario/svg_peer.py") + " " + args,
            work.File("peer-stderr.txt"));
        // GTEST_SKIP leaves only the function it stands in, so the reason is kept here and test
        // bodies look at it after the call. Once set it stays set for the rest of the test.
        if (r.status == 3) skip = r.out;
        return r;
    }
    // The picture files of a folder, sorted.
    static std::vector<std::string> Pictures(const std::string& dir) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".svg") v.push_back(e.path().string());
        // A directory is listed in no particular order; sorting makes the peer's command line the
        // same in each run.
        std::sort(v.begin(), v.end());
        return v;
    }
    // Every picture parses and renders without a word from rsvg-convert.
    void ExpectRendered(const std::vector<std::string>& pictures) {
        std::string args = "check";
        for (const std::string& p : pictures) args += " " + Quote(p);
        const Ran r = Peer(args);
        // A missing tool is not a failure at this point; the reason in skip is left to the caller.
        if (!skip.empty()) return;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The script prints one "ok" line per picture, so the count also catches a picture it
        // passed over without an error status.
        EXPECT_EQ(Lines(r.out, "ok").size(), pictures.size()) << r.out;
    }

    Scenario scenario;
    TempDir work;
    std::string skip;
};

TEST_F(SvgScenarioTest, DemoDrawingsRenderAndHaveTheirInkWhereTheDxfPeerDrawsIt) {
    for (const std::string name : {"HAUS", "PLATTE"}) {
        SCOPED_TRACE(name);
        const std::string svg = work.File(name + ".svg"), dxf = work.File(name + ".DXF");
        const std::string drawing = Quote(scenario.File("ZEICHNG/" + name));
        Ran r = Program("svg " + drawing + " " + Quote(svg));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        r = Program("export " + drawing + " " + Quote(dxf));
        ASSERT_EQ(r.status, 0) << r.err;

        // The picture must render by itself before it is compared with the export of the same
        // drawing.
        ExpectRendered({svg});
        if (!skip.empty()) HP_SKIP_MISSING_PEER(skip);
        r = Peer("iou " + Quote(svg) + " " + Quote(dxf) + " 1000");
        if (!skip.empty()) HP_SKIP_MISSING_PEER(skip);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Lies below the limit, so a figure that was never read could not pass.
        double iou = -1;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "iou=%lf", &iou), 1) << r.out;
        std::printf("%s: %s", name.c_str(), r.out.c_str());
        // The two renderings come from different programs and need not agree exactly; 0.85 is the
        // least agreement accepted.
        EXPECT_GE(iou, 0.85) << r.out;
    }
}

TEST_F(SvgScenarioTest, LibraryPageShowsEveryMacroAndItsFilterNarrowsTheGridByName) {
    const std::string out = work.File("seite");
    Ran r = Program("svg --library-page " + Quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::vector<std::string> names, matching;
    for (const auto& e : fs::directory_iterator(scenario.File("MAKROS"))) {
        // The expected names come from the installation's own files, so the test follows whatever
        // macros it holds.
        if (e.path().extension() != ".BLD") continue;
        names.push_back(e.path().stem().string());
        if (names.back().find("TUER") != std::string::npos) matching.push_back(names.back());
    }
    std::sort(matching.begin(), matching.end());
    // With fewer than two matches the filter's result and its order would hardly be tested.
    ASSERT_GE(matching.size(), 2u);
    const std::vector<std::string> pictures = Pictures(out);
    ASSERT_EQ(pictures.size(), names.size());
    ExpectRendered(pictures);
    if (!skip.empty()) HP_SKIP_MISSING_PEER(skip);

    // Lower case finds them too.
    r = Peer("page " + Quote(out + "/index.html") + " tuer");
    if (!skip.empty()) HP_SKIP_MISSING_PEER(skip);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Lines(r.out, "figures"), std::vector<std::string>{std::to_string(names.size())});
    EXPECT_EQ(Lines(r.out, "images"), std::vector<std::string>{std::to_string(names.size())});
    EXPECT_EQ(Lines(r.out, "broken"), std::vector<std::string>{});
    // Lines keeps the order of the output, so this checks the order of the visible figures as well
    // as their names.
    EXPECT_EQ(Lines(r.out, "visible"), matching) << r.out;

    // The page states the catalogue's scale and the size in millimetres.
    const std::string html = ReadText(out + "/index.html");
    EXPECT_NE(html.find("<figure data-name=\"TUER80\"><img src=\"TUER80.svg\" alt=\"TUER80\">"
                        "<figcaption><b>TUER80</b><span class=\"size\">"),
              std::string::npos);
    EXPECT_NE(html.find("<span class=\"scale\">M 1:"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos) << "no external resource";

    // An existing page is replaced only with --force.
    r = Program("svg --library-page " + Quote(out));
    // Without --force the run must refuse, although the folder holds a page this program wrote
    // itself.
    EXPECT_EQ(r.status, 2);
    r = Program("svg --library-page --force " + Quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(SvgScenarioTest, DamagedMacrosGetPlaceholdersWithTheirNamesAndReasons) {
    const std::string lib = work.MakeDir("lib");
    fs::copy_file(scenario.File("MAKROS/TUER80.BLD"), lib + "/TUER80.BLD");
    const std::string good = ReadText(lib + "/TUER80.BLD");
    work.Write("lib/KAPUTT.BLD", good.substr(0, 20));         // no whole header
    // 37 * 5 + 30 = 215 bytes: the cut comes 30 bytes into the sixth stretch of 37, so the start
    // of the file can still be read.
    work.Write("lib/KURZ.BLD", good.substr(0, 37 * 5 + 30));  // a record cut short
    const std::string out = work.File("seite");
    const Ran r = Program("svg --library-page " + Quote(lib) + " " + Quote(out));
    // Damaged macros do not fail the run: it ends with status 0 and names them on stderr.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("KAPUTT: Datei-Header nicht lesbar"), std::string::npos) << r.err;
    // The literal is split because the d after \xA4 is itself a hex digit and would be read as
    // part of the escape.
    EXPECT_NE(r.err.find("KURZ: Datei besch\xC3\xA4"
                         "digt (Lesefehler)"),
              std::string::npos)
        << r.err;

    const std::string kaputt = ReadText(out + "/KAPUTT.svg");
    EXPECT_NE(kaputt.find(">KAPUTT</text>"), std::string::npos) << kaputt;
    EXPECT_NE(kaputt.find(">Datei-Header nicht lesbar</text>"), std::string::npos) << kaputt;
    const std::string html = ReadText(out + "/index.html");
    EXPECT_NE(html.find("<span class=\"problem\">Datei besch\xC3\xA4"
                        "digt (Lesefehler)</span>"),
              std::string::npos);
    // The placeholders must parse and render like the picture of the undamaged macro beside them.
    ExpectRendered(Pictures(out));
}

TEST_F(SvgScenarioTest, FailuresEndWithTheirStatusAndLeaveOldPicturesAlone) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Stands in the way of the second case's output and is overwritten on purpose further down.
    const std::string old = work.Write("ALT.svg", "alt");
    const Case cases[] = {
        {"svg " + Quote(scenario.File("ZEICHNG/FEHLT")) + " " + Quote(work.File("F.svg")), 1,
         "Keine Bildatei FEHLT gefunden"},
        {"svg " + Quote(scenario.File("ZEICHNG/HAUS")) + " " + Quote(old), 2,
         "Datei schon vorhanden"},
        {"svg " + Quote(scenario.File("ZEICHNG/HAUS")) + " " + Quote(work.File("fehlt/H.svg")), 1,
         "Datei kann nicht erzeugt werden"},
        {"svg --library-page " + Quote(work.File("keine")) + " " + Quote(work.File("S")), 1,
         "Bibliothek nicht gefunden"},
        {"svg --library-page --library " + Quote(work.File("keine")) + " " + Quote(work.File("S")),
         2, "--library und --library-page"},
    };
    // In these cases status 1 goes with files that cannot be found or created, status 2 with an
    // output that already exists and with options that exclude each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = Program(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Checked after all cases, before the run with --force replaces the file.
    EXPECT_EQ(ReadText(old), "alt");
    EXPECT_FALSE(fs::exists(work.File("F.svg")));

    // A macro that cannot be read is left out of the picture, with a warning.
    fs::rename(scenario.File("MAKROS/TUER80.BLD"), work.File("TUER80.BLD"));
    // ALT.svg still exists, so --force is needed here.
    const Ran r = Program("svg --force " + Quote(scenario.File("ZEICHNG/HAUS")) + " " + Quote(old));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Datei TUER80 nicht gefunden"), std::string::npos) << r.err;
    const std::string svg = ReadText(old);
    // Symbol ids carry the macro's name. TUER80 must be gone while TUER90 is still there, which
    // shows that the rest of the drawing was drawn.
    EXPECT_EQ(svg.find("m-TUER80"), std::string::npos);
    EXPECT_NE(svg.find("m-TUER90"), std::string::npos);
}

}  // namespace
}  // namespace hp::test
