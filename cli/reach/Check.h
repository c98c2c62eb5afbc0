#pragma once
// doctor's check beyond the firewall: whether each device heard, each remembered device that was
// silent, and each part of a searched subnet can be reached the way Corvane reaches it, and if not why,
// with the fixes that a private copy of the host's routing proved.
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "cli/reach/Reasoning.h"

namespace corvane::cli::reach {

struct Device {
    net::Ipv4 address;
    std::string interface;  // the searched interface it was heard on, or remembered on
    std::string name;
    std::string mac;  // when known
};

// One cause, for one device or several that share it.
struct Item {
    enum class Kind { OutsideSubnet, RoutedAway, NoRoute, ReversePath, Asleep, ServiceSilent, CannotTell };
    Kind kind = Kind::CannotTell;
    bool fails = true;  // some device cannot be reached; else a part of a subnet that would not be
    QString interface;
    QStringList subjects;  // "Storage-1 (10.66.5.20)", or a range
    QString text;          // what fails, and why
    QString route;         // the route or rule that decides it
    QStringList fix, keep;
    QString unproven;  // why no fix is told, when none is
};

// A route that looks wrong whose devices' details answer all the same, told under the interface that
// heard them.
struct Note {
    QString interface;
    QString text;
};

struct ReachCheck {
    std::vector<Item> items;
    std::vector<Note> notes;
    // The heard devices whose routing table's other way an item tells, with the link they answered on.
    std::vector<net::Ipv4> told;
};

// Whether a device answers a GET now, as details asks it; none when that cannot be tried.
using GetProbe = std::function<std::optional<bool>(net::Ipv4 address)>;

// A heard device whose route looks wrong is asked for its details as Corvane asks them, out of the link
// it answered on: one GET to one of each route's devices after another until one answers, so a route
// whose device answers all the same (through a gateway that sends it back to the LAN) reaches them. Where
// the routing table sends a heard device out of another interface, or has no route to it, each device is
// asked (until 3 are silent), and the item tells how its details fared on its link beside its management
// page and shares, which follow the routing table.
ReachCheck CheckReach(const std::vector<Interface>& searched, const std::vector<Device>& heard,
                      const std::vector<Device>& silent, bool root, std::chrono::milliseconds neighbourWait,
                      const GetProbe& answersGet);

// The searched interface that heard a device: the one whose neighbour entry holds its address (its
// answer came after it asked for ours there), else the one whose subnet holds it, else routed.
std::string HeardOn(net::Ipv4 address, const std::vector<std::pair<net::Ipv4, std::string>>& neighbours,
                    const std::vector<Interface>& searched, const std::string& routed);

// Each device's answer to a GET of its details, asked one after another (none: not asked). The first
// answer ends the asking unless each is to be asked; a silent device costs the probe's whole wait, so
// the asking ends at the third, and each asking costs a socket, so 16 devices are asked at most. A probe
// that cannot be tried ends it.
std::vector<std::optional<bool>> AskEach(const std::vector<net::Ipv4>& addresses, const GetProbe& answersGet,
                                         bool each);

// What the devices of one route get that the routing table sends elsewhere (pageAndShares), though they
// answered on interface: the subject of each, with its answer to a GET of its details there (none: not
// asked).
QString HeardElsewhereText(const std::string& interface, const std::string& pageAndShares,
                           const std::vector<QString>& subjects,
                           const std::vector<std::optional<bool>>& gets);

// The devices an item names, shown as a terminal may show them: the first named ones, then how many
// more.
QString SubjectsText(const QStringList& subjects, qsizetype named);

// The name to wake a device by: its name when that is a plain word, else its MAC; empty without a MAC.
std::string WakeName(const Device& device, bool nameIsUnique);

}  // namespace corvane::cli::reach
