#include "vcl/WinExec.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vcl {

namespace {

// The starter passes the write end of a pipe; the new instance writes one byte to it when it is
// ready. End of file before that byte means the new instance is gone.
constexpr const char* ReadyFdVariable = "TEILOMAT_READY_FD";

int g_readyFd = -1;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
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

// Waits for the readiness byte. Returns 1 for ready, 0 for end of file, -1 for time-out.
int awaitReady(int fd, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? -1 : 0;
        }
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1 ? 1 : 0;
    }
}

std::vector<std::string> childEnvironment(int readyFd)
{
    std::vector<std::string> env;
    const std::string prefix = std::string(ReadyFdVariable) + "=";
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back(prefix + std::to_string(readyFd));
    return env;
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

} // namespace

StartOutcome WinExec(const QString& program, int /*showCommand*/, std::chrono::milliseconds timeout)
{
    using Result = StartOutcome::Result;
    const QByteArray path = program.toLocal8Bit();
    if (path.isEmpty() || path.front() != '/') {
        return {Result::Failed, QStringLiteral("no absolute program path to start")};
    }
    Pipe pipe;
    if (!pipe.ok()) {
        return {Result::Failed, QStringLiteral("cannot make a pipe: %1").arg(errnoText(errno))};
    }

    std::vector<std::string> env = childEnvironment(pipe.write());
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = path.toStdString();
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
    const int err = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv, envp.data());
    ::fcntl(pipe.write(), F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    pipe.CloseWrite();
    if (err != 0) {
        return {Result::Failed, QStringLiteral("cannot start %1: %2").arg(program, errnoText(err))};
    }

    switch (awaitReady(pipe.read(), timeout)) {
    case 1:
        return {Result::Ready, {}};
    case 0:
        endChild(pid);
        return {Result::Failed,
                QStringLiteral("%1 ended before its window was ready").arg(program)};
    default:
        endChild(pid);
        return {Result::TimedOut,
                QStringLiteral("%1 was not ready within %2 ms").arg(program).arg(timeout.count())};
    }
}

void AdoptReadinessChannel()
{
    const char* value = std::getenv(ReadyFdVariable);
    if (!value) {
        return;
    }
    std::string text(value);
    ::unsetenv(ReadyFdVariable);
    // Only a plain descriptor number that really is a pipe is trusted with our byte.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    const int fd = std::stoi(text);
    struct stat st {};
    if (fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    g_readyFd = fd;
}

void AnnounceReadyForInput()
{
    if (g_readyFd < 0) {
        return;
    }
    // The starter may be gone already: a write to a pipe nobody reads must not kill us.
    struct sigaction ignore {};
    struct sigaction previous {};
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
