#include "cli/StopSignal.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "net/Descriptor.h"
#include "net/SocketError.h"

namespace corvane::cli {
namespace {

// The pipe lasts as long as the program; the handler knows its writing end by number.
net::Descriptor readEnd;
net::Descriptor writeEnd;
int stopWriteEnd = -1;

void RequestStop(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopWriteEnd, &byte, 1);
}

}  // namespace

StopOnSignal::StopOnSignal() {
    if (!readEnd.Valid()) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw net::SocketError("Cannot watch for SIGINT and SIGTERM.");
        }
        readEnd.Reset(ends[0]);
        writeEnd.Reset(ends[1]);
        stopWriteEnd = writeEnd.Get();
    }
    // A stop meant for a StopOnSignal before this one is not this one's.
    char byte = 0;
    while (::read(readEnd.Get(), &byte, 1) == 1) {
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd.Get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Stop(); });
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopOnSignal::~StopOnSignal() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void StopOnSignal::Stop() {
    stopped_ = true;
    // The byte stays in the pipe as the mark of the stop: the notifier would see it again and again.
    notifier_->setEnabled(false);
    QCoreApplication::exit(0);
}

int StopDescriptor() {
    return readEnd.Get();
}

}  // namespace corvane::cli
