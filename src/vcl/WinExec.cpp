#include "vcl/WinExec.h"

#include "vcl/Application.h"

#include <QSocketNotifier>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vcl {

namespace {

// The starter passes the write end of a pipe; the new instance writes one byte to it when it is
// ready. End of file before that byte means the new instance is gone.
constexpr const char* PendingStartName = "vcl::PendingStart";
// Set on an owner once a start of its has become ready: the new instance has taken over, and
// input still queued for the old one (a child's fifth click) must start nothing more.
constexpr const char* HandedOverProperty = "vcl_handedOver";

int g_readyFd = -1;

// The instance a start waits for, to be ended should this one be ended by a signal meanwhile;
// 0 while none is pending.
volatile sig_atomic_t g_pendingPid = 0;
struct sigaction g_previous[3] = {};
constexpr int EndingSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// A terminal closed, a session logged out, kill(1): the pending instance goes first, then we end as
// the signal means us to.
void endPendingThenDie(int signal)
{
    if (const pid_t pid = g_pendingPid; pid > 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void watchEndingSignals(pid_t pid)
{
    g_pendingPid = pid;
    struct sigaction handler{};
    handler.sa_handler = endPendingThenDie;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        ::sigaction(EndingSignals[i], nullptr, &g_previous[i]);
        // A signal we ignore (nohup) does not end us, so it ends nothing of ours either.
        if (g_previous[i].sa_handler != SIG_IGN) {
            ::sigaction(EndingSignals[i], &handler, nullptr);
        }
    }
}

void unwatchEndingSignals()
{
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        ::sigaction(EndingSignals[i], &g_previous[i], nullptr);
    }
    g_pendingPid = 0;
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

class Pipe {
public:
    Pipe() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return m_ok; }
    int read() const { return m_fds[0]; }
    int write() const { return m_fds[1]; }
    void CloseRead() { closeFd(m_fds[0]); }
    int TakeRead() { return std::exchange(m_fds[0], -1); }
    void CloseWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

std::vector<std::string> childEnvironment(const std::string& variable, int readyFd)
{
    std::vector<std::string> env;
    const std::string prefix = variable + "=";
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back(prefix + std::to_string(readyFd));
    return env;
}

// A descriptor that becomes readable once `pid` has ended, or -1 where the kernel has none (before
// Linux 5.3). Called through syscall(): glibc 2.36's header lacks C linkage for C++.
int openProcessFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Ends a start that failed, with everything it started: the new instance leads a process group of
// its own (it was started in a session of its own), so a script or a helper it left behind goes
// too. The group's id stays ours until the child is reaped, so no stranger is hit.
void endChild(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// One start that has not been decided yet: the new instance, the read end of its readiness pipe
// and, where the kernel has them, a descriptor that becomes readable when the instance ends.
class PendingStart : public QObject {
public:
    PendingStart(QObject& owner, std::string program, pid_t pid, int readyFd, TStartDone done)
        : QObject(&owner), m_program(std::move(program)), m_pid(pid), m_readyFd(readyFd),
          m_endFd(openProcessFd(pid)), m_done(std::move(done))
    {
        setObjectName(QLatin1String(PendingStartName));
        watchEndingSignals(pid);
    }

    ~PendingStart() override
    {
        if (!m_decided) {
            unwatchEndingSignals();
            endChild(m_pid); // the owner went while the instance was not ready: it goes too
        }
        closeFd(m_readyFd);
        closeFd(m_endFd);
    }

    PendingStart(const PendingStart&) = delete;
    PendingStart& operator=(const PendingStart&) = delete;

    // Waits up to `wait` for the instance to answer or end; true once the start is decided (and
    // `done` has run).
    bool Await(std::chrono::milliseconds wait)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd fds[2] = {{m_readyFd, POLLIN, 0}, {m_endFd, POLLIN, 0}};
            const int n = ::poll(fds, m_endFd >= 0 ? 2 : 1,
                                 static_cast<int>(std::max<long>(0, left.count())));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                Decide({StartOutcome::Result::Failed,
                        "cannot wait for " + m_program + ": " + errnoText(errno)});
                return true;
            }
            if (fds[0].revents != 0) {
                char byte = 0;
                ssize_t got = 0;
                while ((got = ::read(m_readyFd, &byte, 1)) < 0 && errno == EINTR) {
                }
                if (got == 1) {
                    Decide({StartOutcome::Result::Ready, {}});
                } else {
                    Decide({StartOutcome::Result::Failed, endedOrGaveUp()});
                }
                return true;
            }
            if (m_endFd >= 0 && fds[1].revents != 0) {
                Decide({StartOutcome::Result::Failed,
                        m_program + " ended before its window was ready"});
                return true;
            }
            if (left.count() <= 0) {
                return false;
            }
        }
    }

