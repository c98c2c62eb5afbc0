#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvane::testing {

// A table row's test name from its description: "a drop policy" becomes "a_drop_policy".
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char c : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    }
};

}  // namespace corvane::testing
