// Feeds arbitrary datagrams through reply intake and the record parser, as anyone on the network can.
// Besides crashes and sanitizer reports it checks that the byte checks agree with the transcript route
// and that the device list and the device table stay index-aligned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/DeviceTable.h"
#include "protocol/RecordParser.h"
#include "protocol/ReplyIntake.h"
#include "support/ExampleMessages.h"
#include "support/FakeReplyView.h"
#include "support/TranscriptRoute.h"

namespace {

using corvane::testing::ExampleDetailToken;
using corvane::testing::ExampleScanToken;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Runs a record part against a window that already lists two devices, one of them selected, so that
// detail records have somewhere to land.
void ParseOnPopulatedWindow(std::string_view recordPart, bool applyDetails) {
    corvane::model::DeviceTable devices;
    corvane::testing::FakeReplyView view;
    for (const char* address : {"10.66.1.20", "10.66.1.21"}) {
        devices.Append("device", address);
        view.AppendDeviceItem("device", address);
    }
    view.selectedIndex = 1;
    corvane::protocol::ParseReplyRecords(recordPart, view, devices, applyDetails);
    Require(devices.Count() == view.deviceItems.size());
    for (std::size_t i = 0; i < devices.Count(); ++i) {
        Require(devices.Entries()[i].Name == view.deviceItems[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);

    const auto check =
        corvane::protocol::CheckDatagram(datagram, "0.0.0.0", 6666, ExampleScanToken, ExampleDetailToken);
    const auto expected = corvane::testing::CheckByTranscript(datagram, ExampleScanToken, ExampleDetailToken);
    Require(check.verdict == expected.verdict);
    Require(check.recordPart == expected.recordPart);
    Require((check.trace == nullptr) == datagram.empty());
    if (check.verdict == corvane::protocol::DatagramVerdict::Accepted) {
        Require(check.matchesScan == expected.matchesScan && check.matchesDetail == expected.matchesDetail);
        ParseOnPopulatedWindow(check.recordPart, true);
    }

    // The parser on its own, without the echo in front, reaches deeper in fewer steps.
    ParseOnPopulatedWindow(datagram, true);
    ParseOnPopulatedWindow(datagram, false);
    return 0;
}
