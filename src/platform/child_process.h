#pragma once
// Runs another program as a child process: an argument list (no shell), a time limit and
// a limit of its data memory, standard input and output on /dev/null, and the first line
// of its standard error kept (bounded; the rest is read and dropped, so the child never
// blocks on a full pipe).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hp {

struct ChildLimits {
    int seconds = 60;                 // killed (SIGKILL) when it runs longer
    uint64_t dataBytes = 3ull << 30;  // RLIMIT_DATA; 0: none
};

struct ChildResult {
    bool started = false;  // false: the program could not be run (startError holds errno)
    int startError = 0;
    bool timedOut = false;
    int exitStatus = -1;    // when it exited
    int signal = 0;         // when a signal ended it (also after a time-out: SIGKILL)
    std::string firstLine;  // of its standard error, without the line end, at most 240 bytes
};

// argv[0] is looked up in PATH when it holds no "/". environment: variables set for the
// child on top of this process's environment.
ChildResult RunChildProcess(const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& environment,
                            const ChildLimits& limits = {});

}  // namespace hp
