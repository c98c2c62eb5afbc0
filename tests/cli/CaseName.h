#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/TestName.h"

namespace corvane::testing {

// A table row's test name from its description: "a drop policy" becomes "a_drop_policy"; a long one is
// cut after its first words and numbered.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return TestName(info.param.what, info.index, 48);
    }
};

}  // namespace corvane::testing
