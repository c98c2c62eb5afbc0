/*
 * Builds the datagrams a simulated device sends back for a SCAN or a GET. RepliesTo picks the
 * builder for the request, passes the result through Spoiled once and repeats it for each copy.
 * The missing IP record is the one fault made during building, in ScanReply, rather than
 * afterwards.
 */
#include "Replies.h"

#include "protocol/ControlBytes.h"

namespace devsim {
namespace {

using namespace corvane::protocol;

std::string Record(const std::string& key, const std::string& value) {
    return SOH + key + STX + value;
}

std::string SubField(const std::string& name, const std::string& text) {
    return name + GS + text;
}

std::string IpAndMac(const SubFieldPair& pair) {
    return SubField("IP", pair.ip) + RS + SubField("MAC", pair.mac);
}

// Adds the ETX after each record, so Record leaves it off; with no records the reply is ACK, the
// echo and EOT.
std::string Reply(const std::string& echo, const std::vector<std::string>& records) {
    std::string reply = ACK + echo;
    for (const std::string& record : records) {
        reply += record + ETX;
    }
    return reply + EOT;
}

std::string Spoiled(std::string reply, Malformation malformation) {
    switch (malformation) {
        case Malformation::WrongFirstByte:
            reply[0] = '\x15';  // NAK
            break;
        case Malformation::UnprintableEcho:
            // Index 0 is the ACK and the echo starts at 1, so this is the fifth echo byte.
            reply[5] = '\x1F';
            break;
        case Malformation::WrongToken: {
            // The last echo byte is at TokenLength because of the ACK before it; 4 becomes 5 and 9
            // wraps to 0, so it stays a digit.
            char& last = reply[TokenLength];
            last = last == '9' ? '0' : static_cast<char>(last + 1);
            break;
        }
        case Malformation::Oversized: {
            const std::size_t wanted = MaxDatagramSize + 1;
            const std::size_t frame = Record("PAD", "").size() + 1;  // the record and its ETX
            // A reply with no room left for the frame is not padded, as the subtraction below
            // would wrap. One of 60 bytes gets a 6-byte frame and 8127 fill bytes, placed before
            // the EOT: 8193 in all.
            if (reply.size() + frame <= wanted) {
                reply.insert(reply.size() - 1,
                             Record("PAD", std::string(wanted - reply.size() - frame, 'x')) + ETX);
            }
            break;
        }
        case Malformation::Empty:
            reply.clear();
            break;
        case Malformation::MissingIp:
        case Malformation::None:
            break;
    }
    return reply;
}

}  // namespace

std::string ScanReply(const Device& device, const std::string& token) {
    std::vector<std::string> records = {Record("DEVICE", device.name)};
    if (device.malformation != Malformation::MissingIp) {
        records.push_back(Record("IP", device.address));
    }
    return Reply(token, records);
}

std::string DetailReply(const Device& device, const std::string& token) {
    std::vector<std::string> records;
    if (!device.access.empty()) {
        records.push_back(Record("ACCESS", device.access));
    }
    if (device.hasLan) {
        records.push_back(Record("LAN", IpAndMac(device.lan)));
    }
    if (device.hasWan) {
        records.push_back(Record("WAN", IpAndMac(device.wan)));
    }
    for (const Folder& folder : device.folders) {
        records.push_back(Record("HDDSPACE", SubField("FOLDER", folder.name) + RS +
                                                 SubField("SPACE", folder.space) + RS +
                                                 SubField("FREE", folder.free)));
    }
    return Reply(token, records);
}

std::vector<std::string> RepliesTo(const Device& device, bool scan, const std::string& token) {
    if (!scan && device.silentOnGet) {
        return {};
    }
    const std::string reply =
        Spoiled(scan ? ScanReply(device, token) : DetailReply(device, token), device.malformation);
    return std::vector<std::string>(static_cast<std::size_t>(device.copies), reply);
}

}  // namespace devsim
