// DXF files of today (R2000 to R2018, written by a real DXF library) and their entities:
// one floor plan in every version gives the same drawing and macros, and the entities
// that only these versions have land where a CAD program shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sstream>

#include "dxfin/import_fixture.h"
#include "dxfin/modern_entities.h"
#include "dxfout/dxf_peer.h"
#include "geom/geometry.h"
#include "platform/cp437.h"
#include "platform/program_end.h"
#include "scenario/drawing_records.h"

namespace hp::test {
namespace {

// A test here may import several files one after the other. What an import leaves in q, in the
// import job and in the directory out stays until Fresh clears it, so Fresh belongs between two
// imports whose results are looked at separately.
class ModernDxfTest : public ImportTest {
  protected:
    // The drawing's records and those of each macro, by file name.
    using Files = std::map<std::string, std::vector<DrawingRecord>>;
    // Imports a file of the source tree's data directory and then gathers each .BLD file below
    // out, in subdirectories too. The keys are paths relative to out, so the maps of two imports
    // can be matched name by name. Files of an earlier import would be gathered as well, so out
    // must be empty beforehand.
    Files ImportFile(const std::string& name) {
        Import(ReadFile(std::string(HP_SOURCE_DIR) + "/data/" + name));
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            if (entry.path().extension() == ".BLD")
                files[std::filesystem::relative(entry.path(), out).string()] =
                    ElementRecords(entry.path().string());
        return files;
    }
    // Replaces the recorded results, resets the job and empties out. remove_all deletes the
    // directory itself as well, so it has to be created again before the next import. Results
    // still needed afterwards must be copied first, because q is overwritten.
    void Fresh() {
        q = RecordingQuestions();
        ResetDxfImportJob();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
    }
};

// The level of the layer HEUTE, which holds what only the later versions have.
constexpr uint8_t LevelOfToday = 15;  // "H"

// The comparison is a chain: the first later version is checked against R12 without the records of
// level 15, and the other versions are checked against that first one with all their records. A
// difference of a later version from R12 therefore shows up in one of the two steps.
TEST_F(ModernDxfTest, TheFloorPlanGivesTheSameFilesInEveryVersion) {
    const Files r12 = ImportFile("GRUNDRIS.DXF");
    // The message after << is evaluated only when the assertion fails, that is when errors has an
    // entry, so front() is not called on an empty list.
    ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    // Copied by value, since Fresh replaces q before the first later version is read.
    const RealPoint r12Min = q.min, r12Max = q.max;
    Files first;
    for (const char* version : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        SCOPED_TRACE(version);
        Fresh();
        Files files = ImportFile(std::string("GR") + version + ".DXF");
        ASSERT_TRUE(q.errors.empty()) << q.errors.front();
        ASSERT_TRUE(q.finished);
        // The plan's own POINT, and its marks of a quarter millimetre (crosses and texts),
        // too small for the proposed unit; the definition points of its dimensions (on
        // DEFPOINTS) are nothing a user drew and are not named.
        EXPECT_EQ(Cp437ToUtf8(q.notTakenOver),
                  "nicht übernommen: 9 kleiner als die Basis-Einheit, 1 POINT");
        // Compared exactly, without a tolerance. The later versions hold additional entities on
        // the layer HEUTE, and these must not shift the limits found for R12.
        EXPECT_EQ(q.min.x, r12Min.x);
        EXPECT_EQ(q.min.y, r12Min.y);
        EXPECT_EQ(q.max.x, r12Max.x);
        EXPECT_EQ(q.max.y, r12Max.y);
        if (first.empty()) {
            // The copy is taken before the loop below uses files[name], which would add an empty
            // list for a name that is not there. first thus keeps just what the import wrote.
            first = files;
            // The R12 plan: the same records, but for those of the entities of today.
            ASSERT_EQ(r12.size(), files.size());
            // The file counts are equal at this point, so going through the R12 names is enough. A
            // name missing among the later files yields an empty list and fails the size check as
            // soon as the R12 file has records.
            for (const auto& [name, records] : r12) {
                SCOPED_TRACE(name);
                std::vector<DrawingRecord> common;
                for (const DrawingRecord& r : files[name])
                    if (r.Level() != LevelOfToday) common.push_back(r);
                // Must stop the test, not just note a failure: the loop after it uses one index
                // for both lists and would run past the end of the shorter one.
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

// Makes 300 damaged copies of one plan, each with 20 bytes overwritten, and accepts three endings:
// a finished result, an error message or a ProgramEnd. What must hold in all of them is that the
// directory work is empty afterwards.
TEST_F(ModernDxfTest, DamagedFilesOfTodayEndInAResultOrAMessage) {
    const std::string plan = ReadFile(std::string(HP_SOURCE_DIR) + "/data/GR2018.DXF");
    // Damage in the entities: the section starts at about a third of the file.
    const size_t from = plan.find("ENTITIES");
    // from is the base of every offset below. With npos the sums would wrap around and the writes
    // would land outside the part meant to be damaged.
    ASSERT_NE(from, std::string::npos);
    // The fixed seed makes each execution of the test damage the same positions with the same
    // bytes, so a failing run can be repeated. Changing the number of calls to random in the loop
    // changes all the runs that follow.
    std::mt19937 random(20261224);
    // Digits, signs and the exponent letter spoil numbers but often leave them readable. A line
    // break shifts the pairing of group code lines and value lines from there on. Braces,
    // backslash, caret and semicolon strike the formatting codes of MTEXT.
    const std::string bytes = "0123456789-.eE \n{}\\;^%PHATCH";
    int results = 0, messages = 0;
    for (int run = 0; run < 300; ++run) {
        std::string dxf = plan;
        for (int k = 0; k < 20; ++k)
            dxf[from + random() % (dxf.size() - from)] = bytes[random() % bytes.size()];
        // Every third run, 100 of the 300, also loses its tail. The new length is at least from
        // and less than the old one, so something is always cut off, and the reader meets the end
        // of the data without the usual closing groups.
        if (run % 3 == 0) dxf.resize(from + random() % (dxf.size() - from));
        Fresh();
        InitDxfImport();
        try {
            Import(dxf);
            (q.errors.empty() ? results : messages) += 1;
        } catch (const ProgramEnd&) {
        }
        // The exit handlers run after every ending, also when no exception was thrown, and before
        // the program end is reset. Only then is work inspected, so cleaning up that is left to
        // the handlers counts too.
        RunExitHandlers();
        ResetProgramEnd();
        ASSERT_EQ(EntryCount(work), 0u);
    }
    // Guards the test itself: if the damage were so slight that no run gave a message, or so heavy
    // that none gave a result, one of the two paths would go untested. Runs that ended in
    // ProgramEnd count for neither, so the sum may be less than 300.
    EXPECT_GT(results, 0);
    EXPECT_GT(messages, 0);
}

// ---- small files of today

std::string Header(const char* version) {
    // The header names ANSI_1252, yet the MTEXT test puts UTF-8 text into such a file. From AC1021
    // on the text of a DXF file is UTF-8, so with AC1032 the code page named here must not decide
    // how letters are read.
    return Section("HEADER",
                   Groups({{9, "$ACADVER"}, {1, version}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}));
}

// An entity with the groups that R2000 puts before its own: handle, owner, subclass
// markers, an application group.
std::string Entity(const char* type, const char* subclass,
                   std::initializer_list<std::pair<int, std::string>> own) {
    // Group 330 comes twice, inside the braces of the 102 group and again as the owner, so a
    // reader has to leave the application group at its "}" and go on. The entity's own groups come
    // last, behind its subclass marker. The layer is always 0.
    return Groups({{0, type},
                   {5, "2A"},
                   {102, "{ACAD_REACTORS"},
                   {330, "1F"},
                   {102, "}"},
                   {330, "1F"},
                   {100, "AcDbEntity"},
                   {8, "0"},
                   {370, "-1"},
                   {420, "16711680"},
                   {100, subclass}}) +
           Groups(own);
}

// Surrounds the given entities with the sections CLASSES and OBJECTS, which the reader has to pass
// over without a message. With empty blocks the whole BLOCKS section is left out, not written
// empty. Both arguments must consist of complete groups.
std::string ModernFile(const std::string& blocks, const std::string& entities) {
    std::string blockSection;
    if (!blocks.empty()) blockSection = Section("BLOCKS", blocks);
    return Header("AC1032") + Section("CLASSES", Groups({{0, "CLASS"}, {1, "ACDBPLACEHOLDER"}})) +
           blockSection + Section("ENTITIES", entities) +
           Section("OBJECTS", Groups({{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_GROUP"}})) +
           EndOfFile();
}

// The base point is 0,0, so a reference moves the body by its insertion point alone: the line from
// 0,0 to 10,0 inserted at 20,30 starts at 20,30. The body goes in before ENDBLK and has to be made
// of complete entities.
std::string ModelBlock(const char* name, const std::string& body) {
    return Groups({{0, "BLOCK"},
                   {5, "1F"},
                   {330, "1E"},
                   {100, "AcDbEntity"},
                   {8, "0"},
                   {100, "AcDbBlockBegin"},
                   {2, name},
                   {70, "0"},
                   {10, "0"},
                   {20, "0"},
                   {3, name},
                   {1, ""}}) +
           body + Groups({{0, "ENDBLK"}, {5, "20"}, {100, "AcDbBlockEnd"}});
}

// std::to_string writes six decimals, which keeps whole numbers exact. Tests can therefore compare
// such coordinates with EXPECT_EQ, while values like a cosine need a tolerance.
std::string LineEntity(double x1, double y1, double x2, double y2, const char* extra = "") {
    std::string s = Entity("LINE", "AcDbLine",
                           {{10, std::to_string(x1)},
                            {20, std::to_string(y1)},
                            {11, std::to_string(x2)},
                            {21, std::to_string(y2)}});
    return s + extra;
}

// Returns copies in the order of the drawing. That order matters to callers that compare the n-th
// item of a kind with the n-th expected one.
std::vector<MetaItem> ItemsOfKind(const std::vector<MetaItem>& items, MetaItemKind kind) {
    std::vector<MetaItem> out;
    for (const MetaItem& item : items)
        if (item.Kind() == kind) out.push_back(item);
    return out;
}

// Paper space has to be recognised by two marks: group 67 with the value 1 on an entity, and a
// block name that begins with *Paper_Space, in capitals and with a number behind it too. Each
// paper entity would add an item or a block of its own if it slipped through.
TEST_F(ModernDxfTest, SectionsAndGroupsOfTodayAreReadAndSpacesLeftOut) {
    const std::string paperLine =
        Groups({{0, "LINE"}, {67, "1"}, {8, "0"}, {10, "5"}, {20, "5"}, {11, "900"}, {21, "900"}});
    // Only the first VERTEX carries group 67; the second has none. A vertex must go the way of its
    // POLYLINE, otherwise the second one would be left over as part of a polyline that was not
    // taken.
    const std::string paperPolyline = Groups({{0, "POLYLINE"},
                                              {67, "1"},
                                              {8, "0"},
                                              {66, "1"},
                                              {0, "VERTEX"},
                                              {67, "1"},
                                              {10, "0"},
                                              {20, "0"},
                                              {0, "VERTEX"},
                                              {10, "800"},
                                              {20, "0"},
                                              {0, "SEQEND"}});
    // The reference names B, a block that does exist, so only its group 67 keeps it out. The
    // ATTRIB behind it has no such group and has to be dropped together with its INSERT, up to the
    // SEQEND.
    const std::string paperInsert = Groups({{0, "INSERT"},
                                            {67, "1"},
                                            {2, "B"},
                                            {10, "700"},
                                            {20, "700"},
                                            {66, "1"},
                                            {0, "ATTRIB"},
                                            {10, "1"},
                                            {20, "1"},
                                            {40, "2"},
                                            {1, "PAPIER"},
                                            {0, "SEQEND"}});
    // Of the four blocks only B is one that a user made. The lines in the two paper blocks are as
    // ordinary as the one in B, so it is the block name that has to rule them out.
    const std::string blocks =
        ModelBlock("*Model_Space", "") +
        ModelBlock("*Paper_Space",
                   LineEntity(0, 0, 500, 500) + Groups({{0, "VIEWPORT"}, {67, "1"}, {10, "1"}})) +
        ModelBlock("*PAPER_SPACE0", LineEntity(0, 0, 600, 600)) +
        ModelBlock("B", LineEntity(0, 0, 10, 0));
    // Extended data and an application group around groups that would move the line.
    const std::string entities =
        LineEntity(1, 2, 3, 4) +
        Groups({{102, "{ACAD_XDICTIONARY"},
                {10, "999"},
                {360, "2B"},
                {102, "}"},
                {1001, "ACAD"},
                {1010, "999"},
                {1020, "999"},
                {1040, "7.5"}}) +
        Entity("INSERT", "AcDbBlockReference", {{2, "B"}, {10, "20"}, {20, "30"}}) + paperLine +
        paperPolyline + paperInsert;
    Import(ModernFile(blocks, entities));
    ASSERT_TRUE(q.errors.empty()) << q.errors.front();
    ASSERT_TRUE(q.finished);
    // One line and one reference. The INSERT stays a single item here and is not replaced by the
    // line of its block, unlike the reference seen from below in a later test, whose lines appear
    // in the drawing.
    ASSERT_EQ(q.drawingItems.size(), 2u);
    const MetaItem& line = q.drawingItems[0];
    EXPECT_EQ(line.Kind(), MetaItemKind::Line);
    // A group 10 taken from the application group behind the line would turn this 1 into 999,
    // because the line's groups run on until the next group 0.
    EXPECT_EQ(line.First().x, 1.0);
    EXPECT_EQ(line.First().y, 2.0);
    EXPECT_EQ(line.Point(meta::LineEndX).x, 3.0);
    EXPECT_EQ(q.drawingItems[1].Kind(), MetaItemKind::Insert);
    // Model and paper space are no blocks; their entities and the VIEWPORT count nowhere.
    ASSERT_EQ(q.blocks.size(), 1u);
    EXPECT_EQ(q.blocks[0].descriptor.name, "B");
    EXPECT_EQ(q.notTakenOver, "");
}

// The same outline in the old form and in the new one must give identical bytes, so that whatever
// works on a rectangle afterwards need not know where it came from.
TEST_F(ModernDxfTest, ALwpolylineRectangleOfWidth10IsThePolylineRectangle) {
    const std::string polyline = Groups({{0, "POLYLINE"},
                                         {8, "0"},
                                         {66, "1"},
                                         {40, "10"},
                                         {41, "10"},
                                         {70, "1"},
                                         {0, "VERTEX"},
                                         {10, "0"},
                                         {20, "0"},
                                         {0, "VERTEX"},
                                         {10, "100"},
                                         {20, "0"},
                                         {0, "VERTEX"},
                                         {10, "100"},
                                         {20, "50"},
                                         {0, "VERTEX"},
                                         {10, "0"},
                                         {20, "50"},
                                         {0, "SEQEND"}});
    // The old form has one VERTEX entity per corner and its width in groups 40 and 41. Here the
    // corners are repeated pairs of 10 and 20 within one entity, and one group 43 holds for all
    // segments. A reader that kept only the last 10 and 20 would be left with a single corner.
    const std::string lwpolyline = Entity("LWPOLYLINE", "AcDbPolyline",
                                          {{90, "4"},
                                           {70, "1"},
                                           {43, "10"},
                                           {10, "0"},
                                           {20, "0"},
                                           {10, "100"},
                                           {20, "0"},
                                           {10, "100"},
                                           {20, "50"},
                                           {10, "0"},
                                           {20, "50"}});
    Import(DxfFile("", polyline));
    ASSERT_TRUE(q.errors.empty());
    // Read before Fresh, since both imports write to the same file name and Fresh deletes the
    // first result.
    const std::vector<DrawingRecord> r12 = ElementRecords(out + "/TEST.BLD");
    Fresh();
    Import(ModernFile("", lwpolyline));
    ASSERT_TRUE(q.errors.empty());
    const std::vector<DrawingRecord> r2018 = ElementRecords(out + "/TEST.BLD");
    ASSERT_EQ(r12.size(), 1u);
    EXPECT_EQ(r12[0].ElementType(), ElementType::Rectangle);
    // Without this check the comparison below would also hold if both imports had lost the width
    // of 10.
    EXPECT_GT(r12[0].I16(RecordField::RectPenWidth), 0);
    ASSERT_EQ(r2018.size(), 1u);
    EXPECT_EQ(r2018[0].bytes, r12[0].bytes);
}

// An ELLIPSE gives its major axis as a vector, its minor one as a ratio and its limits as
// parameters in radians. The items hold two radii, a rotation and angles in degrees, so each case
// checks that conversion, including the choice between Arc and Circle.
TEST_F(ModernDxfTest, EllipsesBecomeArcsWithTwoRadiiAndARotation) {
    struct Case {
        const char* name;
        double majorX, majorY, ratio, startParam, endParam;
        const char* extrusionZ;
        MetaItemKind kind;
        double radiusY, rotation, start, end;
    };
    const double pi = 3.14159265358979323846;
    const double c30 = std::cos(pi / 6), s30 = std::sin(pi / 6);
    // In the first case the axis (86.6, 50) has the length 100 and the direction 30, and 100 times
    // 0.5 gives 50. The whole ellipse ends at 6.283185, a little short of 2 pi by the rounding of
    // to_string, and must still count as closed. At ratio 1 the direction of 90 degrees moves into
    // the angles: 0 to 90 becomes 90 to 180.
    const Case cases[] = {
        {"30 degrees, ratio 0.5, 0 to pi/2", 100 * c30, 100 * s30, 0.5, 0, pi / 2, "1",
         MetaItemKind::Arc, 50, 30, 0, 90},
        {"whole", 100, 0, 0.25, 0, 2 * pi, "1", MetaItemKind::Circle, 25, 0, 0, 360},
        {"ratio 1: a circle's arc, the rotation in its angles", 0, 100, 1, 0, pi / 2, "1",
         MetaItemKind::Arc, 100, 0, 90, 180},
        {"seen from below: the parameters run the other way", 100, 0, 0.5, 0, pi / 2, "-1",
         MetaItemKind::Arc, 50, 0, 270, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Import(ModernFile("", Entity("ELLIPSE", "AcDbEllipse",
                                     {{10, "200"},
                                      {20, "300"},
                                      {11, std::to_string(c.majorX)},
                                      {21, std::to_string(c.majorY)},
                                      {210, "0"},
                                      {220, "0"},
                                      {230, c.extrusionZ},
                                      {40, std::to_string(c.ratio)},
                                      {41, std::to_string(c.startParam)},
                                      {42, std::to_string(c.endParam)}})));
        ASSERT_TRUE(q.errors.empty());
        ASSERT_EQ(q.drawingItems.size(), 1u);
        const MetaItem& e = q.drawingItems[0];
        EXPECT_EQ(e.Kind(), c.kind);
        // Stays 200 in the case seen from below too: the centre of an ELLIPSE is given in world
        // coordinates, so its x is not negated as for TEXT or SOLID. Only the minor axis turns
        // over, to (0, -50), and the quarter from (100, 0) to there is 270 to 360 degrees when run
        // counter-clockwise.
        EXPECT_EQ(e.First().x, 200.0);
        EXPECT_NEAR(e.Real(meta::RadiusX), 100, 1e-4);
        EXPECT_NEAR(e.Real(meta::RadiusY), c.radiusY, 1e-4);
        EXPECT_NEAR(e.Real(meta::ArcRotation), c.rotation, 1e-4);
        EXPECT_NEAR(e.Real(meta::StartAngle), c.start, 1e-4);
        EXPECT_NEAR(e.Real(meta::EndAngle), c.end, 1e-4);
    }
    // The first one, written: an elliptic Arc turned by 30 degrees.
    Fresh();
    Import(ModernFile("", Entity("ELLIPSE", "AcDbEllipse",
                                 {{10, "200"},
                                  {20, "300"},
                                  {11, std::to_string(100 * c30)},
                                  {21, std::to_string(100 * s30)},
                                  {40, "0.5"},
                                  {41, "0"},
                                  {42, std::to_string(pi / 2)}})));
    const std::vector<DrawingRecord> r = ElementRecords(out + "/TEST.BLD");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ElementType(), ElementType::Arc);
    EXPECT_EQ(r[0].I16(RecordField::Angle), 30);
    EXPECT_EQ(r[0].I16(RecordField::StartAngle), 0);
    EXPECT_EQ(r[0].I16(RecordField::EndAngle), 90);
    // Only the relation of the radii is checked, 100 to 50, so the test does not depend on the
    // unit in which the record stores lengths.
    EXPECT_EQ(r[0].I16(RecordField::RadiusX), 2 * r[0].I16(RecordField::RadiusY));
}

TEST(MtextLines, FormattingCodesAreRemoved) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // The codes fall into groups: P, N and X end a line, a backslash with a tilde becomes a space,
    // and an S stack keeps its text with a slash between the halves whether it was written with /,
    // ^ or #. The 1 before the first stack stays directly in front, hence 11/2. A break at the
    // very end still opens a last, empty line.
    const Case cases[] = {
        {"Erdgeschoss\\PWohnen {\\H2x;gross}", {"Erdgeschoss", "Wohnen gross"}},
        {"\\fArial|b1|i0;Fett\\~und {\\C1;rot}", {"Fett und rot"}},
        {"\\LUnter\\l\\OOber\\o\\KStrich\\k", {"UnterOberStrich"}},
        {"\\W0.8;\\Q15;\\T1.2;\\A1;\\c255;\\pxi-3;Text", {"Text"}},
        {"1\\S1/2; und \\S+0,1^-0,1; und \\S3#4;", {"11/2 und +0,1/-0,1 und 3/4"}},
        {"\\{geschweift\\} und \\\\", {"{geschweift} und \\"}},
        {"a\\Pb\\Nc\\Xd", {"a", "b", "c", "d"}},
        {"\\H2.5x", {""}},  // a code without its ";" takes the rest
        {"Ende\\P", {"Ende", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        MtextLines(c.text, 500, lines);
        EXPECT_EQ(lines, c.lines);
    }
    // 2000 breaks would make 2001 lines, the last one empty. The limit passed in has to stop the
    // list at 500 without an error.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "x\\P";
    std::vector<std::string> lines;
    MtextLines(many, 500, lines);
    EXPECT_EQ(lines.size(), 500u);
}

TEST_F(ModernDxfTest, MtextLinesArePlacedByTheirAttachmentPoint) {
    // Font 0 of the fixture: 5 of 10 per character, so a character is half the height wide.
    struct Case {
        const char* name;
        const char* text;
        const char* attachment;
        double direction;                                       // degrees, by groups 11/21
        std::vector<std::pair<std::string, RealPoint>> pieces;  // UTF-8
    };
    // Lines are 5/3 of the text height apart, the usual single spacing of MTEXT: about 16.67 at
    // height 10.
    const double spacing = 10.0 * 5 / 3;
    // Each piece is placed by the left end of its baseline. "AB" is 10 wide, so centred on (100,
    // 200) it starts at 95, and half the height below gives 195. At the bottom right "CDEF" is 20
    // wide and starts at 80, with "AB" one spacing higher at 90. Written upwards, the way down the
    // lines points to positive x: 110 first, then 110 plus the spacing.
    const Case cases[] = {
        {"top left",
         "Erdgeschoss\\PWohnen {\\H2x;groß}",
         "1",
         0,
         {{"Erdgeschoss", {100, 190}}, {"Wohnen groß", {100, 190 - spacing}}}},
        {"middle centre", "AB", "5", 0, {{"AB", {95, 195}}}},
        {"bottom right, two lines",
         "AB\\PCDEF",
         "9",
         0,
         {{"AB", {90, 200 + spacing}}, {"CDEF", {80, 200}}}},
        {"top left, upwards", "AB\\PC", "1", 90, {{"AB", {110, 200}}, {"C", {110 + spacing, 200}}}},
        {"special characters as in TEXT", "%%c20", "1", 0, {{"%%c20", {100, 190}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const double r = DegToRad(c.direction);
        Import(ModernFile("", Entity("MTEXT", "AcDbMText",
                                     {{10, "100"},
                                      {20, "200"},
                                      {40, "10"},
                                      {71, c.attachment},
                                      {1, c.text},
                                      {11, std::to_string(std::cos(r))},
                                      {21, std::to_string(std::sin(r))}})));
        ASSERT_TRUE(q.errors.empty());
        ASSERT_EQ(q.drawingItems.size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const MetaItem& t = q.drawingItems[i];
            EXPECT_EQ(t.Kind(), MetaItemKind::Text);
            // The expected text passes through DecodeDxfText like that of a TEXT entity. The test
            // thus asks for the same treatment of %%c without fixing which character comes out.
            std::string expected = Cp(c.pieces[i].first);
            DecodeDxfText(expected);
            EXPECT_EQ(t.Text(meta::TextPiece, meta::TextPieceCapacity), expected);
            EXPECT_NEAR(t.First().x, c.pieces[i].second.x, 1e-6);
            EXPECT_NEAR(t.First().y, c.pieces[i].second.y, 1e-6);
            EXPECT_NEAR(t.Real(meta::TextHeight), 10, 1e-9);
            EXPECT_NEAR(t.Real(meta::TextRotation), c.direction, 1e-6);
        }
    }
}

// An independent library works out where mirrored and tilted geometry lies, and the import is
// measured against that. The script writes the drawing and prints the expected points; where it
// cannot be run the test is skipped, but a script that runs and fails is an error.
TEST_F(ModernDxfTest, APlaneSeenFromBelowLandsWhereEzdxfSaysItIs) {
    const std::string dxf = out + "/MIRROR.DXF";
    const PeerRun run = RunPeerScript("tests/dxfin/write_mirrored_dxf.py", {dxf});
    if (!run.available) HP_SKIP_MISSING_PEER(run.skipReason);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream facts(run.output);
    std::string kind;
    double cx = 0, cy = 0, radius = 0, sx = 0, sy = 0, ex = 0, ey = 0;
    // The words read into kind are not checked, so the order of these reads is the contract with
    // the script: the arc, three vertices, the centre of the bulge, the tilted circle and then the
    // two block lines. A new fact has to be added at the same place on both sides.
    facts >> kind >> cx >> cy >> radius >> sx >> sy >> ex >> ey;
    std::vector<RealPoint> vertices(3);
    for (RealPoint& v : vertices) facts >> kind >> v.x >> v.y;
    RealPoint bulgeCentre, tilted;
    facts >> kind >> bulgeCentre.x >> bulgeCentre.y >> kind >> tilted.x >> tilted.y;
    std::vector<std::pair<RealPoint, RealPoint>> blockLines(2);
    for (auto& [a, b] : blockLines) facts >> kind >> a.x >> a.y >> b.x >> b.y;

    Import(ReadFile(dxf));
    ASSERT_TRUE(q.errors.empty());
    // The block's lines, expanded from the reference seen from below.
    const std::vector<MetaItem> lines = ItemsOfKind(q.drawingItems, MetaItemKind::Line);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(lines[i].First().x, blockLines[i].first.x, 1e-6);
        EXPECT_NEAR(lines[i].First().y, blockLines[i].first.y, 1e-6);
        EXPECT_NEAR(lines[i].Point(meta::LineEndX).x, blockLines[i].second.x, 1e-6);
        EXPECT_NEAR(lines[i].Point(meta::LineEndX).y, blockLines[i].second.y, 1e-6);
    }
    // The tilted circle: its centre projected, and the drawing marked as having 3D.
    const std::vector<MetaItem> circles = ItemsOfKind(q.drawingItems, MetaItemKind::Circle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0].First().x, tilted.x, 1e-6);
    EXPECT_NEAR(circles[0].First().y, tilted.y, 1e-6);
    EXPECT_TRUE(q.threeD);
    const std::vector<MetaItem> arcs = ItemsOfKind(q.drawingItems, MetaItemKind::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    const MetaItem& arc = arcs[0];
    EXPECT_NEAR(arc.First().x, cx, 1e-6);
    EXPECT_NEAR(arc.First().y, cy, 1e-6);
    // Counter-clockwise from where ezdxf's arc ends to where it starts.
    auto at = [&](double degrees) {
        return RealPoint{cx + radius * std::cos(DegToRad(degrees)),
                         cy + radius * std::sin(DegToRad(degrees))};
    };
    // Mirroring reverses the sense of rotation while the item keeps running counter-clockwise, so
    // start and end change places. Points are compared, not angles, so 0 and 360 degrees count as
    // the same.
    EXPECT_NEAR(at(arc.Real(meta::StartAngle)).x, ex, 1e-6);
    EXPECT_NEAR(at(arc.Real(meta::StartAngle)).y, ey, 1e-6);
    EXPECT_NEAR(at(arc.Real(meta::EndAngle)).x, sx, 1e-6);
    EXPECT_NEAR(at(arc.Real(meta::EndAngle)).y, sy, 1e-6);

    // The three vertices give one straight segment, between the first two, and one arc segment.
    // First() is the starting point for the straight one but the centre for the arc, hence the
    // different expected values.
    const std::vector<MetaItem> straight =
        ItemsOfKind(q.drawingItems, MetaItemKind::StraightSegment);
    const std::vector<MetaItem> bulged = ItemsOfKind(q.drawingItems, MetaItemKind::ArcSegment);
    ASSERT_EQ(straight.size(), 1u);
    ASSERT_EQ(bulged.size(), 1u);
    EXPECT_NEAR(straight[0].First().x, vertices[0].x, 1e-6);
    EXPECT_NEAR(straight[0].Point(meta::SegmentEndX).x, vertices[1].x, 1e-6);
    EXPECT_NEAR(straight[0].Point(meta::SegmentEndX).y, vertices[1].y, 1e-6);
    EXPECT_NEAR(bulged[0].First().x, bulgeCentre.x, 1e-6);
    EXPECT_NEAR(bulged[0].First().y, bulgeCentre.y, 1e-6);
}

// With the extrusion 0, 0, -1 the x axis of the entity's own plane points the other way in the
// world: x changes its sign and y stays. TEXT and SOLID give their points in that plane, so both
// have to be converted.
TEST_F(ModernDxfTest, TextsAndSolidsSeenFromBelowAreMirrored) {
    const auto below = std::pair<int, std::string>{230, "-1"};
    Import(ModernFile(
        "", Groups({{0, "TEXT"}, {10, "10"}, {20, "20"}, {40, "5"},    {1, "AB"}, {50, "30"},
                    {210, "0"},  {220, "0"}, below,      {0, "SOLID"}, {10, "1"}, {20, "2"},
                    {11, "3"},   {21, "4"},  {12, "5"},  {22, "6"},    {13, "7"}, {23, "8"},
                    {210, "0"},  {220, "0"}, below})));
    ASSERT_TRUE(q.errors.empty());
    ASSERT_EQ(q.drawingItems.size(), 2u);
    const MetaItem& text = q.drawingItems[0];
    EXPECT_EQ(text.First().x, -10.0);
    EXPECT_EQ(text.First().y, 20.0);
    // Written backwards along -30 degrees.
    EXPECT_NEAR(std::fmod(text.Real(meta::TextRotation) + 360.0, 360.0), 330.0, 1e-9);
    // The direction of 30 degrees turns into 150 when x is negated. Read backwards that is 150 +
    // 180 = 330, and the flag tells the output to draw the letters mirrored. Rotation and flag
    // belong together: either one alone would give a different picture.
    EXPECT_EQ(text.Byte(meta::Mirrored), 1);
    const MetaItem& solid = q.drawingItems[1];
    // The corners keep the order of the groups: 11 is the second and 13 the fourth, so 3 becomes
    // -3 and 7 becomes -7.
    EXPECT_EQ(solid.Point(meta::Corner2X).x, -3.0);
    EXPECT_EQ(solid.Point(meta::Corner4X).x, -7.0);
    EXPECT_EQ(solid.Point(meta::Corner4X).y, 8.0);
}

// The counts cover blocks as well as entities: one POINT lies in B, although nothing inserts B,
// and one in the drawing. Of the four IMAGE entities the one in paper space does not count. ATTDEF
// is left out without being named.
TEST_F(ModernDxfTest, TheEndNamesWhatWasNotTakenOver) {
    const std::string blocks =
        ModelBlock("B", Groups({{0, "POINT"}, {10, "1"}, {20, "1"}, {0, "ATTDEF"}, {2, "TAG"}}));
    const std::string entities = Groups({{0, "IMAGE"},
                                         {10, "1"},
                                         {0, "WIPEOUT"},
                                         {10, "1"},
                                         {0, "IMAGE"},
                                         {10, "1"},
                                         {0, "POINT"},
                                         {10, "1"},
                                         {0, "IMAGE"},
                                         {67, "1"},
                                         {0, "IMAGE"},
                                         {10, "1"},
                                         {0, "LINE"},
                                         {10, "0"},
                                         {11, "5"}});
    Import(ModernFile(blocks, entities));
    ASSERT_TRUE(q.errors.empty());
    // The full line has 45 characters. Limited to 40, as below, it has to lose its last entry as a
    // whole, and with the dots in its place it has 39.
    EXPECT_EQ(Cp437ToUtf8(q.notTakenOver), "nicht übernommen: 3 IMAGE, 2 POINT, 1 WIPEOUT");
    // Cut at a whole entry when the window is narrow.
    EXPECT_EQ(Cp437ToUtf8(DxfImport().losses.Line(40)), "nicht übernommen: 3 IMAGE, 2 POINT, ...");

    // The losses of the first import must not reach the second. A drawing taken over completely
    // gives an empty text, not a line with a count of zero.
    Fresh();
    Import(ModernFile("", LineEntity(0, 0, 5, 5)));
    EXPECT_TRUE(q.finished);
    EXPECT_EQ(q.notTakenOver, "");
}

// A cap reached is named on the end line; braces, however deep, use up no text.
TEST_F(ModernDxfTest, CapsAreNamedAndDeepBracesKeepTheirText) {
    // The count in group 93 matches the loop, which runs from 0 to 10000 inclusive. Each edge
    // starts where the one before it ended: edge 0 goes from (0, 0) to (1, 1000) and edge 1 from
    // there to (2, 0), so the path is one unbroken zigzag.
    std::string edges = Groups({{92, "1"}, {93, "10001"}});
    for (int k = 0; k <= 10000; ++k)
        edges += Groups({{72, "1"},
                         {10, std::to_string(k)},
                         {20, k % 2 == 0 ? "0" : "1000"},
                         {11, std::to_string(k + 1)},
                         {21, k % 2 == 0 ? "1000" : "0"}});
    const std::string hatch =
        Entity("HATCH", "AcDbHatch", {{2, "SOLID"}, {70, "0"}, {71, "0"}, {91, "1"}}) + edges +
        Groups({{75, "1"}, {76, "1"}, {98, "0"}});
    // Written as a DXF writer does: groups 3 of 250 characters, the rest in group 1.
    const std::string nested = std::string(12000, '{') + "Tiefe" + std::string(12000, '}');
    std::string mtext = Entity("MTEXT", "AcDbMText", {{10, "0"}, {20, "0"}, {40, "10"}});
    for (size_t at = 0; at < nested.size(); at += 250)
        mtext += Groups({{3, nested.substr(at, 250)}});
    mtext += Groups({{1, "\\{x\\}"}});
    // 600 lines, where an MTEXT keeps 500.
    std::string paragraphs;
    // 600 times three characters are 1800. Pieces of 250 do not fit the pattern of three, so some
    // groups end between the backslash and its P; the groups have to be joined before the codes
    // are read, or those breaks would be lost.
    for (int k = 0; k < 600; ++k) paragraphs += "a\\P";
    std::string manyLines = Entity("MTEXT", "AcDbMText", {{10, "0"}, {20, "0"}, {40, "10"}});
    // Stops while a rest remains: seven pieces cover 1750 characters, and the last 50 go into
    // group 1. Group 1 closes the text, so it has to come after all the groups 3.
    for (size_t at = 0; at + 250 < paragraphs.size(); at += 250)
        manyLines += Groups({{3, paragraphs.substr(at, 250)}});
    manyLines += Groups({{1, paragraphs.substr(paragraphs.size() / 250 * 250)}});
    // The order matters to the check at the end: the text with the deep braces comes last, so
    // back() finds it. It is not among the shortened ones either; the single MTEXT named is the
    // one with 600 lines.
    Import(ModernFile("", hatch + manyLines + mtext));
    ASSERT_TRUE(q.errors.empty());
    EXPECT_EQ(Cp437ToUtf8(q.notTakenOver),
              "nicht übernommen: 1 HATCH (gekürzt), 1 MTEXT (gekürzt)");
    ASSERT_FALSE(q.drawingItems.empty());
    const MetaItem& text = q.drawingItems.back();
    ASSERT_EQ(text.Kind(), MetaItemKind::Text);
    EXPECT_EQ(text.Text(meta::TextPiece, meta::TextPieceCapacity), "Tiefe{x}");
}

// Covers the two ways a SPLINE can be given, by control points with knots or by fit points alone,
// and then the limit on the number of lines. The quarter circle is used because its true course is
// known: every point lies 100 from the origin.
TEST_F(ModernDxfTest, SplinesBecomeLinesWithinTheirTolerance) {
    // A quarter circle of radius 100 as a rational spline of degree 2.
    const std::string weight = std::to_string(std::sqrt(0.5));
    Import(ModernFile("", Entity("SPLINE", "AcDbSpline",
                                 {{70, "12"},
                                  {71, "2"},
                                  {72, "6"},
                                  {73, "3"},
                                  {40, "0"},
                                  {40, "0"},
                                  {40, "0"},
                                  {40, "1"},
                                  {40, "1"},
                                  {40, "1"},
                                  {41, "1"},
                                  {41, weight},
                                  {41, "1"},
                                  {10, "100"},
                                  {20, "0"},
                                  {10, "100"},
                                  {20, "100"},
                                  {10, "0"},
                                  {20, "100"}})));
    ASSERT_TRUE(q.errors.empty());
    const std::vector<MetaItem>& lines = q.drawingItems;
    ASSERT_GE(lines.size(), 8u);
    EXPECT_LE(lines.size(), 1000u);
    // A thousandth of the diagonal of the box around the control points, 100 by 100: about 0.141.
    // A chord's middle is where it lies furthest inside the arc, so measuring there is enough.
    const double tolerance = 0.001 * std::sqrt(2.0) * 100;
    for (const MetaItem& l : lines) {
        ASSERT_EQ(l.Kind(), MetaItemKind::Line);
        const RealPoint a = l.First(), b = l.Point(meta::LineEndX);
        EXPECT_NEAR(Hypot(a.x, a.y), 100, 1e-4);  // the weight has six decimals
        // The middle of each chord lies within the tolerance of the arc.
        EXPECT_LT(100 - Hypot((a.x + b.x) / 2, (a.y + b.y) / 2), tolerance);
    }
    // The first and the last knot are each given three times, so a curve of degree 2 begins and
    // ends exactly in its outer control points. The rounded weight has no influence there, which
    // allows the tight tolerance.
    EXPECT_NEAR(lines.front().First().x, 100, 1e-9);
    EXPECT_NEAR(lines.back().Point(meta::LineEndX).y, 100, 1e-9);

    // Fit points only: the curve runs through every one of them.
    Fresh();
    Import(ModernFile("", Entity("SPLINE", "AcDbSpline",
                                 {{71, "3"},
                                  {74, "4"},
                                  {11, "0"},
                                  {21, "0"},
                                  {11, "100"},
                                  {21, "80"},
                                  {11, "200"},
                                  {21, "20"},
                                  {11, "300"},
                                  {21, "90"}})));
    ASSERT_TRUE(q.errors.empty());
    // The fourth fit point is left out because only the starting points of the lines are searched,
    // and (300, 90) is where the last line ends.
    for (const RealPoint fit : {RealPoint{0, 0}, RealPoint{100, 80}, RealPoint{200, 20}}) {
        bool met = false;
        for (const MetaItem& l : q.drawingItems) met = met || PointDistance(l.First(), fit) < 1e-9;
        EXPECT_TRUE(met) << fit.x;
    }

    // A hostile spline of 5000 zigzag control points: at most 1000 lines.
    Fresh();
    // 5000 control points of degree 3 need 5000 + 3 + 1 = 5004 knots, so the data is consistent
    // and it is its size alone that is tested.
    std::string groups = Groups({{0, "SPLINE"}, {71, "3"}});
    for (int k = 0; k < 5004; ++k) groups += Groups({{40, std::to_string(k)}});
    for (int k = 0; k < 5000; ++k)
        groups += Groups({{10, std::to_string(k)}, {20, k % 2 == 0 ? "0" : "1000"}});
    Import(ModernFile("", groups));
    ASSERT_TRUE(q.errors.empty());
    // The lower bound makes sure that the limit coarsens the curve and does not throw it away.
    EXPECT_GT(q.drawingItems.size(), 100u);
    EXPECT_LE(q.drawingItems.size(), 1000u);
}

TEST_F(ModernDxfTest, HatchesFillTheirBoundariesOrDrawThem) {
    // Builds a HATCH around the given paths; count must agree with their number. A point in groups
    // 10 and 20 stands before the paths and another, the seed point, behind them. Neither may be
    // taken for a corner of the boundary.
    auto hatch = [](const char* solid, const std::string& paths, const char* count) {
        return Entity("HATCH", "AcDbHatch",
                      {{10, "0"},
                       {20, "0"},
                       {30, "0"},
                       {210, "0"},
                       {220, "0"},
                       {230, "1"},
                       {2, "SOLID"},
                       {70, solid},
                       {71, "0"},
                       {91, count}}) +
               paths + Groups({{75, "1"}, {76, "1"}, {98, "1"}, {10, "5"}, {20, "5"}});
    };
    // A rectangle as a polyline path: one solid, the import's filled rectangle.
    const std::string rectangle = Groups({{92, "7"},
                                          {72, "0"},
                                          {73, "1"},
                                          {93, "4"},
                                          {10, "0"},
                                          {20, "0"},
                                          {10, "100"},
                                          {20, "0"},
                                          {10, "100"},
                                          {20, "50"},
                                          {10, "0"},
                                          {20, "50"},
                                          {97, "0"}});
    Import(ModernFile("", hatch("1", rectangle, "1")));
    ASSERT_TRUE(q.errors.empty());
    ASSERT_EQ(q.drawingItems.size(), 1u);
    EXPECT_EQ(q.drawingItems[0].Kind(), MetaItemKind::Solid);
    const std::vector<DrawingRecord> r = ElementRecords(out + "/TEST.BLD");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ElementType(), ElementType::Rectangle);

    // An L of line edges: solids that cover exactly its area.
    const RealPoint l[] = {{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 300}, {0, 300}};
    // In an edge path group 72 gives the kind of edge: 1 a line, 2 an arc, 3 an elliptic arc. In
    // the polyline path above, the same code only says whether there are bulges. The flags in
    // group 92 have to be looked at first.
    std::string edges = Groups({{92, "1"}, {93, "6"}});
    // The remainder leads the sixth edge from (0, 300) back to (0, 0) and so closes the outline.
    for (int i = 0; i < 6; ++i) {
        const RealPoint a = l[i], b = l[(i + 1) % 6];
        edges += Groups({{72, "1"},
                         {10, std::to_string(a.x)},
                         {20, std::to_string(a.y)},
                         {11, std::to_string(b.x)},
                         {21, std::to_string(b.y)}});
    }
    edges += Groups({{97, "0"}});
    Fresh();
    Import(ModernFile("", hatch("1", edges, "1")));
    ASSERT_TRUE(q.errors.empty());
    // Sums the triangles' areas without their sign, so their sense of rotation does not matter.
    // The L measures 20000 + 20000 = 40000; overlapping triangles would raise the sum, and a gap
    // would lower it.
    double area = 0;
    for (const MetaItem& s : q.drawingItems) {
        ASSERT_EQ(s.Kind(), MetaItemKind::Solid);
        ASSERT_EQ(s.Byte(meta::CornerCount), 3);
        const RealPoint a = s.First(), b = s.Point(meta::Corner2X), c = s.Point(meta::Corner3X);
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    EXPECT_NEAR(area, 200 * 100 + 100 * 200, 1e-6);

    // A pattern: the boundary as lines. Half a circle (an arc edge, clockwise) and half an
    // ellipse (an elliptic edge), each closed by a line: every point on the curve or on
    // its diameter.
    struct Half {
        const char* name;
        double rx, ry;
        std::string edge;
    };
    // Both curves have to end up above the x axis. The arc runs clockwise, so its angles count
    // clockwise as well: 270 stands for 90 in the usual sense, the point (0, 50). Taken as
    // ordinary angles, 180 to 360 would be the lower half. The ellipse runs counter-clockwise from
    // 0 to 180.
    const Half halves[] = {
        {"arc", 50, 50,
         Groups(
             {{72, "2"}, {10, "0"}, {20, "0"}, {40, "50"}, {50, "180"}, {51, "360"}, {73, "0"}})},
        {"ellipse", 100, 50,
         Groups({{72, "3"},
                 {10, "0"},
                 {20, "0"},
                 {11, "100"},
                 {21, "0"},
                 {40, "0.5"},
                 {50, "0"},
                 {51, "180"},
                 {73, "1"}})},
    };
    for (const Half& h : halves) {
        SCOPED_TRACE(h.name);
        const std::string path = Groups({{92, "1"}, {93, "2"}}) + h.edge +
                                 Groups({{72, "1"},
                                         {10, std::to_string(-h.rx)},
                                         {20, "0"},
                                         {11, std::to_string(h.rx)},
                                         {21, "0"},
                                         {97, "0"}});
        Fresh();
        Import(ModernFile("", hatch("0", path, "1")));
        ASSERT_TRUE(q.errors.empty());
        // The closing line is only one item, so at least ten prove that the curve was divided and
        // not replaced by a single chord.
        ASSERT_GE(q.drawingItems.size(), 10u);
        for (const MetaItem& line : q.drawingItems) {
            ASSERT_EQ(line.Kind(), MetaItemKind::Line);
            const RealPoint p = line.First();
            // Puts the starting point into the equation of the ellipse, which gives 1 on the
            // curve; for the arc both radii are equal. The check of p.y further down rejects the
            // wrong half, which would satisfy the equation just as well.
            const double onCurve = (p.x / h.rx) * (p.x / h.rx) + (p.y / h.ry) * (p.y / h.ry);
            EXPECT_TRUE(std::fabs(onCurve - 1) < 1e-6 || std::fabs(p.y) < 1e-9) << p.x;
            EXPECT_GE(p.y, -1e-9);
        }
    }

    // The angles of an elliptic edge are true angles: 45 degrees ends on the diagonal.
    const double d = std::sqrt(2000.0);
    // The half axes are 100 and 50, and d is about 44.72: 2000/10000 + 2000/2500 = 0.2 + 0.8 = 1,
    // so (d, d) lies on the ellipse. Taken as a parameter, 45 degrees would end at about (70.7,
    // 35.4), off the diagonal.
    const std::string wedge = Groups({{92, "1"},
                                      {93, "2"},
                                      {72, "3"},
                                      {10, "0"},
                                      {20, "0"},
                                      {11, "100"},
                                      {21, "0"},
                                      {40, "0.5"},
                                      {50, "0"},
                                      {51, "45"},
                                      {73, "1"},
                                      {72, "1"},
                                      {10, std::to_string(d)},
                                      {20, std::to_string(d)},
                                      {11, "0"},
                                      {21, "0"},
                                      {97, "0"}});
    Fresh();
    Import(ModernFile("", hatch("0", wedge, "1")));
    ASSERT_TRUE(q.errors.empty());
    // Looks at the ends of lines only. The closing edge starts in (d, d) and ends at the origin,
    // so a match has to come from the elliptic edge.
    bool onDiagonal = false;
    for (const MetaItem& line : q.drawingItems)
        onDiagonal = onDiagonal || PointDistance(line.Point(meta::LineEndX), {d, d}) < 1e-5;
    EXPECT_TRUE(onDiagonal);

    // A hostile hatch of 5000 paths keeps to the cap of paths.
    std::string many;
    // Each path is a single line at a height of its own, so the number of items shows how many
    // paths were taken. Without the cap there would be 5000.
    for (int i = 0; i < 5000; ++i)
        many += Groups({{92, "1"},
                        {93, "1"},
                        {72, "1"},
                        {10, "0"},
                        {20, std::to_string(i)},
                        {11, "10"},
                        {21, std::to_string(i)}});
    Fresh();
    Import(ModernFile("", hatch("0", many, "5000")));
    ASSERT_TRUE(q.errors.empty());
    EXPECT_LE(q.drawingItems.size(), MaxHatchPaths);
}

TEST_F(ModernDxfTest, FacesAndOldThreeDLinesGiveTheirVisibleEdges) {
    Import(ModernFile(
        "", Groups({{0, "3DFACE"}, {8, "0"},  {10, "0"},   {20, "0"},   {30, "0"}, {11, "100"},
                    {21, "0"},     {31, "0"}, {12, "100"}, {22, "100"}, {32, "0"}, {13, "0"},
                    {23, "100"},   {33, "0"}, {70, "2"},  // the second edge invisible
                    {0, "3DFACE"}, {10, "0"}, {20, "0"},   {11, "50"},  {21, "0"}, {12, "0"},
                    {22, "50"},    {13, "0"}, {23, "50"},  // a triangle
                    {0, "3DLINE"}, {10, "1"}, {20, "2"},   {11, "3"},   {21, "4"}})));
    ASSERT_TRUE(q.errors.empty());
    // The first face has four edges less the one that group 70 hides. The second repeats its third
    // corner as the fourth, so the edge between them has no length and three remain. The 3DLINE
    // adds one.
    EXPECT_EQ(q.drawingItems.size(), 3u + 3u + 1u);
    for (const MetaItem& line : q.drawingItems) {
        EXPECT_EQ(line.Kind(), MetaItemKind::Line);
        // Not the invisible edge from (100, 0) to (100, 100).
        EXPECT_FALSE(line.First().x == 100 && line.Point(meta::LineEndX).x == 100);
    }
    // Every corner at z = 0: the faces lie flat, no 3D notice.
    EXPECT_FALSE(q.threeD);
}

}  // namespace
}  // namespace hp::test
