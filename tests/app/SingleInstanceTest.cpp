// One Corvane per user: the first start claims the runtime folder, a later one asks it to come to the
// front and ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <stdexcept>

#include "app/SingleInstance.h"

using corvane::app::SingleInstance;
using Outcome = SingleInstance::Outcome;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Outcome)

namespace {

// A later start, run on a thread of its own: it waits for an answer that the first one gives from
// the event loop of this thread.
std::future<Outcome> StartAgain(const QString& folder, std::chrono::milliseconds wait) {
    return std::async(std::launch::async, [folder, wait] { return SingleInstance(folder).Claim(wait); });
}

// The sockets this process holds open.
int OpenSockets() {
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        sockets += fd.symLinkTarget().contains(QLatin1String("socket:")) ? 1 : 0;
    }
    return sockets;
}

Outcome Finish(std::future<Outcome>& later) {
    while (later.wait_for(0ms) != std::future_status::ready) {
        QTest::qWait(5);
    }
    return later.get();
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private slots:
    void aSecondStartRaisesTheFirstAndEnds() {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.Claim(), Outcome::First);
        first.Listen();
        QSignalSpy raised(&first, &SingleInstance::RaiseRequested);

        for (int start = 1; start <= 2; ++start) {
            std::future<Outcome> later = StartAgain(folder.path(), 5s);
            QCOMPARE(Finish(later), Outcome::HandedOver);
            QCOMPARE(raised.count(), start);
        }
    }

    void aFirstStartThatDoesNotAnswerIsReported() {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.Claim(), Outcome::First);
        // No Listen: the connection waits unanswered, as with a Corvane that hangs.
        std::future<Outcome> later = StartAgain(folder.path(), 200ms);
        QCOMPARE(Finish(later), Outcome::NoAnswer);
    }

    void theFolderIsFreeAgainOnceTheFirstHasEnded_data() {
        QTest::addColumn<bool>("leftovers");
        QTest::newRow("ended normally") << false;
        QTest::newRow("killed: its socket and lock file are still there") << true;
    }
    void theFolderIsFreeAgainOnceTheFirstHasEnded() {
        QFETCH(bool, leftovers);
        QTemporaryDir folder;
        {
            SingleInstance first(folder.path());
            QCOMPARE(first.Claim(), Outcome::First);
        }
        if (leftovers) {
            for (const char* name : {"/corvane.socket", "/corvane.lock"}) {
                QFile file(folder.path() + QLatin1String(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        SingleInstance next(folder.path());
        QCOMPARE(next.Claim(), Outcome::First);
        next.Listen();
        QSignalSpy raised(&next, &SingleInstance::RaiseRequested);
        std::future<Outcome> later = StartAgain(folder.path(), 5s);
        QCOMPARE(Finish(later), Outcome::HandedOver);
        QCOMPARE(raised.count(), 1);
    }

    // Something stands where the socket goes: this start runs on without the service, watching no socket
    // and holding no lock, so a later start is not kept waiting for an answer that cannot come.
    void aSocketThatCannotListenLeavesNothingHeld() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("corvane.socket")));
        const int socketsBefore = OpenSockets();
        SingleInstance first(folder.path());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, first.Claim());
        first.Listen();
        QCOMPARE(OpenSockets(), socketsBefore);
        // The lock is free again: the next start tries the socket itself instead of asking for an answer.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SingleInstance(folder.path()).Claim());
    }

    void aFolderThatCannotHoldTheLockIsAnError() {
        SingleInstance nowhere(QStringLiteral("/nonexistent/corvane-test"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, nowhere.Claim());
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
