#pragma once
// A network namespace of the private copy, held by a child process that only waits: the namespace
// lives as long as the child, and the child dies with doctor, so nothing is left even when doctor is
// killed. The holder owns the child and its descriptor of the namespace, and ends both.
#include <sys/types.h>

#include "net/Descriptor.h"

namespace corvane::cli::firewall {

class NamespaceHolder {
  public:
    NamespaceHolder() = default;
    // Starts the child in a namespace of its own; throws CopyError (Copy.h) when it cannot.
    static NamespaceHolder Spawn();
    ~NamespaceHolder();
    NamespaceHolder(NamespaceHolder&& other) noexcept;
    NamespaceHolder& operator=(NamespaceHolder&& other) noexcept;  // ends what it held first
    NamespaceHolder(const NamespaceHolder&) = delete;
    NamespaceHolder& operator=(const NamespaceHolder&) = delete;

    pid_t Pid() const { return pid_; }
    int Fd() const { return fd_.Get(); }  // open on /proc/PID/ns/net
    // Kills the child and closes the descriptor; a holder that holds nothing is left as it is.
    void End();

  private:
    explicit NamespaceHolder(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    net::Descriptor fd_;
};

}  // namespace corvane::cli::firewall
