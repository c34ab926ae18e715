// The demo installation: every file the program reads is there, the program starts and
// ends in it, and the sample drawings and macros read back as they were built.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "demo.h"
#include "drawing/drawing_file.h"
#include "frame/errors.h"
#include "platform/program_end.h"
#include "sample_drawings.h"
#include "scenario/harness.h"
#include "tui/selectors.h"

namespace hp::test {
namespace {

// The header and the records an element walk of the file returns; the walk must reach
// the end.
std::vector<DrawingRecord> WalkElements(const std::string& path, DrawingRecord& header) {
    DrawingFile file;
    UnattendedFileQuestions files;
    OpenDrawingFile(file, path, files);
    std::vector<DrawingRecord> found;
    if (!IoOk()) {
        ADD_FAILURE() << path << ": cannot open (" << IoCode() << ")";
        return found;
    }
    EXPECT_TRUE(ReadHeader(file, header)) << path;
    const bool complete = ForEachElement(file, [&](const DrawingRecord& r) {
        found.push_back(r);
        return true;
    });
    EXPECT_TRUE(complete) << path;
    file.file.Close();
    return found;
}

// Each sample's file has its header fields and holds exactly its elements, byte for
// byte, in order.
void ExpectSamplesReadBack(const std::string& dir, const std::vector<demo::SampleFile>& samples,
                           std::vector<DrawingRecord>& all) {
    for (const demo::SampleFile& sample : samples) {
        const std::string path = dir + "/" + sample.name + ".BLD";
        const std::vector<DrawingRecord> expected = demo::ElementsOf(sample);
        DrawingRecord headerRecord;
        const std::vector<DrawingRecord> found = WalkElements(path, headerRecord);
        const DrawingHeader header(headerRecord);
        EXPECT_EQ(header.FormatMark(), 0x0503) << path;
        DrawingRecord stored;  // the unit length rounded to a 6-byte real
        DrawingHeader(stored).SetUnitLength(sample.unitLength);
        EXPECT_EQ(header.UnitLength(), DrawingHeader(stored).UnitLength()) << path;
        EXPECT_EQ(header.DisplayScale(), sample.displayScale) << path;
        EXPECT_EQ(header.StandardTextHeight(), sample.standardTextHeight) << path;
        ASSERT_EQ(found.size(), expected.size()) << path;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].bytes, expected[i].bytes) << path << " element " << i;
        all.insert(all.end(), found.begin(), found.end());
    }
}

TEST(DemoInstallation, EveryFileIsThereAndTheProgramRunsInIt) {
    Scenario sc;
    std::vector<std::string> files = {
        "TRV.FIL",          "TRV.INF",    "TRV.CHR",    "TRV2.CHR",         "SHXUSE.TAB",
        "DEFAULT.SWD",      "ROMANS.SWD", "ROMANC.SWD", "ZEICHNG/HAUS.BLD", "ZEICHNG/PLATTE.BLD",
        "DXF/GRUNDRIS.DXF",
    };
    for (const demo::SampleFile& m : demo::SampleMacros())
        files.push_back("MAKROS/" + m.name + ".BLD");
    for (const std::string& f : files)
        EXPECT_TRUE(std::filesystem::is_regular_file(sc.File(f))) << f;

    sc.Console().Key(27);
    const RunResult r = sc.Run();
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.shots.size(), 1u);
    EXPECT_EQ(FatalErrorCode(), 0);
}

TEST(DemoInstallation, HasTheDxfPrologWhenTheSourceTreeHasOne) {
    if (!std::filesystem::exists(std::filesystem::path(demo::DataDir()) / "PROLOG.DXF"))
        GTEST_SKIP() << "no PROLOG.DXF in the data folder";
    Scenario sc;
    EXPECT_TRUE(std::filesystem::is_regular_file(sc.File("PROLOG.DXF")));
}

TEST(DemoInstallation, SamplesReadBackElementByElement) {
    Scenario sc;
    std::vector<DrawingRecord> macroElements, drawingElements;
    ExpectSamplesReadBack(sc.File("MAKROS"), demo::SampleMacros(), macroElements);
    ExpectSamplesReadBack(sc.File("ZEICHNG"), demo::SampleDrawings(), drawingElements);

    // Every reference, in a drawing or inside a macro, names a macro of the library.
    for (const auto* elements : {&drawingElements, &macroElements})
        for (const DrawingRecord& r : *elements)
            if (r.ElementType() == ElementType::MacroRef) {
                EXPECT_TRUE(FileExists(sc.File("MAKROS/" + r.MacroName() + ".BLD")))
                    << r.MacroName();
            }

    std::multiset<int> types;
    for (const DrawingRecord& r : drawingElements) types.insert(r.ElementType());
    for (int type = 0; type <= 14; ++type)
        if (type != ElementType::Type10) {
            EXPECT_GT(types.count(type), 0u) << "type " << type;
        }
    EXPECT_EQ(types.count(ElementType::Type10), 1u);
}

}  // namespace
}  // namespace hp::test
