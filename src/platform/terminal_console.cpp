#include "platform/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/program_end.h"
#include "platform/temporaries.h"

namespace hp {
namespace {

// Every signal whose default action ends the program: the keyboard's and the session's,
// the crash signals, and the limits and user signals that end it as well.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,
                                 SIGSYS, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2};
constexpr int kPipeSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr size_t kSignalCount = std::size(kFatalSignals) + std::size(kPipeSignals);
constexpr int kFlushIntervalMs = 16;  // about 60 flushes a second
constexpr int kBellIntervalMs = 250;  // at most four bells a second
constexpr int kIdleSpinMs = 2;        // a key wait that only asks for pending keys
constexpr int kMaxSoundMs = 1000;
constexpr size_t kRestoreCapacity = 512;

// What the signal handlers need, prepared beforehand: they only read it.
struct TerminalState {
    volatile sig_atomic_t open = 0;     // a TerminalConsole exists
    volatile sig_atomic_t modesOn = 0;  // raw mode and the program's modes are on
    volatile sig_atomic_t ended = 0;    // RestoreTerminal ran: nothing more is shown
    int inFd = -1, outFd = -1;
    struct termios saved {};
    char restore[kRestoreCapacity] = {};
    size_t restoreLen = 0;
    int pipeRead = -1, pipeWrite = -1;
    int signals[kSignalCount] = {};
    struct sigaction previous[kSignalCount] = {};
    bool installed[kSignalCount] = {};
    bool atExitRegistered = false;
};

TerminalState& State() {
    static TerminalState state;
    return state;
}

// write() until everything is out; async-signal-safe.
void WriteAllRaw(int fd, const char* data, size_t size) {
    int stalls = 0;
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && ++stalls < 100) {
            struct pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

// Modes off and termios back; async-signal-safe.
void RestoreModes(int tcsetattrWhen) {
    TerminalState& s = State();
    if (!s.modesOn) return;
    s.modesOn = 0;
    WriteAllRaw(s.outFd, s.restore, s.restoreLen);
    tcsetattr(s.inFd, tcsetattrWhen, &s.saved);
}

// The same outside a handler: signals wait until it is done, so that one arriving half-way
// (when modesOn is already cleared) cannot end the program with the terminal still raw.
void RestoreModesUninterrupted(int tcsetattrWhen) {
    sigset_t all, previous;
    sigfillset(&all);
    const bool blocked = sigprocmask(SIG_BLOCK, &all, &previous) == 0;
    RestoreModes(tcsetattrWhen);
    if (blocked) sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int SignalIndex(int sig) {
    const TerminalState& s = State();
    for (size_t i = 0; i < kSignalCount; ++i)
        if (s.signals[i] == sig) return static_cast<int>(i);
    return -1;
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    RestoreModes(TCSANOW);
    RemoveTemporaryFilesFromSignal();
    TerminalState& s = State();
    const int i = SignalIndex(sig);
    if (i >= 0 && s.installed[i]) {
        sigaction(sig, &s.previous[i], nullptr);
    } else {
        signal(sig, SIG_DFL);
    }
    errno = savedErrno;
    // A fault of the program itself happens again on return, now with the previous
    // disposition (the default: a core dump). Everything else is raised again.
    const bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) &&
                       info != nullptr && info->si_code > 0;
    if (!fault) raise(sig);
}

void OnPipeSignal(int sig) {
    const int savedErrno = errno;
    const char c = sig == SIGTSTP ? 'Z' : sig == SIGCONT ? 'C' : 'W';
    if (State().pipeWrite >= 0) (void)!write(State().pipeWrite, &c, 1);
    errno = savedErrno;
}

// withPipeSignals: also stop and continue, and the resize, through the self-pipe (only
// where a terminal is driven).
void InstallSignalHandlers(bool withPipeSignals) {
    TerminalState& s = State();
    size_t i = 0;
    auto install = [&](int sig, bool fatal) {
        s.signals[i] = sig;
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal that the caller ignores (nohup, a shell without job control) stays
        // ignored; faults, SIGCONT and SIGWINCH are always ours.
        const bool mayBeIgnored = sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE &&
                                  sig != SIGILL && sig != SIGABRT && sig != SIGTRAP &&
                                  sig != SIGSYS && sig != SIGCONT && sig != SIGWINCH;
        const bool ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        if (!(mayBeIgnored && ignored)) {
            struct sigaction sa {};
            sigfillset(&sa.sa_mask);
            if (fatal) {
                sa.sa_sigaction = OnFatalSignal;
                sa.sa_flags = SA_SIGINFO;
            } else {
                sa.sa_handler = OnPipeSignal;
                sa.sa_flags = SA_RESTART;
            }
            s.previous[i] = old;
            s.installed[i] = sigaction(sig, &sa, nullptr) == 0;
        }
        ++i;
    };
    for (int sig : kFatalSignals) install(sig, true);
    if (withPipeSignals)
        for (int sig : kPipeSignals) install(sig, false);
}

void RemoveSignalHandlers() {
    TerminalState& s = State();
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (s.installed[i]) sigaction(s.signals[i], &s.previous[i], nullptr);
        s.installed[i] = false;
    }
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool HaveTerminal() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

TerminalTraits DetectTerminalTraits() {
    TerminalTraits t;
    // The code set of the user's locale, without changing the program's own locale.
    std::string codeset = "ANSI_X3.4-1968";
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        if (const char* cs = nl_langinfo_l(CODESET, loc)) codeset = cs;
        freelocale(loc);
    }
    std::string norm;
    for (char c : codeset)
        if (c != '-' && c != '_') norm.push_back(static_cast<char>(std::tolower(c)));
    t.utf8 = norm == "utf8";
    t.latin1Input = norm == "iso88591" || norm == "iso885915";
    const char* term = std::getenv("TERM");
    const std::string termName = term ? term : "";
    const char* noColour = std::getenv("NO_COLOR");
    t.colour = !termName.empty() && termName != "dumb" && !EndsWith(termName, "-mono") &&
               !EndsWith(termName, "-m") && !(noColour && *noColour);
    return t;
}

std::unique_ptr<TerminalConsole> OpenTerminal(std::string& error) {
    TerminalState& s = State();
    if (s.open) {
        error = "the terminal is already in use";
        return nullptr;
    }
    int inFd = -1, outFd = -1;
    bool owns = false;
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0 && isatty(tty)) {
        inFd = outFd = tty;
        owns = true;
    } else {
        if (tty >= 0) close(tty);
        if (HaveTerminal()) {
            inFd = STDIN_FILENO;
            outFd = STDOUT_FILENO;
        }
    }
    struct termios saved {};
    if (inFd < 0 || tcgetattr(inFd, &saved) != 0) {
        if (owns) close(inFd);
        error = "needs a terminal of at least 80 x 25";
        return nullptr;
    }
    std::unique_ptr<TerminalConsole> console(
        new TerminalConsole(inFd, outFd, owns, saved, DetectTerminalTraits()));
    console->Start();
    return console;
}

