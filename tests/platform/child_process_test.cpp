// A child process with an argument list, a time limit and a data limit; its status, its
// signal and the first line of its standard error, bounded.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace hp::test {
namespace {

TEST(ChildProcess, StatusSignalAndFirstLineOfStandardError) {
    struct Case {
        const char* script;
        int status, signal;
        std::string firstLine;
    } const cases[] = {
        {"echo first >&2; echo second >&2; exit 3", 3, 0, "first"},
        {"exit 0", 0, 0, ""},
        {"echo dying >&2; kill -SEGV $$", -1, 11, "dying"},
        // a long line is cut; a flood of output does not block the child
        {"head -c 2000000 /dev/zero | tr '\\0' x >&2", 0, 0, std::string(240, 'x')},
        // arguments reach it as they are, no shell in between
        {"printf '%s|' \"$0\" >&2", 0, 0, "a b;$(c)|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ChildResult r = RunChildProcess({"sh", "-c", c.script, "a b;$(c)"}, {});
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.firstLine, c.firstLine);
    }
}

TEST(ChildProcess, TimeLimitDataLimitEnvironmentAndMissingProgram) {
    const auto start = std::chrono::steady_clock::now();
    ChildResult r = RunChildProcess({"sleep", "30"}, {}, ChildLimits{1, 0});
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, 9);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // 400 MB where 100 MB are allowed
    r = RunChildProcess({"python3", "-c", "bytearray(400 << 20)"}, {}, ChildLimits{30, 100 << 20});
    ASSERT_TRUE(r.started);
    EXPECT_NE(r.exitStatus, 0);

    r = RunChildProcess({"sh", "-c", "echo \"$HP_CHILD_TEST\" >&2"}, {{"HP_CHILD_TEST", "set"}});
    EXPECT_EQ(r.firstLine, "set");

    for (const char* missing : {"no-such-program-here", "/nonexistent/program"}) {
        r = RunChildProcess({missing}, {});
        EXPECT_FALSE(r.started) << missing;
        EXPECT_EQ(r.startError, ENOENT) << missing;
    }
}

}  // namespace
}  // namespace hp::test
