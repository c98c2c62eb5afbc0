#include <gtest/gtest.h>

#include <deque>
#include <string>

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

}  // namespace
}  // namespace corvane::model
