// Bad input for every job and every file the program reads: a damaged installation file,
// drawing, macro or help file gives the program's own message and loses nothing. Each row
// spoils the demo installation, runs the program with the user's keys, and says what the
// user sees and which files the run leaves changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfout/dxf_peer.h"
#include "platform/cp437.h"
#include "sample_drawings.h"
#include "scenario/drawing_records.h"
#include "scenario/dxf_text.h"
#include "scenario/harness.h"
#include "support/test_support.h"

namespace hp::test {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;

void Overwrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The file cut to its first n bytes.
void Cut(const std::string& path, size_t n) {
    Overwrite(path, ReadFile(path).substr(0, n));
}

// A drawing or macro file dir/name.BLD of the prologue and the records.
void WriteFileOf(Scenario& sc, const std::string& dir, const std::string& name,
                 const std::vector<DrawingRecord>& records) {
    demo::SampleFile d;
    d.name = name;
    d.records = records;
    demo::WriteSampleFile(sc.File(dir), d);
}
void WriteHaus(Scenario& sc, const std::vector<DrawingRecord>& records) {
    WriteFileOf(sc, "ZEICHNG", "HAUS", records);
}

// A record whose length byte at `offset` claims more than its field holds.
DrawingRecord WithLengthByte(DrawingRecord r, size_t offset, uint8_t length) {
    r.bytes[offset] = length;
    return r;
}

DrawingRecord Text(std::string_view text) {
    DrawingRecord r;
    r.SetElementType(ElementType::Text);
    r.SetText(text);
    return r;
}

struct BadInput {
    const char* what;
    std::function<void(Scenario&)> spoil;
    std::function<void(KeyScript&)> keys;  // Esc keys follow until the program has ended
    int status;                            // the exit status
    const char* shown;  // a text of the screen (UTF-8) that the user sees at some key
    const char* final;  // a text of the screen after the end ("" for none)
    std::vector<std::string> created, changed, removed;  // by the run
    std::function<void(const Scenario&)> check = {};     // of what the files hold
};

void ExportKeys(KeyScript& k) {
    k.Entry(4);
    k.Key(kEnter);  // the proposed DXF name
    k.Key(kEsc);    // the layer dialog
    k.Key(' ');     // the closing message
}

void ArchiveKeys(KeyScript& k) {
    k.Entry(1);
    k.Key(kEnter);  // the drawing's target
    k.Key(kEnter);  // the library's target
    k.Key(' ');     // go
    k.Key(' ');     // the count
}

void CatalogueKeys(KeyScript& k) {
    k.Entry(2);
    k.Key(kEnter);  // DIN A4
    k.Key(' ');     // the summary
}

void NoKeys(KeyScript&) {}

// The start screen's last row without the help hint.
const char* const kNoHelpHint =
    "╚══════════════════════════════════════════════════════════════════════════════╝";

// The rows of text that the run showed, each once, in order: what a failure prints.
std::string Shots(const RunResult& r) {
    std::vector<std::string> seen;
    std::string all;
    auto add = [&](const ScreenShot& s) {
        for (int row = 1; row <= 25; ++row) {
            const std::string line = s.RowUtf8(row);
            if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
            seen.push_back(line);
            all += line + "\n";
        }
    };
    for (const ScreenShot& s : r.shots) add(s);
    add(r.final);
    return all;
}

bool AnyShotShows(const RunResult& r, const std::string& text) {
    for (const ScreenShot& s : r.shots)
        if (s.Text().find(text) != std::string::npos) return true;
    return false;
}

void Check(const BadInput& c) {
    SCOPED_TRACE(c.what);
    Scenario sc;
    c.spoil(sc);
    c.keys(sc.Keys());
    for (int i = 0; i < 4; ++i) sc.Keys().Key(kEsc);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted) << Shots(r);
    EXPECT_EQ(r.status, c.status) << Shots(r);
    if (*c.shown) {
        EXPECT_TRUE(AnyShotShows(r, c.shown)) << Shots(r);
    }
    if (*c.final) {
        EXPECT_NE(r.final.Text().find(c.final), std::string::npos) << r.final.Text();
    }
    EXPECT_EQ(r.files.created, c.created);
    EXPECT_EQ(r.files.changed, c.changed);
    EXPECT_EQ(r.files.removed, c.removed);
    if (c.check) c.check(sc);
    // What the run wrote for other programs is read by them.
    for (const std::string& f : r.files.created) {
        if (!f.ends_with(".DXF")) continue;
        const PeerReport peer = CheckDxfWithPeer(sc.File(f), 0);
        if (!peer.available) continue;
        EXPECT_TRUE(peer.readable) << f << "\n" << peer.output;
        EXPECT_EQ(peer.auditErrors, 0) << f << "\n" << peer.output;
    }
}

