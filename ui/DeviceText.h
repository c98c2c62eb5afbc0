#pragma once

#include <QString>

#include <string>

namespace corvane::ui {

// Device texts arrive as bytes and are shown in the locale's 8-bit encoding (UTF-8 on Linux).
inline QString FromDevice(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the window shows of a device text, back as bytes.
inline std::string ToDevice(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace corvane::ui
