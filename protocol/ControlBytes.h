#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::protocol {

// The control bytes of the message format.
inline constexpr char ENQ = '\x05';  // first byte of every request
inline constexpr char ACK = '\x06';  // first byte of every reply
inline constexpr char SOH = '\x01';  // starts the command of a request, and every record of a reply
inline constexpr char STX = '\x02';  // after the command; between a record's key and value
inline constexpr char ETX = '\x03';  // between the elements of a record part
inline constexpr char EOT = '\x04';  // ends a request; the end element of a record part
inline constexpr char GS = '\x1D';   // between a sub-field's name and its text
inline constexpr char RS = '\x1E';   // between the sub-fields of a value

inline constexpr std::uint16_t ProtocolPort = 6666;
inline constexpr std::size_t TokenLength = 17;
// The largest datagram Corvane receives; anything longer is dropped whole.
inline constexpr std::size_t MaxDatagramSize = 8192;

inline constexpr std::string_view CommandScan = "SCAN";
inline constexpr std::string_view CommandGet = "GET";

}  // namespace corvane::protocol
