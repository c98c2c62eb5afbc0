#include "cli/UndeliveredGet.h"

#include <cstring>

#include "net/HostAddress.h"

namespace corvane::cli {
namespace {

constexpr std::uint8_t DestinationUnreachable = 3;
constexpr std::uint8_t HostUnreachable = 1;
constexpr std::uint8_t PortUnreachable = 3;

const net::Ipv4Interface* OwnInterfaceWith(net::Ipv4 address,
                                           const std::vector<net::Ipv4Interface>& interfaces) {
    const std::string dotted = net::DottedText(address);
    for (const net::Ipv4Interface& entry : interfaces) {
        if (entry.address == dotted) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

QString UndeliveredGet(const net::DeliveryError& error, const std::vector<net::Ipv4Interface>& interfaces) {
    const QString destination = QString::fromStdString(net::DottedText(error.destination));
    if (!error.icmp) {
        const char* text = strerrordesc_np(error.error);
        return QStringLiteral("this host could not deliver the GET to %1: %2")
            .arg(destination, QString::fromUtf8(text != nullptr ? text : "unknown error"));
    }
    const QString meaning = QString::fromStdString(net::IcmpMeaning(error.type, error.code));
    const QString reporter = QString::fromStdString(net::DottedText(error.reporter));
    const bool unreachable = error.type == DestinationUnreachable;
    if (error.reporter == error.destination) {
        if (unreachable && error.code == PortUnreachable) {
            return QStringLiteral("%1 answered the GET with ICMP \"%2\": nothing listens on its port %3")
                .arg(destination, meaning)
                .arg(error.port);
        }
        return QStringLiteral("%1 answered the GET with ICMP \"%2\"").arg(destination, meaning);
    }
    if (const net::Ipv4Interface* own = OwnInterfaceWith(error.reporter, interfaces)) {
        // The kernel tells itself so when the neighbour it would hand the GET to never answered ARP.
        if (unreachable && error.code == HostUnreachable) {
            const QString neighbour = own->subnet.Contains(error.destination)
                                          ? destination
                                          : QStringLiteral("the gateway towards %1").arg(destination);
            return QStringLiteral(
                       "this host (%1) gave up the GET: nothing on %2 answered its ARP for %3 (ICMP "
                       "\"%4\")")
                .arg(reporter, QString::fromStdString(own->name), neighbour, meaning);
        }
        // As a reject rule of the host's own firewall answers what it sends.
        return QStringLiteral("this host (%1) refused the GET itself with ICMP \"%2\"")
            .arg(reporter, meaning);
    }
    return QStringLiteral("%1, on the way to %2, answered the GET with ICMP \"%3\"")
        .arg(reporter, destination, meaning);
}

}  // namespace corvane::cli
