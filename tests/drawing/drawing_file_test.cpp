/*
 * Tests reading and writing of drawing files at the level of whole records. On the reading side,
 * files built from raw records are opened, their header is read and their elements are walked,
 * with truncated, empty and failing files among them. On the writing side, new files are created,
 * given their prologue, and finished or closed. Both sides report through the shared IoOk and
 * IoCode state, and the header and prologue pass through the one global installation record, so
 * the fixture resets that state before each test.
 */
#include "drawing/drawing_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/config.h"
#include "frame/errors.h"
#include "platform/files.h"
#include "platform/system.h"
#include "program/modules.h"
#include "support/test_support.h"

namespace hp {
namespace {

DrawingRecord Element(uint8_t type, uint16_t status = 0, int16_t x = 0) {
    DrawingRecord r;
    r.SetStatus(status);
    r.SetElementType(type);
    r.SetX(x);
    return r;
}

// Joins the records without separators, so record n starts at byte n * RecordSize. The first one
// given takes the header's place and is not walked as an element.
std::string Bytes(const std::vector<DrawingRecord>& records) {
    std::string s;
    for (const DrawingRecord& r : records) s.append(r.bytes.begin(), r.bytes.end());
    return s;
}

class DrawingFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetThroughDrawing(); }
    // Faults are global and would otherwise reach into the next test when an assertion ends this
    // one early.
    void TearDown() override { ClearFaults(); }

    // Opens a file of the given contents.
    void OpenWith(const std::string& name, const std::string& contents) {
        path_ = dir_.Write(name, contents);
        OpenDrawingFile(file_, path_, files_);
        ASSERT_TRUE(IoOk()) << IoCode();
    }

    // The element types the walk hands over.
    std::vector<int> Walk(bool* completed, MacroRefs refs = MacroRefs::Include) {
        // The action here returns true throughout, so a false result in completed comes from
        // reading and not from a stop by the action.
        std::vector<int> seen;
        *completed = ForEachElement(
            file_,
            [&](const DrawingRecord& r) {
                seen.push_back(r.ElementType());
                return true;
            },
            refs);
        return seen;
    }

    test::TempDir dir_;
    std::string path_;
    DrawingFile file_;
    UnattendedFileQuestions files_;
};

TEST_F(DrawingFileTest, HeaderOnlyFileYieldsNothingAndSucceeds) {
    DrawingRecord header;
    // Bytes 1 to 37 differ from each other and from zero, so a shifted or partial copy shows up.
    for (size_t i = 0; i < RecordSize; ++i) header.bytes[i] = static_cast<uint8_t>(i + 1);
    OpenWith("HEADER.BLD", Bytes({header}));
    TheInstallInfo().bytes[37] = 0xAA;
    ASSERT_TRUE(ReadHeader(file_));
    for (size_t i = 0; i < RecordSize; ++i) EXPECT_EQ(TheInstallInfo().bytes[i], i + 1) << i;
    EXPECT_EQ(TheInstallInfo().bytes[37], 0xAA);  // only the first 37 bytes

    bool completed = false;
    EXPECT_TRUE(Walk(&completed).empty());
    EXPECT_TRUE(completed);
}

TEST_F(DrawingFileTest, OnlyElementsReachTheAction) {
    // The header record is itself a valid line element: if the walk began at record 0, an extra
    // line would lead the result.
    std::vector<DrawingRecord> records = {Element(ElementType::Line)};  // the header
    for (int t = 0; t <= 16; ++t) records.push_back(Element(static_cast<uint8_t>(t)));
    records.push_back(Element(ElementType::Line, 1));       // status != 0
    records.push_back(Element(ElementType::Line, 0xFFFF));  // status != 0
    records.push_back(Element(17));
    records.push_back(Element(ElementType::DateStamp));
    records.push_back(Element(255));
    OpenWith("FILTER.BLD", Bytes(records));

    bool completed = false;
    std::vector<int> all;
    for (int t = 0; t <= 16; ++t) all.push_back(t);
    EXPECT_EQ(Walk(&completed), all);
    EXPECT_TRUE(completed);

    std::vector<int> noRefs;
    for (int t = 0; t <= 16; ++t)
        if (t != ElementType::MacroRef) noRefs.push_back(t);
    EXPECT_EQ(Walk(&completed, MacroRefs::Skip), noRefs);
    EXPECT_TRUE(completed);
}

