// devsim: answers Corvane's SCAN and GET requests as the devices of a fixture would.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "Fixture.h"
#include "Simulator.h"

namespace {

constexpr const char* Usage =
    "usage: devsim [--port N] [--bind ADDRESS] [--routed] [--lose-scans PERCENT] [--seed N] [--log FILE]\n"
    "              FIXTURE\n"
    "       devsim --addresses FIXTURE\n"
    "\n"
    "Answers SCAN and GET requests on UDP as the devices described in FIXTURE (JSON) would.\n"
    "Prints \"ready\" once listening; logs one line per datagram received to FILE (default: stderr).\n"
    "  --port N        UDP port to listen on (default 6666)\n"
    "  --bind ADDRESS  local address to listen on (default 0.0.0.0, every interface)\n"
    "  --log FILE      where the log lines go\n"
    "  --lose-scans PERCENT  each device misses that share of the SCAN requests it receives\n"
    "  --seed N        which ones it misses (default 1): the same seed, the same losses\n"
    "  --routed        the devices stand behind a router: deaf to broadcasts, and a SCAN sent to one\n"
    "                  device's address is answered by that device alone\n"
    "  --addresses     print each device's address on a line of its own, then exit\n"
    "Replies are sent from each device's own address, which must be on an interface of this host.\n"
    "Exit status: 0 stopped by SIGINT or SIGTERM, 1 cannot listen, 2 bad usage or bad fixture.\n";

int BadUsage(const std::string& problem) {
    std::cerr << "devsim: " << problem << "\n" << Usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    devsim::Options options;
    std::string fixturePath;
    std::string logPath;
    bool listAddresses = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            std::cout << Usage;
            return 0;
        } else if (argument == "--addresses") {
            listAddresses = true;
        } else if (argument == "--routed") {
            options.routed = true;
        } else if (argument == "--port" && hasValue) {
            const std::string value = argv[++index];
            char* end = nullptr;
            const unsigned long port = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port > 65535) {
                return BadUsage("--port " + value + " is not a port number");
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if ((argument == "--lose-scans" || argument == "--seed") && hasValue) {
            const std::string value = argv[++index];
            char* end = nullptr;
            const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
            const bool percent = argument == "--lose-scans";
            if (value.empty() || value.front() == '-' || *end != '\0' || (percent && number > 100)) {
                return BadUsage(argument + " " + value + " is not " +
                                (percent ? "a percentage" : "a number"));
            }
            if (percent) {
                options.scanLossPercent = static_cast<unsigned>(number);
            } else {
                options.lossSeed = number;
            }
        } else if (argument == "--bind" && hasValue) {
            options.bindAddress = argv[++index];
        } else if (argument == "--log" && hasValue) {
            logPath = argv[++index];
        } else if (argument.starts_with("-") || !fixturePath.empty()) {
            return BadUsage("unexpected argument " + argument);
        } else {
            fixturePath = argument;
        }
    }
    if (fixturePath.empty()) {
        return BadUsage("no fixture given");
    }
    devsim::Fixture fixture;
    try {
        fixture = devsim::LoadFixture(fixturePath);
    } catch (const devsim::FixtureError& error) {
        std::cerr << "devsim: fixture " << fixturePath << ": " << error.what() << "\n";
        return 2;
    }
    if (listAddresses) {
        for (const devsim::Device& device : fixture.devices) {
            std::cout << device.address << "\n";
        }
        return 0;
    }
    std::ofstream logFile;
    if (!logPath.empty()) {
        logFile.open(logPath, std::ios::trunc);
        if (!logFile) {
            std::cerr << "devsim: cannot write the log " << logPath << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    return devsim::RunSimulator(fixture, options, logPath.empty() ? std::cerr : logFile);
}
