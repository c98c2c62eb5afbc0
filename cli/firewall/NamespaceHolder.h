#pragma once
// A network namespace of the private copy, held by a child process that only waits: the namespace
// lives as long as the child, and the child dies with doctor, so nothing is left even when doctor is
// killed. The holder owns the child and its descriptor of the namespace, and ends both.
#include <sys/types.h>

namespace corvane::cli::firewall {

class NamespaceHolder {
  public:
    NamespaceHolder() = default;
    // Starts the child in a namespace of its own; throws CopyError (Copy.h) when it cannot.
    static NamespaceHolder Spawn();
    ~NamespaceHolder();
    NamespaceHolder(NamespaceHolder&& other) noexcept;
    NamespaceHolder& operator=(NamespaceHolder&& other) noexcept;
    NamespaceHolder(const NamespaceHolder&) = delete;
    NamespaceHolder& operator=(const NamespaceHolder&) = delete;

    pid_t Pid() const { return pid_; }
    int Fd() const { return fd_; }  // open on /proc/PID/ns/net
    // Kills the child and closes the descriptor; a holder that holds nothing is left as it is.
    void End();

  private:
    NamespaceHolder(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace corvane::cli::firewall
