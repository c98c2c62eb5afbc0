// The notice inside the empty device list when a search has had no answer.
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "WindowHarness.h"
#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"
#include "ui/ManualPage.h"

using corvane::testing::WindowHarness;
using corvane::ui::NoAnswerNoticeText;

namespace {

// The two ways a search starts: with the window's first activation, or with a click on Btn_Refresh
// after that.
enum class Search { First, Refresh };

// The notice of an installed Corvane.
QString Notice(int language) {
    return NoAnswerNoticeText(language, true);
}

// The part of a document from the heading that starts with start to the next heading of its level.
QString Section(const QString& document, const QString& start, const QString& level) {
    const qsizetype at = document.indexOf(start);
    return at < 0 ? QString() : document.mid(at, document.indexOf(level, at + 1) - at);
}

QString FileText(const char* path) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs work once the Refresh wait has begun: the wait lets only posted work through.
void DuringTheWait(std::function<void()> work) {
    // The work is queued on the application object and runs when events are next handled. It must
    // be posted before the click on Btn_Refresh, because that click returns only after the posted
    // work has had its turn.
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

struct NoticeHarness : WindowHarness {
    NoticeHarness() {
        window->SetFirstSearchWait(std::chrono::milliseconds(20));
        window->SetManualPageInstalled(true);
    }

    QTimer* AnswerWait() const { return window->findChild<QTimer*>(QStringLiteral("NoAnswerWait")); }

    // Runs a search; duringWait, if given, runs while it waits for answers (for Refresh, while the
    // wait dialog is up).
    void RunSearch(Search search, const std::function<void()>& duringWait = {}) {
        if (search == Search::First) {
            Activate();
            if (duringWait) {
                duringWait();
            }
        } else {
            // Refresh needs a window that is already active, and activating starts a search of its
            // own. That one is waited out first, so that what follows belongs to Refresh alone.
            Activate();
            WaitOut();
            if (duringWait) {
                DuringTheWait(duringWait);
            }
            window->Btn_Refresh->click();
        }
        // Without this check a wait that never started would look like one that has run out, and
        // WaitOut() would return at once.
        QVERIFY(AnswerWait()->isActive());
        WaitOut();
    }

    // Waits until the search's wait for answers has run out; no timer of it keeps running then.
    void WaitOut() {
        // qWaitFor() keeps handling events while it polls, which lets the timer fire; a blocking
        // sleep would not. It gives up after Qt's default of five seconds.
        QVERIFY(QTest::qWaitFor([this] { return !AnswerWait()->isActive(); }));
    }

    QString Shown() const { return window->List_Device->EmptyNotice(); }
    // The description that assistive technology such as a screen reader gets, checked apart from
    // the text on show because one could be updated without the other.
    QString Heard() const {
        return QAccessible::queryAccessibleInterface(window->List_Device)->text(QAccessible::Description);
    }
    void PickLanguage(int itemIndex) {
        // Setting the index from code doesn't emit activated(), which Qt keeps for the user's
        // choice, so the signal is emitted by hand to act as the user.
        window->Language_Combobox->setCurrentIndex(itemIndex);
        emit window->Language_Combobox->activated(itemIndex);
    }
};

// Whether the list's viewport shows any dark pixel, as of its black text on white: the notice is the
// only text an empty list draws.
bool DrawsText(const corvane::ui::ListBox& list) {
    const QImage image = list.viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qGray() runs from 0 for black to 255 for white. The limit of 96 takes the dark core
            // of the letters and passes over light shades, such as 200 at a softened edge.
            if (qGray(image.pixel(x, y)) < 96) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(Search)

class NoAnswerNoticeTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test doesn't run a slot whose name ends in _data as a test, so this one can serve as the
    // shared table that the data slots below call.
    void searches_data() {
        QTest::addColumn<Search>("search");
        QTest::newRow("first search") << Search::First;
        QTest::newRow("Refresh") << Search::Refresh;
    }

    void noAnswerLeavesTheNoticeInTheEmptyList_data() { searches_data(); }
    void noAnswerLeavesTheNoticeInTheEmptyList() {
        QFETCH(Search, search);
        NoticeHarness harness;
        harness.window->show();
        // Nothing dark may be there before the search; only then does finding dark pixels
        // afterwards show that the notice was drawn.
        QVERIFY(!DrawsText(*harness.window->List_Device));

        harness.RunSearch(search);

        QCOMPARE(harness.Shown(), Notice(corvane::ui::English));
        QCOMPARE(harness.Heard(), Notice(corvane::ui::English));
        // The notice is not an item: the list still counts 0 while it is on show, so it can't be
        // selected as if it were a device.
        QCOMPARE(harness.window->List_Device->count(), 0);
        QVERIFY(DrawsText(*harness.window->List_Device));
    }

    void anAnswerWithinTheWaitLeavesNoNotice_data() { searches_data(); }
    void anAnswerWithinTheWaitLeavesNoNotice() {
        QFETCH(Search, search);
        NoticeHarness harness;
        harness.RunSearch(search, [&] { harness.ReceiveScanReply("Store1", "10.66.1.2"); });

        QCOMPARE(harness.window->List_Device->count(), 1);
        QVERIFY(harness.Shown().isEmpty());
        QVERIFY(harness.Heard().isEmpty());
    }

    void theFirstDeviceListedTakesTheNoticeAway() {
        NoticeHarness harness;
        harness.window->show();
        harness.RunSearch(Search::First);

        // This reply comes after the wait has run out, when the notice is already up, unlike the
        // replies in the test above.
        harness.ReceiveScanReply("Store1", "10.66.1.2");

        QVERIFY(harness.Shown().isEmpty());
        QVERIFY(harness.Heard().isEmpty());
    }

    void aNewSearchTakesTheNoticeAwayUntilItsWaitRunsOut() {
        NoticeHarness harness;
        harness.RunSearch(Search::First);
        // Starts out non-empty on purpose: if the posted work never ran, the check for an empty
        // text would fail instead of passing unnoticed.
        QString shownDuringTheWait = QStringLiteral("not looked at");
        DuringTheWait([&] { shownDuringTheWait = harness.Shown(); });

        harness.window->Btn_Refresh->click();

        QVERIFY(shownDuringTheWait.isEmpty());
        harness.WaitOut();
        QCOMPARE(harness.Shown(), Notice(corvane::ui::English));
    }

    void theNoticeFollowsTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Simplified Chinese") << int{corvane::ui::SimplifiedChinese};
        QTest::newRow("Traditional Chinese") << int{corvane::ui::TraditionalChinese};
        QTest::newRow("English") << int{corvane::ui::English};
    }
    void theNoticeFollowsTheLanguage() {
        QFETCH(int, language);
        NoticeHarness harness;
        harness.RunSearch(Search::First);
        // Another language is picked first so that the second pick is a real change for each row.
        // For English the way is Traditional Chinese, then English; for the other two it is
        // English, then the row's language.
        harness.PickLanguage(language == corvane::ui::English ? corvane::ui::TraditionalChinese
                                                              : corvane::ui::English);

        harness.PickLanguage(language);

        QCOMPARE(harness.Shown(), Notice(language));
        QCOMPARE(harness.Heard(), Notice(language));
    }

    void aLanguagePickedBeforeTheWaitEndsIsTheNoticesLanguage() {
        NoticeHarness harness;
        // No notice is up yet when the language changes, so the text has to be chosen by the
        // language in force when the wait ends, not when the search began.
        harness.RunSearch(Search::First, [&] { harness.PickLanguage(corvane::ui::SimplifiedChinese); });
        QCOMPARE(harness.Shown(), Notice(corvane::ui::SimplifiedChinese));
    }

    // The notice names the search beyond a router and its key, and points to what this Corvane has: an
    // installed one its manual page, a build from source the README, both with a section that tells the
    // causes and what to do.
    void theNoticePointsToASectionThatIsThere_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("installed");
        const char* names[] = {"English", "Simplified Chinese", "Traditional Chinese"};
        for (int language = 0; language < 3; ++language) {
            QTest::addRow("%s, installed", names[language]) << language << true;
            QTest::addRow("%s, built from source", names[language]) << language << false;
        }
    }
    void theNoticePointsToASectionThatIsThere() {
        QFETCH(int, language);
        QFETCH(bool, installed);
        NoticeHarness harness;
        harness.window->SetManualPageInstalled(installed);
        harness.RunSearch(Search::First);
        harness.PickLanguage(language);
        const QString notice = harness.Shown();

        QVERIFY2(notice.contains(QStringLiteral("(Ctrl+L)")), qPrintable(notice));
        QVERIFY(notice.contains(QString::fromUtf8(corvane::ui::SearchTargetsTitle[std::size_t(language)])));
        QString section;
        if (installed) {
            QVERIFY(notice.endsWith(QStringLiteral("TROUBLESHOOTING 一節：man corvane")) ||
                    notice.endsWith(QStringLiteral("TROUBLESHOOTING 一节：man corvane")) ||
                    notice.endsWith(QStringLiteral("TROUBLESHOOTING in the manual page: man corvane")));
            QVERIFY(!notice.contains(QStringLiteral("README")));
            section = Section(FileText(CORVANE_MANUAL_PAGE), QStringLiteral("\n.SH TROUBLESHOOTING\n"),
                              QStringLiteral("\n.SH "));
        } else {
            QVERIFY(notice.endsWith(QStringLiteral(CORVANE_README)));
            QVERIFY(notice.contains(QStringLiteral("Troubleshooting")));
            QVERIFY(!notice.contains(QStringLiteral("man corvane")));
            section = Section(FileText(CORVANE_README), QStringLiteral("\n## Troubleshooting\n"),
                              QStringLiteral("\n## "));
        }
        for (const char* cause : {"firewall", "another subnet", "corvane\\-cli doctor|corvane-cli doctor"}) {
            const QStringList either = QString::fromUtf8(cause).split(u'|');
            const bool told = std::any_of(either.begin(), either.end(),
                                          [&](const QString& words) { return section.contains(words); });
            QVERIFY2(told, cause);
        }
    }

    void aFailedFirstActivationWaitsForNothing() {
        NoticeHarness harness;
        harness.endpoint.failNextActivations = 1;

        harness.Activate();

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        // A failed activation shows one error box and starts no wait, so no notice can follow
        // later to claim that a search went unanswered.
        QVERIFY(!harness.AnswerWait()->isActive());
        QVERIFY(harness.Shown().isEmpty());
    }
};

QTEST_MAIN(NoAnswerNoticeTest)
#include "NoAnswerNoticeTest.moc"
