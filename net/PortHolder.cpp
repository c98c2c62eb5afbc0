#include "net/PortHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/EscapedText.h"
#include "net/HostAddress.h"

namespace corvane::net {

namespace {

// The local address of /proc/net/udp (eight hex digits: the kernel prints the address's four bytes as
// one word of this machine) or of /proc/net/udp6 (four such words, 32 digits), as text: "10.66.1.1", "[::]".
std::optional<std::string> AddressOfTable(const std::string& hex) {
    if (hex.size() == 8) {
        return DottedText(Ipv4::FromNetwork(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))));
    }
    if (hex.size() != 32) {
        return std::nullopt;
    }
    in6_addr address{};
    for (std::size_t word = 0; word < 4; ++word) {
        const auto value = static_cast<std::uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
        std::memcpy(&address.s6_addr[word * 4], &value, sizeof value);
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &address, text, sizeof text);
    return "[" + std::string(text) + "]";
}

}  // namespace

// Each line: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...", the local
// address in hex (see AddressOfTable), a colon and four hex digits of the port.
std::vector<PortSocket> SocketsOnPort(std::string_view procNetUdp, std::uint16_t port) {
    std::vector<PortSocket> sockets;
    std::istringstream lines{std::string(procNetUdp)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned uid = 0;
        unsigned long timeout = 0;
        unsigned long inode = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos || local.size() != colon + 5) {
            continue;
        }
        try {
            const std::optional<std::string> address = AddressOfTable(local.substr(0, colon));
            const auto localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
            if (address && localPort == port) {
                sockets.push_back({*address, uid, inode});
            }
        } catch (const std::exception&) {
            continue;  // not hexadecimal: not a line of the table
        }
    }
    return sockets;
}

namespace {

bool PortIsFree(std::uint16_t port) {
    const Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.Valid()) {
        return true;  // cannot tell from here; the live search will say what is wrong
    }
    const sockaddr_in local = MakeAddress(Ipv4::Any(), port);
    return ::bind(probe.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ||
           errno != EADDRINUSE;
}

}  // namespace

QString HolderNames(const PortReport& report) {
    QStringList names;
    for (const PortHolder& holder : report.holders) {
        names << QStringLiteral("%1 (pid %2)")
                     .arg(Escaped(QString::fromStdString(holder.name)))
                     .arg(holder.pid);
    }
    return names.join(QStringLiteral(", "));
}

QString PortInUseMessage(std::uint16_t port) {
    const PortReport report = InspectPort(port);
    const QString what = QStringLiteral("UDP port %1 is in use by ").arg(port);
    if (!report.holders.empty()) {
        const bool window = std::any_of(report.holders.begin(), report.holders.end(),
                                        [](const PortHolder& holder) { return holder.name == "corvane"; });
        return what + HolderNames(report) +
               (window ? QStringLiteral(": close the Corvane window, or run corvane-cli doctor")
                       : QStringLiteral(": end it, or run corvane-cli doctor"));
    }
    if (!report.sockets.empty() && report.hiddenProcesses) {
        return what + QStringLiteral("a process of user id %1: sudo corvane-cli doctor names it")
                          .arg(report.sockets.front().uid);
    }
    return what + QStringLiteral("another program: run corvane-cli doctor");
}

PortReport InspectPort(std::uint16_t port) {
    PortReport report;
    report.free = PortIsFree(port);
    if (report.free) {
        return report;
    }
    // A socket on [::] that takes IPv4 as well holds the port as much as one on 0.0.0.0.
    for (const QString& path : {QStringLiteral("/proc/net/udp"), QStringLiteral("/proc/net/udp6")}) {
        QFile table(path);
        if (table.open(QIODevice::ReadOnly)) {
            for (PortSocket& socket : SocketsOnPort(table.readAll().toStdString(), port)) {
                report.sockets.push_back(std::move(socket));
            }
        }
    }
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        const QDir descriptors(proc.filePath(entry + QStringLiteral("/fd")));
        if (!descriptors.isReadable()) {
            report.hiddenProcesses = true;
            continue;
        }
        for (const QString& fd : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            // A socket's descriptor links to "socket:[INODE]".
            const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
            for (const PortSocket& socket : report.sockets) {
                if (target.endsWith(QStringLiteral("/socket:[%1]").arg(socket.inode))) {
                    QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
                    comm.open(QIODevice::ReadOnly);
                    report.holders.push_back({pid, comm.readAll().trimmed().toStdString()});
                }
            }
        }
    }
    return report;
}

}  // namespace corvane::net
