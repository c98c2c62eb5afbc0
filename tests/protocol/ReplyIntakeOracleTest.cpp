#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "protocol/ControlBytes.h"
#include "protocol/ReplyIntake.h"
#include "support/ExampleMessages.h"
#include "support/TranscriptRoute.h"

namespace corvane::protocol {
namespace {

using testing::ExampleDetailToken;
using testing::ExampleScanToken;

// CheckDatagram decides on the bytes; the transcript route is how the decision is defined. Each datagram
// is checked against a few pairs of tokens, the empty detail token of a program that never sent GET
// among them. Returns the verdict for the first pair.
DatagramVerdict ExpectSameAsTranscriptRoute(const std::string& datagram) {
    // Equal tokens in the third pair let one datagram match both scan and detail; the last pair
    // has no scan token and a detail token cut to five characters.
    const std::vector<std::pair<std::string, std::string>> tokenPairs = {
        {ExampleScanToken, ""},
        {ExampleScanToken, ExampleDetailToken},
        {ExampleScanToken, ExampleScanToken},
        {"", ExampleScanToken.substr(0, 5)},
    };
    for (const auto& [scanToken, detailToken] : tokenPairs) {
        const IntakeCheck check = CheckDatagram(datagram, "0.0.0.0", 6666, scanToken, detailToken);
        const testing::TranscriptVerdict expected =
            testing::CheckByTranscript(datagram, scanToken, detailToken);
        // A missing trace is accepted. When there is one, its fourth line, index 3, must show the
        // datagram's bytes in hex.
        const bool same = check.verdict == expected.verdict && check.recordPart == expected.recordPart &&
                          check.matchesScan == expected.matchesScan &&
                          check.matchesDetail == expected.matchesDetail &&
                          (!check.trace || check.trace->Render(3) == "Hex:" + HexTranscript(datagram));
        if (!same) {
            ADD_FAILURE() << "differs from the transcript route for " << HexTranscript(datagram)
                          << " with tokens \"" << scanToken << "\" and \"" << detailToken << '"';
            break;
        }
    }
    // Taken from the reference, so the verdicts collected by the random test do not depend on the
    // code under test.
    return testing::CheckByTranscript(datagram, tokenPairs[0].first, tokenPairs[0].second).verdict;
}

TEST(ReplyIntakeOracle, AgreesOnTheExampleReplies) {
    ExpectSameAsTranscriptRoute(testing::ExampleScanReply());
    ExpectSameAsTranscriptRoute(testing::ExampleGetReply());
    ExpectSameAsTranscriptRoute(testing::Reply(ExampleScanToken, testing::ExampleGetRecordPart()));
}

TEST(ReplyIntakeOracle, AgreesAtTheEdgeLengths) {
    // The literal is split because a hex escape takes every hex digit after it: joined, \x01 would
    // swallow the D and E of DEVICE.
    const std::string full = testing::Reply(ExampleScanToken,
                                            "\x01"
                                            "DEVICE\x02x");
    for (const std::size_t length : {0u, 1u, 2u, 17u, 18u, 19u}) {
        ExpectSameAsTranscriptRoute(full.substr(0, length));
        ExpectSameAsTranscriptRoute(std::string(length, '\x06'));
        ExpectSameAsTranscriptRoute(std::string(length, ' '));
    }
}

TEST(ReplyIntakeOracle, AgreesForEveryByteValueAtTheAckAndEchoPositions) {
    const std::string reply = testing::Reply(ExampleScanToken, "\x04");
    // Position 0 is the ACK and 1 to TokenLength are the echoed token.
    for (std::size_t position = 0; position <= TokenLength; ++position) {
        for (int value = 0; value < 256; ++value) {
            std::string datagram = reply;
            datagram[position] = static_cast<char>(value);
            ExpectSameAsTranscriptRoute(datagram);
        }
    }
}

TEST(ReplyIntakeOracle, AgreesOnRandomDatagramsWithPlantedTokens) {
    // The fixed seed repeats the same 3000 datagrams on each run, which keeps the verdict count at
    // the end stable.
    std::mt19937 random(6666);
    const auto below = [&](unsigned bound) { return static_cast<unsigned>(random() % bound); };
    std::set<DatagramVerdict> seen;
    for (int round = 0; round < 3000; ++round) {
        std::string datagram(below(48), '\0');
        for (char& c : datagram) {
            c = static_cast<char>(below(256));
        }
        // Most rounds plant an ACK and a token, then maybe damage one byte, so every verdict turns up.
        if (below(4) != 0 && !datagram.empty()) {
            datagram[0] = '\x06';
            const std::string& token = below(2) == 0 ? ExampleScanToken : ExampleDetailToken;
            // Cutting the token to the room left keeps the length: a datagram of 10 bytes gets the
            // first 9 characters, and one of a single byte gets none.
            datagram.replace(1, token.size(), token.substr(0, datagram.size() - 1));
            if (below(3) == 0) {
                datagram[below(static_cast<unsigned>(datagram.size()))] = static_cast<char>(below(256));
            }
        }
        seen.insert(ExpectSameAsTranscriptRoute(datagram));
    }
    EXPECT_EQ(seen.size(), 5u) << "the random datagrams should reach every verdict";
}

}  // namespace
}  // namespace corvane::protocol
