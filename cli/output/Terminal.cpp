#include "cli/output/Terminal.h"

#include <QStringDecoder>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "cli/StopSignal.h"
#include "cli/output/OutputWrite.h"
#include "net/DeviceText.h"
#include "net/SocketError.h"

namespace corvane::cli {
namespace {

int standardOutputFailure = 0;
ColourChoice chosenColours = ColourChoice::Auto;

// wcwidth follows the locale; widths are asked of a UTF-8 one whatever the user's locale is.
int CodeWidth(char32_t code) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) {
        return 1;
    }
    const locale_t previous = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(code));
    uselocale(previous);
    return std::max(width, 0);
}

}  // namespace

QString ErrorLine(const std::string& error) {
    return QString::fromStdString(net::OneLineError(error));
}

QString ShownDeviceText(const std::string& bytes) {
    return Escaped(net::FromDevice(bytes));
}

QString ShownOrDash(const std::string& bytes) {
    return bytes.empty() ? QStringLiteral("-") : ShownDeviceText(bytes);
}

int DisplayWidth(const QString& text) {
    int width = 0;
    for (const char32_t code : text.toUcs4()) {
        width += CodeWidth(code);
    }
    return width;
}

QString Padded(const QString& text, int width) {
    return text + QString(std::max(0, width - DisplayWidth(text)), QLatin1Char(' '));
}

QString Wrapped(const QString& text, int width) {
    QString out;
    int lineWidth = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int wordWidth = DisplayWidth(word);
        if (lineWidth > 0 && lineWidth + 1 + wordWidth > width) {
            out += QLatin1Char('\n');
            lineWidth = 0;
        } else if (lineWidth > 0) {
            out += QLatin1Char(' ');
            ++lineWidth;
        }
        out += word;
        lineWidth += wordWidth;
    }
    return out;
}

QString AlignedColumns(const std::vector<QStringList>& rows) {
    std::vector<int> widths;
    for (const QStringList& row : rows) {
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(row.size())), 0);
        for (qsizetype column = 0; column < row.size(); ++column) {
            auto& width = widths[static_cast<std::size_t>(column)];
            width = std::max(width, DisplayWidth(row[column]));
        }
    }
    QString out;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const bool last = column + 1 == row.size();
            line += last ? row[column] : Padded(row[column], widths[static_cast<std::size_t>(column)]) + "  ";
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

void ChooseColours(ColourChoice choice) {
    chosenColours = choice;
}

ColourChoice ChosenColours() {
    return chosenColours;
}

Painter::Painter(std::FILE* stream, ColourChoice choice) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    const char* term = std::getenv("TERM");
    const bool dumb = term != nullptr && std::string_view(term) == "dumb";
    colours_ = choice == ColourChoice::Always ||
               (choice == ColourChoice::Auto && isatty(fileno(stream)) == 1 && !set("NO_COLOR") && !dumb);
}

QString Painter::Paint(const QString& text, Tone tone) const {
    if (!colours_ || tone == Tone::Plain) {
        return text;
    }
    const char* start = tone == Tone::Heading   ? "\x1b[1m"
                        : tone == Tone::Good    ? "\x1b[32m"
                        : tone == Tone::Warning ? "\x1b[33m"
                                                : "\x1b[31m";
    return QLatin1String(start) + text + QLatin1String("\x1b[0m");
}

void Write(std::FILE* stream, const QString& text) {
    // Past stdio, whose buffer would keep what a stopped write left: every text goes out whole, now.
    const QByteArray bytes = text.toUtf8();
    const WriteOutcome outcome =
        WriteAll(fileno(stream), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                 StopDescriptor());
    if ((outcome.error != 0 || outcome.stopped) && stream == stdout && standardOutputFailure == 0) {
        standardOutputFailure = outcome.stopped ? ECANCELED : outcome.error;
    }
}

int StandardOutputFailure() {
    return standardOutputFailure;
}

}  // namespace corvane::cli
