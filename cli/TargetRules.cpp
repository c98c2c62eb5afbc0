#include "cli/TargetRules.h"

#include <algorithm>

#include "cli/DeviceMemory.h"
#include "cli/commands/Options.h"
#include "cli/output/Terminal.h"
#include "net/Ipv4Subnet.h"

namespace corvane::cli {
namespace {

// The typed targets of a problem about several of them, which ReadTargets joins with spaces (no target
// that it takes holds one): "a", "b" and "c".
std::string QuotedList(const std::string& joined) {
    std::vector<std::string> each;
    for (std::size_t start = 0; start <= joined.size();) {
        const std::size_t space = std::min(joined.find(' ', start), joined.size());
        each.push_back(Quoted(QString::fromStdString(joined.substr(start, space - start))));
        start = space + 1;
    }
    std::string list;
    for (std::size_t index = 0; index < each.size(); ++index) {
        list += (index == 0 ? "" : index + 1 == each.size() ? " and " : ", ") + each[index];
    }
    return list;
}

}  // namespace

std::optional<std::string> NoDeviceThere(const net::SearchTarget& target) {
    const std::optional<net::Ipv4> address = net::ThisComputerAddress(target);
    if (!address) {
        return std::nullopt;
    }
    return net::ReasonInEnglish({net::TargetProblem::Kind::ThisComputer, target.typed, 0, *address});
}

std::string RefusalText(const net::TargetProblem& problem) {
    net::TargetProblem quoted = problem;
    const bool several =
        problem.kind == net::TargetProblem::Kind::TooWide && problem.typed.find(' ') != std::string::npos;
    if (several) {
        return "--to " + QuotedList(problem.typed) + " hold " + std::to_string(problem.addresses) +
               " addresses together; a search reaches at most " + std::to_string(net::MaxSearchAddresses) +
               " (a /20)";
    }
    quoted.typed = Quoted(QString::fromStdString(problem.typed));
    return "--to " + net::DescribeInEnglish(quoted);
}

std::optional<std::string> RangeInsteadOfBroadcast(const net::SearchTarget& target,
                                                   const std::vector<net::Ipv4Interface>& up) {
    if (target.range || target.addresses.size() != 1) {
        return std::nullopt;
    }
    const std::string dotted = net::DottedText(target.addresses.front());
    if ((target.addresses.front().Number() & 0xFFU) != 0xFFU || OnLocalSubnet(dotted, up)) {
        return std::nullopt;
    }
    return dotted.substr(0, dotted.rfind('.')) + ".0/24";
}

void WarnOfUnforwardedBroadcasts(const std::vector<net::SearchTarget>& targets,
                                 const std::vector<model::TDeviceInfo>& heard,
                                 const std::vector<net::Ipv4Interface>& up) {
    for (const net::SearchTarget& target : targets) {
        const std::optional<std::string> range = RangeInsteadOfBroadcast(target, up);
        if (!range) {
            continue;
        }
        const net::Ipv4Subnet subnet{target.addresses.front(), 24};
        const bool answered = std::any_of(heard.begin(), heard.end(), [&](const model::TDeviceInfo& device) {
            const std::optional<net::Ipv4> address = net::ParseDottedQuad(device.Address);
            return address && subnet.Contains(*address);
        });
        if (!answered) {
            Write(stderr,
                  QStringLiteral("corvane-cli: warning: no device of %1 answered its broadcast address %2: "
                                 "routers do not forward directed broadcasts unless set to; search the "
                                 "subnet as a range instead: --to %1\n")
                      .arg(QString::fromStdString(*range), Escaped(QString::fromStdString(target.typed))));
        }
    }
}

}  // namespace corvane::cli
