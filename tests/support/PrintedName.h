#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>

namespace corvane::testing {

// A table row's test name from the row as it prints: its letters and digits, a run of anything else as
// one "_", cut at MaxLetters and ended by the row's number, so that names stay short and apart.
// "http://10.66.1.2/ -> ..." in row 3 becomes "http_10_66_1_2_..._3".
struct PrintedName {
    static constexpr std::size_t MaxLetters = 32;

    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        std::string name;
        for (const char c : ::testing::PrintToString(info.param)) {
            if (name.size() >= MaxLetters) {
                break;
            }
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                name += c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        if (!name.empty() && name.back() != '_') {
            name += '_';
        }
        return name + std::to_string(info.index);
    }
};

}  // namespace corvane::testing
