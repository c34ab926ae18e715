// Batch use: the program started with a subcommand, without a terminal. Each job writes
// through the command line the same files as through its dialogs with the same answers;
// the failures end with one line on stderr and their status; imports run side by side as
// one after another; info lists what the records hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/real6.h"
#include "drawing/records.h"
#include "platform/cp437.h"
#include "sample_drawings.h"
#include "scenario/cli_run.h"
#include "scenario/drawing_records.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// Key codes for the scripts: Enter and Esc go through Key as characters, while the scan code of
// cursor down goes through Extended.
constexpr uint8_t kEnter = 13, kEsc = 27, kScanDown = 0x50;

// Missing parent folders are made first. A file that is already there is cut to the new contents,
// because an ofstream opened for output truncates by default; the archive test uses this to turn a
// copied macro into "old".
void WriteFileAt(const std::string& path, const std::string& contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// A file's bytes as compared: the two date stamps of a drawing file's date record (the
// time of writing) are blanked.
std::string Comparable(const std::string& path) {
    std::string bytes = ReadFile(path);
    // Both spellings count as a drawing file; files with another extension are compared byte for
    // byte, with nothing blanked.
    const std::string ext = fs::path(path).extension().string();
    // The date record is the fifth one (index 4), so five whole records must be there before its
    // type byte is read. The size test has to stay ahead of the type test, or a short file would
    // be read past its end. The cast keeps a type byte above 127 from turning negative where char
    // is signed.
    if ((ext == ".BLD" || ext == ".bld") && bytes.size() >= 5 * RecordSize &&
        static_cast<uint8_t>(bytes[4 * RecordSize + RecordField::ElementType]) ==
            ElementType::DateStamp)
        std::fill_n(bytes.begin() + 4 * RecordSize + RecordField::FirstDateStamp, 20, '\0');
    return bytes;
}

// Every file below root: relative path -> comparable bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
    // The map sorts by relative path, so two trees under different roots compare equal whatever
    // order the directory iterator returns. Only regular files count: an empty directory left
    // behind does not show here and needs a check of its own.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = Comparable(e.path().string());
    return files;
}

// The files a dialog run created (not the directories), with their bytes; removed
// afterwards so that the command line can create them anew.
std::map<std::string, std::string> TakeCreated(const Scenario& sc, const RunResult& r) {
    std::map<std::string, std::string> files;
    // Names ending in "/" are directories and have no bytes to read.
    for (const std::string& rel : r.files.created)
        if (rel.back() != '/') files[rel] = Comparable(sc.File(rel));
    // A second loop, because removing a created directory takes its files along; all of them must
    // have been read by then. remove_all also accepts a path that went with its directory earlier
    // in the loop.
    for (const std::string& rel : r.files.created) fs::remove_all(sc.File(rel));
    return files;
}

// Reads back just the paths that the dialog run had created, given as the keys of like. A file the
// command line failed to write is missing from the result, so a comparison of names shows it;
// files beyond those in like are not looked at.
std::map<std::string, std::string> ReadCreated(const Scenario& sc,
                                               const std::map<std::string, std::string>& like) {
    std::map<std::string, std::string> files;
    for (const auto& entry : like)
        if (Exists(sc.File(entry.first))) files[entry.first] = Comparable(sc.File(entry.first));
    return files;
}

// The names alone keep a failure message short where the maps would print whole drawings.
std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& entry : files) names.push_back(entry.first);
    return names;
}

// ---- the same files as the dialogs