TEST(BadInput, InstallationFilesDrawingsMacrosAndHelp) {
    const BadInput cases[] = {
        {"TRV.INF of 1140 bytes",
         [](Scenario& sc) { Cut(sc.File("TRV.INF"), 1140); },
         NoKeys,
         100,
         "",
         "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei TRV.INF",
         {},
         {},
         {}},
        {"TRV.FIL of 145 bytes",
         [](Scenario& sc) { Cut(sc.File("TRV.FIL"), 145); },
         NoKeys,
         100,
         "",
         "Laufzeitfehler 100: E/A-Fehler (Lesefehler) bei TRV.FIL",
         {},
         {},
         {}},
        {"character set of an odd length",
         [](Scenario& sc) {
             Cut(sc.File("TRV.CHR"), std::filesystem::file_size(sc.File("TRV.CHR")) - 1);
         },
         NoKeys,
         0,
         "Archivierung von Zeichnungen",
         "",
         {},
         {},
         {}},
        {"help file of 974 bytes: no help",
         [](Scenario& sc) { Cut(sc.File("TARVO.HLP"), 974); },
         NoKeys,
         0,
         kNoHelpHint,
         "",
         {},
         {},
         {}},
        {"TRV.FIL with length bytes beyond their fields",
         [](Scenario& sc) {
             std::string sel = ReadFile(sc.File("TRV.FIL"));
             sel[0] = sel[16] = sel[81] = '\xFF';
             Overwrite(sc.File("TRV.FIL"), sel);
         },
         NoKeys,
         13,
         "",
         "Zeichnungs-/Macro-Pfad ungültig",
         {},
         {},
         {}},
        {"SHXUSE.TAB with NUL bytes and a line of 100000 characters",
         [](Scenario& sc) {
             Overwrite(sc.File("SHXUSE.TAB"), ":1 ROMANS.SWD\r\nSTANDARD tx\0t\r\n" +
                                                  std::string(100000, 'A') + " b\r\n#\r\n");
         },
         NoKeys,
         0,
         "Archivierung von Zeichnungen",
         "",
         {},
         {},
         {}},
        {"width file with a width of 70000",
         [](Scenario& sc) { Append(sc.File("ROMANS.SWD"), "65,70000\r\n"); },
         NoKeys,
         103,
         "",
         "Lesefehler/Format-Fehler in Zeichbreiten-Datei",
         {},
         {},
         {}},
        {"width file with a width of -0",
         [](Scenario& sc) { Append(sc.File("ROMANS.SWD"), "65,-0\r\n"); },
         NoKeys,
         103,
         "",
         "Lesefehler/Format-Fehler in Zeichbreiten-Datei",
         {},
         {},
         {}},
        {"LAYERS.DEF of 1000 bytes",
         [](Scenario& sc) { Overwrite(sc.File("LAYERS.DEF"), std::string(1000, '\x05')); },
         ExportKeys,
         0,
         "Konversion beendet",
         "",
         {"ZEICHNG/HAUS.DXF"},
         {},
         {}},
        {"LAYERS.DEF with length bytes beyond the names, control bytes and colour 65535",
         [](Scenario& sc) {
             Overwrite(sc.File("LAYERS.DEF"), std::string(1824, '\xFF').replace(1, 3, "\x01/\n"));
         },
         ExportKeys,
         0,
         "Konversion beendet",
         "",
         {"ZEICHNG/HAUS.DXF"},
         {},
         {}},
        {"drawing whose size is not a multiple of 37",
         [](Scenario& sc) { Append(sc.File("ZEICHNG/HAUS.BLD"), "12345"); },
         ExportKeys,
         0,
         "Datei-Lesefehler - Drücke irgendeine Taste",
         "",
         {},
         {},
         {}},
        {"archive of a drawing whose size is not a multiple of 37",
         [](Scenario& sc) {
             WriteHaus(sc, {MacroReference("WC")});
             Append(sc.File("ZEICHNG/HAUS.BLD"), "12345");
         },
         ArchiveKeys,
         0,
         "1 Dateien kopiert",
         "",
         {"ZEICHNG/HAUS/", "ZEICHNG/HAUS/WC.BLD"},
         {},
         {}},
        {"macro name with ../ in the export",
         [](Scenario& sc) {
             Overwrite(sc.File("WC.BLD"), ReadFile(sc.File("MAKROS/WC.BLD")));
             WriteHaus(sc, {MacroReference("../WC")});
         },
         ExportKeys,
         0,
         "Datei ../WC nicht gefunden <Esc>",
         "",
         {},
         {},
         {}},
        {"macro name with ../ in the archive",
         [](Scenario& sc) {
             Overwrite(sc.File("WC.BLD"), ReadFile(sc.File("MAKROS/WC.BLD")));
             WriteHaus(sc, {MacroReference("../WC"), MacroReference("WC")});
         },
         ArchiveKeys,
         0,
         "Dateien kopiert",
         "",
         {"ZEICHNG/HAUS/", "ZEICHNG/HAUS/WC.BLD"},
         {},
         {}},
        {"text with a length byte beyond its field",
         [](Scenario& sc) { WriteHaus(sc, {WithLengthByte(Text("ABC"), RecordField::Text, 255)}); },
         ExportKeys,
         0,
         "Konversion beendet",
         "",
         {"ZEICHNG/HAUS.DXF"},
         {},
         {}},
        {"macro name with a length byte beyond its field",
         [](Scenario& sc) {
             WriteHaus(sc, {WithLengthByte(MacroReference("WC"), RecordField::MacroName, 200)});
         },
         ExportKeys,
         0,
         "nicht gefunden <Esc>",
         "",
         {},
         {},
         {}},
        {"archive of a macro name with a length byte beyond its field",
         [](Scenario& sc) {
             WriteHaus(sc, {WithLengthByte(MacroReference("WC"), RecordField::MacroName, 200),
                            MacroReference("BETT")});
         },
         ArchiveKeys,
         0,
         "1 Dateien kopiert",
         "",
         {"ZEICHNG/HAUS/", "ZEICHNG/HAUS/BETT.BLD"},
         {},
         {}},
        {"catalogue of a macro whose text has a length byte beyond its field",
         [](Scenario& sc) {
             WriteFileOf(sc, "MAKROS", "WC", {WithLengthByte(Text("WC"), RecordField::Text, 255)});
         },
         CatalogueKeys,
         0,
         "Anzahl der dokumentierten Macros : 36",
         "",
         {"ZEICHNG/LIBDOC01.BLD", "ZEICHNG/LIBDOC02.BLD"},
         {},
         {}},
        // A macro that cannot be read leaves its cell empty; the last one is tried again
        // on a sheet of its own.
        {"catalogue of a library with a damaged macro",
         [](Scenario& sc) { Append(sc.File("MAKROS/WC.BLD"), "xyz"); },
         CatalogueKeys,
         0,
         "Anzahl der dokumentierten Macros : 35",
         "",
         {"ZEICHNG/LIBDOC01.BLD", "ZEICHNG/LIBDOC02.BLD", "ZEICHNG/LIBDOC03.BLD"},
         {},
         {}},
    };
    for (const BadInput& c : cases) Check(c);
}

