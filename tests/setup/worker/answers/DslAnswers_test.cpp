// The answers to the DSL question as both the pages and the terminal mode give them: the line boxes'
// ranges, the fixed addresses' rules in their order, and the DNS server that must be a host address.
#include "setup/worker/answers/DslAnswers.h"

#include <gtest/gtest.h>

namespace {

// Dotted text to the engine's form (first octet in the lowest byte).
std::uint32_t dslAddr(const char* dotted) {
    const std::optional<std::uint32_t> address = parseDslAddress(dotted);
    EXPECT_TRUE(address) << dotted;
    return address.value_or(0);
}

// Each row is compared with the complete set of problems, so an extra flag fails the case just as
// a missing one does.
TEST(DslAnswers, StaticAddressChecksStopAtTheFirstFailure) {
    struct Case {
        const char *ip, *subnet, *gateway, *dns;
        DslAddressProblems expected;
    };
    const DslAddressProblems none;
    DslAddressProblems ip, subnet, gateway, both, dns;
    ip.ip = subnet.subnet = gateway.gateway = dns.dns = true;
    // Both are marked when the address and the gateway do not fit each other, as neither alone can
    // be called the wrong one.
    both.ip = both.gateway = true;
    const Case cases[] = {
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.1", none},
        {"192.168.1.10", "255.255.0.255", "192.168.1.1", "192.168.1.1", subnet},
        {"192.168.1.10", "255.255.255.254", "192.168.1.1", "192.168.1.1", subnet},
        {"192.168.1.10", "255.255.255.255", "192.168.1.1", "192.168.1.1", subnet},
        {"192.168.1.10", "0.0.0.0", "192.168.1.1", "192.168.1.1", subnet},
        {"192.168.1.10", "255.255.0.0", "192.168.1.1", "192.168.1.1", ip},    // class C needs /24
        {"127.0.0.2", "255.0.0.0", "127.0.0.1", "192.168.1.1", ip},           // no class
        {"10.0.0.2", "255.0.0.0", "192.168.1.1", "192.168.1.1", gateway},     // gateway's class
        {"192.168.1.0", "255.255.255.0", "192.168.1.1", "192.168.1.1", ip},   // host part all zeros
        {"192.168.1.255", "255.255.255.0", "192.168.1.1", "192.168.1.1", ip}, // ... all ones
        {"192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", gateway},
        {"192.168.1.10", "255.255.255.0", "192.168.2.1", "192.168.1.1", both},  // other subnet
        {"192.168.1.10", "255.255.255.0", "192.168.1.10", "192.168.1.1", both}, // the same address
        {"10.1.2.3", "255.255.0.0", "10.1.0.1", "8.8.4.4", none},
        // The DNS server is checked last, and only as a host address.
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "0.0.0.0", dns},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "127.0.0.1", dns},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "224.0.0.251", dns},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "255.255.255.255", dns},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "223.255.255.254", none},
        {"192.168.1.10", "255.255.255.0", "192.168.1.1", "1.0.0.0", none},
        {"192.168.1.10", "255.255.0.255", "192.168.1.1", "0.0.0.0", subnet}, // the first failure only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.subnet + " " + c.gateway + " " + c.dns);
        // The order is address, mask, gateway, DNS server; all four are plain 32-bit numbers, so
        // the compiler would not notice two of them swapped.
        EXPECT_EQ(checkDslStaticAddresses({dslAddr(c.ip), dslAddr(c.subnet), dslAddr(c.gateway), dslAddr(c.dns)}),
                  c.expected);
    }
}

TEST(DslAnswers, LineBoxesTakeTheirRangesAndEmptyFails) {
    struct Case {
        const char* text;
        bool vpi, vci, addressByte;
    };
    // 255 and 256 sit on either side of the limit for the VPI and an address byte, 65535 and 65536
    // for the VCI. Letters do not fail a box: "8x" and "x" pass all three checks. The twenty-digit
    // number is larger than 64 bits can hold and must be refused rather than wrap round into the
    // range.
    const Case cases[] = {
        {"8", true, true, true},
        {"0", true, true, true},
        {"255", true, true, true},
        {"256", false, true, false},
        {"35", true, true, true},
        {"65535", false, true, false},
        {"65536", false, false, false},
        {"", false, false, false},
        {"8x", true, true, true},
        {"x", true, true, true},
        {"99999999999999999999", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isDslVpiText(c.text), c.vpi);
        EXPECT_EQ(isDslVciText(c.text), c.vci);
        EXPECT_EQ(isDslAddressByteText(c.text), c.addressByte);
    }
}

TEST(DslAnswers, TypesThatNeedFixedAddresses) {
    // Types 0, 1 and 3 do without fixed addresses; the negative type counts as needing them, like
    // 2, 4 and 5.
    for (const auto& [type, needs] : std::vector<std::pair<int, bool>>{
             {0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, true}, {-1, true}}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(dslTypeNeedsAddresses(type), needs);
    }
}

TEST(DslAnswers, AddressesAreReadDottedOrAsTheirNumber) {
    // Text without dots is taken as the number already in the engine's byte order: 16885952 is
    // 0x0101A8C0, the same value as 192.168.1.1. 4294967295 is the largest that fits 32 bits, and
    // one more is refused, not wrapped to 0.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"192.168.1.1", 0x0101A8C0u}, {"0.0.0.0", 0u},         {"16885952", 16885952u},     {"4294967295", 0xFFFFFFFFu},
        {"4294967296", std::nullopt}, {"1.2.3", std::nullopt}, {"1.2.3.256", std::nullopt}, {"1..2.3", std::nullopt},
        {"1.2.3.4.", std::nullopt},   {"", std::nullopt},      {"a.b.c.d", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseDslAddress(text), expected);
    }
}

} // namespace
