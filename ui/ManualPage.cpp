#include "ui/ManualPage.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstddef>

#include "ui/CaptionTable.h"

namespace corvane::ui {

bool ManualPageInstalled() {
    // Looked up once: the first notice asks, and the answer does not change while the program runs.
    static const bool installed = [] {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/man/man1/");
        return QFileInfo::exists(folder + QStringLiteral("corvane.1.gz")) ||
               QFileInfo::exists(folder + QStringLiteral("corvane.1"));
    }();
    return installed;
}

QString NoAnswerNoticeText(int language, bool manualInstalled) {
    const auto index = static_cast<std::size_t>(language);
    const QString pointer =
        manualInstalled ? QString::fromUtf8(NoAnswerManualPointer[index])
                        : QString::fromUtf8(NoAnswerReadmePointer[index]).arg(QStringLiteral(CORVANE_README));
    return QString::fromUtf8(NoAnswerNotice[index]) + QStringLiteral("\n\n") + pointer;
}

}  // namespace corvane::ui