// ---- DXF files for the import

const char* const kBad = "DXF/BAD.DXF";

// A DXF file DXF/BAD.DXF with the text.
std::function<void(Scenario&)> Dxf(std::string text) {
    return [text = std::move(text)](Scenario& sc) { Overwrite(sc.File(kBad), text); };
}

std::string Entities(const std::string& groups) {
    return "0\nSECTION\n2\nENTITIES\n" + groups + "0\nENDSEC\n0\nEOF\n";
}

std::string Line(const std::string& x1) {
    return "0\nLINE\n8\n0\n10\n" + x1 + "\n20\n0\n11\n100\n21\n50\n";
}

std::string Block(const std::string& name, const std::string& body) {
    return "0\nBLOCK\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n" + body + "0\nENDBLK\n";
}

std::string Insert(const std::string& name, const std::string& more = "") {
    return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n10\n20\n10\n" + more;
}

std::string Blocks(const std::string& blocks, const std::string& entities) {
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" + Entities(entities).substr(0);
}

// The groups of an INSERT's array: columns and rows 10 apart.
std::string Array(int columns, int rows) {
    return "70\n" + std::to_string(columns) + "\n71\n" + std::to_string(rows) +
           "\n44\n10\n45\n10\n";
}

std::string Repeated(const std::string& text, int n) {
    std::string all;
    for (int i = 0; i < n; ++i) all += text;
    return all;
}

// Blocks B0 ... B<n-1>, each inserting the next; the last one holds a line.
std::string Nested(int n) {
    std::string blocks;
    for (int i = 0; i < n; ++i)
        blocks += Block("B" + std::to_string(i),
                        i + 1 < n ? Insert("B" + std::to_string(i + 1)) : Line("1"));
    return blocks;
}

