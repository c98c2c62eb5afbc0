// The flood's mix is what it claims: each kind gets the verdict its name says, and what passes the checks
// adds no device, so a device list that changes under the flood is the program's fault.
#include <gtest/gtest.h>

#include <set>

#include "Junk.h"
#include "model/DeviceTable.h"
#include "protocol/ControlBytes.h"
#include "protocol/RecordParser.h"
#include "protocol/ReplyIntake.h"
#include "support/ExampleMessages.h"
#include "support/FakeReplyView.h"

namespace flood {
namespace {

using corvane::protocol::DatagramVerdict;
using corvane::testing::ExampleScanToken;

TEST(FloodJunk, EveryKindGetsTheVerdictItIsNamedForAndNoneAddsADevice) {
    const std::vector<Datagram> pool = MakePool(ExampleScanToken, 1);
    std::set<Kind> kinds;
    for (const Datagram& datagram : pool) {
        SCOPED_TRACE(KindNames()[static_cast<std::size_t>(datagram.kind)]);
        kinds.insert(datagram.kind);
        if (datagram.kind == Kind::Oversized) {
            EXPECT_GT(datagram.bytes.size(), corvane::protocol::MaxDatagramSize);
            continue;
        }
        ASSERT_LE(datagram.bytes.size(), corvane::protocol::MaxDatagramSize);
        const auto check =
            corvane::protocol::CheckDatagram(datagram.bytes, "0.0.0.0", 6666, ExampleScanToken, "");
        const DatagramVerdict expected[] = {DatagramVerdict::Empty,   DatagramVerdict::Empty,
                                            DatagramVerdict::NotAck,  DatagramVerdict::UnprintableEcho,
                                            DatagramVerdict::NoMatch, DatagramVerdict::Accepted};
        EXPECT_EQ(check.verdict, expected[static_cast<std::size_t>(datagram.kind)]);

        // What the checks let through reaches the parser, and must not add a device there.
        if (check.verdict == DatagramVerdict::Accepted) {
            corvane::model::DeviceTable devices;
            corvane::testing::FakeReplyView view;
            corvane::protocol::ParseReplyRecords(check.recordPart, view, devices, true);
            EXPECT_EQ(devices.Count(), 0u);
        }
    }
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(KindCount));
}

}  // namespace
}  // namespace flood
