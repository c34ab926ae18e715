/*
 * Checks that DirectoryGuard brings the working directory back after a normal scope end and after
 * an exception, and that a failed return ends the program with status 12. Each test runs inside
 * its own temporary directory.
 */
#include "platform/directory_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "platform/program_end.h"
#include "support/test_support.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

class DirectoryGuardTest : public ::testing::Test {
  protected:
    void TearDown() override {
        ClearFaults();
        ResetProgramEnd();
    }
    test::TempDir tmp;
    // Declared after tmp because it needs its path; being destroyed first, it goes before the
    // directory does.
    test::ScopedCwd cwd{tmp.Path()};
};

TEST_F(DirectoryGuardTest, ComesBackHoweverTheLookEnds) {
    tmp.MakeDir("sub");
    {
        DirectoryGuard back;
        ASSERT_TRUE(back.Enter("sub"));
        EXPECT_TRUE(fs::equivalent(fs::current_path(), tmp.File("sub")));
    }
    EXPECT_TRUE(fs::equivalent(fs::current_path(), tmp.Path()));
    try {
        DirectoryGuard back;
        ASSERT_TRUE(back.Enter("sub"));
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(fs::equivalent(fs::current_path(), tmp.Path()));
    // A directory that cannot be entered changes nothing and needs no way back.
    DirectoryGuard back;
    EXPECT_FALSE(back.Enter("none"));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), tmp.Path()));
}

TEST_F(DirectoryGuardTest, NoWayBackIsFatal12) {
    tmp.MakeDir("sub");
    const std::string base = fs::path(tmp.Path()).filename().string();
    // The suffix is the start directory's name, so entering "sub" is unaffected and the change
    // back fails.
    InjectFault(FileOp::ChangeDir, base, 5, 1);
    try {
        DirectoryGuard back;
        ASSERT_TRUE(back.Enter("sub"));
        back.Back();
        ADD_FAILURE() << "no program end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 12);
    }
    // The start that could not be named: entering elsewhere cannot be undone.
    InjectFault(FileOp::CurrentDir, "", 152, 1);
    try {
        DirectoryGuard back;
        EXPECT_FALSE(back.Named());
        // An absolute path, so that it works wherever the failed return above left the working
        // directory.
        ASSERT_TRUE(back.Enter(tmp.File("sub")));
        back.Back();
        ADD_FAILURE() << "no program end";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 12);
    }
}

}  // namespace
}  // namespace hp