TEST(CommandLine, ExportWritesTheDialogsDxf) {
    // Each drawing gets its own Scenario. The dialog writes the reference DXF first; the command
    // line then has to give the same bytes in four ways: over the proposed name, under a name of
    // the caller's, from another directory with a path, and from there without one.
    for (const char* drawing : {"HAUS", "PLATTE"}) {
        SCOPED_TRACE(drawing);
        Scenario sc;
        sc.WriteSelection(drawing, "ZEICHNG", "MAKROS");
        KeyScript& keys = sc.Keys();
        keys.Entry(4);
        keys.Key(kEnter);  // the proposed name
        keys.Key(kEsc);    // the layer dialog as it starts
        keys.Key(' ');
        keys.Key(kEsc);
        const RunResult dialog = sc.Run();
        // The dialog's output is the reference for all that follows, so the test ends here when
        // that run did not go as scripted.
        ASSERT_FALSE(dialog.scriptExhausted);
        const std::string dxf = std::string("ZEICHNG/") + drawing + ".DXF";
        const std::string expected = ReadFile(sc.File(dxf));
        // An empty reference would let an empty output pass as equal.
        ASSERT_FALSE(expected.empty());

        // The proposal beside the drawing, replaced; and a name of the caller's.
        CliResult cli =
            RunCli(sc.InstallDir(), {"export", "--force", "ZEICHNG/" + std::string(drawing)});
        EXPECT_EQ(cli.status, 0) << cli.err;
        EXPECT_EQ(cli.err, "") << "no progress without a terminal";
        // Compared inside EXPECT_TRUE so that a difference does not print two whole DXF files; the
        // later comparisons do the same.
        EXPECT_TRUE(ReadFile(sc.File(dxf)) == expected);
        cli =
            RunCli(sc.InstallDir(), {"export", sc.File(std::string("ZEICHNG/") + drawing + ".BLD"),
                                     "OUT.DXF", "--progress"});
        EXPECT_EQ(cli.status, 0) << cli.err;
        // The drawing was given as an absolute path and with its extension, the output as a bare
        // name, which lands in the working directory, here the installation. The option stands
        // after the names, so options need not come first.
        EXPECT_TRUE(ReadFile(sc.File("OUT.DXF")) == expected);
        EXPECT_NE(cli.err.find("Ausgabe der MACROS "), std::string::npos) << cli.err;
        EXPECT_NE(cli.err.find("Konversion beendet\n"), std::string::npos) << cli.err;

        // From another directory: paths are the caller's, the installation is named.
        TempDir elsewhere;
        // Folder and extension are in lower case here, while the argument below is "zeichng/HAUS"
        // without an extension: the program has to find HAUS.bld by itself and take the folder as
        // written.
        fs::create_directory(elsewhere.File("zeichng"));
        fs::copy_file(sc.File(std::string("ZEICHNG/") + drawing + ".BLD"),
                      elsewhere.File(std::string("zeichng/") + drawing + ".bld"));
        cli = RunCli(elsewhere.Path(), {"export", "--installation", sc.InstallDir(),
                                        std::string("zeichng/") + drawing, "ausgabe/haus.dxf"});
        EXPECT_EQ(cli.status, 1) << "no folder ausgabe yet";
        fs::create_directory(elsewhere.File("ausgabe"));
        // The same call again with the folder as the one change, so going from status 1 to 0 shows
        // that the missing folder was the cause.
        cli = RunCli(elsewhere.Path(), {"export", "--installation", sc.InstallDir(),
                                        std::string("zeichng/") + drawing, "ausgabe/haus.dxf"});
        EXPECT_EQ(cli.status, 0) << cli.err;
        EXPECT_TRUE(ReadFile(elsewhere.File("ausgabe/haus.dxf")) == expected)
            << "exactly the path given";
        // On a file system that tells case apart, a name turned to upper case would be a second
        // file beside the one asked for.
        EXPECT_FALSE(fs::exists(elsewhere.File("ausgabe/HAUS.DXF")));
        // Without a name: the window's proposal, beside the drawing.
        cli = RunCli(elsewhere.Path(), {"export", "--installation", sc.InstallDir(),
                                        std::string("zeichng/") + drawing});
        EXPECT_EQ(cli.status, 0) << cli.err;
        // The proposal adds ".DXF" in upper case even though the drawing file here ends in ".bld".
        EXPECT_TRUE(ReadFile(elsewhere.File(std::string("zeichng/") + drawing + ".DXF")) ==
                    expected);
    }
}