TEST_F(DrawingFileTest, ManyRecordsArriveInOrder) {
    std::vector<DrawingRecord> records = {DrawingRecord{}};
    for (int i = 0; i < 1000; ++i) records.push_back(Element(ElementType::Line, 0, int16_t(i)));
    OpenWith("MANY.BLD", Bytes(records));
    int next = 0;
    bool inOrder = true;
    EXPECT_TRUE(ForEachElement(file_, [&](const DrawingRecord& r) {
        // After the first mismatch the && no longer evaluates next++, so the count stops too and
        // the check for 1000 also fails.
        inOrder = inOrder && r.X() == next++;
        return true;
    }));
    EXPECT_EQ(next, 1000);
    EXPECT_TRUE(inOrder);
}

TEST_F(DrawingFileTest, ReadErrorsAndAbortsEndTheWalkWithFalse) {
    // Four records: the header and three elements.
    const std::string three = Bytes({DrawingRecord{}, Element(3), Element(4), Element(5)});

    // A truncated last record: the complete ones arrive, the result is false.
    OpenWith("SHORT.BLD", three + std::string(10, '\0'));
    bool completed = true;
    EXPECT_EQ(Walk(&completed), (std::vector<int>{3, 4, 5}));
    EXPECT_FALSE(completed);
    // The same file_ is opened again for the next case.
    file_.file.Close();

    // The action asks to stop.
    OpenWith("ABORT.BLD", three);
    int calls = 0;
    // The first call gives 1 < 2 and goes on, the second 2 < 2 and stops, so the third element is
    // never handed over.
    EXPECT_FALSE(ForEachElement(file_, [&](const DrawingRecord&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    file_.file.Close();

    // A failing read.
    OpenWith("FAULT.BLD", three);
    // No count is given here: the fault has to last through both the header read and the walk
    // below.
    InjectFault(FileOp::Read, "FAULT.BLD", 154);
    EXPECT_FALSE(ReadHeader(file_));
    EXPECT_TRUE(Walk(&completed).empty());
    EXPECT_FALSE(completed);
    file_.file.Close();
    ClearFaults();

    // An empty file has no header and no record 1; the header template stays.
    OpenWith("EMPTY.BLD", "");
    TheInstallInfo().bytes[0] = 0x42;
    EXPECT_FALSE(ReadHeader(file_));
    EXPECT_EQ(TheInstallInfo().bytes[0], 0x42);
    EXPECT_TRUE(Walk(&completed).empty());
    EXPECT_FALSE(completed);
}

TEST_F(DrawingFileTest, WriteFailureLatchesAndStopsAllLaterWrites) {
    const std::string path = dir_.File("LATCH.BLD");
    CreateDrawingFile(file_, path, files_);
    ASSERT_TRUE(IoOk());
    WriteRecord(file_, Element(3, 0, 1));
    EXPECT_TRUE(IoOk());
    InjectFault(FileOp::Write, "LATCH.BLD", 101, 1);  // one failing write
    WriteRecord(file_, Element(3, 0, 2));
    EXPECT_FALSE(IoOk());
    EXPECT_EQ(IoCode(), 101);
    WriteRecord(file_, Element(3, 0, 3));  // the disk would take it now; still skipped
    WriteRecord(file_, Element(3, 0, 4));
    EXPECT_FALSE(IoOk());
    EXPECT_EQ(IoCode(), 101);
    EXPECT_EQ(file_.file.Close(), 0);
    // Only the record written before the fault is in the file; neither the failed one nor the two
    // after it left any bytes.
    EXPECT_EQ(test::ReadFile(path), Bytes({Element(3, 0, 1)}));
}

TEST_F(DrawingFileTest, FailedNewFileLeavesTheOldFileAlone) {
    const std::string path = dir_.Write("OLD.BLD", Bytes({Element(9)}));
    CreateDrawingFile(file_, path, files_);
    ASSERT_TRUE(IoOk());
    InjectFault(FileOp::Write, "OLD.BLD", 101, 1);
    WriteDrawingPrologue(file_);
    EXPECT_FALSE(FinishNewDrawingFile(file_, files_));
    EXPECT_EQ(IoCode(), 101);
    // The prologue's write failed, so the old single record must still be there under the same
    // name.
    EXPECT_EQ(test::ReadFile(path), Bytes({Element(9)}));

    // The 101 is still latched and would make the writes below be skipped.
    ResetErrorState();
    CreateDrawingFile(file_, path, files_);
    WriteDrawingPrologue(file_);
    WriteRecord(file_, Element(3));
    EXPECT_TRUE(FinishNewDrawingFile(file_, files_));
    // Five prologue records (header, three setups, date) and one element.
    EXPECT_EQ(test::ReadFile(path).size(), 6 * RecordSize);
}

TEST_F(DrawingFileTest, PrologueFromTheInstallationRecord) {
    InstallInfo& info = TheInstallInfo();
    // A step of 7 repeats only after 256 bytes, so a block copied from a wrong offset nearby is
    // noticed. Bytes 4 and 5 become 31 and 38, unlike the marks 0x03 and 0x05 expected in the
    // file.
    for (size_t i = 0; i < InstallInfoSize; ++i) info.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // Kept because writing the prologue changes the installation record itself.
    const InstallInfo before = info;

    const std::string path = dir_.File("NEU.BLD");
    CreateDrawingFile(file_, path, files_);
    ASSERT_TRUE(IoOk());
    const DateTime now = CurrentDateTime();
    WriteDrawingPrologue(file_);
    ASSERT_TRUE(IoOk());
    CloseDrawingFile(file_, files_);
    const std::string bytes = test::ReadFile(path);
    ASSERT_EQ(bytes.size(), 5 * RecordSize);
    auto at = [&](size_t record, size_t i) {
        return static_cast<uint8_t>(bytes[record * RecordSize + i]);
    };

    for (size_t i = 0; i < RecordSize; ++i) {
        // Bytes 4 and 5 are fixed marks in the file; the rest of the header comes from the start
        // of the installation record.
        const uint8_t header = i == 4 ? 0x03 : i == 5 ? 0x05 : before.bytes[i];
        EXPECT_EQ(at(0, i), header) << "header byte " << i;
        EXPECT_EQ(at(1, i), before.bytes[980 + i]) << "setup 1 byte " << i;
        // Bytes 11 to 18 of this block are 1028 to 1035 of the installation record, as 1017 + 11 =
        // 1028: four bytes all set, then four cleared.
        const uint8_t setup2 = i >= 11 && i <= 14   ? 0xFF
                               : i >= 15 && i <= 18 ? 0x00
                                                    : before.bytes[1017 + i];
        EXPECT_EQ(at(2, i), setup2) << "setup 2 byte " << i;
        EXPECT_EQ(at(3, i), before.bytes[1054 + i]) << "setup 3 byte " << i;
    }
    // The level sets are set in the installation record too; its header keeps its mark.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(info.bytes[1028 + i], 0xFF);
        EXPECT_EQ(info.bytes[1032 + i], 0x00);
    }
    // Still 31 here, although the file's header has 0x03 in this place.
    EXPECT_EQ(info.bytes[4], before.bytes[4]);

    // The date record: type 21, two equal stamps of now, zeros elsewhere.
    DrawingRecord date;
    for (size_t i = 0; i < RecordSize; ++i) date.bytes[i] = at(4, i);
    EXPECT_EQ(date.ElementType(), ElementType::DateStamp);
    const DateStamp a = date.DateStampAt(0), b = date.DateStampAt(1);
    EXPECT_EQ(a.year, now.year);
    EXPECT_EQ(a.month, now.month);
    EXPECT_EQ(a.day, now.day);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    // Byte 10 is exempt from the zero check, and bytes 15 to 34 are left to the stamp comparisons
    // above.
    for (size_t i = 0; i < 15; ++i)
        if (i != 10) {
            EXPECT_EQ(date.bytes[i], 0) << i;
        }
    EXPECT_EQ(date.bytes[35], 0);
    EXPECT_EQ(date.bytes[36], 0);
}

}  // namespace
}  // namespace hp