void InstallTemporaryFileSignalHandlers() {
    // No terminal modes are on: the handlers only remove the temporaries and end.
    InstallSignalHandlers(false);
}

void RestoreTerminal() {
    TerminalState& s = State();
    if (!s.open) return;
    RestoreModesUninterrupted(TCSADRAIN);
    s.ended = 1;
}

TerminalConsole::TerminalConsole(int inFd, int outFd, bool ownsFd, const struct termios& saved,
                                 TerminalTraits traits)
    : inFd_(inFd),
      outFd_(outFd),
      ownsFd_(ownsFd),
      saved_(saved),
      raw_(saved),
      traits_(traits),
      renderer_(TerminalRenderer::Options{traits.utf8, traits.colour}) {
    decoder_.SetEncoding(traits.latin1Input ? KeyDecoder::Encoding::Latin1
                                            : KeyDecoder::Encoding::Utf8);
}

void TerminalConsole::Start() {
    TerminalState& s = State();
    s.open = 1;
    s.ended = 0;
    s.inFd = inFd_;
    s.outFd = outFd_;
    s.saved = saved_;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        s.pipeRead = fds[0];
        s.pipeWrite = fds[1];
    }
    if (!s.atExitRegistered) {
        s.atExitRegistered = true;
        std::atexit([] { RestoreTerminal(); });
    }

    // Raw mode: no echo, no line editing, no signals from the keyboard (Ctrl-C, Ctrl-Z
    // and Ctrl-\ are keystrokes), no flow control, eight bits.
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_.c_cflag |= CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;

    modes_.clear();
    PushMode("\x1b[?1049h", "\x1b[?1049l");             // alternate screen
    PushMode("\x1b[?25l", "\x1b[0m\x1b[?25h");          // cursor hidden, default attribute
    PushMode("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r");  // meta sends escape (saved first)
    PushMode("\x1b[?1003h", "\x1b[?1003l");             // mouse: every motion
    PushMode("\x1b[?1006h", "\x1b[?1006l");             // mouse: SGR reports

    InstallSignalHandlers(true);
    EnableModes();
    decoderClock_ = NowMs();
    UpdateSize();
    renderer_.Invalidate();
}

