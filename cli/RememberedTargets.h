#pragma once

#include <QCommandLineParser>

#include <string>
#include <vector>

#include "cli/DeviceMemory.h"
#include "cli/Search.h"

namespace corvane::cli {

// The --no-remembered option of scan and watch.
void DeclareNoRemembered(QCommandLineParser& parser);

// The addresses of the remembered devices beyond a router, which a plain search (no --to, no
// --interface) goes to as well as its broadcast; none with --no-remembered.
std::vector<std::string> RememberedTargets(const QCommandLineParser& parser, const DeviceMemory& memory);

// Starts search: to destinations (--to) when there are any, else out of every interface and to the
// remembered addresses. The one place where the remembered devices join a search.
void StartSearch(Search& search, const std::vector<std::string>& destinations,
                 const std::vector<std::string>& remembered, Search::DeviceFound found);

}  // namespace corvane::cli
