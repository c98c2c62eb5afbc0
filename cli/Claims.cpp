#include "cli/Claims.h"

#include <map>
#include <utility>

#include "cli/output/Terminal.h"

namespace corvane::cli {
namespace {

// "A", "A and B", "A, B and C".
QString Listed(const QStringList& items) {
    QString text;
    for (qsizetype index = 0; index < items.size(); ++index) {
        text += (index == 0 ? "" : index + 1 == items.size() ? " and " : ", ") + items[index];
    }
    return text;
}

// What was heard of one address, or from one sender, in order of arrival.
struct Group {
    std::set<std::string> keys;  // the distinct senders of an address, or names of a sender
    QStringList shown;
    bool told = false;
};

}  // namespace

void Claims::Heard(std::string_view sender, std::string_view name, std::string_view address) {
    if (claims_.size() >= Kept) {
        return;
    }
    Claim claim{std::string(sender), std::string(name), std::string(address)};
    if (seen_.insert(claim).second) {
        claims_.push_back(std::move(claim));
    }
}

QStringList ClaimFindings(const std::vector<Claim>& claims) {
    QStringList findings;
    std::map<std::string, Group> byAddress;
    std::map<std::string, Group> bySender;
    for (const Claim& claim : claims) {
        const QString sender = QString::fromStdString(claim.sender);
        const QString name = ShownDeviceText(claim.name);
        if (claim.sender != claim.address) {
            findings << QStringLiteral("%1 answered from %2 but names %3 as its address")
                            .arg(name, sender, ShownDeviceText(claim.address));
        }
        Group& address = byAddress[claim.address];
        if (address.keys.insert(claim.sender).second) {
            address.shown << QStringLiteral("%1 (%2)").arg(sender, name);
        }
        Group& from = bySender[claim.sender];
        if (from.keys.insert(claim.name).second) {
            from.shown << name;
        }
    }
    // Each told once, where its second party was first heard.
    for (const Claim& claim : claims) {
        Group& address = byAddress[claim.address];
        if (address.keys.size() > 1 && !std::exchange(address.told, true)) {
            findings << QStringLiteral("%1 is claimed by %2 senders: %3")
                            .arg(ShownDeviceText(claim.address))
                            .arg(address.keys.size())
                            .arg(Listed(address.shown));
        }
        Group& from = bySender[claim.sender];
        if (from.keys.size() > 1 && !std::exchange(from.told, true)) {
            findings << QStringLiteral(
                            "address conflict: %1 answers as %2, two devices or more on one address")
                            .arg(QString::fromStdString(claim.sender), Listed(from.shown));
        }
    }
    return findings;
}

}  // namespace corvane::cli
