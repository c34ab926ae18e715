#pragma once
// The program started in batch use, as a shell would: a subcommand and its arguments,
// standard input from /dev/null, what it wrote to stdout and stderr, and its status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hp::test {

inline const std::string kProgram = HP_BINARY_DIR "/hilfsprogramme";

struct CliResult {
    int status = -1;
    std::string out, err;
};

// Starts the program with the arguments in dir, standard input from /dev/null, TARVO
// unset; stdout to outPath and stderr to errPath ("" : /dev/null), or stderr to errFd
// when it is not negative.
inline pid_t StartCli(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& outPath, const std::string& errPath, int errFd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const auto sink = [](const std::string& path) {
            return path.empty() ? open("/dev/null", O_WRONLY)
                                : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        };
        const int in = open("/dev/null", O_RDONLY);
        const int out = sink(outPath);
        const int err = errFd >= 0 ? errFd : sink(errPath);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        unsetenv("TARVO");
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kProgram.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a started run (128 + the signal when a signal ended it).
inline int WaitCli(pid_t pid) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The program with the arguments in dir, standard input from /dev/null, TARVO unset.
inline CliResult RunCli(const std::string& dir, const std::vector<std::string>& args) {
    TempDir capture;
    const std::string outPath = capture.File("out"), errPath = capture.File("err");
    CliResult r;
    r.status = WaitCli(StartCli(dir, args, outPath, errPath));
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

}  // namespace hp::test
