#include "cli/output/ProgressLine.h"

#include <unistd.h>

#include <algorithm>

#include "cli/output/Terminal.h"

namespace corvane::cli {

ProgressLine::ProgressLine(std::FILE* stream) : stream_(stream), shown_(isatty(fileno(stream)) == 1) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Tell(const QString& text) {
    if (!shown_) {
        return;
    }
    const int width = DisplayWidth(text);
    Write(stream_, QLatin1Char('\r') + text + QString(std::max(0, width_ - width), QLatin1Char(' ')));
    width_ = width;
}

void ProgressLine::Clear() {
    if (!shown_ || width_ == 0) {
        return;
    }
    Write(stream_, QLatin1Char('\r') + QString(width_, QLatin1Char(' ')) + QLatin1Char('\r'));
    width_ = 0;
}

}  // namespace corvane::cli
