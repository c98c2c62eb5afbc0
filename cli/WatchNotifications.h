#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "cli/DeviceWatch.h"
#include "net/LocalAddresses.h"

namespace corvane::cli {

// What watch --notify shows on the desktop: the devices that the first moments of a watch find, in one
// notification, then each event on its own. A watch started among eight devices shows one summary, not
// eight notifications at once.
class WatchNotifications {
  public:
    // Shows one notification: its summary line and its body.
    using Show = std::function<void(const QString& summary, const QString& body)>;

    WatchNotifications(Show show, std::vector<net::Ipv4Interface> up);

    // An event: shown at once after the summary, held back for it before.
    void Tell(const WatchEvent& event);
    // The first moments are over: the summary of what they found. Only the first call shows it.
    void Summarise();

    // The most names a summary lists; the rest are counted.
    static constexpr std::size_t NamesListed = 5;

  private:
    Show show_;
    std::vector<net::Ipv4Interface> up_;
    bool summarised_ = false;
    std::vector<WatchEvent> held_;
};

}  // namespace corvane::cli