// Blocks B0 ... B<n-1>, each of a line.
std::string ManyBlocks(int n) {
    std::string blocks;
    for (int i = 0; i < n; ++i) blocks += Block("B" + std::to_string(i), Line("1"));
    return blocks;
}

// A TABLES section of n layers L0 ... L<n-1>.
std::string ManyLayers(int n) {
    std::string t = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i)
        t += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    return t + "0\nENDTAB\n0\nENDSEC\n";
}

// The drawing DXF/BAD.BLD holds the line of Line(x1) with an x1 that counts as 0: from
// the origin to (100, 50) in units of the proposed 0.025.
void LineFromTheOrigin(const Scenario& sc) {
    const std::vector<DrawingRecord> e = ElementRecords(sc.File("DXF/BAD.BLD"));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].ElementType(), ElementType::Line);
    EXPECT_EQ(std::vector<int>({e[0].X(), e[0].Y(), e[0].X2(), e[0].Y2()}),
              std::vector<int>({0, 0, 4000, 2000}));
}

// The drawing holds the text cut to 255 characters, in pieces.
void TextOf255Characters(const Scenario& sc) {
    std::string text;
    for (const DrawingRecord& r : ElementRecords(sc.File("DXF/BAD.BLD")))
        if (r.ElementType() == ElementType::Text) text += r.Text();
    EXPECT_EQ(text, std::string(255, 'T'));
}

// The import of DXF/BAD.DXF up to the error message, which Esc closes.
void ImportFails(KeyScript& k) {
    k.Entry(3);
    k.Text(kBad);
    k.Key(kEnter);
    k.Key(kEsc);
}

// The import of DXF/BAD.DXF with the proposals: the blocks kept (when asked), the base
// unit, the macros' origins as they are, the drawing name, the closing message.
void ImportKeys(KeyScript& k, bool blocks) {
    k.Entry(3);
    k.Text(kBad);
    k.Key(kEnter);
    if (blocks) k.Key(kEnter);  // "BLOCKS zu Gruppen zerlegen :" N
    k.Key(kEnter);              // the base unit
    k.Key(kEnter);              // the macros' origins: N
    k.Key(kEnter);              // the drawing file name
    k.Key(' ');
}
void ImportLines(KeyScript& k) {
    ImportKeys(k, false);
}
// The import of DXF/BAD.DXF with blocks up to the error message.
void ImportArrayFails(KeyScript& k) {
    k.Entry(3);
    k.Text(kBad);
    k.Key(kEnter);
    k.Key(kEnter);  // "BLOCKS zu Gruppen zerlegen :" N
    k.Key(kEsc);
}
// The same with the layer mapping, left with Esc.
void ImportLayers(KeyScript& k) {
    k.Entry(3);
    k.Text(kBad);
    k.Key(kEnter);
    k.Key(kEsc);
    k.Key(kEnter);
    k.Key(kEnter);
    k.Key(kEnter);
    k.Key(' ');
}
void ImportBlocks(KeyScript& k) {
    ImportKeys(k, true);
}

