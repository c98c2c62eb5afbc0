#pragma once

#include <string>

namespace corvane::testing {

// Moves the process into a network namespace of its own, holding only loopback, brought up, so a test
// can bind any port and send anything without a packet reaching the machine's interfaces. Without root
// it tries a user namespace. Call first thing in main, before any thread starts. On failure says why.
bool EnterPrivateNetwork(std::string& why);

// Brings a network interface of the current namespace up or down. On failure says why.
bool SetInterfaceUp(const std::string& name, bool up, std::string& why);

}  // namespace corvane::testing
