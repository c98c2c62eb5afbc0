#include "cli/RememberedTargets.h"

namespace corvane::cli {

void DeclareNoRemembered(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("no-remembered"),
                      QStringLiteral("Leave out the remembered devices beyond a router, which a plain "
                                     "search (no --to, no --interface) asks at their last address.")});
}

std::vector<std::string> RememberedTargets(const QCommandLineParser& parser, const DeviceMemory& memory) {
    // Of the options that were given: watch has no --to.
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("no-remembered")) || given.contains(QStringLiteral("to")) ||
        given.contains(QStringLiteral("interface"))) {
        return {};
    }
    return memory.Known().AddressesBeyondRouters();
}

void StartSearch(Search& search, const std::vector<std::string>& destinations,
                 const std::vector<std::string>& remembered, Search::DeviceFound found) {
    search.Start(destinations, std::move(found));
    if (destinations.empty()) {
        search.AlsoSearchAt(remembered);
    }
}

}  // namespace corvane::cli
