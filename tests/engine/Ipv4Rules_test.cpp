// The address rules of the DSL static-address page.

#include "engine/Ipv4Rules.h"

#include "EngineWorld.h"

#include <gtest/gtest.h>

namespace {

using enginetest::addressOf;

// Checks the four address predicates on numeric addresses that addressOf makes from dotted text:
// mask validity, mask against address class, host part and common subnet. The first two run
// through tables of accepted and refused values, the last two through single expectations. No
// fixture or shared state is involved, so the tests can run in any order.
TEST(Ipv4Rules, SubnetMasksFromSlash1ToSlash30) {
    struct Case {
        const char* mask;
        bool valid;
    } cases[] = {
        {"128.0.0.0", true},        {"255.0.0.0", true},        {"255.255.254.0", true}, {"255.255.255.252", true},
        {"255.255.255.254", false}, {"255.255.255.255", false}, {"127.0.0.0", false},    {"255.0.255.0", false},
        {"0.0.0.0", false},         {"255.255.255.253", false}, {"254.255.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(IsValidSubnetMask(addressOf(c.mask)), c.valid);
    }
}

TEST(Ipv4Rules, TheMaskCoversTheAddressClass) {
    struct Case {
        const char* address;
        const char* mask;
        bool valid;
    } cases[] = {
        {"10.1.2.3", "255.0.0.0", true},       {"10.1.2.3", "254.0.0.0", false},
        {"126.0.0.1", "255.255.0.0", true},    {"172.16.0.1", "255.255.0.0", true},
        {"172.16.0.1", "255.0.0.0", false},    {"192.168.0.1", "255.255.255.0", true},
        {"192.168.0.1", "255.255.0.0", false}, {"127.0.0.1", "255.255.255.255", false},
        {"0.1.2.3", "255.255.255.0", false},   {"224.0.0.1", "255.255.255.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.mask);
        EXPECT_EQ(IsMaskValidForAddressClass(addressOf(c.mask), addressOf(c.address)), c.valid);
    }
}

TEST(Ipv4Rules, HostPartAndSameSubnet) {
    const std::uint32_t mask = addressOf("255.255.255.0");
    EXPECT_TRUE(IsValidHostAddress(mask, addressOf("192.168.1.1")));
    EXPECT_FALSE(IsValidHostAddress(mask, addressOf("192.168.1.0")));
    EXPECT_FALSE(IsValidHostAddress(mask, addressOf("192.168.1.255")));
    // Under a /16 the host part is 0.255, neither all zeros nor all ones, so a last byte of 255 is
    // allowed.
    EXPECT_TRUE(IsValidHostAddress(addressOf("255.255.0.0"), addressOf("10.9.0.255")));
    // A /32 mask leaves no host bits at all.
    EXPECT_FALSE(IsValidHostAddress(addressOf("255.255.255.255"), addressOf("10.9.0.255")));

    EXPECT_TRUE(IsSameSubnet(mask, addressOf("192.168.1.1"), addressOf("192.168.1.254")));
    EXPECT_FALSE(IsSameSubnet(mask, addressOf("192.168.1.1"), addressOf("192.168.2.1")));
    // With a /16 the third byte belongs to the host part, so both addresses lie in 192.168.0.0.
    EXPECT_TRUE(IsSameSubnet(addressOf("255.255.0.0"), addressOf("192.168.1.1"), addressOf("192.168.2.1")));
}

} // namespace
