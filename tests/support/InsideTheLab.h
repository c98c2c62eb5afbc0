#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace corvane::testing {

// True only inside Corvane's namespace of a lab that tests/lab/lab.sh built: tests that broadcast check
// this first and skip (exit 77) anywhere else.
inline bool InsideTheLab() {
    const char* name = std::getenv("LAB_NS");
    if (name == nullptr || !std::string(name).starts_with("cvlab-c-")) {
        return false;
    }
    struct stat own {};
    struct stat lab {};
    return stat("/proc/self/ns/net", &own) == 0 &&
           stat(("/run/netns/" + std::string(name)).c_str(), &lab) == 0 && own.st_dev == lab.st_dev &&
           own.st_ino == lab.st_ino;
}

}  // namespace corvane::testing
