#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvane::bench {

// A non-blocking UDP socket on port 6666 of every address in the lab's devices' namespace, where a
// SCAN broadcast lands: the benchmarks catch a program's first SCAN there, with nothing added to it.
inline int ListenInDevicesNamespace() {
    const char* name = std::getenv("LAB_DEVICES_NS");
    if (name == nullptr) {
        throw std::runtime_error("LAB_DEVICES_NS is not set: run this through bench/run.sh, in the lab");
    }
    const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int devices = open(("/run/netns/" + std::string(name)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0 || devices < 0 || setns(devices, CLONE_NEWNET) != 0) {
        throw std::runtime_error("cannot enter the devices' namespace");
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(6666);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // Back home at once, so the programs start in Corvane's namespace.
    const bool back = setns(own, CLONE_NEWNET) == 0;
    close(own);
    close(devices);
    if (!bound || !back) {
        throw std::runtime_error("cannot listen on port 6666 in the devices' namespace");
    }
    return fd;
}

// Reads away every datagram waiting on the devices' socket; true when there was one.
inline bool ReadAwayDatagrams(int fd) {
    char byte = 0;
    bool any = false;
    while (recv(fd, &byte, sizeof byte, MSG_TRUNC) >= 0) {
        any = true;
    }
    return any;
}

}  // namespace corvane::bench
