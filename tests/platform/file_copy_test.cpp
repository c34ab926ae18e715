// Copying between open files, new files kept only when closed, and directories listed
// once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace hp {
namespace {

// The directory is a member, so it exists before SetUp runs and is removed only after TearDown;
// both calls of ResetFiles find it in place.
class FileCopyTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFiles(); }
    void TearDown() override { ResetFiles(); }
    test::TempDir tmp;
};

TEST_F(FileCopyTest, CopyTakesAllBytesTimeAndMode) {
    // The 196625 bytes are 48 buffers of 4096 and a rest of 17, so a copy through the buffer ends
    // with a partly filled one. The pattern repeats only after 256 bytes, which shows up data
    // shifted by less than that.
    std::string data(3 * 65536 + 17, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    const std::string source = tmp.Write("a.bin", data);
    chmod(source.c_str(), 0640);
    // UTIME_OMIT leaves the access time alone. The 5 nanoseconds show whether the copy keeps more
    // than whole seconds.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {981173045, 5}};
    utimensat(AT_FDCWD, source.c_str(), old, 0);

    File in, out;
    ASSERT_EQ(in.Open(source, OpenMode::Read), 0);
    ASSERT_EQ(out.Open(tmp.File("b.bin"), OpenMode::Create), 0);
    char buffer[4096];
    uint64_t bytes = 0;
    ASSERT_EQ(out.CopyFrom(in, buffer, sizeof buffer, &bytes), 0);
    EXPECT_EQ(bytes, data.size());
    EXPECT_EQ(in.Position(), data.size());
    EXPECT_EQ(out.Position(), data.size());
    ASSERT_EQ(out.TakeTimeAndModeOf(in), 0);
    ASSERT_EQ(out.Close(), 0);
    EXPECT_EQ(test::ReadFile(tmp.File("b.bin")), data);
    struct stat st {};
    ASSERT_EQ(stat(tmp.File("b.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 981173045);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
}

TEST_F(FileCopyTest, NewFileIsKeptOnlyWhenClosed) {
    const std::string path = tmp.File("NEU.BLD");
    {
        File f;
        ASSERT_EQ(f.Open(path, OpenMode::CreateNew), 0);
        EXPECT_EQ(f.Write("x", 1), 0);
        f.Discard();
    }
    EXPECT_FALSE(test::Exists(path));
    {
        File f;
        ASSERT_EQ(f.Open(path, OpenMode::CreateNew), 0);
        // The File is still open here, so the new file has to go at the signal itself and not
        // first when f is destroyed at the end of the block.
        RemoveTemporaryFilesFromSignal();  // a signal while it is written
        EXPECT_FALSE(test::Exists(path));
    }
    {
        File f;
        ASSERT_EQ(f.Open(path, OpenMode::CreateNew), 0);
    }  // left without Close
    EXPECT_FALSE(test::Exists(path));
    File f;
    ASSERT_EQ(f.Open(path, OpenMode::CreateNew), 0);
    ASSERT_EQ(f.Write("new", 3), 0);
    ASSERT_EQ(f.Close(), 0);
    // A successful Close ends the file's time as a temporary, so the same call must now leave it
    // alone.
    RemoveTemporaryFilesFromSignal();
    EXPECT_EQ(test::ReadFile(path), "new");
    EXPECT_EQ(f.Open(tmp.File("neu.bld"), OpenMode::CreateNew), 5) << "there in another case";
    EXPECT_EQ(test::ReadFile(path), "new");
}

// Names are found in the listing in any letter case, also those made while it lives;
// names made by others meanwhile are not.
TEST_F(FileCopyTest, KnownDirectoryAnswersFromItsListing) {
    tmp.Write("Alt.Bld", "old");
    // The listing is taken while Alt.Bld is the one file there. NEU.BLD and SUB become known later
    // because File and MakeDirectory create them, while a file written by tmp.Write stays unknown
    // to it.
    const KnownDirectory known(tmp.Path());
    EXPECT_TRUE(known.Holds("ALT.BLD"));
    EXPECT_FALSE(known.Holds("NEU.BLD"));
    File f;
    ASSERT_EQ(f.Open(tmp.File("NEU.BLD"), OpenMode::CreateNew), 0);
    ASSERT_EQ(f.Close(), 0);
    EXPECT_TRUE(known.Holds("neu.bld"));
    ASSERT_EQ(MakeDirectory(tmp.File("SUB")), 0);
    EXPECT_TRUE(known.Holds("sub"));
    EXPECT_EQ(ResolvePath(tmp.File("alt.bld")), tmp.File("Alt.Bld"));
    tmp.Write("fremd.bld", "made by another program");
    EXPECT_FALSE(known.Holds("FREMD.BLD"));
    EXPECT_EQ(ResolvePath(tmp.File("fremd.bld")), tmp.File("fremd.bld")) << "exact names first";
}

}  // namespace
}  // namespace hp
