// Btn_Access: the selected device's management page opened by the desktop, only when it is a web
// address, and that address, exactly as received, as the button's tooltip while the pointer rests on it.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <vector>

#include "WindowHarness.h"
#include "ui/ImageButton.h"

using corvane::testing::Elements;
using corvane::testing::EndElement;
using corvane::testing::FakeMessageBoxes;
using corvane::testing::Record;
using corvane::testing::SubFields;
using corvane::testing::WindowHarness;

namespace {

// Activated, with one device per page address listed and its details known; the last one selected.
// Nothing is really opened: the pages asked for are collected, and each opener's verdict waits in
// verdicts until the test gives it.
struct DevicesWithPages : WindowHarness {
    explicit DevicesWithPages(const std::vector<std::string>& pages) {
        window->SetUrlOpener([this](const QString& text, const auto& done) {
            opened.push_back(text);
            verdicts.push_back(done);
        });
        Activate();
        for (std::size_t device = 0; device < pages.size(); ++device) {
            const std::string address = "10.66.1." + std::to_string(device + 2);
            ReceiveScanReply("Store" + std::to_string(device), address);
            ClickDevice(static_cast<int>(device));
            ReceiveDetailReply(
                Elements({Record("ACCESS", pages[device]),
                          Record("LAN", SubFields({{"IP", address}, {"MAC", "00:11:22:33:44:55"}})),
                          Record("HDDSPACE", SubFields({{"FOLDER", "Public"}})), EndElement}));
        }
    }

    void PointerEnters() {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(window->Btn_Access, &enter);
    }
    void PointerLeaves() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window->Btn_Access, &leave);
    }
    QString Tooltip() const {
        QTextDocument shown;
        shown.setHtml(window->Btn_Access->toolTip());
        return shown.toRawText();  // no-break spaces stay what they are
    }

    // The opener of the index-th page asked for tells whether a browser took it.
    void Verdict(std::size_t index, bool browserTookIt) {
        corvane::net::ShareOpening outcome;
        outcome.opened = browserTookIt;
        verdicts.at(index)(outcome);
    }

    std::vector<QString> opened;
    std::vector<std::function<void(const corvane::net::ShareOpening&)>> verdicts;
};

}  // namespace

