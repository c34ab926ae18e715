// DXF files as other programs write them (tests/dxfin/fixtures, made by make_fixtures.py
// or taken from real drawings): each is imported with every proposal taken, and its
// drawing and macros are compared with what the table expects: the files of another
// fixture, byte for byte, or a summary of their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drawing/records.h"
#include "dxfin/import_fixture.h"
#include "platform/cp437.h"
#include "scenario/drawing_records.h"

namespace hp::test {
namespace {

// The drawing's records and those of each macro, by file name below the output directory.
using Files = std::map<std::string, std::vector<DrawingRecord>>;

struct RealFile {
    const char* fixture;
    // Another fixture whose drawing and macros this one must give (nullptr: none).
    const char* sameAs;
    // The records of every file in short: "FILE: count kind, ...; FILE: ..." (runs of one
    // kind in the order of the file, a macro reference with its name), or the message of
    // a refused file. nullptr: not compared.
    const char* summary;
    // The file writes its reals in decimal (16 digits) where the other writes them in
    // binary: a real of a record may differ from the other's in its last place.
    bool realsRounded = false;
};

const RealFile kRealFiles[] = {
    {"drawing_r12.dxf", nullptr,
     "TEST.BLD: 1 Line, 2 Arc, 1 Text, 1 MacroRef FLANSCH; TEST/FLANSCH.BLD: 1 Arc, 1 Line"},
    {"drawing_r12_comments.dxf", "drawing_r12.dxf", nullptr},
    {"drawing_r12_bom.dxf", "drawing_r12.dxf", nullptr},
    {"drawing_r12_cr.dxf", "drawing_r12.dxf", nullptr},
    {"drawing_r12_binary.dxf", "drawing_r12.dxf", nullptr},
    {"drawing_r2018.dxf", nullptr,
     // the closed LWPOLYLINE: a line, its bulged segment, two lines
     "TEST.BLD: 1 Line, 2 Arc, 1 Text, 1 MacroRef FLANSCH, 1 Line, 1 Arc, 2 Line; "
     "TEST/FLANSCH.BLD: 1 Arc, 1 Line"},
    {"drawing_r2018_binary.dxf", "drawing_r2018.dxf", nullptr},
    // the first INSERT names T-SECTION-MARKER2, the block of the circle
    {"long_block_names.dxf", nullptr,
     "TEST.BLD: 1 MacroRef T-SE1, 1 MacroRef T-SE0, 1 Line; TEST/T-SE0.BLD: 1 Line; "
     "TEST/T-SE1.BLD: 1 Arc"},
    {"sample_AC1018_ascii.dxf", nullptr, nullptr},
    {"sample_AC1018_binary.dxf", "sample_AC1018_ascii.dxf", nullptr, true},
};

class RealFilesTest : public ImportTest {
  protected:
    Files ImportFixture(const std::string& name) {
        q = RecordingQuestions();
        ResetDxfImportJob();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Import(ReadFile(std::string(HP_SOURCE_DIR) + "/tests/dxfin/fixtures/" + name));
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            if (entry.path().extension() == ".BLD")
                files[std::filesystem::relative(entry.path(), out).string()] =
                    ElementRecords(entry.path().string());
        return files;
    }
};

std::string KindName(uint8_t type) {
    switch (type) {
        case ElementType::RoundRing:
            return "RoundRing";
        case ElementType::SquareRing:
            return "SquareRing";
        case ElementType::Arc:
            return "Arc";
        case ElementType::Line:
            return "Line";
        case ElementType::Rectangle:
            return "Rectangle";
        case ElementType::Text:
            return "Text";
        case ElementType::MacroRef:
            return "MacroRef";
        case ElementType::OctagonRing:
            return "OctagonRing";
        case ElementType::Oblong:
            return "Oblong";
        default:
            return "Type" + std::to_string(type);
    }
}

std::string Summary(const Files& files) {
    std::string text;
    for (const auto& [name, records] : files) {
        if (!text.empty()) text += "; ";
        text += name + ":";
        // Runs of records of one kind (and macro), in the order of the file.
        std::string kind;
        int count = 0;
        auto endRun = [&] {
            if (count > 0)
                text += (text.back() == ':' ? " " : ", ") + std::to_string(count) + " " + kind;
        };
        for (const DrawingRecord& r : records) {
            std::string k = KindName(r.ElementType());
            if (r.ElementType() == ElementType::MacroRef) k += " " + r.MacroName();
            if (k != kind) {
                endRun();
                kind = k;
                count = 0;
            }
            ++count;
        }
        endRun();
    }
    return text;
}

// Equal, or (rounded) different in one byte by one: the last place of a real.
bool SameRecord(const DrawingRecord& a, const DrawingRecord& b, bool rounded) {
    if (a.bytes == b.bytes) return true;
    if (!rounded) return false;
    int differing = 0;
    for (size_t i = 0; i < RecordSize; ++i) {
        const int d = std::abs(int{a.bytes[i]} - int{b.bytes[i]});
        if (d > 1) return false;
        differing += d;
    }
    return differing == 1;
}

TEST_F(RealFilesTest, EachFileGivesTheDrawingAndMacrosItShould) {
    std::map<std::string, Files> imported;
    for (const RealFile& f : kRealFiles) {
        SCOPED_TRACE(f.fixture);
        const Files files = ImportFixture(f.fixture);
        imported[f.fixture] = files;
        if (f.summary != nullptr) {
            const std::string shown =
                q.errors.empty() ? Summary(files) : Cp437ToUtf8(q.errors.front());
            EXPECT_EQ(shown, f.summary);
        } else {
            EXPECT_TRUE(q.errors.empty()) << Cp437ToUtf8(q.errors.front());
            EXPECT_FALSE(files.empty());
        }
        if (f.sameAs == nullptr) continue;
        ASSERT_EQ(imported.count(f.sameAs), 1u) << "a fixture must follow the one it equals";
        const Files& other = imported[f.sameAs];
        ASSERT_EQ(Summary(files), Summary(other));
        for (const auto& [name, records] : other) {
            SCOPED_TRACE(name);
            const std::vector<DrawingRecord>& mine = files.at(name);
            for (size_t i = 0; i < records.size(); ++i)
                EXPECT_TRUE(SameRecord(mine[i], records[i], f.realsRounded)) << "record " << i;
        }
    }
}

}  // namespace
}  // namespace hp::test
