/*
 * Turns the text of the DSL boxes into numbers, checks them and passes them to the worker's
 * setters. The box checks rest on dslBoxValue, which reads leading digits only, while
 * parseDslAddress accepts nothing but a complete address. The answer functions check nothing
 * themselves, so values must be checked before they get there.
 */
#include "setup/worker/answers/DslAnswers.h"

#include "engine/Ipv4Rules.h"
#include "mac/Value.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

bool dslTypeNeedsAddresses(std::int32_t internetType) {
    return internetType != 0 && internetType != 1 && internetType != 3;
}

std::optional<long long> dslBoxValue(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // "12a" gives 12 and "abc" gives 0. Past the limit, each further digit sets the value back
        // to 4294967296, so it stays too large for boxWithin.
        value = value * 10 + (text[i] - '0');
        if (value > 0xFFFFFFFFLL) // beyond every range checked; no overflow on long texts
            value = 0xFFFFFFFFLL + 1;
    }
    return value;
}

namespace {

bool boxWithin(const std::string& text, long long highest) {
    const std::optional<long long> value = dslBoxValue(text);
    return value && *value >= 0 && *value <= highest;
}

} // namespace

bool isDslVpiText(const std::string& text) {
    return boxWithin(text, 255);
}

bool isDslVciText(const std::string& text) {
    return boxWithin(text, 65535);
}

bool isDslAddressByteText(const std::string& text) {
    return boxWithin(text, 255);
}

bool isDslHostAddress(std::uint32_t address) {
    const std::uint32_t first = address & 0xFF;
    return first >= 1 && first <= 223 && first != 127;
}

std::optional<std::uint32_t> parseDslAddress(const std::string& text) {
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::uint64_t whole = 0, part = 0;
    std::uint32_t dotted = 0;
    int dots = 0, digits = 0;
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || part > 255 || ++dots > 3)
                return std::nullopt;
            dotted |= static_cast<std::uint32_t>(part) << (8 * (dots - 1));
            part = 0;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            part = part * 10 + static_cast<std::uint64_t>(c - '0');
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (dots == 0)
        return whole <= 0xFFFFFFFFULL ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(whole)) : std::nullopt;
    if (dots != 3 || part > 255)
        return std::nullopt;
    return dotted | static_cast<std::uint32_t>(part) << 24;
}

// At most one field is marked, except when address and gateway are equal or in different subnets:
// then both are, as either could be the wrong one.
DslAddressProblems checkDslStaticAddresses(const DslStaticAddresses& a) {
    DslAddressProblems p;
    if (!IsValidSubnetMask(a.subnet))
        p.subnet = true;
    else if (!IsMaskValidForAddressClass(a.subnet, a.ip))
        p.ip = true;
    else if (!IsMaskValidForAddressClass(a.subnet, a.gateway))
        p.gateway = true;
    else if (!IsValidHostAddress(a.subnet, a.ip))
        p.ip = true;
    else if (!IsValidHostAddress(a.subnet, a.gateway))
        p.gateway = true;
    else if (!IsSameSubnet(a.subnet, a.ip, a.gateway) || a.ip == a.gateway)
        p.ip = p.gateway = true;
    else if (!isDslHostAddress(a.dns))
        p.dns = true;
    return p;
}

void answerDslLine(VazavevAduroroThreadObject& worker, long long vpi, long long vci, long long mux) {
    worker.setDSLSettingsVpi(mac::Value(vpi), mac::Value(vci), mac::Value(mux));
}

void answerDslType(VazavevAduroroThreadObject& worker, std::int32_t internetType) {
    worker.setDSLSettingsType(mac::Value(internetType));
}

void answerDslStaticAddresses(VazavevAduroroThreadObject& worker, const DslStaticAddresses& a) {
    worker.setStaticDSLSettingsIpAddress(mac::Value(a.ip), mac::Value(a.subnet), mac::Value(a.gateway),
                                         mac::Value(a.dns));
}

// Writes no addresses: a type that needs them takes a separate answerDslStaticAddresses call.
void answerDslProvider(VazavevAduroroThreadObject& worker, const DslIspSettings& provider) {
    answerDslLine(worker, provider.vpi, provider.vci, provider.multiplexing);
    answerDslType(worker, provider.internetType);
}