class WebAccessTest : public QObject {
    Q_OBJECT
  private slots:
    void withoutDevicesTheAddressIsNotFound_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 1;
        QTest::newRow("Traditional Chinese") << 2;
    }
    void withoutDevicesTheAddressIsNotFound() {
        QFETCH(int, language);
        DevicesWithPages harness({});
        corvane::ui::TfrmMain& window = *harness.window;
        window.Language_Combobox->setCurrentIndex(language);
        emit window.Language_Combobox->activated(language);
        // Refresh while a query runs finds nothing; the query's answer then ends it and enables the button.
        harness.ReceiveScanReply("Store1", "10.66.1.2");
        harness.ClickDevice(0);
        window.Btn_Refresh->click();
        harness.ReceiveDetailReply(Record("ACCESS", "http://10.66.1.2/"));
        QVERIFY(window.Devices.Empty());
        QVERIFY(window.Btn_Access->isEnabled());

        window.Btn_Access->click();

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Plain);
        QCOMPARE(harness.boxes.shown[0].text, QStringLiteral("access IP address not found"));
        QVERIFY(harness.opened.empty());
    }

    void withoutASelectionNothingHappens() {
        DevicesWithPages harness({"http://10.66.1.2/"});
        harness.window->List_Device->clearSelection();

        harness.window->Btn_Access->click();
        harness.PointerEnters();

        QVERIFY(harness.boxes.shown.empty());
        QVERIFY(harness.opened.empty());
        QVERIFY(harness.window->Btn_Access->toolTip().isEmpty());
    }

    // The address rules themselves are the net tests' table; these rows show the window hands on
    // the exact text they give.
    void aWebAddressIsOpened_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("as received") << "HTTP://Nas.Local/A%41b"
                                     << "HTTP://Nas.Local/A%41b";
        QTest::newRow("a host name in Chinese") << "http://书房存储/"
                                                << "http://书房存储/";
        QTest::newRow("a trailing space") << "http://10.66.1.2/ "
                                          << "http://10.66.1.2/%20";
        QTest::newRow("a lone percent sign and a bar") << "http://10.66.1.2/5%|x"
                                                       << "http://10.66.1.2/5%25%7Cx";
    }
    void aWebAddressIsOpened() {
        QFETCH(QString, page);
        QFETCH(QString, opened);
        DevicesWithPages harness({page.toStdString()});

        harness.window->Btn_Access->click();

        QCOMPARE(harness.opened, std::vector<QString>{opened});
        QVERIFY(harness.boxes.shown.empty());
    }

    // The opener's verdict comes when it has one; the window goes on meanwhile, and a page no browser
    // took is told in a box with its address, in the words of File Share's box.
    void whereNoBrowserCouldOpenABoxShowsTheAddress_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English")
            << 0 << "No web browser could open the management page. Type its address into one:";
        QTest::newRow("Simplified Chinese")
            << 1 << "没有网页浏览器能打开这个管理网页。请把它的地址输入网页浏览器：";
        QTest::newRow("Traditional Chinese")
            << 2 << "沒有網頁瀏覽器能開啟這個管理網頁。請把它的位址輸入網頁瀏覽器：";
    }
    void whereNoBrowserCouldOpenABoxShowsTheAddress() {
        QFETCH(int, language);
        QFETCH(QString, text);
        DevicesWithPages harness({"http://10.66.1.2/", "http://10.66.1.3:8080/"});
        corvane::ui::TfrmMain& window = *harness.window;
        window.Language_Combobox->setCurrentIndex(language);
        emit window.Language_Combobox->activated(language);

        window.Btn_Access->click();
        // While the opener is at it, the user picks the other device and opens its page too.
        harness.ClickDevice(0);
        QCOMPARE(window.Edt_LAN_IP->text(), QStringLiteral("10.66.1.2"));
        window.Btn_Access->click();
        QCOMPARE(harness.opened, (std::vector<QString>{"http://10.66.1.3:8080/", "http://10.66.1.2/"}));
        QVERIFY(harness.boxes.shown.empty());

        harness.Verdict(1, true);
        QVERIFY(harness.boxes.shown.empty());
        harness.Verdict(0, false);

        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Plain);
        QCOMPARE(harness.boxes.shown[0].text, text + QStringLiteral("\n\nhttp://10.66.1.3:8080/"));
    }

    void anAddressThatIsNoWebPageIsRefused_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("a local file") << "file:///etc/passwd";
        QTest::newRow("http without a host") << "http:///etc/passwd";
        QTest::newRow("nothing at all") << "";
        QTest::newRow("markup stays text") << "<a href=\"http://x/\">x</a>";
    }
    void anAddressThatIsNoWebPageIsRefused() {
        QFETCH(QString, page);
        DevicesWithPages harness({page.toStdString()});

        harness.window->Btn_Access->click();

        QVERIFY(harness.opened.empty());
        QCOMPARE(harness.boxes.shown.size(), std::size_t{1});
        QCOMPARE(harness.boxes.shown[0].kind, FakeMessageBoxes::Kind::Plain);
        QCOMPARE(harness.boxes.shown[0].text, QStringLiteral("access address is not a web address: ") + page);
    }

    // Runs of spaces, spaces at either end, tabs and markup all show as they came.
    void theTooltipShowsTheAddressAsReceived_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("spaces") << "  http://10.66.1.2/a   b  ";
        QTest::newRow("a tab") << "http://10.66.1.2/\tx";
        QTest::newRow("markup and an entity") << "<i>http://x/</i>&amp;&lt;";
    }
    void theTooltipShowsTheAddressAsReceived() {
        QFETCH(QString, page);
        DevicesWithPages harness({page.toStdString()});

        harness.PointerEnters();

        QCOMPARE(harness.Tooltip(), page);
    }

    void theTooltipHoldsTheAddressWhileThePointerRests() {
        DevicesWithPages harness({"http://10.66.1.2/", "<b>http://10.66.1.3/</b>"});
        corvane::ui::TfrmMain& window = *harness.window;
        QVERIFY(window.Btn_Access->toolTip().isEmpty());

        harness.PointerEnters();
        QCOMPARE(harness.Tooltip(), QStringLiteral("<b>http://10.66.1.3/</b>"));

        // The selection moves while the pointer rests: the tooltip keeps the address it had.
        harness.ClickDevice(0);
        QCOMPARE(harness.Tooltip(), QStringLiteral("<b>http://10.66.1.3/</b>"));

        harness.PointerLeaves();
        QVERIFY(window.Btn_Access->toolTip().isEmpty());
        harness.PointerEnters();
        QCOMPARE(harness.Tooltip(), QStringLiteral("http://10.66.1.2/"));
    }
};

QTEST_MAIN(WebAccessTest)
#include "WebAccessTest.moc"