void TerminalConsole::PushMode(std::string enable, std::string disable) {
    modes_.emplace_back(std::move(enable), std::move(disable));
    // The prepared restore string: every switch-off, last switched on first.
    std::string restore;
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) restore += it->second;
    TerminalState& s = State();
    const size_t n = std::min(restore.size(), kRestoreCapacity);
    std::memcpy(s.restore, restore.data(), n);
    s.restoreLen = n;
}

void TerminalConsole::EnableModes() {
    TerminalState& s = State();
    s.modesOn = 1;  // from here on a signal puts the terminal back
    tcsetattr(inFd_, TCSADRAIN, &raw_);
    std::string enable;
    for (const auto& m : modes_) enable += m.first;
    Write(enable);
}

TerminalConsole::~TerminalConsole() {
    RestoreTerminal();
    RemoveSignalHandlers();
    TerminalState& s = State();
    if (s.pipeRead >= 0) close(s.pipeRead);
    if (s.pipeWrite >= 0) close(s.pipeWrite);
    s.pipeRead = s.pipeWrite = -1;
    if (ownsFd_) close(inFd_);
    s.open = 0;
}

DisplayInfo TerminalConsole::Display() {
    DisplayInfo info;
    if (!traits_.colour) {
        info.videoMode = 7;
        info.monochromeAdapter = true;
    }
    return info;
}

uint64_t TerminalConsole::NowMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void TerminalConsole::Write(const std::string& bytes) {
    if (!bytes.empty()) WriteAllRaw(outFd_, bytes.data(), bytes.size());
}

void TerminalConsole::Flush(bool force) {
    if (!dirty_ || gone_ || State().ended || !State().modesOn) return;
    const uint64_t now = NowMs();
    if (!force && now - lastFlush_ < static_cast<uint64_t>(kFlushIntervalMs)) return;
    Write(renderer_.Render(wanted_));  // one write for the whole change
    lastFlush_ = now;
    dirty_ = false;
}

void TerminalConsole::Present(const Screen& screen) {
    idlePending_ = false;
    wanted_ = screen.Shot();
    dirty_ = true;
    Pump(0);  // flushes when the last flush is long enough ago
}

void TerminalConsole::AdvanceClock() {
    const uint64_t now = NowMs();
    decoder_.Elapse(now - decoderClock_);
    decoderClock_ = now;
}

void TerminalConsole::UpdateSize() {
    struct winsize ws {};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        renderer_.SetSize(ws.ws_col, ws.ws_row);
    } else {
        renderer_.SetSize(ScreenCols, ScreenRows);
    }
}

void TerminalConsole::TerminalGone() {
    // The terminal hung up without a SIGHUP reaching us (it was ignored): nothing can be
    // shown or read any more, so the program ends.
    gone_ = true;
    EndProgram(1);
}

