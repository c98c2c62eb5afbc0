#include "cli/firewall/Copy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <set>

#include "net/DatagramSend.h"
#include "net/Descriptor.h"
#include "net/HostAddress.h"
#include "protocol/ControlBytes.h"
#include "protocol/Request.h"

namespace corvane::cli::firewall {
namespace {

// The marker that ends each round: a frame of the local experimental ether type, which no IP hook
// sees, sent after the answers on the same CPU, so it reaches the copy after them.
constexpr std::uint16_t MarkerType = 0x88B5;
constexpr auto MarkerWait = std::chrono::seconds(5);
constexpr const char* TraceTable = "corvane_doctor_trace";
const std::string Token = "20270103000000000";

QString Dotted(std::uint32_t address) {
    return QString::fromStdString(net::DottedText(htonl(address)));
}

QString Mac(std::size_t index, int side) {
    return QStringLiteral("02:c0:%1:%2:%3:0%4")
        .arg((index >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((index >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(index & 0xff, 2, 16, QLatin1Char('0'))
        .arg(side);
}

void MacBytes(std::size_t index, int side, unsigned char* out) {
    const unsigned char bytes[] = {0x02,
                                   0xc0,
                                   static_cast<unsigned char>((index >> 16) & 0xff),
                                   static_cast<unsigned char>((index >> 8) & 0xff),
                                   static_cast<unsigned char>(index & 0xff),
                                   static_cast<unsigned char>(side)};
    std::memcpy(out, bytes, sizeof bytes);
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

// Sends bytes from local (an address of this namespace) out of the interface ifindex to to:port; addresses
// in host byte order. Whether it left is all a probe needs to know.
bool SendFrom(int fd, std::uint32_t local, int ifindex, std::uint32_t to, const std::string& bytes) {
    try {
        net::SendFromSource(fd, bytes, htonl(local), htonl(to), protocol::ProtocolPort, ifindex);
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
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(protocol::ProtocolPort);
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

PrivateCopy::Holder PrivateCopy::Spawn() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        Fail(SystemError("pipe"));
    }
    net::Descriptor readEnd(ends[0]);
    net::Descriptor writeEnd(ends[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls here: the namespace lives as long as this process, and it dies with doctor.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int error = getppid() != parent ? ESRCH : unshare(CLONE_NEWNET) == 0 ? 0 : errno;
        if (write(writeEnd.Get(), &error, sizeof error) != sizeof error || error != 0) {
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    writeEnd.Reset();
    if (pid < 0) {
        Fail(SystemError("fork"));
    }
    int error = EIO;
    const bool told = read(readEnd.Get(), &error, sizeof error) == sizeof error;
    readEnd.Reset();
    Holder holder;
    holder.pid = pid;
    if (told && error == 0) {
        holder.fd.Reset(
            open(QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    }
    if (!holder.fd.Valid()) {
        errno = told ? error : EIO;
        const QString why = SystemError("cannot make a network namespace");
        End(holder);
        Fail(why);
    }
    return holder;
}

void PrivateCopy::End(Holder& holder) {
    holder.fd.Reset();
    if (holder.pid > 0) {
        kill(holder.pid, SIGKILL);
        waitpid(holder.pid, nullptr, 0);
        holder.pid = -1;
    }
}

// Runs make in the holder's network namespace, so that the socket it opens belongs there.
template <typename Make>
int PrivateCopy::Inside(const Holder& holder, Make make) const {
    const net::Descriptor own(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!own.Valid() || setns(holder.fd.Get(), CLONE_NEWNET) != 0) {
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

PrivateCopy::PrivateCopy(std::vector<Mirror> mirrors, const QStringList& others)
    : mirrors_(std::move(mirrors)) {
    try {
        copy_ = Spawn();
        devices_ = Spawn();
        const QString ip = FindTool(QStringLiteral("ip"));
        QString copyBatch = QStringLiteral("link set lo up\n");
        QString devicesBatch = QStringLiteral("link set lo up\n");
        for (std::size_t k = 0; k < mirrors_.size(); ++k) {
            const Mirror& mirror = mirrors_[k];
            const QString peer = QStringLiteral("d%1").arg(k);
            copyBatch += QStringLiteral(
                             "link add %1 address %2 type veth peer name %3 address %4 netns %5\n"
                             "addr add %6/%7 broadcast + dev %1\nlink set %1 up\n")
                             .arg(mirror.name, Mac(k, 1), peer, Mac(k, 2))
                             .arg(devices_.pid)
                             .arg(Dotted(mirror.address))
                             .arg(mirror.prefix);
            devicesBatch +=
                QStringLiteral("link set %1 up\nneigh replace %2 lladdr %3 dev %1 nud permanent\n")
                    .arg(peer, Dotted(mirror.address), Mac(k, 1));
            for (const std::uint32_t address : mirror.probed) {
                copyBatch += QStringLiteral("neigh replace %1 lladdr %2 dev %3 nud permanent\n")
                                 .arg(Dotted(address), Mac(k, 2), mirror.name);
                devicesBatch += QStringLiteral("addr add %1/%2 dev %3\n")
                                    .arg(Dotted(address))
                                    .arg(mirror.prefix)
                                    .arg(peer);
            }
        }
        const ToolRun built =
            RunTool(ip, {QStringLiteral("-batch"), QStringLiteral("-")}, copyBatch.toUtf8(), copy_.fd.Get());
        if (!built.ok) {
            Fail(QStringLiteral("ip could not mirror the interfaces: ") + built.errors);
        }
        const ToolRun peers = RunTool(ip, {QStringLiteral("-batch"), QStringLiteral("-")},
                                      devicesBatch.toUtf8(), devices_.fd.Get());
        if (!peers.ok) {
            Fail(QStringLiteral("ip could not address the devices' side: ") + peers.errors);
        }
        // The other interfaces only need to exist, for rules that name them; one that cannot be made
        // is left out (-force goes on past it).
        QString otherBatch;
        int n = 0;
        for (const QString& name : others) {
            otherBatch += QStringLiteral("link add %1 type veth peer name o%2 netns %3\n")
                              .arg(name)
                              .arg(n++)
                              .arg(devices_.pid);
        }
        if (!otherBatch.isEmpty()) {
            RunTool(ip, {QStringLiteral("-force"), QStringLiteral("-batch"), QStringLiteral("-")},
                    otherBatch.toUtf8(), copy_.fd.Get());
        }
        for (std::size_t k = 0; k < mirrors_.size(); ++k) {
            const QByteArray name = mirrors_[k].name.toUtf8();
            const QByteArray peer = QStringLiteral("d%1").arg(k).toUtf8();
            copyIndex_.push_back(
                Inside(copy_, [&] { return static_cast<int>(if_nametoindex(name.constData())); }));
            deviceIndex_.push_back(
                Inside(devices_, [&] { return static_cast<int>(if_nametoindex(peer.constData())); }));
            if (copyIndex_.back() <= 0 || deviceIndex_.back() <= 0) {
                Fail(QStringLiteral("the mirror of %1 is missing").arg(mirrors_[k].name));
            }
        }
        listener_.Reset(Inside(copy_, UdpSocket));
        trace_.Reset(Inside(copy_, [] { return NetfilterSocket(NFNLGRP_NFTRACE); }));
        tracking_.Reset(Inside(copy_, [] { return NetfilterSocket(0); }));
        deviceSocket_.Reset(Inside(devices_, UdpSocket));
        marker_.Reset(
            Inside(devices_, [] { return socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(MarkerType)); }));
        if (!listener_.Valid() || !trace_.Valid() || !tracking_.Valid() || !deviceSocket_.Valid() ||
            !marker_.Valid()) {
            Fail(SystemError("cannot open the copy's sockets"));
        }
    } catch (...) {
        TearDown();
        throw;
    }
}

PrivateCopy::~PrivateCopy() {
    TearDown();
}

void PrivateCopy::TearDown() {
    for (net::Descriptor* fd : {&listener_, &trace_, &tracking_, &deviceSocket_, &marker_}) {
        fd->Reset();
    }
    End(devices_);
    End(copy_);
}

ToolRun PrivateCopy::Run(const QString& tool, const QStringList& arguments, const QByteArray& input) const {
    return RunTool(FindTool(tool), arguments, input, copy_.fd.Get());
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
    std::vector<std::pair<std::size_t, std::uint32_t>> from;
    for (std::size_t k = 0; k < mirrors_.size(); ++k) {
        for (const std::uint32_t address : mirrors_[k].probed) {
            from.emplace_back(k, address);
        }
    }
    return Round(answer, from, true);
}

ProbeOutcome PrivateCopy::ProbeAlone(Answer answer, std::size_t mirror, std::uint32_t address) {
    return Round(answer, {{mirror, address}}, answer == Answer::ToGet).front();
}

std::vector<ProbeOutcome> PrivateCopy::Round(Answer answer,
                                             const std::vector<std::pair<std::size_t, std::uint32_t>>& probes,
                                             bool request) {
    ForgetConnections();
    Drain(trace_.Get());
    Drain(listener_.Get());
    Drain(deviceSocket_.Get());
    std::vector<ProbeOutcome> outcomes;
    const std::string bytes = protocol::BuildRequest(
        Token, answer == Answer::ToScan ? protocol::CommandScan : protocol::CommandGet);
    std::vector<bool> scanSent(mirrors_.size(), false);
    for (std::size_t k = 0; k < mirrors_.size() && request && answer == Answer::ToScan; ++k) {
        scanSent[k] = SendFrom(listener_.Get(), mirrors_[k].address, copyIndex_[k], 0xffffffffU, bytes);
    }
    for (const auto& [k, address] : probes) {
        ProbeOutcome outcome{answer, k, address, false, false, std::nullopt, {}};
        if (request) {
            outcome.requestDropped =
                answer == Answer::ToScan
                    ? !scanSent[k]
                    : !SendFrom(listener_.Get(), mirrors_[k].address, copyIndex_[k], address, bytes);
        }
        outcomes.push_back(outcome);
    }
    {
        const PinnedToCpu pinned;
        const std::string reply = std::string(1, protocol::ACK) + Token + protocol::SOH;
        for (const ProbeOutcome& outcome : outcomes) {
            SendFrom(deviceSocket_.Get(), outcome.address, deviceIndex_[outcome.mirror],
                     mirrors_[outcome.mirror].address, reply);
        }
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(MarkerType);
        to.sll_ifindex = deviceIndex_.empty() ? 0 : deviceIndex_.back();
        to.sll_halen = 6;
        MacBytes(mirrors_.size() - 1, 1, to.sll_addr);
        const char frame[46] = {};
        if (sendto(marker_.Get(), frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) <
            0) {
            Fail(SystemError("cannot end the round"));
        }
    }
    const std::vector<TraceEvent> events = ReadTraceUntilMarker();
    std::set<std::uint32_t> delivered;
    char buffer[protocol::MaxDatagramSize];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    for (ssize_t got; (got = recvfrom(listener_.Get(), buffer, sizeof buffer, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &length)) >= 0;
         length = sizeof from) {
        if (got > 0 && buffer[0] == protocol::ACK && ntohs(from.sin_port) == protocol::ProtocolPort) {
            delivered.insert(ntohl(from.sin_addr.s_addr));
        }
    }
    const std::vector<TracedPass> passes = GroupPasses(events);
    for (ProbeOutcome& outcome : outcomes) {
        const std::uint32_t local = mirrors_[outcome.mirror].address;
        outcome.delivered = delivered.count(outcome.address) > 0;
        for (const TracedPass& pass : passes) {
            const TracedHeaders& headers = pass.headers;
            const bool udp = headers.ipv4 && headers.protocol == IPPROTO_UDP;
            const bool isAnswer = udp && headers.incoming && headers.source == outcome.address &&
                                  headers.destination == local &&
                                  headers.sourcePort == protocol::ProtocolPort;
            // The broadcast comes back in as well: only its way out is the request's.
            const bool isRequest =
                udp && !headers.incoming && headers.source == local &&
                headers.destination == (answer == Answer::ToScan ? 0xffffffffU : outcome.address) &&
                headers.destinationPort == protocol::ProtocolPort;
            const TraceEvent* drop = pass.Drop();
            if (!outcome.delivered && drop && (isAnswer || isRequest)) {
                outcome.drop = *drop;
                outcome.requestDropped = outcome.requestDropped || isRequest;
                outcome.chains.clear();
                for (const TraceEvent& event : pass.events) {
                    if (!outcome.chains.contains(event.chain)) {
                        outcome.chains << event.chain;
                    }
                }
            }
        }
    }
    return outcomes;
}

}  // namespace corvane::cli::firewall
