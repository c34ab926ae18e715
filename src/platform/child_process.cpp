#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace hp {

namespace {

constexpr size_t MaxFirstLine = 240;

// The program file: a name with "/" as it is, else the first executable in PATH.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry is the current directory.
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            replaced = replaced || (entry.size() > name.size() && entry.starts_with(name) &&
                                    entry[name.size()] == '=');
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// In the forked child: only async-signal-safe calls up to the exec. An exec failure
// sends its errno through the report pipe.
[[noreturn]] void StartChild(const char* file, char* const* argv, char* const* envp, int errFd,
                             int reportFd, uint64_t dataBytes, pid_t parent) {
    // The child must not outlive a program that is killed while it waits (also when that
    // happened before the request took effect).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // The program's ending signals would restore its terminal and remove its temporaries
    // from here: up to the exec they do what they do by default.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dataBytes != 0) {
        const rlimit limit{dataBytes, dataBytes};
        setrlimit(RLIMIT_DATA, &limit);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
    }
    ::dup2(errFd, 2);
    ::execve(file, argv, envp);
    const int code = errno;
    [[maybe_unused]] const ssize_t n = ::write(reportFd, &code, sizeof code);
    ::_exit(127);
}

}  // namespace

ChildResult RunChildProcess(const std::vector<std::string>& argv,
                            const std::vector<std::pair<std::string, std::string>>& environment,
                            const ChildLimits& limits) {
    ChildResult result;
    if (argv.empty()) {
        result.startError = EINVAL;
        return result;
    }
    const std::string file = FindProgram(argv[0]);
    if (file.empty()) {
        result.startError = ENOENT;
        return result;
    }
    std::vector<std::string> args = argv, env = ChildEnvironment(environment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);

    int errPipe[2], reportPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        return result;
    }
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return result;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        StartChild(file.c_str(), argp.data(), envp.data(), errPipe[1], reportPipe[1],
                   limits.dataBytes, parent);
    ::close(errPipe[1]);
    ::close(reportPipe[1]);
    if (pid < 0) {
        result.startError = errno;
        ::close(errPipe[0]);
        ::close(reportPipe[0]);
        return result;
    }
    int execError = 0;
    ssize_t got;
    do got = ::read(reportPipe[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close(reportPipe[0]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    auto msLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    // Standard error until it closes (the child ended) or the time is up.
    bool lineComplete = false;
    char chunk[4096];
    for (;;) {
        pollfd p{errPipe[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, msLeft());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            result.timedOut = true;
            break;
        }
        const ssize_t n = ::read(errPipe[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && !lineComplete; ++i) {
            if (chunk[i] == '\n' || chunk[i] == '\r')
                lineComplete = true;
            else if (result.firstLine.size() < MaxFirstLine)
                result.firstLine += chunk[i];
        }
    }
    ::close(errPipe[0]);
    // The stream closed: the child ends now, or is made to end at the deadline.
    if (result.timedOut) ::kill(pid, SIGKILL);
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (!result.timedOut && msLeft() == 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        ::usleep(5000);
    }
    if (execError != 0) {
        result.startError = execError;
        return result;
    }
    result.started = true;
    if (WIFEXITED(wstatus)) result.exitStatus = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

}  // namespace hp
