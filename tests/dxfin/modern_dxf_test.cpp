// DXF files of today (R2000 to R2018, written by a real DXF library) and their entities:
// one floor plan in every version gives the same drawing and macros, and the entities
// that only these versions have land where a CAD program shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dxfin/import_fixture.h"
#include "dxfin/modern_entities.h"
#include "platform/cp437.h"
#include "scenario/drawing_records.h"

namespace hp::test {
namespace {

class ModernDxfTest : public ImportTest {
  protected:
    // The drawing's records and those of each macro, by file name.
    using Files = std::map<std::string, std::vector<DrawingRecord>>;
    Files ImportFile(const std::string& name) {
        Import(ReadFile(std::string(HP_SOURCE_DIR) + "/data/" + name));
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            if (entry.path().extension() == ".BLD")
                files[std::filesystem::relative(entry.path(), out).string()] =
                    ElementRecords(entry.path().string());
        return files;
    }
    void Fresh() {
        q = RecordingQuestions();
        ResetDxfImportJob();
        SetImportQuestions(&q);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
    }
};

// The level of the layer HEUTE, which holds what only the later versions have.
constexpr uint8_t LevelOfToday = 15;  // "H"

TEST_F(ModernDxfTest, TheFloorPlanGivesTheSameFilesInEveryVersion) {
    const Files r12 = ImportFile("GRUNDRIS.DXF");
    ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    const RealPoint r12Min = q.min, r12Max = q.max;
    Files first;
    for (const char* version : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        SCOPED_TRACE(version);
        Fresh();
        Files files = ImportFile(std::string("GR") + version + ".DXF");
        ASSERT_TRUE(q.errors.empty()) << q.errors.front();
        ASSERT_TRUE(q.finished);
        EXPECT_EQ(Cp437ToUtf8(q.notTakenOver), "nicht übernommen: 10 POINT");
        EXPECT_EQ(q.min.x, r12Min.x);
        EXPECT_EQ(q.min.y, r12Min.y);
        EXPECT_EQ(q.max.x, r12Max.x);
        EXPECT_EQ(q.max.y, r12Max.y);
        if (first.empty()) {
            first = files;
            // The R12 plan: the same records, but for those of the entities of today.
            ASSERT_EQ(r12.size(), files.size());
            for (const auto& [name, records] : r12) {
                SCOPED_TRACE(name);
                std::vector<DrawingRecord> common;
                for (const DrawingRecord& r : files[name])
                    if (r.Level() != LevelOfToday) common.push_back(r);
                ASSERT_EQ(records.size(), common.size());
                for (size_t i = 0; i < records.size(); ++i)
                    EXPECT_EQ(records[i].bytes, common[i].bytes) << "record " << i;
            }
            continue;
        }
        ASSERT_EQ(first.size(), files.size());
        for (const auto& [name, records] : first) {
            SCOPED_TRACE(name);
            ASSERT_EQ(records.size(), files[name].size());
            for (size_t i = 0; i < records.size(); ++i)
                EXPECT_EQ(records[i].bytes, files[name][i].bytes) << "record " << i;
        }
    }
}

}  // namespace
}  // namespace hp::test
