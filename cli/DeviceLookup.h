#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/DeviceInfo.h"
#include "net/Endpoint.h"
#include "net/LocalAddresses.h"
#include "net/QueryTimes.h"
#include "net/SendingSequences.h"

namespace corvane::cli {

// How long a search listens when nobody says otherwise: as long as the window's first search.
constexpr std::chrono::milliseconds DefaultSearchTime = net::SearchListenTime;

// The local interface a device is reached through: its name and the local address.
struct ReachedThrough {
    QString interfaceName;  // empty when no interface of this host leads there
    QString localAddress;
};
ReachedThrough InterfaceTowards(const std::string& deviceAddress,
                                const std::vector<net::Ipv4Interface>& interfaces);

// One row of scan's table, and the end of each of watch's: the address and the interface in columns wide
// enough for any dotted address and any interface name, so rows line up as they come, then the name.
QString DeviceRow(const QString& address, const QString& interfaceName, const QString& name);

// The local addresses a search goes out of for the named interfaces (--interface); an unknown name, one
// given twice, one without an IPv4 address or one that carries no broadcast is a UsageError.
net::AddressLister InterfaceAddresses(const QStringList& names, const std::vector<net::Ipv4Interface>& up);

// Tells on standard error that a search could not go out of one interface, or reach a target; it goes on
// out of the others, and to the others.
void WarnOfSendFailure(const net::SendFailure& failure);

// Whether what was typed names a device text (a device's or a folder's name): the bytes the device sent,
// the text as the window shows it, or as corvane-cli shows it with its escapes; with CaseInsensitive, the
// texts in any case.
bool NamesDeviceText(const QString& typed, const std::string& deviceText, Qt::CaseSensitivity sensitivity);

// The device that DEVICE names on the command line: an IPv4 address is taken as it is; anything else is
// a device name, looked up by a search of searchTime, in the case typed or, when no device has it so, in
// any case. No device of that name gives none (the reason is on standard error); several are a
// UsageError that lists them. An address is asked for its name by a search sent to it alone.
std::optional<model::TDeviceInfo> FindDevice(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime);

// The details of the device DEVICE names, asked with a GET and waited for up to giveUp; none when it
// did not answer (said on standard error).
std::optional<model::TDeviceInfo> AskDetails(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             std::chrono::milliseconds giveUp);

}  // namespace corvane::cli
