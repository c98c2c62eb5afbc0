#include "cli/firewall/Copy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/HostAddress.h"
#include "net/Ipv4Subnet.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"

namespace corvane::cli::firewall {
namespace {

// The marker that ends each round: a frame of the local experimental ether type, which no IP hook
// sees, sent after the answers on the same CPU, so it reaches the copy after them.
constexpr std::uint16_t MarkerType = 0x88B5;
constexpr auto MarkerWait = std::chrono::seconds(5);
// The copy's requests go no faster than the search's own: its first copy of a request follows it by
// half a second. Rules that count (limits, quotas, meters) then see what they see of a real search, and
// the answers of one round come a little apart, as the answers of several devices do.
constexpr auto RoundGap = std::chrono::milliseconds(500);
constexpr auto AnswerGap = std::chrono::milliseconds(2);
constexpr const char* TraceTable = "corvane_doctor_trace";
const std::string Token = "20270103000000000";

QString Dotted(net::Ipv4 address) {
    return QString::fromStdString(net::DottedText(address));
}

QString Mac(std::size_t index, int side) {
    return QStringLiteral("02:c0:%1:%2:%3:0%4")
        .arg((index >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((index >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(index & 0xff, 2, 16, QLatin1Char('0'))
        .arg(side);
}

// The MAC the mirror takes: the host interface's own, so that rules on it match as they do there.
QString MirrorMac(const Mirror& mirror, std::size_t index) {
    return mirror.link.mac.isEmpty() ? Mac(index, 1) : mirror.link.mac;
}

void MacBytes(const QString& mac, unsigned char* out) {
    const QStringList bytes = mac.split(QLatin1Char(':'));
    for (qsizetype i = 0; i < 6 && i < bytes.size(); ++i) {
        out[i] = static_cast<unsigned char>(bytes[i].toUInt(nullptr, 16));
    }
}

int PrefixFor(const Mirror& mirror, net::Ipv4 device) {
    for (const LocalAddress& local : mirror.addresses) {
        if (net::Ipv4Subnet{local.address, local.prefix}.Contains(device)) {
            return local.prefix;
        }
    }
    return 32;
}

QString SystemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// nft's first error, without where in its input it stood: "Error: unsupported xtables compat expression".
QString FirstError(const QString& errors) {
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        if (const qsizetype at = line.indexOf(QLatin1String("Error: ")); at >= 0) {
            return line.mid(at).trimmed();
        }
    }
    return errors.simplified();
}

[[noreturn]] void Fail(const QString& text) {
    throw CopyError(text.toStdString());
}

// Sends bytes from local (an address of this namespace) out of the interface ifindex to to:port. Whether
// it left is all a probe needs to know.
bool SendFrom(int fd, net::Ipv4 local, int ifindex, net::Ipv4 to, const std::string& bytes) {
    try {
        net::SendFromSource(fd, bytes, local, to, protocol::ProtocolPort, ifindex);
        return true;
    } catch (const net::SocketError&) {
        return false;
    }
}

int UdpSocket() {
    net::Descriptor owned(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = owned.Get();
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    const int buffer = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    const sockaddr_in any = net::MakeAddress(net::Ipv4::Any(), protocol::ProtocolPort);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        return -1;
    }
    return owned.Release();
}

int NetfilterSocket(int group) {
    net::Descriptor owned(::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_NETFILTER));
    const int fd = owned.Get();
    if (fd < 0) {
        return -1;
    }
    const int buffer = 16 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        (group != 0 && setsockopt(fd, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0)) {
        return -1;
    }
    return owned.Release();
}

void Drain(int fd) {
    char buffer[65536];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

// Keeps the calling thread on the CPU it runs on meanwhile: a veth hands each datagram to the backlog
// of the sending CPU, which takes them in order.
class PinnedToCpu {
  public:
    PinnedToCpu() {
        pinned_ = pthread_getaffinity_np(pthread_self(), sizeof before_, &before_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned_ = pinned_ && pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~PinnedToCpu() {
        if (pinned_) {
            pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
        }
    }
    PinnedToCpu(const PinnedToCpu&) = delete;
    PinnedToCpu& operator=(const PinnedToCpu&) = delete;

  private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

}  // namespace

// Runs make in the holder's network namespace, so that the socket it opens belongs there.
template <typename Make>
int PrivateCopy::Inside(const NamespaceHolder& holder, Make make) const {
    const net::Descriptor own(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!own.Valid() || setns(holder.Fd(), CLONE_NEWNET) != 0) {
        return -1;
    }
    const int result = make();
    const int saved = errno;
    if (setns(own.Get(), CLONE_NEWNET) != 0) {
        std::abort();  // the rest of doctor would run in the copy
    }
    errno = saved;
    return result;
}

net::Ipv4 Mirror::LocalFor(net::Ipv4 device) const {
    for (const LocalAddress& local : addresses) {
        if (net::Ipv4Subnet{local.address, local.prefix}.Contains(device)) {
            return local.address;
        }
    }
    return addresses.empty() ? net::Ipv4() : addresses.front().address;
}

PrivateCopy::PrivateCopy(std::vector<Mirror> mirrors, const QStringList& others, SocketOwner sender)
    : mirrors_(std::move(mirrors)) {
    try {
        copy_ = NamespaceHolder::Spawn();
        devices_ = NamespaceHolder::Spawn();
        Build(others);
        OpenSockets(sender);
    } catch (...) {
        TearDown();
        throw;
    }
}

// Each mirror once, with all its addresses, its group, MTU and MAC; on the devices' side its peer, and
// a macvlan of the peer for each device whose own MAC is known, holding that device's address.
void PrivateCopy::Build(const QStringList& others) {
    const QString ip = FindTool(QStringLiteral("ip"));
    QString copyBatch = QStringLiteral("link set lo up\n");
    QString devicesBatch = QStringLiteral("link set lo up\n");
    std::vector<std::vector<QString>> macvlans(mirrors_.size());
    for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        const Mirror& mirror = mirrors_[k];
        const QString peer = QStringLiteral("d%1").arg(k);
        copyBatch +=
            QStringLiteral("link add name %1 address %2 type veth peer name %3 address %4 netns %5\n")
                .arg(mirror.name, MirrorMac(mirror, k), peer, Mac(k, 2))
                .arg(devices_.Pid());
        copyBatch += QStringLiteral("link set dev %1 group %2\n").arg(mirror.name).arg(mirror.link.group);
        if (mirror.link.mtu >= 68) {
            copyBatch += QStringLiteral("link set dev %1 mtu %2\n").arg(mirror.name).arg(mirror.link.mtu);
        }
        for (const LocalAddress& local : mirror.addresses) {
            copyBatch += QStringLiteral("addr add %1/%2 broadcast + dev %3\n")
                             .arg(Dotted(local.address))
                             .arg(local.prefix)
                             .arg(mirror.name);
        }
        copyBatch += QStringLiteral("link set dev %1 up\n").arg(mirror.name);
        devicesBatch += QStringLiteral("link set dev %1 up\n").arg(peer);
        QStringList sides{peer};
        std::map<QString, QString> sideOfMac;  // devices behind one router share its MAC, and one macvlan
        for (std::size_t j = 0; j < mirror.probed.size(); ++j) {
            const ProbedDevice& device = mirror.probed[j];
            QString side = peer;
            if (!device.mac.isEmpty() && device.mac != MirrorMac(mirror, k)) {
                const auto [at, added] =
                    sideOfMac.emplace(device.mac, QStringLiteral("m%1_%2").arg(k).arg(j));
                side = at->second;
                if (added) {
                    devicesBatch += QStringLiteral(
                                        "link add link %1 name %2 address %3 type macvlan mode bridge\n"
                                        "link set dev %2 up\n")
                                        .arg(peer, side, device.mac);
                    sides << side;
                }
            }
            macvlans[k].push_back(side);
            copyBatch += QStringLiteral("neigh replace %1 lladdr %2 dev %3 nud permanent\n")
                             .arg(Dotted(device.address), side == peer ? Mac(k, 2) : device.mac, mirror.name);
            devicesBatch += QStringLiteral("addr add %1/%2 dev %3\n")
                                .arg(Dotted(device.address))
                                .arg(PrefixFor(mirror, device.address))
                                .arg(side);
        }
        for (const QString& side : sides) {
            for (const LocalAddress& local : mirror.addresses) {
                devicesBatch += QStringLiteral("neigh replace %1 lladdr %2 dev %3 nud permanent\n")
                                    .arg(Dotted(local.address), MirrorMac(mirror, k), side);
            }
        }
    }
    const ToolRun built =
        RunTool(ip, {QStringLiteral("-batch"), QStringLiteral("-")}, copyBatch.toUtf8(), copy_.Fd());
    if (!built.ok) {
        Fail(QStringLiteral("ip could not mirror the interfaces: ") + ToolMessage(built.errors));
    }
    const ToolRun peers =
        RunTool(ip, {QStringLiteral("-batch"), QStringLiteral("-")}, devicesBatch.toUtf8(), devices_.Fd());
    if (!peers.ok) {
        Fail(QStringLiteral("ip could not address the devices' side: ") + ToolMessage(peers.errors));
    }
    // The other interfaces only need to exist, for rules that name them; one that cannot be made
    // is left out (-force goes on past it).
    QString otherBatch;
    int n = 0;
    for (const QString& name : others) {
        otherBatch += QStringLiteral("link add name %1 type veth peer name o%2 netns %3\n")
                          .arg(name)
                          .arg(n++)
                          .arg(devices_.Pid());
    }
    if (!otherBatch.isEmpty()) {
        RunTool(ip, {QStringLiteral("-force"), QStringLiteral("-batch"), QStringLiteral("-")},
                otherBatch.toUtf8(), copy_.Fd());
    }
    for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        const QByteArray name = mirrors_[k].name.toUtf8();
        const QByteArray peer = QStringLiteral("d%1").arg(k).toUtf8();
        copyIndex_.push_back(
            Inside(copy_, [&] { return static_cast<int>(if_nametoindex(name.constData())); }));
        peerIndex_.push_back(
            Inside(devices_, [&] { return static_cast<int>(if_nametoindex(peer.constData())); }));
        if (copyIndex_.back() <= 0 || peerIndex_.back() <= 0) {
            Fail(QStringLiteral("the mirror of %1 is missing").arg(mirrors_[k].name));
        }
        for (std::size_t j = 0; j < mirrors_[k].probed.size(); ++j) {
            const QByteArray side = macvlans[k][j].toUtf8();
            const int index =
                Inside(devices_, [&] { return static_cast<int>(if_nametoindex(side.constData())); });
            if (index <= 0) {
                Fail(QStringLiteral("the device %1 of %2 is missing")
                         .arg(Dotted(mirrors_[k].probed[j].address), mirrors_[k].name));
            }
            deviceIndex_[{k, mirrors_[k].probed[j].address}] = index;
        }
    }
}

// The copy's requests go out of a socket that the asker owns: its uid and gid are the socket's owner,
// which rules on the owner see. The thread's filesystem ids are the ones a new socket takes; they are
// the thread's own, so nothing else of doctor runs as the asker meanwhile.
void PrivateCopy::OpenSockets(SocketOwner sender) {
    listener_.Reset(Inside(copy_, [sender] {
        const OpeningAs asSender(sender);
        if (!asSender.Held()) {
            errno = EPERM;
            return -1;
        }
        return UdpSocket();
    }));
    trace_.Reset(Inside(copy_, [] { return NetfilterSocket(NFNLGRP_NFTRACE); }));
    tracking_.Reset(Inside(copy_, [] { return NetfilterSocket(0); }));
    deviceSocket_.Reset(Inside(devices_, UdpSocket));
    marker_.Reset(
        Inside(devices_, [] { return socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(MarkerType)); }));
    if (!listener_.Valid() || !trace_.Valid() || !tracking_.Valid() || !deviceSocket_.Valid() ||
        !marker_.Valid()) {
        Fail(SystemError("cannot open the copy's sockets"));
    }
}

PrivateCopy::~PrivateCopy() {
    TearDown();
}

void PrivateCopy::TearDown() {
    for (net::Descriptor* fd : {&listener_, &trace_, &tracking_, &deviceSocket_, &marker_}) {
        fd->Reset();
    }
    devices_.End();
    copy_.End();
}

ToolRun PrivateCopy::Run(const QString& tool, const QStringList& arguments, const QByteArray& input) const {
    return RunTool(FindTool(tool), arguments, input, copy_.Fd());
}

NftTable PrivateCopy::ListTable(const QString& family, const QString& name) const {
    return ParseNftTable(Run(QStringLiteral("nft"), {QStringLiteral("-a"), QStringLiteral("list"),
                                                     QStringLiteral("table"), family, name})
                             .output);
}

void PrivateCopy::Load(const HostRules& rules) {
    if (!rules.listings.empty()) {
        const ToolRun loaded = Run(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")},
                                   rules.listings.join(QLatin1Char('\n')).toUtf8());
        if (!loaded.ok) {
            Fail(QStringLiteral("nft -f: ") + FirstError(loaded.errors));
        }
    }
    if (!rules.ipsets.isEmpty()) {
        const ToolRun loaded =
            Run(QStringLiteral("ipset"), {QStringLiteral("restore")}, rules.ipsets.toUtf8());
        if (!loaded.ok) {
            Fail(QStringLiteral("ipset restore: ") + ToolMessage(loaded.errors));
        }
    }
    if (!rules.iptablesNftSave.isEmpty()) {
        const ToolRun loaded =
            Run(QStringLiteral("iptables-nft-restore"), {}, rules.iptablesNftSave.toUtf8());
        if (!loaded.ok) {
            Fail(QStringLiteral("iptables-nft-restore: ") + loaded.errors.simplified());
        }
    }
    if (!rules.legacySave.isEmpty()) {
        const ToolRun loaded = Run(QStringLiteral("iptables-legacy-restore"), {}, rules.legacySave.toUtf8());
        if (!loaded.ok) {
            Fail(QStringLiteral("iptables-legacy-restore: ") + loaded.errors.simplified());
        }
    }
    // Tracing starts ahead of every hook: at each mirror's ingress for the answers (and the round's
    // marker), on output for the requests.
    QString trace = QStringLiteral("table netdev %1 {\n").arg(QLatin1String(TraceTable));
    for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        trace += QStringLiteral(
                     "chain in%1 {\ntype filter hook ingress device \"%2\" priority -2147483648;\n"
                     "udp sport %3 meta nftrace set 1\nether type 0x%4 meta nftrace set 1\n}\n")
                     .arg(k)
                     .arg(mirrors_[k].name)
                     .arg(protocol::ProtocolPort)
                     .arg(MarkerType, 0, 16);
    }
    trace += QStringLiteral(
                 "}\ntable inet %1 {\nchain out {\ntype filter hook output priority -2147483648;\n"
                 "udp dport %2 meta nftrace set 1\n}\n}\n")
                 .arg(QLatin1String(TraceTable))
                 .arg(protocol::ProtocolPort);
    const ToolRun traced =
        Run(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, trace.toUtf8());
    if (!traced.ok) {
        Fail(QStringLiteral("nft could not trace in the copy: ") + traced.errors.simplified());
    }
}

// Connections that an earlier round made would let a new answer in as part of them.
void PrivateCopy::ForgetConnections() const {
    struct {
        nlmsghdr header;
        nfgenmsg general;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_DELETE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request.general.nfgen_family = AF_INET;
    request.general.version = NFNETLINK_V0;
    Drain(tracking_.Get());
    if (send(tracking_.Get(), &request, sizeof request, 0) == sizeof request) {
        pollfd wait{tracking_.Get(), POLLIN, 0};
        poll(&wait, 1, 1000);  // the acknowledgement, or an error when nothing was ever tracked
        Drain(tracking_.Get());
    }
}

std::vector<TraceEvent> PrivateCopy::ReadTraceUntilMarker() const {
    std::vector<TraceEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + MarkerWait;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = recv(trace_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0) {
            const std::size_t before = events.size();
            for (TraceEvent& event : ParseTraceMessages(buffer.data(), static_cast<std::size_t>(got))) {
                events.push_back(std::move(event));
            }
            for (std::size_t i = before; i < events.size(); ++i) {
                if (events[i].packet && events[i].packet->etherType == MarkerType) {
                    return events;
                }
            }
            continue;
        }
        if (got < 0 && errno == ENOBUFS) {
            Fail(QStringLiteral("the copy's trace overflowed"));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{trace_.Get(), POLLIN, 0};
        if (left.count() <= 0 || (poll(&wait, 1, static_cast<int>(left.count())) <= 0 && errno != EINTR)) {
            Fail(QStringLiteral("the copy's trace did not come within %1 s")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(MarkerWait).count()));
        }
    }
}

std::vector<ProbeOutcome> PrivateCopy::Probe(Answer answer) {
    std::vector<std::pair<std::size_t, net::Ipv4>> from;
    for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        for (const ProbedDevice& device : mirrors_[k].probed) {
            from.emplace_back(k, device.address);
        }
    }
    return Round(answer, from, true);
}

ProbeOutcome PrivateCopy::ProbeAlone(Answer answer, std::size_t mirror, net::Ipv4 address) {
    return Round(answer, {{mirror, address}}, answer == Answer::ToGet).front();
}

// The gap is between requests of one kind: the search's SCANs come half a second apart, and a GET
// goes whenever details are asked, also right after the SCAN that heard the device.
void PrivateCopy::Pace(Answer answer) {
    auto& last = lastRound_[answer == Answer::ToGet ? 1 : 0];
    if (last) {
        std::this_thread::sleep_until(*last + RoundGap);
    }
    last = std::chrono::steady_clock::now();
}

std::vector<ProbeOutcome> PrivateCopy::Round(Answer answer,
                                             const std::vector<std::pair<std::size_t, net::Ipv4>>& probes,
                                             bool request) {
    ForgetConnections();
    Drain(trace_.Get());
    Drain(listener_.Get());
    Drain(deviceSocket_.Get());
    Pace(answer);
    std::vector<ProbeOutcome> outcomes;
    const std::string bytes = protocol::BuildRequest(
        Token, answer == Answer::ToScan ? protocol::CommandScan : protocol::CommandGet);
    // The broadcast goes from each address of each mirror, as the search sends it.
    std::set<std::pair<std::size_t, net::Ipv4>> scanSent;
    for (std::size_t k = 0; k < mirrors_.size() && request && answer == Answer::ToScan; ++k) {
        for (const LocalAddress& local : mirrors_[k].addresses) {
            if (SendFrom(listener_.Get(), local.address, copyIndex_[k], net::Ipv4::LimitedBroadcast(),
                         bytes)) {
                scanSent.emplace(k, local.address);
            }
        }
    }
    for (const auto& [k, address] : probes) {
        ProbeOutcome outcome{answer, k, address, false, false, std::nullopt, {}, {}, {}};
        const net::Ipv4 local = mirrors_[k].LocalFor(address);
        if (request) {
            outcome.requestDropped = answer == Answer::ToScan
                                         ? scanSent.count({k, local}) == 0
                                         : !SendFrom(listener_.Get(), local, copyIndex_[k], address, bytes);
        }
        outcomes.push_back(outcome);
    }
    {
        const PinnedToCpu pinned;
        const std::string reply = std::string(1, protocol::ACK) + Token + protocol::SOH;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const ProbeOutcome& outcome = outcomes[i];
            if (i > 0) {
                std::this_thread::sleep_for(AnswerGap);
            }
            const Mirror& mirror = mirrors_[outcome.mirror];
            SendFrom(deviceSocket_.Get(), outcome.address, deviceIndex_.at({outcome.mirror, outcome.address}),
                     mirror.LocalFor(outcome.address), reply);
        }
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(MarkerType);
        to.sll_ifindex = peerIndex_.empty() ? 0 : peerIndex_.back();
        to.sll_halen = 6;
        MacBytes(MirrorMac(mirrors_.back(), mirrors_.size() - 1), to.sll_addr);
        const char frame[46] = {};
        if (sendto(marker_.Get(), frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
            0) {
            Fail(SystemError("cannot end the round"));
        }
    }
    const std::vector<TraceEvent> events = ReadTraceUntilMarker();
    std::set<net::Ipv4> delivered;
    char buffer[protocol::MaxDatagramSize];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    for (ssize_t got; (got = recvfrom(listener_.Get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &length)) >= 0;
         length = sizeof from) {
        if (got > 0 && buffer[0] == protocol::ACK && ntohs(from.sin_port) == protocol::ProtocolPort) {
            delivered.insert(net::Ipv4::FromNetwork(from.sin_addr.s_addr));
        }
    }
    const std::vector<TracedPass> passes = GroupPasses(events);
    for (ProbeOutcome& outcome : outcomes) {
        const net::Ipv4 local = mirrors_[outcome.mirror].LocalFor(outcome.address);
        // An answer to a request that never left would not come to a real search: the devices answer
        // only what reaches them.
        outcome.delivered = delivered.count(outcome.address) > 0 && !outcome.requestDropped;
        for (const TracedPass& pass : passes) {
            const TracedHeaders& headers = pass.headers;
            const bool udp = headers.ipv4 && headers.protocol == IPPROTO_UDP;
            const bool isAnswer = udp && headers.incoming && headers.source == outcome.address &&
                                  headers.destination == local &&
                                  headers.sourcePort == protocol::ProtocolPort;
            // The broadcast comes back in as well: only its way out is the request's.
            const bool isRequest =
                udp && !headers.incoming && headers.source == local &&
                headers.destination ==
                    (answer == Answer::ToScan ? net::Ipv4::LimitedBroadcast() : outcome.address) &&
                headers.destinationPort == protocol::ProtocolPort;
            const TraceEvent* drop = pass.Drop();
            if (!outcome.delivered && !drop && isAnswer) {
                for (const TraceEvent& event : pass.events) {
                    if (event.type == TraceEvent::Type::Rule && event.handle) {
                        outcome.ruled.push_back(event);
                    }
                }
            }
            if (!outcome.delivered && drop && (isAnswer || isRequest)) {
                outcome.drop = *drop;
                outcome.requestDropped = outcome.requestDropped || isRequest;
                outcome.chains.clear();
                outcome.wentTo.clear();
                for (const TraceEvent& event : pass.events) {
                    if (!outcome.chains.contains(event.chain)) {
                        outcome.chains << event.chain;
                    }
                    // A chain reached by goto ends in the base chain's policy, never back in that chain.
                    if (event.type == TraceEvent::Type::Rule && event.verdict == NFT_GOTO &&
                        drop->type == TraceEvent::Type::Policy) {
                        outcome.wentTo = event.target;
                    }
                }
            }
        }
    }
    return outcomes;
}

}  // namespace corvane::cli::firewall