    // Goes on waiting inside the event loop.
    void WatchInBackground()
    {
        for (int fd : {m_readyFd, m_endFd}) {
            if (fd >= 0) {
                auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
                connect(notifier, &QSocketNotifier::activated, this,
                        [this] { Await(std::chrono::milliseconds(0)); });
            }
        }
    }

private:
    // Why a start whose readiness channel closed failed: the instance ended (the usual case), or it
    // runs on but closed the channel.
    std::string endedOrGaveUp() const
    {
        pollfd end{m_endFd, POLLIN, 0};
        const bool ended = m_endFd < 0 || ::poll(&end, 1, 100) > 0;
        return m_program + (ended ? " ended before its window was ready"
                                  : " closed its readiness channel before its window was ready");
    }

    void Decide(const StartOutcome& outcome)
    {
        if (m_decided) {
            return;
        }
        m_decided = true;
        unwatchEndingSignals();
        setObjectName({}); // no longer pending, although it is deleted only later
        // No notifier may fire again for descriptors about to close.
        for (auto* notifier : findChildren<QSocketNotifier*>()) {
            notifier->setEnabled(false);
        }
        if (outcome.ready()) {
            if (QObject* owner = parent()) {
                owner->setProperty(HandedOverProperty, true);
            }
        } else {
            endChild(m_pid);
        }
        deleteLater();
        if (m_done) {
            std::exchange(m_done, nullptr)(outcome);
        }
    }

    static void closeFd(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    std::string m_program;
    pid_t m_pid;
    int m_readyFd;
    int m_endFd; // -1 where the kernel has no process descriptors: then only the pipe tells
    TStartDone m_done;
    bool m_decided = false;
};

PendingStart* pendingStartOf(const QObject& owner)
{
    // By name, then by C++'s own type test: PendingStart declares no Q_OBJECT, so Qt's typed
    // lookup would take any QObject of that name for one.
    for (QObject* child : owner.findChildren<QObject*>(QLatin1String(PendingStartName),
                                                       Qt::FindDirectChildrenOnly)) {
        if (auto* pending = dynamic_cast<PendingStart*>(child)) {
            return pending;
        }
    }
    return nullptr;
}

} // namespace

bool StartPending(const QObject& owner)
{
    return pendingStartOf(owner) != nullptr;
}

bool HandedOver(const QObject& owner)
{
    return owner.property(HandedOverProperty).toBool();
}

bool AwaitingOwnAnnouncement()
{
    return g_readyFd >= 0;
}

bool WinExec(const std::string& program, int /*showCommand*/, QObject& owner, TStartDone done,
             std::chrono::milliseconds patience)
{
    using Result = StartOutcome::Result;
    if (StartPending(owner) || HandedOver(owner) || AwaitingOwnAnnouncement()) {
        return false;
    }
    auto fail = [&done](std::string why) {
        if (done) {
            done({Result::Failed, std::move(why)});
        }
        return true;
    };
    if (program.empty() || program.front() != '/') {
        return fail("no absolute program path to start");
    }
    Pipe pipe;
    if (!pipe.ok()) {
        return fail("cannot make a pipe: " + errnoText(errno));
    }

    std::vector<std::string> env = childEnvironment(Application->ReadyVariable(), pipe.write());
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Only the write end crosses over; everything else of ours stays close-on-exec.
    posix_spawn_file_actions_addclose(&actions, pipe.read());
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The child must inherit the write end: clear close-on-exec just for the spawn.
    ::fcntl(pipe.write(), F_SETFD, 0);
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    ::fcntl(pipe.write(), F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    pipe.CloseWrite();
    if (err != 0) {
        return fail("cannot start " + program + ": " + errnoText(err));
    }

    auto* start = new PendingStart(owner, program, pid, pipe.TakeRead(), std::move(done));
    if (!start->Await(patience)) {
        start->WatchInBackground();
    }
    return true;
}

void AdoptReadinessChannel(const std::string& variable)
{
    const char* value = std::getenv(variable.c_str());
    if (!value) {
        return;
    }
    std::string text(value);
    ::unsetenv(variable.c_str());
    // Only a plain descriptor number that really is a pipe is trusted with our byte.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    const int fd = std::stoi(text);
    struct stat st{};
    if (fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    g_readyFd = fd;
    // Until it is ready this instance lives only for its starter: should the starter end first (a
    // signal, a crash), no window may come up beside or after nobody. The kernel ends us with it;
    // a starter that went before we got here has left the pipe without a reader.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd starter{fd, POLLOUT, 0};
    if (::poll(&starter, 1, 0) > 0 && (starter.revents & POLLERR) != 0) {
        std::_Exit(1);
    }
}

void AnnounceReadyForInput()
{
    if (g_readyFd < 0) {
        return;
    }
    // From here on this instance is on its own, whether or not the starter still reads the byte.
    ::prctl(PR_SET_PDEATHSIG, 0);
    // The starter may be gone already: a write to a pipe nobody reads must not kill us.
    struct sigaction ignore{};
    struct sigaction previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    const char byte = 1;
    while (::write(g_readyFd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(g_readyFd);
    g_readyFd = -1;
}

} // namespace vcl
