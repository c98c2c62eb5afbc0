// What watch --notify shows: one summary of the first moments, then one notification an event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/WatchNotifications.h"

namespace corvane::cli {
namespace {

WatchEvent Added(const std::string& name, const std::string& address) {
    model::TDeviceInfo device;
    device.Name = name;
    device.Address = device.LanIP = address;
    return {WatchEvent::Kind::Added, device, std::nullopt};
}

// Every notification shown, as "summary | body".
struct Shown {
    std::vector<std::string> lines;
    WatchNotifications notifications{[this](const QString& summary, const QString& body) {
                                         lines.push_back((summary + " | " + body).toStdString());
                                     },
                                     {}};
};

TEST(WatchNotificationsTest, TheDevicesOfTheFirstMomentsComeInOneSummaryThenEachEventAlone) {
    Shown shown;
    for (int n = 1; n <= 8; ++n) {
        shown.notifications.Tell(Added("Box-" + std::to_string(n), "10.66.1." + std::to_string(n)));
    }
    EXPECT_TRUE(shown.lines.empty()) << "held back for the summary";
    shown.notifications.Summarise();
    shown.notifications.Summarise();
    shown.notifications.Tell(Added("Late-Box", "10.66.1.9"));
    WatchEvent gone = Added("Box-1", "10.66.1.1");
    gone.kind = WatchEvent::Kind::Removed;
    shown.notifications.Tell(gone);
    EXPECT_EQ(shown.lines, (std::vector<std::string>{
                               "Watching: 8 devices found | Box-1, Box-2, Box-3, Box-4, Box-5 and 3 more",
                               "Late-Box added | 10.66.1.9",
                               "Box-1 removed | 10.66.1.1",
                           }));
}

TEST(WatchNotificationsTest, TheSummaryTellsOneDeviceNoneAndADeviceWithoutAName) {
    const struct {
        std::vector<WatchEvent> events;
        const char* shown;
    } cases[] = {
        {{}, "Watching: no device answered yet | Each device that appears is shown as it comes."},
        {{Added("Storage-1", "10.66.1.20")}, "Watching: 1 device found | Storage-1"},
        {{Added("", "10.66.1.30"), Added("a\x1b[2Jb", "10.66.1.31")},
         "Watching: 2 devices found | 10.66.1.30, a\\x1b[2Jb"},
    };
    for (const auto& row : cases) {
        Shown shown;
        for (const WatchEvent& event : row.events) {
            shown.notifications.Tell(event);
        }
        shown.notifications.Summarise();
        EXPECT_EQ(shown.lines, std::vector<std::string>{row.shown});
    }
}

}  // namespace
}  // namespace corvane::cli
