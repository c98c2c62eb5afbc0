#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/DeviceInfo.h"
#include "net/Endpoint.h"
#include "net/SearchTargets.h"

namespace corvane::cli {

// Whether what was typed names a device text (a device's or a folder's name): the bytes the device sent,
// the text as the window shows it, or as corvane-cli shows it with its escapes; with CaseInsensitive, the
// texts in any case.
bool NamesDeviceText(const QString& typed, const std::string& deviceText, Qt::CaseSensitivity sensitivity);

// The device that DEVICE names on the command line: an IPv4 address is taken as it is; anything else is
// a device name, looked up by a search of searchTime, in the case typed or, when no device has it so, in
// any case. No device of that name gives none (the reason is on standard error); several are a
// UsageError that lists them. An address is asked for its name by a search sent by broadcast and to
// it, whose answer from that address tells the link the device is on, as the window learns it.
// A name is searched for where scan searches: the targets of --to (typed), else the broadcast and the
// remembered devices beyond a router.
std::optional<model::TDeviceInfo> FindDevice(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             const std::vector<net::SearchTarget>& typed = {});

// The details of the device DEVICE names, asked with a GET and waited for up to giveUp; none when it
// did not answer (said on standard error).
std::optional<model::TDeviceInfo> AskDetails(net::Endpoint& endpoint, const QString& device,
                                             std::chrono::milliseconds searchTime,
                                             std::chrono::milliseconds giveUp,
                                             const std::vector<net::SearchTarget>& typed = {});

}  // namespace corvane::cli
