// corvane-cli watch's account of the devices from one search to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/DeviceWatch.h"

namespace corvane::cli {
namespace {

model::TDeviceInfo Device(const std::string& name, const std::string& address) {
    model::TDeviceInfo device;
    device.Name = name;
    device.Address = device.LanIP = address;
    return device;
}

// Runs searches, each a list of answers, and writes down every event as "added Name@address",
// "changed Name@address from Old@address", "removed Name@address".
std::vector<std::string> Events(const std::vector<std::vector<model::TDeviceInfo>>& searches) {
    const auto text = [](const model::TDeviceInfo& device) { return device.Name + "@" + device.Address; };
    DeviceWatch watch;
    std::vector<std::string> events;
    const auto note = [&](const WatchEvent& event) {
        static const char* const kinds[] = {"added ", "changed ", "removed "};
        std::string line = kinds[static_cast<int>(event.kind)] + text(event.device);
        if (event.previous) {
            line += " from " + text(*event.previous);
        }
        events.push_back(line);
    };
    for (const auto& answers : searches) {
        watch.BeginSearch();
        for (const model::TDeviceInfo& answer : answers) {
            if (const auto event = watch.Answered(answer)) {
                note(*event);
            }
        }
        for (const WatchEvent& event : watch.EndSearch()) {
            note(event);
        }
        events.push_back("--");
    }
    return events;
}

const model::TDeviceInfo A = Device("Storage-1", "10.66.1.20");
const model::TDeviceInfo B = Device("New-Box", "10.66.1.40");

TEST(DeviceWatchTest, EachChangeIsToldOnceWhenItIsSeen) {
    const struct {
        const char* what;
        std::vector<std::vector<model::TDeviceInfo>> searches;
        std::vector<std::string> events;
    } cases[] = {
        {"devices that answer are added once, copies of their answers tell nothing",
         {{A, B, A}, {B, A}},
         {"added Storage-1@10.66.1.20", "added New-Box@10.66.1.40", "--", "--"}},
        {"a device that misses two searches in a row has left",
         {{A, B}, {A}, {A}, {A}},
         {"added Storage-1@10.66.1.20", "added New-Box@10.66.1.40", "--", "--", "removed New-Box@10.66.1.40",
          "--", "--"}},
        {"missing one search is no leaving",
         {{A, B}, {A}, {A, B}, {A}},
         {"added Storage-1@10.66.1.20", "added New-Box@10.66.1.40", "--", "--", "--", "--"}},
        {"a device that left and comes back is added again",
         {{B}, {}, {}, {B}},
         {"added New-Box@10.66.1.40", "--", "--", "removed New-Box@10.66.1.40", "--",
          "added New-Box@10.66.1.40", "--"}},
        {"a new name at the same address is a change",
         {{A}, {Device("Storage-One", "10.66.1.20")}},
         {"added Storage-1@10.66.1.20", "--", "changed Storage-One@10.66.1.20 from Storage-1@10.66.1.20",
          "--"}},
        {"the same name at a new address is a change",
         {{A}, {Device("Storage-1", "10.66.1.21")}, {Device("Storage-1", "10.66.1.21")}},
         {"added Storage-1@10.66.1.20", "--", "changed Storage-1@10.66.1.21 from Storage-1@10.66.1.20", "--",
          "--"}},
        {"two devices of one name each keep their own address",
         {{Device("Twin", "10.66.3.50"), Device("Twin", "10.66.1.60")}, {Device("Twin", "10.66.1.60")}},
         {"added Twin@10.66.3.50", "added Twin@10.66.1.60", "--", "--"}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Events(row.searches), row.events) << row.what;
    }
}

}  // namespace
}  // namespace corvane::cli
