#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <string>

#include "net/Descriptor.h"

class QSocketNotifier;

namespace corvane::app {

// One Corvane per user: the first start holds a lock in the user's runtime folder and listens on a
// local socket beside it; a later start finds the lock taken, asks the first one through that socket to
// come to the front, and ends. Qt Core and POSIX only, and cheap for the first start: a lock, a bind and
// a listen.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // folder holds the lock and the socket; it must be the user's own (the runtime folder is).
    explicit SingleInstance(QString folder);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Outcome {
        First,       // this is the only Corvane: go on starting
        HandedOver,  // the running Corvane was asked to come to the front: end, successfully
        NoAnswer,    // another Corvane holds the lock but did not answer within the wait
    };
    // Claims the folder, or hands over to the Corvane that holds it. Throws std::runtime_error when
    // the folder cannot be used at all; this start then runs without the service, holding nothing,
    // and Listen does nothing. Call Listen once a Qt application object exists.
    Outcome Claim(std::chrono::milliseconds wait = std::chrono::seconds(5));
    void Listen();

    // The user's runtime folder, where the lock and the socket live.
    static QString DefaultFolder();

  signals:
    // Another start of Corvane asked this one to come to the front.
    void RaiseRequested();

  private:
    void AcceptRequests();

    QString folder_;
    std::string socketPath_;  // set once this start listens
    // The lock first, so that it closes last.
    net::Descriptor lock_;
    net::Descriptor listen_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace corvane::app
