/*
 * Finds out whether a UDP port is taken and by which processes. InspectPort first tries to bind
 * the port; only if that fails because it is in use does it read the kernel's socket table through
 * SocketsOnPort. It then goes through the descriptors of the processes in /proc and matches them
 * to the sockets by inode number, the one value both places share.
 */
#include "cli/PortHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "net/HostAddress.h"

namespace corvane::cli {

// Each line: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...", the local
// address as eight hex digits of the address in host byte order, a colon and four of the port.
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
        // A line with too few fields, or with text where a number belongs, fails the extraction
        // and is skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const std::size_t colon = local.find(':');
        // Eight digits, a colon and four digits make 13 characters, which also guarantees that
        // both substr calls below stay within the string.
        if (colon != 8 || local.size() != 13) {
            continue;
        }
        try {
            const auto address = static_cast<net::Ipv4>(std::stoul(local.substr(0, 8), nullptr, 16));
            // The port is hexadecimal: "00000000:1388" gives 1388, which is 5000.
            const auto localPort = std::stoul(local.substr(9), nullptr, 16);
            if (localPort == port) {
                sockets.push_back({net::DottedText(address), uid, inode});
            }
        } catch (const std::exception&) {
            continue;  // not hexadecimal: not a line of the table
        }
    }
    return sockets;
}

namespace {

// Tests by binding to all addresses, so a socket holding the port on just one address can conflict
// as well. The socket is closed before returning, which frees the port again.
bool PortIsFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;  // cannot tell from here; the live search will say what is wrong
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Only EADDRINUSE means somebody holds the port. Another failure, such as a lack of permission
    // for a low port, is not reported as taken.
    return bound || error != EADDRINUSE;
}

}  // namespace

// For a free port the lists stay empty and /proc is not read.
PortReport InspectPort(std::uint16_t port) {
    PortReport report;
    report.free = PortIsFree(port);
    if (report.free) {
        return report;
    }
    QFile table(QStringLiteral("/proc/net/udp"));
    if (table.open(QIODevice::ReadOnly)) {
        report.sockets = SocketsOnPort(table.readAll().toStdString(), port);
    }
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        // Process directories are named by their number; other entries, such as "net", fail the
        // conversion.
        const int pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        const QDir descriptors(proc.filePath(entry + QStringLiteral("/fd")));
        if (!descriptors.isReadable()) {
            // Another user's descriptors are usually closed to an ordinary user, so this tells the
            // caller that the list of holders may be incomplete.
            report.hiddenProcesses = true;
            continue;
        }
        // The System filter is needed because a socket's link points to no real file, and Qt
        // leaves such links out otherwise.
        for (const QString& fd : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            // A socket's descriptor links to "socket:[INODE]".
            const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
            for (const PortSocket& socket : report.sockets) {
                // symLinkTarget puts the directory in front of the link's text, as in
                // "/proc/812/fd/socket:[4567]", so only the end is compared. The closing bracket
                // keeps inode 456 from matching 4567.
                if (target.endsWith(QStringLiteral("/socket:[%1]").arg(socket.inode))) {
                    QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
                    comm.open(QIODevice::ReadOnly);
                    // Adds one entry for each matching descriptor. If the process has ended
                    // meanwhile, its name is empty.
                    report.holders.push_back({pid, comm.readAll().trimmed().toStdString()});
                }
            }
        }
    }
    return report;
}

}  // namespace corvane::cli
