/*
 * Checks how a trace log holds itself to a number of lines and a number of bytes. After an
 * addition the oldest lines go until both bounds are met, but the newest line stays even if it is
 * too long by itself. Bytes counts the text alone, without line ends. Lines can also come as a
 * deferred group, which must leave the same lines and byte count as text added line by line.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model/TraceLog.h"

namespace corvane::model {
namespace {

using Lines = std::deque<std::string>;

TEST(TraceLog, KeepsTheNewestLinesWithinTheLineBound) {
    TraceLog log(3, 1000);
    for (const char* line : {"1", "2", "3", "4", "5"}) {
        log.Add(line);
    }
    EXPECT_EQ(log.Lines(), (Lines{"3", "4", "5"}));
    EXPECT_EQ(log.Bytes(), 3u);
}

TEST(TraceLog, KeepsTheNewestLinesWithinTheByteBound) {
    TraceLog log(100, 10);
    for (const char* line : {"aaaa", "bbbb", "cccc"}) {
        log.Add(line);
    }
    EXPECT_EQ(log.Lines(), (Lines{"bbbb", "cccc"}));
    EXPECT_EQ(log.Bytes(), 8u);

    log.Add("dd");  // exactly at the bound: nothing more goes
    EXPECT_EQ(log.Lines(), (Lines{"bbbb", "cccc", "dd"}));
    EXPECT_EQ(log.Bytes(), 10u);
}

TEST(TraceLog, TheNewestLineStaysEvenAloneOverTheByteBound) {
    TraceLog log(100, 10);
    log.Add("short");
    // 5 + 25 = 30 bytes exceed 10, so "short" goes; 25 is still too much, but the last line is
    // kept. It goes only when "next" arrives.
    log.Add(std::string(25, 'x'));
    EXPECT_EQ(log.Lines(), Lines{std::string(25, 'x')});
    EXPECT_EQ(log.Bytes(), 25u);

    log.Add("next");
    EXPECT_EQ(log.Lines(), Lines{"next"});
    EXPECT_EQ(log.Bytes(), 4u);
}

TEST(TraceLog, ClearEmptiesLinesAndCount) {
    TraceLog log(3, 100);
    log.Add("a");
    log.Add("b");
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(log.Bytes(), 0u);
    log.Add("c");
    EXPECT_EQ(log.Lines(), Lines{"c"});
}

// Lines handed over whole, rendered only when read.
class GivenLines : public DeferredLines {
  public:
    explicit GivenLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::size_t Count() const override { return lines_.size(); }
    // Must equal the length of what Render returns for the same index, since it lets bytes be
    // counted without rendering.
    std::size_t Size(std::size_t index) const override { return lines_[index].size(); }
    std::string Render(std::size_t index) const override { return lines_[index]; }

  private:
    std::vector<std::string> lines_;
};

// Deferred lines must leave behind exactly what the same lines added one by one as text leave, also when
// a bound cuts a group in the middle.
TEST(TraceLog, DeferredLinesKeepWhatTheSameLinesAsTextKeep) {
    const std::vector<std::vector<std::string>> groups = {
        {"=======New Record=======", "0.0.0.0:6666", "Code:A ", "Hex:41|"},
        {"one plain line"},
        {"a", std::string(30, 'b'), "cc"},
        {std::string(70, 'x'), "y"},
        {},
    };
    // Each pair makes a different bound bite. With 5 lines, the third group brings the total to 8,
    // so three lines of the first group go and only its "Hex:41|" stays. With 40 bytes, the line
    // of 70 goes as soon as "y" follows it.
    const std::vector<std::pair<std::size_t, std::size_t>> bounds = {{5, 1000}, {100, 40}, {3, 60}, {1, 1}};
    for (const auto& [maxLines, maxBytes] : bounds) {
        SCOPED_TRACE(testing::Message() << maxLines << " lines, " << maxBytes << " bytes");
        TraceLog asText(maxLines, maxBytes);
        TraceLog deferred(maxLines, maxBytes);
        // Twelve rounds over five groups use each group at least twice, the empty one included, so
        // groups also meet a log that is already full.
        for (int round = 0; round < 12; ++round) {
            const std::vector<std::string>& group = groups[static_cast<std::size_t>(round) % groups.size()];
            for (const std::string& line : group) {
                asText.Add(line);
            }
            deferred.Add(std::make_unique<GivenLines>(group));
            ASSERT_EQ(deferred.Lines(), asText.Lines()) << "after round " << round;
            ASSERT_EQ(deferred.Bytes(), asText.Bytes()) << "after round " << round;
        }
        deferred.Add("text after deferred lines");
        asText.Add("text after deferred lines");
        EXPECT_EQ(deferred.Lines(), asText.Lines());
    }
}

}  // namespace
}  // namespace corvane::model
