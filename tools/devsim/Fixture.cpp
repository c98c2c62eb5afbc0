#include "Fixture.h"

#include <arpa/inet.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace devsim {
namespace {

using nlohmann::json;

// Being noreturn lets ParseMalformation end on a call to it without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw FixtureError(where + ": " + what);
}

// Without this check a misspelt optional key would go unnoticed and leave its default in force.
void RejectUnknownKeys(const json& object, const std::string& where, const std::set<std::string>& known) {
    for (const auto& [key, value] : object.items()) {
        if (!known.contains(key)) {
            Fail(where + "." + key, "unknown key");
        }
    }
}

// Hands back the value it was given, so a call can sit inside the argument list of
// RejectUnknownKeys and the type is settled before the keys are walked.
const json& Object(const json& value, const std::string& where) {
    if (!value.is_object()) {
        Fail(where, "expected an object");
    }
    return value;
}

// Required means present, not filled: "name": "" passes, and an absent optional key gives the same
// empty string as one set to "".
std::string Text(const json& object, const std::string& key, const std::string& where, bool required) {
    const auto found = object.find(key);
    if (found == object.end()) {
        if (required) {
            Fail(where + "." + key, "missing");
        }
        return {};
    }
    if (!found->is_string()) {
        Fail(where + "." + key, "expected a string");
    }
    return found->get<std::string>();
}

int Number(const json& object, const std::string& key, const std::string& where, int fallback, int low,
           int high) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    // Compared as long long, so 5000000000 is refused by the range instead of being narrowed to
    // int first; 3.0 is refused as well, being stored as a float.
    if (!found->is_number_integer() || found->get<long long>() < low || found->get<long long>() > high) {
        Fail(where + "." + key,
             "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return found->get<int>();
}

bool Flag(const json& object, const std::string& key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return false;
    }
    if (!found->is_boolean()) {
        Fail(where + "." + key, "expected true or false");
    }
    return found->get<bool>();
}

SubFieldPair IpAndMac(const json& value, const std::string& where) {
    RejectUnknownKeys(Object(value, where), where, {"ip", "mac"});
    return {Text(value, "ip", where, true), Text(value, "mac", where, true)};
}

// An absent or empty "malformed" gives None. Any other name is looked up by position:
// "wrong-token" sits at index 3, which is WrongToken in the enum.
Malformation ParseMalformation(const json& object, const std::string& where) {
    const std::string name = Text(object, "malformed", where, false);
    if (name.empty()) {
        return Malformation::None;
    }
    const auto& names = MalformationNames();
    for (std::size_t index = 1; index < names.size(); ++index) {
        if (names[index] == name) {
            return static_cast<Malformation>(index);
        }
    }
    std::string list;
    for (std::size_t index = 1; index < names.size(); ++index) {
        list += (index > 1 ? ", " : "") + std::string(names[index]);
    }
    Fail(where + ".malformed", "\"" + name + "\" is none of " + list);
}

Device ParseDevice(const json& value, const std::string& where) {
    RejectUnknownKeys(Object(value, where), where,
                      {"name", "address", "access", "lan", "wan", "folders", "delay_ms", "silent_on_get",
                       "copies", "malformed", "asleep", "wake_ms", "never_wakes"});
    Device device;
    device.name = Text(value, "name", where, true);
    device.address = Text(value, "address", where, true);
    in_addr parsed{};
    if (inet_pton(AF_INET, device.address.c_str(), &parsed) != 1) {
        Fail(where + ".address", "\"" + device.address + "\" is not a dotted IPv4 address");
    }
    device.access = Text(value, "access", where, false);
    if (value.contains("lan")) {
        device.hasLan = true;
        device.lan = IpAndMac(value["lan"], where + ".lan");
    }
    if (value.contains("wan")) {
        device.hasWan = true;
        device.wan = IpAndMac(value["wan"], where + ".wan");
    }
    if (value.contains("folders")) {
        const json& folders = value["folders"];
        if (!folders.is_array()) {
            Fail(where + ".folders", "expected an array");
        }
        for (std::size_t index = 0; index < folders.size(); ++index) {
            const std::string at = where + ".folders[" + std::to_string(index) + "]";
            RejectUnknownKeys(Object(folders[index], at), at, {"name", "space", "free"});
            device.folders.push_back({Text(folders[index], "name", at, true),
                                      Text(folders[index], "space", at, true),
                                      Text(folders[index], "free", at, true)});
        }
    }
    device.delayMs = Number(value, "delay_ms", where, 0, 0, 600000);
    device.silentOnGet = Flag(value, "silent_on_get", where);
    device.copies = Number(value, "copies", where, 1, 1, 100);
    device.malformation = ParseMalformation(value, where);
    device.asleep = Flag(value, "asleep", where);
    device.wakeMs = Number(value, "wake_ms", where, 0, 0, 600000);
    device.neverWakes = Flag(value, "never_wakes", where);
    if ((device.asleep || device.neverWakes) && !device.hasLan) {
        Fail(where + ".asleep", "a sleeping device needs a lan.mac to be woken by");
    }
    device.asleep = device.asleep || device.neverWakes;
    return device;
}

}  // namespace

// The order must match the enum, since ParseMalformation casts an index to Malformation. The list
// is static, so the returned reference stays valid.
const std::vector<std::string_view>& MalformationNames() {
    static const std::vector<std::string_view> names = {
        "", "wrong-first-byte", "unprintable-echo", "wrong-token", "missing-ip", "oversized", "empty"};
    return names;
}

Fixture ParseFixture(const std::string& text) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& error) {
        throw FixtureError(std::string("not valid JSON: ") + error.what());
    }
    RejectUnknownKeys(Object(root, "fixture"), "fixture", {"devices"});
    if (!root.contains("devices") || !root["devices"].is_array() || root["devices"].empty()) {
        Fail("devices", "expected an array of at least one device");
    }
    Fixture fixture;
    std::set<std::string> addresses;
    for (std::size_t index = 0; index < root["devices"].size(); ++index) {
        const std::string where = "devices[" + std::to_string(index) + "]";
        Device device = ParseDevice(root["devices"][index], where);
        // A GET is routed by the address it was sent to, so two devices cannot share one.
        if (!addresses.insert(device.address).second) {
            Fail(where + ".address", device.address + " is used by another device");
        }
        fixture.devices.push_back(std::move(device));
    }
    return fixture;
}

Fixture LoadFixture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FixtureError("cannot be read");
    }
    std::ostringstream text;
    // An empty file yields an empty text, which ParseFixture then refuses as invalid JSON.
    text << file.rdbuf();
    return ParseFixture(text.str());
}

}  // namespace devsim