TEST(BadInput, DxfFiles) {
    const std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n";
    const BadInput cases[] = {
        // A file that ends inside a section: the first line after its end is no group code.
        {"truncated in the HEADER",
         Dxf(header),
         ImportFails,
         0,
         "Group-Code erwartet in Zeile 9  <Esc>",
         "",
         {},
         {},
         {}},
        {"truncated in the TABLES",
         Dxf("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nW"),
         ImportFails,
         0,
         "Group-Code erwartet in Zeile 13  <Esc>",
         "",
         {},
         {},
         {}},
        {"truncated in the BLOCKS",
         Dxf("0\nSECTION\n2\nBLOCKS\n" + Block("B", Line("1")).substr(0, 40)),
         ImportFails,
         0,
         "erwartet in Zeile",
         "",
         {},
         {},
         {}},
        {"truncated in the ENTITIES",
         Dxf(Entities(Line("1")).substr(0, 60)),
         ImportFails,
         0,
         "erwartet in Zeile",
         "",
         {},
         {},
         {}},
        {"binary DXF that ends in the middle of a real",
         Dxf(std::string("AutoCAD Binary DXF\r\n\x1a\0"
                         "\0SECTION\0\x02"
                         "ENTITIES\0\0LINE\0\x08"
                         "0\0\x0a\0\0\0",
                         22 + 32)),
         ImportFails,
         0,
         "Group-Code erwartet in Zeile 11  <Esc>",
         "",
         {},
         {},
         {}},
        {"NUL bytes in a layer name",
         Dxf(Entities("0\nLINE\n8\nA" + std::string(1, '\0') +
                      "B\n10\n0\n20\n0\n11\n100\n21\n50\n")),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {}},
        {"a text of 100000 characters",
         Dxf(Entities("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n1\n" + std::string(100000, 'T') +
                      "\n")),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {},
         TextOf255Characters},
        // A value that is no number in the reader's sense (overflowing, NaN, blanks) counts
        // as 0; 70000 is a real whose integer is 0.
        {"1e999",
         Dxf(Entities(Line("1e999"))),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {},
         LineFromTheOrigin},
        {"NaN",
         Dxf(Entities(Line("NaN"))),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {},
         LineFromTheOrigin},
        {"-0",
         Dxf(Entities(Line("-0"))),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {},
         LineFromTheOrigin},
        {"70000 as a flag",
         Dxf(Entities("0\nPOLYLINE\n8\n0\n66\n1\n70\n70000\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTE"
                      "X\n8\n0\n10\n100\n20\n0\n0\nSEQEND\n")),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {}},
        {"a value line of blanks",
         Dxf(Entities(Line("   "))),
         ImportLines,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {},
         LineFromTheOrigin},
        // References deeper than five levels are not followed.
        {"a block that inserts itself",
         Dxf(Blocks(Block("B", Line("1") + Insert("B")), Insert("B"))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/B.BLD"},
         {},
         {}},
        {"two blocks that insert each other",
         Dxf(Blocks(Block("A", Line("1") + Insert("B")) + Block("B", Line("2") + Insert("A")),
                    Insert("A"))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/A.BLD"},
         {},
         {}},
        {"10000 nested INSERTs",
         Dxf(Blocks(Nested(10000), Insert("B0"))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/B0.BLD"},
         {},
         {}},
        {"10000 blocks",
         Dxf(Blocks(ManyBlocks(10000), Insert("B9999"))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/B9999.BLD"},
         {},
         {}},
        // An array of 32767 x 32767 cells would be a billion macro references or copies,
        // and so would a thousand arrays of a million: beyond two million copies in all
        // the import stops with the line of the entity's end; a million cells import.
        {"an INSERT array of 32767 x 32767 kept as a macro",
         Dxf(Blocks(Block("B", Line("1")), Insert("B", Array(32767, 32767)))),
         ImportArrayFails,
         0,
         "INSERT-Feld zu groß in Zeile 54  <Esc>",
         "",
         {},
         {},
         {}},
        {"an INSERT array of 32767 x 32767 expanded",
         Dxf(Blocks(Block("B", Line("1")), Insert("B", Array(32767, 32767) + "41\n2\n"))),
         ImportArrayFails,
         0,
         "INSERT-Feld zu groß in Zeile 56  <Esc>",
         "",
         {},
         {},
         {}},
        {"an INSERT array of 32767 x 32767 inside a block",
         Dxf(Blocks(Block("B", Line("1")) + Block("C", Insert("B", Array(32767, 32767))),
                    Insert("C"))),
         ImportArrayFails,
         0,
         "INSERT-Feld zu groß in Zeile",
         "",
         {},
         {},
         {}},
        {"three INSERT arrays of 1000 x 1000",
         Dxf(Blocks(Block("B", Line("1")), Repeated(Insert("B", Array(1000, 1000)), 3))),
         ImportArrayFails,
         0,
         "INSERT-Feld zu groß in Zeile 90  <Esc>",
         "",
         {},
         {},
         {}},
        {"an INSERT array of 1000 x 1000",
         Dxf(Blocks(Block("B", Line("1")), Insert("B", Array(1000, 1000)))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/B.BLD"},
         {},
         {}},
        {"1000 layers",
         Dxf(ManyLayers(1000) + Entities(Line("1"))),
         ImportLayers,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY"},
         {},
         {}},
        // Macro names from block names are plain file names.
        {"block names with / \\ .. and a NUL byte",
         Dxf(Blocks(
             Block("A/B", Line("1")) + Block("C\\D", Line("2")) + Block("..", Line("3")) +
                 Block(std::string("E\0F", 3), Line("4")),
             Insert("A/B") + Insert("C\\D") + Insert("..") + Insert(std::string("E\0F", 3)))),
         ImportBlocks,
         0,
         "Konversion beendet",
         "",
         {"DXF/BAD.BLD", "DXF/BAD.LAY", "DXF/BAD/", "DXF/BAD/A_B.BLD", "DXF/BAD/C_D.BLD",
          "DXF/BAD/E_F.BLD", "DXF/BAD/_..BLD"},
         {},
         {}},
    };
    for (const BadInput& c : cases) Check(c);
}

}  // namespace
}  // namespace hp::test
