#pragma once
// The answers to the worker's DSL question ("HSCNeedDSLSettings"), written one way whether a page of the
// wizard or the terminal mode gives them: the chosen provider's line, the line typed by hand, the
// connection type and the fixed addresses, with the rules the pages check before anything reaches the
// worker. Addresses are the engine's 32-bit form (first octet in the lowest byte). Main thread while
// the worker waits for the answer.

#include "engine/DslIspSettings.h"

#include <cstdint>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;

// Internet types that need fixed addresses: every type but PPPoE (0), PPPoA (1) and RFC 1483 bridged (3).
bool dslTypeNeedsAddresses(std::int32_t internetType);

// A line box's value: the text's leading decimal integer (0 when it has none); none for an empty text.
std::optional<long long> dslBoxValue(const std::string& text);
// VPI 0-255, VCI 0-65535; an empty text fails.
bool isDslVpiText(const std::string& text);
bool isDslVciText(const std::string& text);
// One byte of an address box: not empty and 0-255.
bool isDslAddressByteText(const std::string& text);

// A DNS server the router can use: first octet 1-223 and not 127 (no "this network", loopback,
// multicast or reserved address).
bool isDslHostAddress(std::uint32_t address);

// An address as the answers file gives it: dotted ("192.168.1.1") or the 32-bit number; none otherwise.
std::optional<std::uint32_t> parseDslAddress(const std::string& text);

struct DslStaticAddresses {
    std::uint32_t ip = 0, subnet = 0, gateway = 0, dns = 0;
};

// Which addresses the static-address page marks wrong. The checks run in a fixed order and stop at the
// first failure: mask, mask against the address's and the gateway's class, host parts, same subnet,
// address and gateway differing, then the DNS server.
struct DslAddressProblems {
    bool ip = false, subnet = false, gateway = false, dns = false;
    bool any() const { return ip || subnet || gateway || dns; }
    bool operator==(const DslAddressProblems&) const = default;
};
DslAddressProblems checkDslStaticAddresses(const DslStaticAddresses& addresses);

// The worker's setters, as numbers.
void answerDslLine(VazavevAduroroThreadObject& worker, long long vpi, long long vci, long long mux);
void answerDslType(VazavevAduroroThreadObject& worker, std::int32_t internetType);
void answerDslStaticAddresses(VazavevAduroroThreadObject& worker, const DslStaticAddresses& addresses);
// A provider entry of the ISP database: its line and its type.
void answerDslProvider(VazavevAduroroThreadObject& worker, const DslIspSettings& provider);
