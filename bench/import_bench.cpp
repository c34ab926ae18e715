// Timed command: the DXF import of a generated DXF R12 file of 1,000,000 entities
// (lines, circles, arcs, texts, polylines, inserts of 50 blocks, solids), with the
// answers scripted through the import's questions. Prints the time, the DXF read per
// second and the peak memory of the process. The same drawing as an R2018 file has the
// groups that R2000 adds to every entity, LWPOLYLINE in place of POLYLINE, and CLASSES,
// OBJECTS and model and paper space blocks.
//
//   import_bench generate FILE [entities] [r2018]   writes the DXF file
//   import_bench run FILE [keep]            imports it into a fresh directory
// The two are separate processes so that the peak memory is the import's alone.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/records.h"
#include "dxfin/import_job.h"
#include "dxfin/meta_items.h"
#include "dxfin/proposal_answers.h"
#include "frame/config.h"
#include "frame/fonts.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "platform/virtual_console.h"

namespace {

using namespace hp;

// Writes a synthetic DXF file in one mode and times its import in the other. Generate sends every
// group through Writer, whose modern flag switches each entity between the R12 and the R2018 form,
// and WriteEntity picks kind and geometry from the entity number, so the same arguments give the
// same file. Run links that file into a fresh directory, prepares the fonts and import tables, and
// only then starts the clock around RunImport. Failures arrive either as a ProgramEnd exception or
// through the answers object, and both lead to a nonzero exit code.
constexpr int BlockCount = 50;
// WriteEntity indexes this by i % 10 and Generate writes the same ten into the LAYER table, so
// each entity lies on a defined layer. A change in the number of names has to be made in those
// places too.
const char* const Layers[] = {"0",      "WAND", "2-S",       "TUEREN", "FENSTER",
                              "MOEBEL", "TEXT", "BEMASSUNG", "A-P",    "GARTEN"};

// Formats DXF groups, each a line with the code and a line with the value, and owns the open file.
// Pass it by reference: a copy would close the same FILE a second time.
class Writer {
  public:
    explicit Writer(const char* path) : f_(std::fopen(path, "wb")) {
        if (f_ == nullptr) {
            std::perror(path);
            std::exit(1);
        }
        // Must come before the first output on the stream. The buffer of 1 MiB gathers the many
        // tiny prints of a million entities into few system calls.
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    // Closing flushes the buffer, so the file is complete only once the Writer is gone; in
    // Generate that happens on return.
    ~Writer() { std::fclose(f_); }
    void Group(int code, const char* value) { std::fprintf(f_, "%3d\n%s\n", code, value); }
    void Group(int code, const std::string& value) { Group(code, value.c_str()); }
    void Int(int code, long v) { std::fprintf(f_, "%3d\n%6ld\n", code, v); }
    void Real(int code, double v) { std::fprintf(f_, "%3d\n%.6f\n", code, v); }
    // DXF numbers the coordinates of a point ten apart: code 11 writes x as 11, y as 21 and z,
    // fixed at 0, as 31.
    void Point(int code, double x, double y) {
        Real(code, x);
        Real(code + 10, y);
        Real(code + 20, 0.0);
    }
    // Starts an entity with the groups common to all kinds; the caller must follow at once with
    // the geometry, which belongs to this entity until the next group 0. The handle is written in
    // hexadecimal, so 257 appears as 101.
    void Entity(const char* type, long handle, const char* layer) {
        Group(0, type);
        char h[16];
        std::snprintf(h, sizeof h, "%lX", handle);
        Group(5, h);
        if (modern) {
            Group(330, "1F");
            Group(100, "AcDbEntity");
        }
        Group(8, layer);
        // Line type BYLAYER and colour 256 both mean that the entity takes the value of its layer,
        // so the LAYER table decides how it looks.
        Group(6, "BYLAYER");
        Int(62, 256);
        if (modern) Group(100, Subclass(type));
    }
    bool modern = false;  // R2018: subclass markers, owners, LWPOLYLINE

  private:
    // Called only in the modern form, where INSERT is the one kind left for the last return. A new
    // entity kind needs its own line here or it would be marked as a block reference.
    static const char* Subclass(const char* type) {
        const std::string t = type;
        if (t == "LINE") return "AcDbLine";
        if (t == "CIRCLE" || t == "ARC") return "AcDbCircle";
        if (t == "TEXT") return "AcDbText";
        if (t == "LWPOLYLINE") return "AcDbPolyline";
        if (t == "SOLID") return "AcDbTrace";
        return "AcDbBlockReference";
    }
    FILE* f_;
};

// Used for the block definitions and for the inserts, so that both agree on the name; 7 gives
// BLOCK07.
std::string BlockName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "BLOCK%02d", i);
    return name;
}

