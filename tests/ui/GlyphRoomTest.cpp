// Room for the Chinese glyphs: the language selector's rows hold their text with a clear row of pixels
// above and below, and the two group boxes' captions end above the lists they hold, in every language.
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QTest>

#include <memory>
#include <utility>

#include "WindowHarness.h"
#include "ui/FolderTable.h"
#include "ui/GroupBoxCaption.h"

using corvane::testing::WindowHarness;

namespace {

// The rectangle a group box's caption is drawn in, within the window.
QRect CaptionArea(const QGroupBox& box, const QWidget& window) {
    const QRect line = corvane::ui::CaptionLine(box);
    return QRect(box.mapTo(&window, line.topLeft()), line.size());
}

// Whether a pixel is part of a glyph: the captions are black on the window's light artwork.
bool Ink(QRgb pixel) {
    return qGray(pixel) < 110;
}

int InkIn(const QImage& shot, int y, int left, int right) {
    int ink = 0;
    for (int x = left; x <= right; ++x) {
        ink += Ink(shot.pixel(x, y)) ? 1 : 0;
    }
    return ink;
}

}  // namespace

class GlyphRoomTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        harness_ = std::make_unique<WindowHarness>();
        harness_->Activate();
        harness_->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(harness_->window.get()));
    }
    void cleanup() { harness_.reset(); }

    void theLanguageSelectorsRowsHoldTheirGlyphs() {
        QComboBox* selector = harness_->window->Language_Combobox;
        selector->showPopup();
        QAbstractItemView* rows = selector->view();
        QVERIFY(QTest::qWaitForWindowExposed(rows->window()));
        for (int row = 0; row < selector->count(); ++row) {
            const QString text = selector->itemText(row);
            const int height = rows->visualRect(rows->model()->index(row, 0)).height();
            const int glyphs = rows->fontMetrics().tightBoundingRect(text).height();
            QVERIFY2(height >= glyphs + 2, qPrintable(QStringLiteral("%1: a row %2 high for glyphs %3 high")
                                                          .arg(text)
                                                          .arg(height)
                                                          .arg(glyphs)));
            // The design's height stays where the glyphs fit it.
            if (row == 0) {
                QCOMPARE(height, 13);
            }
        }
        selector->hidePopup();
    }

    void eachCaptionEndsAboveItsList_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Simplified Chinese") << 1;
        QTest::newRow("Traditional Chinese") << 2;
    }
    void eachCaptionEndsAboveItsList() {
        QFETCH(int, language);
        corvane::ui::TfrmMain& window = *harness_->window;
        window.Language_Combobox->setCurrentIndex(language);
        emit window.Language_Combobox->activated(language);
        const QImage shot = window.grab().toImage();

        using Held = std::pair<QGroupBox*, QWidget*>;
        for (const auto& [box, list] : {Held{window.GBX_Device_List, window.List_Device},
                                        Held{window.GBX_USB_Information, window.UsbList}}) {
            const QRect caption = CaptionArea(*box, window);
            const int listTop = list->mapTo(&window, QPoint()).y();
            int captionInk = 0;
            for (int y = caption.top(); y < listTop; ++y) {
                captionInk += InkIn(shot, y, caption.left(), caption.right());
            }
            QVERIFY2(captionInk > 0, qPrintable(box->title()));
            QVERIFY2(
                InkIn(shot, listTop - 1, caption.left(), caption.right()) == 0,
                qPrintable(QStringLiteral("%1 runs into the list at %2").arg(box->title()).arg(listTop)));
        }
    }

  private:
    std::unique_ptr<WindowHarness> harness_;
};

QTEST_MAIN(GlyphRoomTest)
#include "GlyphRoomTest.moc"
