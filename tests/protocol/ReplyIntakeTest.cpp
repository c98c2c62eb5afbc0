#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/ReplyIntake.h"
#include "support/ExampleMessages.h"

namespace corvane::protocol {
namespace {

using namespace std::string_literals;
using testing::ExampleScanToken;
using testing::Reply;

// By default the detail token is empty, as it is before a first detail query. An echo with bytes
// in it cannot equal an empty token, so only the scan token can match then.
IntakeCheck Check(std::string_view datagram, std::string_view scanToken = ExampleScanToken,
                  std::string_view detailToken = "") {
    return CheckDatagram(datagram, "0.0.0.0", 6666, scanToken, detailToken);
}

TEST(ReplyIntake, AnEmptyDatagramLeavesNoTrace) {
    const IntakeCheck check = Check("");
    EXPECT_EQ(check.verdict, DatagramVerdict::Empty);
    // There is no trace object here, so code that reads the trace must rule out the empty verdict
    // first.
    EXPECT_EQ(check.trace, nullptr);
}

TEST(ReplyIntake, TracesEveryNonEmptyDatagramInFourLines) {
    const IntakeCheck check = CheckDatagram(
        "\x06"
        "A ~\x7F\0\xFF\x1F"s,
        "10.66.1.1", 6666, ExampleScanToken, "");
    EXPECT_EQ(check.verdict, DatagramVerdict::UnprintableEcho);
    EXPECT_EQ(check.trace->Lines(), (std::vector<std::string>{
                                        "=======New Record=======",
                                        "10.66.1.1:6666",
                                        "Code:_  A   ~ _  _  _  _  ",
                                        "Hex:06|41|20|7E|7F|00|FF|1F|",
                                    }));
}

TEST(ReplyIntake, AcceptsTheExampleScanReplyAndCutsOffItsRecordPart) {
    const IntakeCheck check = Check(testing::ExampleScanReply());
    EXPECT_EQ(check.verdict, DatagramVerdict::Accepted);
    EXPECT_TRUE(check.matchesScan);
    EXPECT_FALSE(check.matchesDetail);
    // The cut falls after 18 bytes, one ACK and 17 of echo, so the part starts at the first SOH
    // and keeps the closing EOT.
    EXPECT_EQ(check.recordPart,
              testing::Elements({testing::Record("DEVICE", "Storage-1"),
                                 testing::Record("IP", "192.168.1.20"), testing::EndElement}));
    EXPECT_NE(check.trace, nullptr);
}

struct VerdictCase {
    const char* name;
    std::string datagram;
    std::string scanToken;
    std::string detailToken;
    DatagramVerdict verdict;
    bool matchesScan;
    bool matchesDetail;
    // Expected empty unless the verdict is Accepted: the row whose token is one byte too long
    // sends a 9 behind the echo and still gets nothing here.
    std::string recordPart;
};

TEST(ReplyIntake, DecidesByTheAckByteAndTheEchoAlone) {
    const std::string token = ExampleScanToken;
    const std::string lettered = "AbCdEfGhIjKlMnOpQ";
    // The lengths turn on the 17-byte token: Reply(token, "") is 1 + 17 = 18 bytes, and substr(0,
    // 16) leaves the 17th echo position free for the 7F. A shorter datagram echoes what it has, so
    // ACK alone echoes nothing and equals an unset token.
    const std::vector<VerdictCase> cases = {
        {"a first byte other than ACK is no reply", "\x15" + token + "\x04", token, "",
         DatagramVerdict::NotAck, false, false, ""},
        {"ACK later in the datagram does not count", "x\x06" + token, token, "", DatagramVerdict::NotAck,
         false, false, ""},
        {"a byte below 32 in the first echo position", "\x06\x1F" + token.substr(1), token, "",
         DatagramVerdict::UnprintableEcho, false, false, ""},
        {"a byte above 126 in the last echo position", "\x06" + token.substr(0, 16) + "\x7F", token, "",
         DatagramVerdict::UnprintableEcho, false, false, ""},
        {"a byte above 127 in a short echo",
         "\x06"
         "20\x80",
         token, "", DatagramVerdict::UnprintableEcho, false, false, ""},
        {"unprintable bytes after the echo belong to the record part", Reply(token, "\0\xFF"s), token, "",
         DatagramVerdict::Accepted, true, false, "\0\xFF"s},
        {"a token that differs only in letter case", Reply("AbCdEfGhIjKlMnOpq", ""), lettered, "",
         DatagramVerdict::NoMatch, false, false, ""},
        {"a token one byte longer than the echo", Reply(token, "9"), token + "9", "",
         DatagramVerdict::NoMatch, false, false, ""},
        {"a token one byte shorter than the echo", Reply(token, ""), token.substr(0, 16), "",
         DatagramVerdict::NoMatch, false, false, ""},
        {"exactly 18 bytes with the current token", Reply(token, ""), token, "", DatagramVerdict::Accepted,
         true, false, ""},
        {"the latest detail token", Reply(token, "x"), "", token, DatagramVerdict::Accepted, false, true,
         "x"},
        {"both tokens equal", Reply(token, "x"), token, token, DatagramVerdict::Accepted, true, true, "x"},
        {"ACK alone matches a detail token that is still empty", "\x06", token, "", DatagramVerdict::Accepted,
         false, true, ""},
        {"ACK alone matches no set token", "\x06", token, token, DatagramVerdict::NoMatch, false, false, ""},
        {"a 17-byte datagram echoes only 16 bytes", Reply(token.substr(0, 16), ""), token, "",
         DatagramVerdict::NoMatch, false, false, ""},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IntakeCheck check = Check(c.datagram, c.scanToken, c.detailToken);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.matchesScan, c.matchesScan);
        EXPECT_EQ(check.matchesDetail, c.matchesDetail);
        EXPECT_EQ(check.recordPart, c.recordPart);
        EXPECT_NE(check.trace, nullptr);
    }
}

}  // namespace
}  // namespace corvane::protocol