// For each case the dialog runs first with scripted answers, its files are read and removed, and
// the import then runs with the options that stand for the same answers. Both runs share one
// Scenario, so they read the same DXF file and installation.
TEST(CommandLine, ImportWritesTheDialogsDrawingAndMacros) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::function<void(KeyScript&)> keys;  // after the file name, to the end
    };
    // The keys and options of a case must give the same answers, so change them together. In the
    // second case the typed level C, unit 10 and "j" stand for "wand=C", "--unit=10" and
    // "--normalise"; the layer name is in lower case there although the dialog shows WAND.
    const Case cases[] = {
        {"every proposal",
         {},
         [](KeyScript& k) {
             k.Key(kEsc);    // the layers as proposed
             k.Key(kEnter);  // explode: N
             k.Key(kEnter);  // the base unit
             k.Key(kEnter);  // normalise: N
             k.Key(kEnter);  // the drawing name
         }},
        {"a layer, the unit and normalised origins",
         {"--layer", "wand=C", "--unit=10", "--normalise"},
         [](KeyScript& k) {
             // The position depends on the order of the layers in the sample file. A moved layer
             // would mean that another one is edited, which the check of the screens after the
             // dialog run catches.
             for (int i = 0; i < 4; ++i) k.Extended(kScanDown);  // to WAND
             k.Key(kEnter);
             k.Key(kEnter);  // its line type
             k.Key('C');
             k.Key(kEnter);
             k.Key(kEsc);
             k.Key(kEnter);  // explode: N
             k.Field("10");
             k.Key('j');  // normalise
             k.Key(kEnter);
             k.Key(kEnter);
         }},
        {"blocks exploded",
         {"--explode"},
         [](KeyScript& k) {
             // Taking the default N needs just Enter, but "j" needs a key and an Enter. These five
             // keys therefore answer four questions: layers, explode, unit and drawing name.
             k.Key(kEsc);
             k.Key('j');
             k.Key(kEnter);
             k.Key(kEnter);  // the base unit; no question of origins
             k.Key(kEnter);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario sc;
        KeyScript& keys = sc.Keys();
        keys.Entry(3);
        keys.Text("DXF/GRUNDRIS.DXF");
        keys.Key(kEnter);
        c.keys(keys);
        keys.Key(' ');
        keys.Key(kEsc);
        const RunResult dialog = sc.Run();
        ASSERT_FALSE(dialog.scriptExhausted);
        // Of the three cases, with 0, 3 and 1 options, this selects the one that edits a layer.
        // One screen with the layer's edit title is enough.
        if (c.options.size() > 1) {
            bool edited = false;
            for (const ScreenShot& s : dialog.shots)
                edited = edited || s.Text().find(" Ändern Layer WAND ") != std::string::npos;
            ASSERT_TRUE(edited) << "the fourth entry below the first is WAND";
        }
        // The dialog's files have to be gone before the import starts: it runs without --force,
        // and what is read back afterwards must be its own work.
        const std::map<std::string, std::string> expected = TakeCreated(sc, dialog);
        ASSERT_TRUE(expected.count("DXF/GRUNDRIS.BLD"))
            << ::testing::PrintToString(Names(expected));

        std::vector<std::string> args{"import", "DXF/GRUNDRIS.DXF"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult cli = RunCli(sc.InstallDir(), args);
        EXPECT_EQ(cli.status, 0) << cli.err;
        const std::map<std::string, std::string> written = ReadCreated(sc, expected);
        // The names are compared first, so a missing file is reported by name; the loop then
        // compares the bytes file by file. The count there guards at(), which would throw for a
        // missing name.
        EXPECT_EQ(Names(written), Names(expected));
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(written.count(name) && written.at(name) == bytes) << name;
    }
}

TEST(CommandLine, ArchiveCopiesWhatTheDialogCopies) {
    Scenario sc;
    TempDir targets;
    // The dialog's target exists beforehand, while the command line's is just a path, so archive
    // has to create that folder itself.
    const std::string viaDialog = targets.MakeDir("DIALOG"), viaCli = targets.File("CLI");
    KeyScript& keys = sc.Keys();
    keys.Entry(1);
    keys.Key(kEnter);  // the drawing's target: the command line's directory
    keys.Key(kEnter);  // the macros' target below it
    keys.Key(' ');     // copy
    keys.Key(' ');     // the count
    keys.Key(kEsc);
    const RunResult dialog = sc.Run({viaDialog});
    ASSERT_FALSE(dialog.scriptExhausted);

    CliResult cli = RunCli(sc.InstallDir(), {"archive", "ZEICHNG/HAUS.BLD", viaCli});
    EXPECT_EQ(cli.status, 0) << cli.err;
    const std::map<std::string, std::string> expected = FilesBelow(viaDialog);
    // Two empty trees would compare equal; this makes sure that there is something to compare.
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(FilesBelow(viaCli), expected);
    // The bytes are equal by now; what is left is that both ways give the copies the same time of
    // change and the same permissions.
    for (const auto& entry : expected) {
        // The word struct is needed because a function is named stat too. Both are zeroed, so if
        // stat fails for one file, zeros are compared with real values and the difference shows.
        struct stat a {
        }, b{};
        stat((viaDialog + "/" + entry.first).c_str(), &a);
        stat((viaCli + "/" + entry.first).c_str(), &b);
        EXPECT_EQ(a.st_mtime, b.st_mtime) << entry.first;
        EXPECT_EQ(a.st_mode, b.st_mode) << entry.first;
    }

    // Existing targets: refused before anything is copied, kept, or replaced.
    const std::string macro = viaCli + "/HAUS/TUER90.BLD";
    // One target now differs from its source and, after the next line, another is missing. That
    // tells the three behaviours apart: a refusal leaves WC.BLD missing, "none" brings it back but
    // keeps "old", and "all" replaces "old" as well, so that the tree equals the dialog's again.
    WriteFileAt(macro, "old");
    fs::remove(viaCli + "/HAUS/WC.BLD");
    cli = RunCli(sc.InstallDir(), {"archive", "ZEICHNG/HAUS", viaCli});
    EXPECT_EQ(cli.status, 2);
    EXPECT_NE(cli.err.find("Zieldatei schon vorhanden"), std::string::npos) << cli.err;
    EXPECT_FALSE(Exists(viaCli + "/HAUS/WC.BLD")) << "nothing copied";
    cli = RunCli(sc.InstallDir(), {"archive", "ZEICHNG/HAUS", viaCli, "--replace=none"});
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(ReadFile(macro), "old");
    EXPECT_TRUE(Exists(viaCli + "/HAUS/WC.BLD"));
    cli = RunCli(sc.InstallDir(), {"archive", "ZEICHNG/HAUS", viaCli, "--replace=all"});
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_EQ(FilesBelow(viaCli), expected);
}

// The check for existing targets looks only at files the copy would write: a macro name
// with a path in it is not one of them, whatever lies where it points.
TEST(CommandLine, ArchiveIgnoresTargetsOfNamesWithAPath) {
    Scenario sc;
    TempDir out;
    // The macros' folder below is X/EVIL, and from there "../../A" leads to this file:
    // X/EVIL/../../A.BLD is A.BLD. A check that followed the name would find an existing target
    // and end with status 2 instead of 1.
    WriteFileAt(out.File("A.BLD"), "unrelated");
    out.MakeDir("X");
    demo::SampleFile drawing;
    drawing.name = "PFADE";
    // The name with a path comes first, so the copy of TUER90 checked at the end also shows that
    // the failure does not stop the macros after it.
    for (const char* macro : {"../../A", "TUER90"})
        drawing.records.push_back(MacroReference(macro));
    demo::WriteSampleFile(sc.File("ZEICHNG"), drawing);
    // The fourth argument names the macros' folder on its own instead of leaving it below the
    // drawing's target.
    const CliResult cli =
        RunCli(sc.InstallDir(), {"archive", "ZEICHNG/PFADE", out.Path(), out.File("X/EVIL")});
    EXPECT_EQ(cli.status, 1) << "the name with a path is no macro of the library: " << cli.err;
    EXPECT_NE(cli.err.find("Fehler beim Kopieren"), std::string::npos) << cli.err;
    EXPECT_EQ(ReadFile(out.File("A.BLD")), "unrelated");
    EXPECT_EQ(ReadFile(out.File("X/EVIL/TUER90.BLD")), ReadFile(sc.File("MAKROS/TUER90.BLD")));
}

// Runs the catalogue through the dialog with program switches, takes its sheets away and has the
// command line write them again with the matching options. "/M1E1" and "--scale 1e1" both mean a
// magnification of 10.
TEST(CommandLine, CatalogueWritesTheDialogsSheets) {
    struct Case {
        std::vector<std::string> interactiveArgs, options;
    };
    // The largest magnification reads the same in both, exponents included.
    const Case cases[] = {{{}, {}},
                          {{"/FA3", "/M2"}, {"--format", "a3", "--scale", "2"}},
                          {{"/M1E1"}, {"--scale", "1e1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        Scenario sc;
        KeyScript& keys = sc.Keys();
        keys.Entry(2);
        keys.Key(kEnter);  // the first format of the menu: the command line's
        keys.Key(' ');
        keys.Key(kEsc);
        const RunResult dialog = sc.Run(c.interactiveArgs);
        ASSERT_FALSE(dialog.scriptExhausted);
        const std::map<std::string, std::string> expected = TakeCreated(sc, dialog);
        // Without a first sheet the comparison below could be one of two empty maps.
        ASSERT_TRUE(expected.count("ZEICHNG/LIBDOC01.BLD"));

        std::vector<std::string> args{"catalogue", sc.File("MAKROS")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult cli = RunCli(sc.InstallDir(), args);
        EXPECT_EQ(cli.status, 0) << cli.err;
        // Whole maps can be compared because Comparable has blanked the date stamps; otherwise
        // sheets written at different moments could differ in those alone.
        EXPECT_EQ(ReadCreated(sc, expected), expected);
    }
}

// ---- failures

TEST(CommandLine, FailuresEndWithOneLineAndTheirStatus) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    TempDir other;  // no TRV.FIL; in NUR a TRV.FIL and its directories but no TRV.INF
    // NUR is complete but for TRV.INF, so the catalogue case can fail for that reason alone.
    other.Write("NUR/TRV.FIL", ReadFile(sc.File("TRV.FIL")));
    other.MakeDir("NUR/ZEICHNG");
    other.MakeDir("NUR/MAKROS");
    // Several cases aim at this file: the export without --force, the one with the misspelt
    // option, and the one with --force that finds no installation. The check after the loop shows
    // that none of them touched it.
    WriteFileAt(sc.File("ZEICHNG/HAUS.DXF"), "old");
    // The line lies on layer WAND but the file has no LAYER table, so "--layer WAND=3" must be
    // answered with the missing table, not with an unknown layer.
    WriteFileAt(sc.File("DXF/OHNE.DXF"),
                "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWAND\n10\n0\n20\n0\n11\n5\n21\n5\n"
                "0\nENDSEC\n0\nEOF\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;  // the one line, UTF-8
    };
    // In these cases status 1 goes with something that is missing: a drawing, a DXF file, the
    // installation or a target folder. Status 2 goes with a call refused for its arguments or for
    // an output that exists. Relative paths appear in the messages below inst because the program
    // runs there. Neither A nor B exists in the archive case, yet the message names the
    // installation, so that is checked first.
    const Case cases[] = {
        {"missing drawing",
         {"export", "ZEICHNG/NIX"},
         1,
         "hilfsprogramme export: Keine Bildatei NIX gefunden\n"},
        {"missing DXF file",
         {"import", "DXF/NIX.DXF"},
         1,
         "hilfsprogramme import: Datei nicht gefunden: " + inst + "/DXF/NIX.DXF\n"},
        {"missing drawing file",
         {"info", "NIX.BLD"},
         1,
         "hilfsprogramme info: Datei nicht gefunden: " + inst + "/NIX.BLD\n"},
        {"no installation",
         {"export", "ZEICHNG/HAUS", "--force", "--installation", other.Path()},
         1,
         "hilfsprogramme export: TRV.FIL nicht gefunden\n"},
        {"no TRV.INF",
         {"catalogue", "--installation", other.File("NUR")},
         1,
         "hilfsprogramme catalogue: TRV.INF nicht gefunden\n"},
        {"installation directory missing",
         {"archive", "A", "B", "--installation", "/nix/da"},
         1,
         "hilfsprogramme archive: Installation nicht gefunden: /nix/da\n"},
        {"target folder missing",
         {"export", "ZEICHNG/HAUS", "FEHLT/HAUS.DXF"},
         1,
         "hilfsprogramme export: Datei kann nicht erzeugt werden: " + inst + "/FEHLT/HAUS.DXF\n"},
        {"existing output",
         {"export", "ZEICHNG/HAUS"},
         2,
         "hilfsprogramme export: Datei schon vorhanden (--force ersetzt sie): " + inst +
             "/ZEICHNG/HAUS.DXF\n"},
        {"drawing file as output",
         {"export", "ZEICHNG/HAUS", "kopie.bld"},
         2,
         "hilfsprogramme export: Unzulässiger Dateiname\n"},
        {"unknown option",
         {"export", "ZEICHNG/HAUS", "--forse"},
         2,
         "hilfsprogramme export: unbekannte Option: --forse\n"},
        {"option without its value",
         {"import", "DXF/GRUNDRIS.DXF", "--unit"},
         2,
         "hilfsprogramme import: Option ohne Wert: --unit\n"},
        {"too many arguments",
         {"info", "A.BLD", "B.BLD"},
         2,
         "hilfsprogramme info: zu viele Argumente: B.BLD\n"},
        {"no level",
         {"import", "DXF/GRUNDRIS.DXF", "--layer", "WAND=Z"},
         2,
         "hilfsprogramme import: --layer NAME=EBENE erwartet (EBENE 0, 1-7, 8, A-X): WAND=Z\n"},
        {"a layer the file lacks",
         {"import", "DXF/GRUNDRIS.DXF", "--layer", "DACH=3"},
         2,
         "hilfsprogramme import: Layer DACH nicht in der LAYER-Tabelle\n"},
        {"a layer and no LAYER table",
         {"import", "DXF/OHNE.DXF", "--layer", "WAND=3"},
         2,
         "hilfsprogramme import: Die DXF-Datei hat keine LAYER-Tabelle\n"},
        {"asking without a terminal",
         {"archive", "ZEICHNG/HAUS", other.Path(), "--replace=ask"},
         2,
         "hilfsprogramme archive: --replace=ask braucht ein Terminal\n"},
        {"a bad scale",
         {"catalogue", "--scale", "0.25"},
         2,
         "hilfsprogramme catalogue: --scale erwartet eine Zahl ab 0.5: 0.25\n"},
    };
    // All cases run in turn in one installation, so a case that wrote something could change the
    // outcome of a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCli(inst, c.args);
        EXPECT_EQ(r.status, c.status);
        // Comparing the whole text also proves that no second line follows the message.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadFile(sc.File("ZEICHNG/HAUS.DXF")), "old");
    // The import cases with a wrong option must fail before the first drawing or macro is written.
    EXPECT_FALSE(Exists(sc.File("DXF/GRUNDRIS.BLD")));
    EXPECT_FALSE(Exists(sc.File("DXF/GRUNDRIS")));
    EXPECT_FALSE(Exists(sc.File("DXF/OHNE.BLD")));
}

TEST(CommandLine, DxfSyntaxErrorNamesItsLineAndWritesNothing) {
    Scenario sc;
    // A block that would become a macro, then an entity whose group code is no number.
    const std::string dxf =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nTEIL\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
        "11\n5\n21\n5\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nTEIL\n"
        "10\n1\n20\n1\n0\nLINE\n8\n0\nxx\n1.0\n0\nENDSEC\n0\nEOF\n";
    WriteFileAt(sc.File("DXF/KAPUTT.DXF"), dxf);
    // Taken after the DXF file is written, so that it belongs to both lists.
    const std::vector<std::string> before = Names(FilesBelow(sc.InstallDir()));
    const CliResult r = RunCli(sc.InstallDir(), {"import", "DXF/KAPUTT.DXF"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hilfsprogramme import: Group-Code erwartet in Zeile 47\n");
    EXPECT_EQ(Names(FilesBelow(sc.InstallDir())), before) << "no drawing, macro or temporary";
    // The lists above hold files only, so an empty macro folder would go unnoticed without this
    // check.
    EXPECT_FALSE(Exists(sc.File("DXF/KAPUTT")));
}

// ---- imports side by side

// The sample DXF file with one more line of its own at the end of its entities.
std::string Variant(const std::string& dxf, int i) {
    // Searching for ENDSEC from ENTITIES onwards skips the ends of earlier sections.
    const size_t entities = dxf.find("ENTITIES");
    const size_t end = dxf.find("ENDSEC", entities);
    // Steps back over two line ends. In "5\n  0\nENDSEC" the name starts at 6, the first search
    // gives 5 and the second 1, so the new entity goes in at 2, before the "  0" that belongs to
    // ENDSEC. Inserting right before ENDSEC would separate it from its group code.
    size_t at = dxf.rfind('\n', end);
    at = dxf.rfind('\n', at - 1) + 1;  // the start of the group code line before ENDSEC
    // The added lines take the line ends of the file, so one file never mixes both kinds.
    const std::string eol = dxf.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The entity runs from (100i, 0) to (100i + 50, 10i); for i = 3 that is (300, 0) to (350, 30).
    // Each number therefore gives a different drawing.
    std::string line;
    for (const std::string& s :
         {std::string("  0"), std::string("LINE"), std::string("  8"), std::string("0"),
          std::string(" 10"), std::to_string(i * 100), std::string(" 20"), std::string("0"),
          std::string(" 11"), std::to_string(i * 100 + 50), std::string(" 21"),
          std::to_string(i * 10)})
        line += s + eol;
    return dxf.substr(0, at) + line + dxf.substr(at);
}

// Puts the same eight DXF files into two folders, imports one folder file by file and the other
// with eight processes at once, and expects equal trees. All runs work in the same installation
// directory, where temporary files of one import could meet those of another.
TEST(CommandLine, EightImportsSideBySideGiveTheFilesOfOneAfterAnother) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    for (const char* dir : {"EINZELN", "PARALLEL"}) {
        fs::create_directory(sc.File(dir));
        // Odd numbers use one sample and even numbers the other; Variant makes files from the same
        // sample differ, so output that landed under the wrong plan would show.
        for (int i = 1; i <= 8; ++i) {
            const std::string source =
                ReadFile(sc.File(i % 2 ? "DXF/GRUNDRIS.DXF" : "DXF/FORMEN.DXF"));
            WriteFileAt(sc.File(std::string(dir) + "/PLAN" + std::to_string(i) + ".DXF"),
                        Variant(source, i));
        }
    }
    // Counted once both folders exist, as they are entries of the installation too.
    const size_t entriesBefore = EntryCount(inst);
    for (int i = 1; i <= 8; ++i) {
        const CliResult r = RunCli(inst, {"import", "EINZELN/PLAN" + std::to_string(i) + ".DXF"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // xargs starts up to eight processes, each with one file. Its status is that of the whole
    // pipeline and is not zero when an import fails, so the single check below covers all eight.
    const std::string command =
        "cd '" + inst + "' && ls PARALLEL/*.DXF | xargs -P 8 -n 1 '" + kProgram + "' import";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::map<std::string, std::string> one = FilesBelow(sc.File("EINZELN"));
    EXPECT_EQ(FilesBelow(sc.File("PARALLEL")), one);
    // Equal trees could both lack the output; a late drawing and a macro of the first plan show
    // that the imports really wrote.
    EXPECT_TRUE(one.count("PLAN8.BLD") && one.count("PLAN1/FENSTER.BLD"))
        << ::testing::PrintToString(Names(one));
    EXPECT_NE(one.at("PLAN1.BLD"), one.at("PLAN3.BLD")) << "the files differ";
    // No temporary file is left in the installation, the imports' working directory.
    EXPECT_EQ(EntryCount(inst), entriesBefore);
}

// The import gets enough lines to be caught at work. The test waits for a new entry in the
// installation directory, stops the process, and then expects the entry count of before and no
// drawing.
TEST(CommandLine, AnImportEndedBySigtermLeavesNoTemporaryFile) {
    Scenario sc;
    const std::string inst = sc.InstallDir();
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 300000; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i % 1000) + "\n20\n0\n11\n5\n21\n" +
               std::to_string(i % 777) + "\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    WriteFileAt(sc.File("DXF/GROSS.DXF"), dxf);
    const size_t before = EntryCount(inst);

    const pid_t pid = fork();
    if (pid == 0) {
        // The child must leave through _exit on every failure; otherwise it would carry on as a
        // second copy of the test program.
        if (chdir(inst.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(kProgram.c_str(), kProgram.c_str(), "import", "DXF/GROSS.DXF", nullptr);
        _exit(127);
    }
    // Stopped while its temporary item file is there.
    bool seen = false;
    // Polls up to 5000 times with 200 microseconds between, so it waits at least a second for the
    // temporary file before giving up.
    for (int i = 0; i < 5000 && !seen; ++i) {
        seen = EntryCount(inst) > before;
        if (!seen) usleep(200);
    }
    // Sent even if the import has ended already: until waitpid collects it the process id cannot
    // go to another process, so the signal reaches no stranger.
    kill(pid, SIGTERM);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // An import that finished first, or whose temporary file was never seen, proves nothing about
    // stopping, so the test is skipped instead of failed.
    if (!seen || !WIFSIGNALED(wstatus)) GTEST_SKIP() << "the import ended before it was stopped";
    // The program has to remove its files and still end by the signal itself, so that its caller
    // sees a stopped run and not an ordinary exit status.
    EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);
    EXPECT_EQ(EntryCount(inst), before);
    EXPECT_FALSE(Exists(sc.File("DXF/GROSS.BLD")));
}

// ---- info

// The fields of one plain line of info: "kind key=value key="text" ...".
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    // The quoted form is tried first, since the plain one would cut a text at its first space.
    // Inside quotes a backslash takes the next character along, so an escaped quote does not end
    // the value. The expression is static and thus built once.
    static const std::regex field(R"re(([A-Za-z0-9]+)=("(?:[^"\\]|\\.)*"|\S*))re");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), field);
         it != std::sregex_iterator(); ++it) {
        std::string v = (*it)[2];
        // Drops the outer quotes and then each escaping backslash: "a \"b\"" becomes a "b". A
        // value without quotes stays as it is.
        if (!v.empty() && v[0] == '"')
            v = std::regex_replace(v.substr(1, v.size() - 2), std::regex(R"(\\(.))"), "$1");
        fields[(*it)[1]] = v;
    }
    // The first word of the line, or the whole line when it has no space. It is set last, so it
    // wins over a field that is itself called kind.
    fields["kind"] = line.substr(0, line.find(' '));
    return fields;
}

// Runs info and returns one map per output line, in order. JSON lines are rewritten into the plain
// form first, so one parser and one set of checks serve both.
std::vector<std::map<std::string, std::string>> InfoOf(const std::string& inst,
                                                       const std::string& file, bool json) {
    std::vector<std::string> args{"info", file};
    if (json) args.push_back("--json");
    const CliResult r = RunCli(inst, args);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::map<std::string, std::string>> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (json) {
            // {"record":"element","n":1,...}: the same fields with JSON's quotes.
            EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
            // {"record":"element","n":1} becomes json record="element" n=1. A text cannot be
            // mistaken for a key, because a quote inside a JSON string is escaped and so never
            // directly follows a comma.
            line = "json" + std::regex_replace(line.substr(1, line.size() - 2),
                                               std::regex(R"re((^|,)"([A-Za-z0-9]+)":)re"), " $2=");
            std::map<std::string, std::string> f = Fields(line);
            // Fields has set kind to the prefix "json"; the record field holds what the plain form
            // has as its first word.
            f["kind"] = f["record"];
            lines.push_back(f);
        } else {
            lines.push_back(Fields(line));
        }
    }
    return lines;
}

TEST(CommandLine, InfoListsTheHeaderAndEveryElementOfTheDemoDrawings) {
    Scenario sc;
    for (const demo::SampleFile& sample : demo::SampleDrawings()) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(sample.name + (json ? " --json" : ""));
            const auto lines = InfoOf(sc.InstallDir(), "ZEICHNG/" + sample.name + ".BLD", json);
            const std::vector<DrawingRecord> elements = demo::ElementsOf(sample);
            // The header and the date come before the elements, so element i, counted from 0, is
            // on line i + 2 and has n = i + 1. ASSERT keeps the indexing below within the list.
            ASSERT_EQ(lines.size(), elements.size() + 2);
            EXPECT_EQ(lines[0].at("kind"), "header");
            uint8_t unit[6];
            // The file stores the unit as a six-byte real, which may round it, so the sample's
            // value takes the same way there and back before it is compared.
            EncodeReal6(sample.unitLength, unit);
            EXPECT_EQ(std::stod(lines[0].at("unitLength")), DecodeReal6(unit));
            EXPECT_EQ(lines[0].at("displayScale"), std::to_string(sample.displayScale));
            EXPECT_EQ(lines[0].at("standardTextHeight"), std::to_string(sample.standardTextHeight));
            // The count includes the five records ahead of the sample's own; Comparable finds the
            // date record among them at index 4.
            EXPECT_EQ(lines[0].at("records"), std::to_string(sample.records.size() + 5));
            EXPECT_EQ(lines[1].at("kind"), "date");
            int texts = 0, macros = 0;
            for (size_t i = 0; i < elements.size(); ++i) {
                const DrawingRecord& e = elements[i];
                const auto& f = lines[i + 2];
                SCOPED_TRACE(i);
                // The fields read after this exist for elements only, and at() would throw without
                // them.
                ASSERT_EQ(f.at("kind"), "element");
                EXPECT_EQ(f.at("n"), std::to_string(i + 1));
                EXPECT_EQ(f.at("level"), std::to_string(e.Level()));
                EXPECT_EQ(f.at("x"), std::to_string(e.X()));
                EXPECT_EQ(f.at("y"), std::to_string(e.Y()));
                switch (e.ElementType()) {
                    case ElementType::Line:
                        EXPECT_EQ(f.at("type"), "Line");
                        EXPECT_EQ(f.at("x2"), std::to_string(e.X2()));
                        // Line types other than 1 and 2 are expected to read as solid.
                        EXPECT_EQ(f.at("lineType"), e.LineType() == 1   ? "gestrichelt"
                                                    : e.LineType() == 2 ? "strichpunktiert"
                                                                        : "durchgezogen");
                        break;
                    case ElementType::Text:
                        ++texts;
                        EXPECT_EQ(f.at("type"), "Text");
                        // Texts and macro names are held in code page 437, while info prints
                        // UTF-8.
                        EXPECT_EQ(f.at("text"), Cp437ToUtf8(e.Text()));
                        // Compared as numbers, so the way a real is written does not matter, but
                        // reading it back must give exactly the stored value.
                        EXPECT_EQ(std::stod(f.at("height")), e.TextHeight());
                        break;
                    case ElementType::MacroRef:
                        ++macros;
                        EXPECT_EQ(f.at("type"), "MacroRef");
                        EXPECT_EQ(f.at("macroName"), Cp437ToUtf8(e.MacroName()));
                        EXPECT_EQ(std::stod(f.at("scale")), e.Scale());
                        break;
                    case ElementType::Arc:
                        EXPECT_EQ(f.at("type"), "Arc");
                        EXPECT_EQ(f.at("radiusX"), std::to_string(e.RadiusX()));
                        EXPECT_EQ(f.at("endAngle"), std::to_string(e.EndAngle()));
                        break;
                    // Other types have just their number, level and position checked.
                    default:
                        break;
                }
            }
            // Makes sure that the branches for texts and macros were reached in every sample.
            EXPECT_GT(texts, 0);
            EXPECT_GT(macros, 0);
        }
    }
}

// Runs in an empty directory, so a command that looked for its installation before answering
// --help would fail here.
TEST(CommandLine, HelpAndVersionNeedNoInstallation) {
    TempDir empty;
    for (const char* command : {"export", "import", "archive", "catalogue", "info"}) {
        const CliResult r = RunCli(empty.Path(), {command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind from position 0 can match only at the start, so this asks whether the output
        // begins with the usage line of that very command.
        EXPECT_EQ(r.out.rfind(std::string("Aufruf: hilfsprogramme ") + command, 0), 0u) << r.out;
    }
    const CliResult v = RunCli(empty.Path(), {"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "Hilfsprogramme V5.05\n");
    EXPECT_EQ(RunCli(empty.Path(), {"--help"}).status, 0);
}

}  // namespace
}  // namespace hp::test
