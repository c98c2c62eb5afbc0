#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/ControlBytes.h"
#include "support/HexBytes.h"

namespace corvane::testing {

inline const std::string ExampleScanToken = "20110322095905042";
inline const std::string ExampleDetailToken = "20110322095912345";

// SOH key STX value.
inline std::string Record(std::string_view key, std::string_view value) {
    std::string record(1, protocol::SOH);
    record += key;
    record += protocol::STX;
    record += value;
    return record;
}

// name GS text, joined by RS.
inline std::string SubFields(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    std::string value;
    bool first = true;
    for (const auto& [name, text] : fields) {
        // exchange returns the old flag and clears it, so the separator goes before each field but
        // the first, and none trails.
        if (!std::exchange(first, false)) {
            value += protocol::RS;
        }
        value += name;
        value += protocol::GS;
        value += text;
    }
    return value;
}

// The elements joined by ETX.
inline std::string Elements(std::initializer_list<std::string> elements) {
    std::string part;
    bool first = true;
    for (const std::string& element : elements) {
        if (!std::exchange(first, false)) {
            part += protocol::ETX;
        }
        part += element;
    }
    return part;
}

// Passed as the last element, so that Elements puts an ETX before it and a message ends in 03 04.
inline const std::string EndElement(1, protocol::EOT);

inline std::string Reply(std::string_view token, std::string_view recordPart) {
    std::string reply(1, protocol::ACK);
    reply += token;
    reply += recordPart;
    return reply;
}

// A device named Storage-1 at 192.168.1.20 answering the scan made with ExampleScanToken.
inline std::string ExampleScanReply() {
    // The literals are joined before they are read, so the blanks at the seams matter: without the
    // one before 31, "2D31" would be read as one number and become one byte.
    return HexBytes(
        "06 32 30 31 31 30 33 32 32 30 39 35 39 30 35 30 34 32 01 44 45 56 49 43 45 02 53 74 6F 72 61 67 65 "
        "2D"
        " 31 03 01 49 50 02 31 39 32 2E 31 36 38 2E 31 2E 32 30 03 04");
}

inline std::string ExampleGetRecordPart() {
    // HDDSPACE comes once per folder, so a reader must not treat keys as unique.
    return Elements({
        Record("ACCESS", "http://192.168.1.20/"),
        Record("LAN", SubFields({{"IP", "192.168.1.20"}, {"MAC", "00:11:22:33:44:55"}})),
        Record("WAN", SubFields({{"IP", "10.0.0.7"}, {"MAC", "00:11:22:33:44:56"}})),
        Record("HDDSPACE", SubFields({{"FOLDER", "Public"}, {"SPACE", "931.5 GB"}, {"FREE", "512.0 GB"}})),
        Record("HDDSPACE", SubFields({{"FOLDER", "Media"}, {"SPACE", "931.5 GB"}, {"FREE", "512.0 GB"}})),
        EndElement,
    });
}

inline std::string ExampleGetReply() {
    return Reply(ExampleDetailToken, ExampleGetRecordPart());
}

}  // namespace corvane::testing