// Writes entity number i. The handle is shared by reference and raised before each use, so blocks
// and drawing draw from one sequence without repeats.
void WriteEntity(Writer& w, long i, long& handle, bool inBlock) {
    // Half units make the coordinates fractional at times: x runs from 0 to 9999.5. For i = 1000,
    // x is 17000 * 0.5 = 8500 and y is 11000 * 0.5 = 5500.
    const double x = static_cast<double>((i * 37) % 20000) * 0.5;
    const double y = static_cast<double>((i * 91) % 16000) * 0.5;
    const char* layer = Layers[i % 10];
    // Of twenty consecutive numbers six are lines, two circles, two arcs, three texts, two
    // polylines, one a solid and four inserts.
    switch (i % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            w.Entity("LINE", ++handle, layer);
            w.Point(10, x, y);
            w.Point(11, x + 250.0 + static_cast<double>(i % 700), y + 120.5);
            break;
        case 6:
        case 7:
            w.Entity("CIRCLE", ++handle, layer);
            w.Point(10, x, y);
            w.Real(40, 25.0 + static_cast<double>(i % 300));
            break;
        case 8:
        case 9:
            w.Entity("ARC", ++handle, layer);
            w.Point(10, x, y);
            w.Real(40, 40.0 + static_cast<double>(i % 200));
            w.Real(50, static_cast<double>(i % 360));
            // The end may be smaller than the start: i = 108 runs from 108 to 756 % 360 = 36. DXF
            // arcs go counterclockwise, so that one passes through 0.
            w.Real(51, static_cast<double>((i * 7) % 360));
            break;
        case 10:
        case 11:
        case 12:
            w.Entity("TEXT", ++handle, layer);
            w.Point(10, x, y);
            w.Real(40, 2.5 + static_cast<double>(i % 5));
            // The %%c is DXF's code for the diameter sign. It survives the formatted print because
            // it is passed as an argument and not as the format. Entity 12 reads "Raum 12 Wohnen
            // %%c".
            w.Group(1, "Raum " + std::to_string(i % 100000) + (i % 3 == 0 ? " Wohnen %%c" : ""));
            w.Real(50, static_cast<double>((i * 15) % 360));
            w.Group(7, i % 2 ? "ROMANS" : "STANDARD");
            break;
        case 13:
        case 14:  // a polyline of four vertices, some with bulges and widths
            if (w.modern) {
                w.Entity("LWPOLYLINE", ++handle, layer);
                // The vertex count comes first and must match the loop below. Flag 70 with value 1
                // closes the polyline, so odd numbers are closed and even ones open.
                w.Int(90, 4);
                w.Int(70, i % 2);
                if (i % 4 == 0) w.Real(43, 10.0);
                for (int v = 0; v < 4; ++v) {
                    w.Real(10, x + v * 100.0);
                    w.Real(20, y + (v % 2) * 80.0);
                    // A bulge is the tangent of a quarter of the arc's angle, so 0.4 bends the
                    // segment after the second vertex into an arc of about 87 degrees. Entity 33
                    // has one.
                    if (v == 1 && i % 3 == 0) w.Real(42, 0.4);
                }
                break;
            }
            {
                w.Entity("POLYLINE", ++handle, layer);
                // In the R12 form the vertices are entities of their own, announced by flag 66 and
                // ended by SEQEND. One polyline thus uses six handles where the modern form uses
                // one.
                w.Int(66, 1);
                w.Point(10, 0, 0);
                if (i % 4 == 0) w.Real(40, 10.0);
                if (i % 4 == 0) w.Real(41, 10.0);
                w.Int(70, i % 2);
                for (int v = 0; v < 4; ++v) {
                    w.Entity("VERTEX", ++handle, layer);
                    w.Point(10, x + v * 100.0, y + (v % 2) * 80.0);
                    if (v == 1 && i % 3 == 0) w.Real(42, 0.4);
                }
                w.Entity("SEQEND", ++handle, layer);
                break;
            }
        case 15:
            w.Entity("SOLID", ++handle, layer);
            w.Point(10, x, y);
            w.Point(11, x + 100, y);
            // The corners of a SOLID go in zigzag order, with the third above the first and the
            // fourth above the second. Listing them around the outline would give a bow tie.
            w.Point(12, x, y + 60);
            w.Point(13, x + 100, y + 60);
            break;
        default:
            // Blocks hold a line in place of an insert, so no block refers to another or to
            // itself.
            if (inBlock) {
                w.Entity("LINE", ++handle, layer);
                w.Point(10, x, y);
                w.Point(11, x + 40, y + 40);
                break;
            }
            w.Entity("INSERT", ++handle, layer);
            w.Group(2, BlockName(static_cast<int>(i % BlockCount)));
            w.Point(10, x, y);
            if (i % 10 == 0) {
                w.Real(41, -1.0);
                w.Real(42, 1.0);
            }
            // Inserts turn by quarter turns only: i = 17 gives 1530 % 360 = 90.
            w.Real(50, static_cast<double>((i * 90) % 360));
            break;
    }
}

