#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace corvane::testing {

// Bytes written as space-separated hex pairs ("05 32 30"), the way message layouts are quoted.
inline std::string HexBytes(std::string_view pairs) {
    std::istringstream in{std::string(pairs)};
    std::string bytes;
    for (unsigned value = 0; in >> std::hex >> value;) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

}  // namespace corvane::testing
