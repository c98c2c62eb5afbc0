#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::testing {

// A table row's test name from a text: its letters and digits, each run of anything else as one "_".
// A text longer than maxLetters is cut at the last word that fits and ended by the row's number, so
// that ctest's lines stay short and the names apart; with alwaysNumbered every name ends so.
inline std::string TestName(std::string_view text, std::size_t index, std::size_t maxLetters,
                            bool alwaysNumbered = false) {
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    if (name.size() <= maxLetters && !name.empty() && !alwaysNumbered) {
        return name;
    }
    name.resize(std::min(name.size(), maxLetters));
    if (const std::size_t lastWord = name.rfind('_');
        lastWord != std::string::npos && lastWord > maxLetters / 2) {
        name.resize(lastWord);
    }
    return (name.empty() ? std::string("row") : name) + '_' + std::to_string(index);
}

}  // namespace corvane::testing