void Generate(const char* path, long entities, bool modern) {
    Writer w(path);
    w.modern = modern;
    // The first entity gets 101 hexadecimal, above the fixed handles written below as text, so the
    // sequence cannot run into them.
    long handle = 0x100;
    w.Group(0, "SECTION");
    w.Group(2, "HEADER");
    w.Group(9, "$ACADVER");
    // AC1032 is the version mark of R2018 and AC1009 that of R12. It has to agree with the modern
    // flag, which decides the form of the entities.
    w.Group(1, modern ? "AC1032" : "AC1009");
    if (modern) {
        w.Group(9, "$DWGCODEPAGE");
        w.Group(3, "ANSI_1252");
    }
    w.Group(9, "$INSUNITS");
    // Unit 4 stands for millimetres.
    w.Int(70, 4);
    w.Group(0, "ENDSEC");
    if (modern) {
        w.Group(0, "SECTION");
        w.Group(2, "CLASSES");
        for (const char* name : {"ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "LAYOUT"}) {
            w.Group(0, "CLASS");
            w.Group(1, name);
            w.Group(2, std::string("AcDb") + name);
            w.Group(3, "ObjectDBX Classes");
            w.Int(90, 0);
            w.Int(280, 0);
            w.Int(281, 0);
        }
        w.Group(0, "ENDSEC");
    }
    w.Group(0, "SECTION");
    w.Group(2, "TABLES");
    w.Group(0, "TABLE");
    w.Group(2, "LAYER");
    w.Int(70, 10);
    for (int l = 0; l < 10; ++l) {
        w.Group(0, "LAYER");
        w.Group(2, Layers[l]);
        w.Int(70, 0);
        w.Int(62, l + 1);
        // The third layer is the dashed one, and since entities follow their layer, those with i %
        // 10 == 2 are dashed.
        w.Group(6, l == 2 ? "DASHED" : "CONTINUOUS");
    }
    w.Group(0, "ENDTAB");
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "BLOCKS");
    if (modern) {
        for (const char* space : {"*Model_Space", "*Paper_Space"}) {
            w.Group(0, "BLOCK");
            w.Group(5, "20");
            w.Group(330, "1F");
            w.Group(100, "AcDbEntity");
            w.Group(8, "0");
            w.Group(100, "AcDbBlockBegin");
            w.Group(2, space);
            w.Int(70, 0);
            w.Point(10, 0, 0);
            w.Group(3, space);
            // An empty value still needs its own line; leaving it out would shift every later pair
            // of code and value.
            w.Group(1, "");
            w.Group(0, "ENDBLK");
            w.Group(5, "21");
            w.Group(330, "1F");
            w.Group(100, "AcDbEntity");
            w.Group(8, "0");
            w.Group(100, "AcDbBlockEnd");
        }
    }
    for (int b = 0; b < BlockCount; ++b) {
        w.Group(0, "BLOCK");
        w.Group(8, "0");
        w.Group(2, BlockName(b));
        w.Int(70, 0);
        w.Point(10, 0, 0);
        w.Group(3, BlockName(b));
        // Steps of 7 give the twelve entities of a block twelve different remainders by 20, and b
        // * 13 shifts the start from block to block. Block 0 uses 0, 7, 14, 21 and so on up to 77.
        for (long e = 0; e < 12; ++e) WriteEntity(w, b * 13 + e * 7, handle, true);
        w.Group(0, "ENDBLK");
        w.Group(8, "0");
    }
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "ENTITIES");
    // Follows the BLOCKS section, so every block is defined before an insert names it.
    for (long i = 0; i < entities; ++i) WriteEntity(w, i, handle, false);
    w.Group(0, "ENDSEC");
    if (modern) {
        w.Group(0, "SECTION");
        w.Group(2, "OBJECTS");
        w.Group(0, "DICTIONARY");
        w.Group(5, "C");
        w.Group(330, "0");
        w.Group(100, "AcDbDictionary");
        w.Int(281, 1);
        w.Group(3, "ACAD_GROUP");
        w.Group(350, "D");
        w.Group(0, "ENDSEC");
    }
    w.Group(0, "EOF");
}

