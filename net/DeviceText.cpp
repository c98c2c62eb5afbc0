#include "net/DeviceText.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace corvane::net {

QString FromDevice(std::string_view bytes) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (view.isValidUtf8()) {
        return QString::fromUtf8(view);
    }
    // Stateless, so one decoder serves every text; made once, as opening the converter is not cheap.
    thread_local QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
    if (!gb18030.isValid()) {
        return QString::fromUtf8(view);  // a Qt without this converter: U+FFFD for what is not UTF-8
    }
    // The decoder keeps a sequence left unfinished at the end for text that might follow, and so
    // would drop it; a NUL, which is never part of a sequence, closes it as U+FFFD and is cut again.
    QByteArray closed(view.data(), view.size());
    closed.append('\0');
    QString text = gb18030.decode(closed);
    text.chop(1);
    return text;
}

std::string ToDevice(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string BytesShown(const QString& shown, std::string_view received) {
    return shown == FromDevice(received) ? std::string(received) : ToDevice(shown);
}

}  // namespace corvane::net
