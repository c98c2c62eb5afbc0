#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// Ways a device can get its replies wrong on purpose, for testing the program's intake checks.
enum class Malformation {
    None,
    WrongFirstByte,   // NAK where the ACK belongs
    UnprintableEcho,  // one echo byte below 32
    WrongToken,       // the echo differs from the request's token in its last digit
    MissingIp,        // a SCAN reply with no IP record after the DEVICE record
    Oversized,        // padded to 8193 bytes, one more than the program receives
    Empty,            // a datagram with no bytes at all
};

// The names a fixture uses, in the order of the enum.
const std::vector<std::string_view>& MalformationNames();

struct Folder {
    std::string name;
    std::string space;  // total space, as the device words it
    std::string free;
};

struct SubFieldPair {
    std::string ip;
    std::string mac;
};

struct Device {
    std::string name;
    std::string address;  // where it answers GET from and sends every reply from
    std::string access;   // management page; empty: no ACCESS record
    bool hasLan = false;
    SubFieldPair lan;
    bool hasWan = false;
    SubFieldPair wan;
    std::vector<Folder> folders;  // none: the disk is not initialised
    int delayMs = 0;
    bool silentOnGet = false;
    int copies = 1;  // each reply is sent this many times
    Malformation malformation = Malformation::None;
    // A sleeping device answers nothing until a magic packet for its LAN MAC arrives on UDP port 9, and
    // then only after wakeMs, as it boots; one that never wakes stays silent all the same.
    bool asleep = false;
    int wakeMs = 0;
    bool neverWakes = false;
};

struct Fixture {
    std::vector<Device> devices;
};

// What is wrong with a fixture, naming the place: "devices[1].address: not a dotted IPv4 address".
class FixtureError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Fixture ParseFixture(const std::string& json);
Fixture LoadFixture(const std::string& path);

}  // namespace devsim
