// Full disks: the export, the import (its drawing file and its temporary files), the
// catalogue and the saving of the layer table run out of space on a small tmpfs. Each
// shows its own message, the older file stays as it was, and no partial or temporary
// file is left. (A copy of the archive that runs out of space is in the archive's
// scenarios.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kCtrlY = 25;

#define HP_SKIP_WITHOUT(fs) \
    if (!(fs).Mounted()) GTEST_SKIP() << "a full disk needs a tmpfs, which only root may mount"

void WriteFileAt(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

bool AnyShotShows(const RunResult& r, const std::string& utf8) {
    for (const ScreenShot& s : r.shots)
        if (s.Text().find(utf8) != std::string::npos) return true;
    return false;
}

// A DXF file of n lines.
std::string Lines(int n) {
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i % 100) + "\n20\n0\n11\n100\n21\n50\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// Entry 3 on DXF/BIG.DXF with the proposals; J to the existing drawing file.
void ImportBig(KeyScript& k) {
    k.Entry(3);
    k.Text("DXF/BIG.DXF");
    k.Key(kEnter);
}
void ImportAnswers(KeyScript& k) {
    k.Key(kEnter);  // the base unit
    k.Key(kEnter);  // the macros' origins: N
    k.Key(kEnter);  // the drawing file name
    k.Key('J');     // it exists: overwrite
}

TEST(FullDisk, ExportEndsWithTheWriteErrorAndKeepsTheOldDxfFile) {
    Scenario sc;
    const Tmpfs disk("size=64k");
    HP_SKIP_WITHOUT(disk);
    WriteFileAt(disk.Path() + "/HAUS.DXF", "old");
    KeyScript& k = sc.Keys();
    k.Entry(4);
    k.Field(disk.Path() + "/HAUS.DXF");
    k.Key('J');   // overwrite
    k.Key(kEsc);  // the layer dialog
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 101);
    EXPECT_NE(r.final.Text().find("Schreibfehler beim Erzeugen der DXF-Datei"), std::string::npos)
        << r.final.Text();
    EXPECT_EQ(ReadFile(disk.Path() + "/HAUS.DXF"), "old");
    EXPECT_EQ(EntryNames(disk.Path()), std::vector<std::string>{"HAUS.DXF"});
    EXPECT_TRUE(r.files.None());
}

TEST(FullDisk, ImportWhoseDrawingFileDoesNotFitKeepsTheOldOne) {
    Scenario sc;
    const Tmpfs disk("size=1m", sc.File("DXF"));
    HP_SKIP_WITHOUT(disk);
    WriteFileAt(sc.File("DXF/BIG.DXF"), Lines(5000));  // a drawing file of 185 KB
    WriteFileAt(sc.File("DXF/BIG.BLD"), "old");
    disk.Fill("FILLER", 64 << 10);
    const std::vector<std::string> before = EntryNames(disk.Path());
    KeyScript& k = sc.Keys();
    ImportBig(k);
    ImportAnswers(k);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    // The job ends the program at once after its line "Schreibfehler beim Erzeugen der
    // Zeichnungsdatei(en)"; the end clears the screen, and the line is said again after it.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.final.Text().find("Schreibfehler beim Erzeugen der Zeichnungsdatei(en)"),
              std::string::npos)
        << r.final.Text();
    EXPECT_EQ(ReadFile(sc.File("DXF/BIG.BLD")), "old");
    EXPECT_EQ(EntryNames(disk.Path()), before);
    EXPECT_TRUE(r.files.None());
}

TEST(FullDisk, ImportWhoseTemporaryFilesDoNotFitEndsTheProgram) {
    Scenario sc;
    WriteFileAt(sc.File("DXF/BIG.DXF"), Lines(5000));  // 425 KB of temporary items
    const Tmpfs disk("size=4m", sc.InstallDir());
    HP_SKIP_WITHOUT(disk);
    disk.Fill("FILLER", 64 << 10);
    ImportBig(sc.Keys());
    sc.Keys().Key(' ');  // the report
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.final.Text().find("Schreibfehler $$DXF$$.MTA"), std::string::npos)
        << r.final.Text();
    EXPECT_TRUE(r.files.None()) << "the temporary files are gone";
}

TEST(FullDisk, CatalogueSheetThatDoesNotFitKeepsTheOldSheet) {
    Scenario sc;
    WriteFileAt(sc.File("ZEICHNG/LIBDOC01.BLD"), "alt");
    const Tmpfs disk("size=1m", sc.File("ZEICHNG"));
    HP_SKIP_WITHOUT(disk);
    disk.Fill("FILLER", 4 << 10);
    KeyScript& k = sc.Keys();
    k.Entry(2);
    k.Key(kEnter);  // DIN A4
    k.Key('j');     // LIBDOC01 exists
    k.Key(' ');     // the message
    k.Key(' ');     // the summary
    k.Key(kEsc);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_TRUE(AnyShotShows(r, "Schreibfehler bei der Zeichnungsgenerierung - <ESC>"));
    EXPECT_EQ(ReadFile(sc.File("ZEICHNG/LIBDOC01.BLD")), "alt");
    EXPECT_TRUE(r.files.None());
}

TEST(FullDisk, LayerTableThatCannotBeSavedKeepsTheOldFileAndTheExportGoesOn) {
    Scenario sc;
    WriteFileAt(sc.File("LAYERS.DEF"), std::string(1824, '\0'));
    TempDir out;
    const Tmpfs disk("size=2m", sc.InstallDir());
    HP_SKIP_WITHOUT(disk);
    disk.Fill("FILLER");
    KeyScript& k = sc.Keys();
    k.Entry(4);
    k.Field(out.File("HAUS.DXF"));
    k.Key(kEnter);  // edit the first row
    k.Key(kCtrlY);
    k.Text("wand");
    k.Key(kEnter);  // to the colour
    k.Key(kEnter);  // done
    k.Key(kEsc);    // leave the list
    k.Key('j');     // save
    k.Key(kEsc);    // the message
    k.Key(' ');     // the closing message
    k.Key(kEsc);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(AnyShotShows(r, "Layerzuordnung nicht abgespeichert - <Esc>"));
    EXPECT_TRUE(AnyShotShows(r, "Konversion beendet"));
    EXPECT_EQ(ReadFile(sc.File("LAYERS.DEF")), std::string(1824, '\0'));
    EXPECT_TRUE(r.files.None());
    EXPECT_TRUE(Exists(out.File("HAUS.DXF")));
}

}  // namespace
}  // namespace hp::test
