#include "Junk.h"

#include <random>

#include "protocol/ControlBytes.h"

namespace flood {
namespace {

using namespace corvane::protocol;
using namespace std::string_literals;

constexpr int VariantsPerKind = 16;

class Maker {
  public:
    Maker(const std::string& token, std::uint32_t seed) : token_(token), random_(seed) {}

    std::string Make(Kind kind, int variant) {
        switch (kind) {
            case Kind::Empty:
                return {};
            case Kind::Oversized:
                return Bytes(MaxDatagramSize + 1 + Below(800));
            case Kind::WrongFirstByte: {
                std::string bytes = Bytes(Size(variant, 1));
                bytes[0] = bytes[0] == ACK ? ENQ : bytes[0];
                return bytes;
            }
            case Kind::UnprintableEcho: {
                std::string echo = Token();
                echo[Below(TokenLength)] = static_cast<char>(variant % 2 == 0 ? Below(32) : 127 + Below(129));
                return ACK + echo + DeviceRecords();
            }
            case Kind::WrongToken: {
                std::string echo = Token();
                echo[Below(TokenLength)] = static_cast<char>('!' + Below(94));
                if (echo == token_) {
                    echo[0] = echo[0] == 'x' ? 'y' : 'x';
                }
                return ACK + echo + DeviceRecords();
            }
            case Kind::MalformedRecords:
                return ACK + token_ + MalformedPart(variant);
        }
        return {};
    }

  private:
    std::size_t Below(std::size_t bound) { return random_() % bound; }

    // Mostly short, as most junk is, with every fourth variant filling a whole datagram.
    std::size_t Size(int variant, std::size_t least) {
        return variant % 4 == 3 ? MaxDatagramSize : least + Below(variant % 4 == 2 ? 1024 : 64);
    }

    std::string Bytes(std::size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(Below(256));
        }
        return bytes;
    }

    // A token-shaped echo: 17 printable bytes.
    std::string Token() {
        std::string token(TokenLength, '0');
        for (char& c : token) {
            c = static_cast<char>('0' + Below(10));
        }
        return token;
    }

    static std::string DeviceRecords() {
        return "\x01"s + "DEVICE" + STX + "Intruder" + ETX + SOH + "IP" + STX + "10.66.9.9" + ETX + EOT;
    }

    std::string MalformedPart(int variant) {
        const std::size_t room = MaxDatagramSize - 1 - TokenLength;
        switch (variant % 6) {
            case 0:  // a device without the element that holds its address: the reply is given up
                return SOH + "DEVICE"s + STX + "Intruder";
            case 1:  // a LAN value without its second sub-field: given up, or skipped with no selection
                return SOH + "LAN"s + STX + "IP" + GS + "10.66.9.9" + ETX + EOT;
            case 2:  // elements that are not records, a keyless record, and EOT that ends nothing
                return "\x04trailing"s + ETX + STX + "no SOH" + ETX + SOH + STX + "keyless" + ETX + SOH +
                       "NOSTX";
            case 3: {  // unknown keys up to the last byte Corvane receives
                std::string part;
                while (part.size() + 16 < room) {
                    part += SOH + "UNKNOWN"s + STX + std::to_string(Below(100000)) + ETX;
                }
                return part;
            }
            default: {  // random bytes with no record in them: every SOH is taken out
                std::string part = Bytes(variant % 6 == 4 ? 1 + Below(200) : room);
                for (char& c : part) {
                    c = c == SOH ? '\0' : c;
                }
                return part;
            }
        }
    }

    std::string token_;
    std::mt19937 random_;
};

}  // namespace

const std::vector<std::string_view>& KindNames() {
    static const std::vector<std::string_view> names = {
        "empty", "oversized", "wrong first byte", "unprintable echo", "wrong token", "malformed records",
    };
    return names;
}

std::vector<Datagram> MakePool(const std::string& token, std::uint32_t seed) {
    Maker maker(token, seed);
    std::vector<Datagram> pool;
    for (int variant = 0; variant < VariantsPerKind; ++variant) {
        for (int kind = 0; kind < KindCount; ++kind) {
            pool.push_back({static_cast<Kind>(kind), maker.Make(static_cast<Kind>(kind), variant)});
        }
    }
    return pool;
}

std::string InventedDevice(const std::string& token, unsigned long number) {
    const std::string address = "11." + std::to_string((number >> 16U) & 255U) + "." +
                                std::to_string((number >> 8U) & 255U) + "." + std::to_string(number & 255U);
    return ACK + token + SOH + "DEVICE" + STX + "Invented-" + std::to_string(number) + ETX + SOH + "IP" +
           STX + address + ETX + EOT;
}

}  // namespace flood
