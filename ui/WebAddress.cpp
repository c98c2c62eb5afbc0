/*
 * Parses the text strictly and returns the resulting URL only if it passes every check.
 */
#include "ui/WebAddress.h"

namespace corvane::ui {

std::optional<QUrl> WebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // QUrl lower-cases the scheme, so "HTTP" passes too.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace corvane::ui
