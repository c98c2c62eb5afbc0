// Which ways a search's broadcast leaves by: one per interface and subnet, the interface named.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "net/HostAddress.h"
#include "net/ScanSources.h"

namespace corvane::net {
namespace {

Ipv4Interface Entry(const std::string& name, const std::string& address, int index, int prefix = 24,
                    bool broadcast = true) {
    Ipv4Interface entry;
    entry.name = name;
    entry.address = address;
    entry.subnet = {*ParseDottedQuad(address), prefix};
    entry.carriesBroadcast = broadcast;
    entry.pointToPoint = !broadcast;
    entry.index = index;
    return entry;
}

std::vector<std::string> Described(const std::vector<ScanSource>& sources) {
    std::vector<std::string> described;
    for (const ScanSource& source : sources) {
        described.push_back(source.interfaceName + " " + source.address + " #" +
                            std::to_string(source.ifindex));
    }
    return described;
}

TEST(ScanSources, EachInterfaceAndSubnetIsSearchedOnce) {
    struct Case {
        const char* name;
        std::vector<Ipv4Interface> table;
        std::vector<std::string> only;
        std::vector<std::string> expected;
    };
    std::vector<Ipv4Interface> twoHundred;
    for (int host = 1; host <= 200; ++host) {
        twoHundred.push_back(Entry("eth0", "10.0.0." + std::to_string(host), 2));
    }
    const Case cases[] = {
        {"two hundred addresses of one subnet on eth0 make one broadcast",
         twoHundred,
         {},
         {"eth0 10.0.0.1 #2"}},
        {"an address that two interfaces hold is searched out of each, each named",
         {Entry("eth0", "10.0.0.5", 2), Entry("eth1", "10.0.0.5", 3)},
         {},
         {"eth0 10.0.0.5 #2", "eth1 10.0.0.5 #3"}},
        {"a second subnet on one interface is searched from its own address",
         {Entry("eth0", "10.0.0.5", 2), Entry("eth0", "10.0.0.6", 2), Entry("eth0", "192.168.1.5", 2)},
         {},
         {"eth0 10.0.0.5 #2", "eth0 192.168.1.5 #2"}},
        {"with --interface, only that interface, although another holds the same address",
         {Entry("eth0", "10.0.0.5", 2), Entry("eth1", "10.0.0.5", 3)},
         {"eth1"},
         {"eth1 10.0.0.5 #3"}},
        {"a point-to-point link carries no broadcast", {Entry("tun0", "10.8.0.2", 4, 32, false)}, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> listed;
        for (const Ipv4Interface& entry : test.table) {
            if (entry.carriesBroadcast) {
                listed.push_back(entry.address);
            }
        }
        EXPECT_EQ(Described(ScanSourcesFor(listed, test.table, test.only)), test.expected);
    }
}

TEST(ScanSources, AnAddressNoInterfaceHoldsIsASourceOfItsOwnOnce) {
    EXPECT_EQ(Described(ScanSourcesFor({"10.66.1.1", "10.66.2.1", "10.66.1.1"}, {})),
              (std::vector<std::string>{" 10.66.1.1 #0", " 10.66.2.1 #0"}));
}

}  // namespace
}  // namespace corvane::net