void TerminalConsole::Pump(int timeoutMs) {
    if (gone_) TerminalGone();
    AdvanceClock();
    int wait = timeoutMs;
    const int esc = decoder_.MsUntilTimeout();
    if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;
    if (dirty_ && wait != 0) {
        const uint64_t since = NowMs() - lastFlush_;
        const int due = since >= static_cast<uint64_t>(kFlushIntervalMs)
                            ? 0
                            : kFlushIntervalMs - static_cast<int>(since);
        if (wait < 0 || due < wait) wait = due;
    }
    struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {State().pipeRead, POLLIN, 0}};
    const int nfds = State().pipeRead >= 0 ? 2 : 1;
    if (poll(fds, static_cast<nfds_t>(nfds), wait) > 0) {
        if (nfds == 2 && (fds[1].revents & POLLIN)) HandleSignalBytes();
        if (fds[0].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = read(inFd_, buffer, sizeof buffer);
            if (n > 0) {
                AdvanceClock();
                decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                TerminalGone();
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            TerminalGone();
        }
    }
    AdvanceClock();
    DropInputWhileTooSmall();
    if (dirty_) Flush(false);
}

void TerminalConsole::DropInputWhileTooSmall() {
    if (!renderer_.TooSmall()) return;
    bool dropped = false;
    while (decoder_.HasKeyByte()) {
        decoder_.TakeKeyByte();
        dropped = true;
    }
    int dx = 0, dy = 0;
    decoder_.TakeMotion(dx, dy);
    if (dropped) Bell();
}

void TerminalConsole::HandleSignalBytes() {
    char bytes[64];
    const ssize_t n = read(State().pipeRead, bytes, sizeof bytes);
    bool stop = false, cont = false, resize = false;
    for (ssize_t i = 0; i < n; ++i) {
        stop |= bytes[i] == 'Z';
        cont |= bytes[i] == 'C';
        resize |= bytes[i] == 'W';
    }
    if (stop) {
        Suspend();  // comes back here after SIGCONT, set up again
    } else if (cont) {
        Resume();
    } else if (resize) {
        RedrawAll();
    }
}

void TerminalConsole::RedrawAll() {
    UpdateSize();
    renderer_.Invalidate();
    dirty_ = true;
    Flush(true);
}

void TerminalConsole::Suspend() {
    if (State().ended) return;
    RestoreModesUninterrupted(TCSADRAIN);
    raise(SIGSTOP);
    Resume();
}

void TerminalConsole::Resume() {
    TerminalState& s = State();
    if (s.ended || gone_) return;
    if (s.modesOn) {
        tcsetattr(inFd_, TCSADRAIN, &raw_);  // the shell may have changed the termios
    } else {
        EnableModes();
    }
    RedrawAll();
}

bool TerminalConsole::KeyPending() {
    if (decoder_.HasKeyByte()) {
        if (dirty_) Flush(false);
    } else {
        // A wait that only asks whether a key is there sleeps a little between asks.
        Pump(idlePending_ ? kIdleSpinMs : 0);
    }
    idlePending_ = !decoder_.HasKeyByte();
    return !idlePending_;
}

uint8_t TerminalConsole::PeekKeyByte() {
    return decoder_.PeekKeyByte();
}

uint8_t TerminalConsole::ReadKeyByte() {
    idlePending_ = false;
    for (;;) {
        if (decoder_.HasKeyByte()) {
            if (dirty_) Flush(false);
            return decoder_.TakeKeyByte();
        }
        Flush(true);  // the user sees the screen before the program waits
        Pump(-1);
    }
}

int TerminalConsole::MouseButtons() {
    idlePending_ = false;
    Pump(0);
    return decoder_.Buttons();
}

void TerminalConsole::MouseMotion(int& dx, int& dy) {
    idlePending_ = false;
    Pump(0);
    decoder_.TakeMotion(dx, dy);
}

void TerminalConsole::Delay(int milliseconds) {
    idlePending_ = false;
    Flush(true);
    const uint64_t end = NowMs() + static_cast<uint64_t>(std::max(milliseconds, 0));
    Pump(0);
    for (uint64_t now = NowMs(); now < end; now = NowMs()) Pump(static_cast<int>(end - now));
}

void TerminalConsole::Bell() {
    const uint64_t now = NowMs();
    if (!gone_ && !State().ended &&
        (!bellRang_ || now - lastBell_ >= static_cast<uint64_t>(kBellIntervalMs))) {
        Write("\a");
        lastBell_ = now;
        bellRang_ = true;
    }
}

void TerminalConsole::Sound(int, int milliseconds) {
    Bell();
    Delay(std::clamp(milliseconds, 0, kMaxSoundMs));
}

}  // namespace hp
