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
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        Fail("pipe", errno);
    }
    net::Descriptor readEnd(ends[0]);
    net::Descriptor writeEnd(ends[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls here: doctor's other threads are gone in the child, with whatever they held.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        CloseInherited(writeEnd.Get());
        // Doctor may have died before the death signal was asked for; then no one would end this.
        const int error = getppid() != parent ? ESRCH : unshare(CLONE_NEWNET) == 0 ? 0 : errno;
        if (write(writeEnd.Get(), &error, sizeof error) != sizeof error || error != 0) {
            _exit(1);
        }
        writeEnd.Reset();
        for (;;) {
            pause();
        }
    }
    const int forkError = errno;
    writeEnd.Reset();
    if (pid < 0) {
        Fail("fork", forkError);
    }
    int error = EIO;
    const bool told = read(readEnd.Get(), &error, sizeof error) == sizeof error;
    readEnd.Reset();
    NamespaceHolder holder(pid);
    if (told && error == 0) {
        holder.fd_.Reset(
            open(QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
        error = holder.fd_.Valid() ? 0 : errno;
    }
    if (!holder.fd_.Valid()) {
        holder.End();
        Fail("cannot make a network namespace", told ? error : EIO);
    }
    return holder;
}

NamespaceHolder::~NamespaceHolder() {
    End();
}

NamespaceHolder::NamespaceHolder(NamespaceHolder&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), fd_(std::move(other.fd_)) {}

NamespaceHolder& NamespaceHolder::operator=(NamespaceHolder&& other) noexcept {
    if (this != &other) {
        End();
        pid_ = std::exchange(other.pid_, -1);
        fd_ = std::move(other.fd_);
    }
    return *this;
}

void NamespaceHolder::End() {
    fd_.Reset();
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace corvane::cli::firewall