// The answers of the benchmark: every proposal taken, blocks kept as macros.
class ScriptedAnswers final : public ProposalAnswers {
  public:
    // Run takes no result from RunImport, so these overrides are how a reported problem reaches
    // the exit code. The flag is not reset, so one report marks the whole run as failed.
    void ReportLibraryDirFailed(std::string_view) override { failed = true; }
    void ReportDrawingNotCreated(std::string_view) override { failed = true; }
    void LineError(std::string_view message) override {
        std::fprintf(stderr, "%s\n", Cp437ToUtf8(message).c_str());
        failed = true;
    }
    bool failed = false;
};

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Run(const std::filesystem::path& dxf, bool keep) {
    const std::filesystem::path data =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hp-import-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The DXF file is linked into the directory, so that the drawing and its macros are
    // written there.
    const std::filesystem::path source = dir / dxf.filename();
    // The target is made absolute because a relative link is resolved from the directory holding
    // the link, not from the caller's. It must also be done before the change of directory.
    std::filesystem::create_symlink(std::filesystem::absolute(dxf), source);
    std::filesystem::current_path(dir);
    unsetenv("TARVO");

    StyleFontTable()[0] = StyleFontEntry{"ROMANS", "romans", 1};
    StyleFontTable()[1] = StyleFontEntry{"ROMANC", "romanc", 2};
    StyleCount() = 1;
    LoadCharSet((data / "TRV.CHR").string(), 1);
    LoadCharSet((data / "TRV.CHR").string(), 2);
    // The width files have to be in the new directory before the widths are loaded.
    for (const char* f : {"DEFAULT.SWD", "ROMANS.SWD", "ROMANC.SWD"})
        std::filesystem::copy_file(data / f, dir / f);
    LoadSourceFontWidths();
    InitDxfImport();
    UseVirtualConsole();

    ScriptedAnswers answers;
    // Read after fonts and tables are loaded, so their memory shows in the first figure and their
    // time is not in the measurement.
    const long rssBefore = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    try {
        RunImport(ImportRequest{source.string(), "", nullptr}, answers);
    } catch (const ProgramEnd& end) {
        // An import that ended the program did not finish normally, so a status of 0 is turned
        // into 1.
        status = end.status == 0 ? 1 : end.status;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::error_code ec;
    // The size is that of the DXF file itself, since the query follows the link.
    const double mb = static_cast<double>(std::filesystem::file_size(source, ec)) / 1e6;
    // The drawing's name is looked up with at most eight characters of the source's:
    // bench-drawing.dxf is expected as bench-dr.BLD.
    const std::string stem = source.stem().string().substr(0, 8);
    const auto bld = std::filesystem::file_size(dir / (stem + ".BLD"), ec);
    std::printf("DXF read        %.1f MB\n", mb);
    std::printf("drawing file    %.1f MB (%llu records)%s\n", static_cast<double>(bld) / 1e6,
                static_cast<unsigned long long>(bld / RecordSize),
                status != 0 || answers.failed ? " (import failed)" : "");
    std::printf("time            %.3f s\n", seconds);
    std::printf("throughput      %.1f MB/s of DXF\n", seconds > 0 ? mb / seconds : 0.0);
    std::printf("peak memory     %.1f MB (%.1f MB before the import)\n",
                static_cast<double>(PeakKb()) / 1024.0, static_cast<double>(rssBefore) / 1024.0);
    std::filesystem::current_path("/");
    // Removing the directory deletes the link but not the DXF file it points to, so one generated
    // file serves many runs.
    if (keep)
        std::printf("kept            %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir, ec);
    return status != 0 || answers.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc > 2) {
        // The arguments are positional: r2018 is recognised only behind an entity count. In the
        // count's place it would be read as the number 0.
        Generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000,
                 argc > 4 && std::string(argv[4]) == "r2018");
        return 0;
    }
    if (mode == "run" && argc > 2) return Run(argv[2], argc > 3 && std::string(argv[3]) == "keep");
    std::fprintf(stderr,
                 "usage: import_bench generate FILE [entities] [r2018] | run FILE [keep]\n");
    return 2;
}
