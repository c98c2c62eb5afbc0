// The notice inside the empty device list when a search has had no answer.
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

#include "WindowHarness.h"
#include "ui/CaptionTable.h"
#include "ui/ImageButton.h"

using corvane::testing::WindowHarness;
using corvane::ui::NoAnswerNotice;

namespace {

enum class Search { First, Refresh };

QString Notice(int language) {
    return QString::fromUtf8(NoAnswerNotice[static_cast<std::size_t>(language)]);
}

// Runs work once the Refresh wait has begun: the wait lets only posted work through.
void DuringTheWait(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

struct NoticeHarness : WindowHarness {
    NoticeHarness() { window->SetFirstSearchWait(std::chrono::milliseconds(20)); }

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
            Activate();
            WaitOut();
            if (duringWait) {
                DuringTheWait(duringWait);
            }
            window->Btn_Refresh->click();
        }
        QVERIFY(AnswerWait()->isActive());
        WaitOut();
    }

    // Waits until the search's wait for answers has run out; no timer of it keeps running then.
    void WaitOut() {
        QVERIFY(QTest::qWaitFor([this] { return !AnswerWait()->isActive(); }));
    }

    QString Shown() const { return window->List_Device->EmptyNotice(); }
    QString Heard() const {
        return QAccessible::queryAccessibleInterface(window->List_Device)->text(QAccessible::Description);
    }
    void PickLanguage(int itemIndex) {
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
        QVERIFY(!DrawsText(*harness.window->List_Device));

        harness.RunSearch(search);

        QCOMPARE(harness.Shown(), Notice(corvane::ui::English));
        QCOMPARE(harness.Heard(), Notice(corvane::ui::English));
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

        harness.ReceiveScanReply("Store1", "10.66.1.2");

        QVERIFY(harness.Shown().isEmpty());
        QVERIFY(harness.Heard().isEmpty());
    }

    void aNewSearchTakesTheNoticeAwayUntilItsWaitRunsOut() {
        NoticeHarness harness;
        harness.RunSearch(Search::First);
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
        harness.PickLanguage(language == corvane::ui::English ? corvane::ui::TraditionalChinese
                                                              : corvane::ui::English);

        harness.PickLanguage(language);

        QCOMPARE(harness.Shown(), Notice(language));
        QCOMPARE(harness.Heard(), Notice(language));
    }

    void aLanguagePickedBeforeTheWaitEndsIsTheNoticesLanguage() {
        NoticeHarness harness;
        harness.RunSearch(Search::First, [&] { harness.PickLanguage(corvane::ui::SimplifiedChinese); });
        QCOMPARE(harness.Shown(), Notice(corvane::ui::SimplifiedChinese));
    }

    // The notice points to what an installed Corvane has: its manual page, whose section of that name
    // tells both causes and what to do.
    void theNoticePointsToTheManualPagesSection_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 1;
        QTest::newRow("Traditional Chinese") << 2;
    }
    void theNoticePointsToTheManualPagesSection() {
        QFETCH(int, language);
        QFile page(QStringLiteral(CORVANE_MANUAL_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString manual = QString::fromUtf8(page.readAll());
        const qsizetype start = manual.indexOf(QStringLiteral("\n.SH TROUBLESHOOTING\n"));
        QVERIFY(start >= 0);
        const QString section =
            manual.mid(start, manual.indexOf(QStringLiteral("\n.SH "), start + 1) - start);

        QVERIFY(Notice(language).contains(QStringLiteral("TROUBLESHOOTING")));
        QVERIFY(Notice(language).endsWith(QStringLiteral("man corvane")));
        QVERIFY(!Notice(language).contains(QStringLiteral("README")));
        for (const char* cause : {"firewall", "another subnet", "corvane\\-cli doctor"}) {
            QVERIFY2(section.contains(QString::fromUtf8(cause)), cause);
        }
    }

    void aFailedFirstActivationWaitsForNothing() {
        NoticeHarness harness;
        harness.endpoint.failNextActivations = 1;

        harness.Activate();

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QVERIFY(!harness.AnswerWait()->isActive());
        QVERIFY(harness.Shown().isEmpty());
    }
};

QTEST_MAIN(NoAnswerNoticeTest)
#include "NoAnswerNoticeTest.moc"
