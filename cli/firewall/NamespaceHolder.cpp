#include "cli/firewall/NamespaceHolder.h"

#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "cli/firewall/CopyError.h"

namespace corvane::cli::firewall {
namespace {

[[noreturn]] void Fail(const char* what, int error) {
    throw CopyError(QStringLiteral("%1: %2")
                        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)))
                        .toStdString());
}

// In the child: every descriptor doctor had open but the one it tells on. The child never execs, so
// none would close by itself, and a socket or file held here would outlive doctor's own use of it.
void CloseInherited(int keep) {
    if (keep > 3) {
        close_range(3, static_cast<unsigned>(keep) - 1, 0);
    }
    close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
    for (int fd = 0; fd < 3; ++fd) {
        if (fd != keep) {
            close(fd);
        }
    }
}

}  // namespace

NamespaceHolder NamespaceHolder::Spawn() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        Fail("pipe", errno);
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls here: doctor's other threads are gone in the child, with whatever they held.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        CloseInherited(ready[1]);
        // Doctor may have died before the death signal was asked for; then no one would end this.
        const int error = getppid() != parent ? ESRCH : unshare(CLONE_NEWNET) == 0 ? 0 : errno;
        if (write(ready[1], &error, sizeof error) != sizeof error || error != 0) {
            _exit(1);
        }
        close(ready[1]);
        for (;;) {
            pause();
        }
    }
    const int forkError = errno;
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        Fail("fork", forkError);
    }
    int error = EIO;
    const bool told = read(ready[0], &error, sizeof error) == sizeof error;
    close(ready[0]);
    NamespaceHolder holder(pid, -1);
    if (told && error == 0) {
        holder.fd_ =
            open(QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        error = holder.fd_ < 0 ? errno : 0;
    }
    if (holder.fd_ < 0) {
        holder.End();
        Fail("cannot make a network namespace", told ? error : EIO);
    }
    return holder;
}

NamespaceHolder::~NamespaceHolder() {
    End();
}

NamespaceHolder::NamespaceHolder(NamespaceHolder&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), fd_(std::exchange(other.fd_, -1)) {}

NamespaceHolder& NamespaceHolder::operator=(NamespaceHolder&& other) noexcept {
    if (this != &other) {
        End();
        pid_ = std::exchange(other.pid_, -1);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void NamespaceHolder::End() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace corvane::cli::firewall
