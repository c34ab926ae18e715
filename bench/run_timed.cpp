// Runs a command as a whole process and writes its own figures to a file: user and system
// CPU seconds and peak memory from wait4 (in microseconds, where /usr/bin/time gives
// hundredths), and the wall seconds from spawn to wait. Being a small program, it adds
// little of its own to the child's peak memory (which counts the spawning process's pages).
//
//   run_timed OUTPUT COMMAND [ARG ...]   OUTPUT gets "user system wall peak-KB"; the exit
//                                         status is the command's
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_timed OUTPUT COMMAND [ARG ...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (const int rc = posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ); rc != 0) {
        std::fprintf(stderr, "run_timed: %s: cannot start it (%d)\n", argv[2], rc);
        return 127;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("run_timed: wait4");
        return 127;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 127;
    }
    std::fprintf(out, "%ld.%06ld %ld.%06ld %.6f %ld\n", static_cast<long>(usage.ru_utime.tv_sec),
                 static_cast<long>(usage.ru_utime.tv_usec),
                 static_cast<long>(usage.ru_stime.tv_sec),
                 static_cast<long>(usage.ru_stime.tv_usec), wall, usage.ru_maxrss);
    std::fclose(out);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
