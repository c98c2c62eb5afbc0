#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TestName.h"

namespace corvane::testing {

// A table row's test name from the row as it prints, for rows that have no description of their own:
// "http://10.66.1.2/ -> ..." in row 3 becomes "http_10_66_1_2_..._3".
struct PrintedName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return TestName(::testing::PrintToString(info.param), info.index, 32, true);
    }
};

}  // namespace corvane::testing
