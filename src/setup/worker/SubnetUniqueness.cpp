/*
 * Tells whether two adapters sit on the same subnet and, if so, lets the user sort it out before
 * the set-up goes on. The two wireless and wired entry points choose the adapter lists and hand
 * them to ensureUniqueSubnetsAllowUserRetry, which repeats the pairwise check between questions.
 * That check refreshes the adapters, takes each one's router address and first mask, and leaves
 * the arithmetic to areSubnetsUnique. The adapter lists are made once per run, so a retry sees
 * changed addresses but no newly added adapter.
 */
#include "setup/worker/SubnetUniqueness.h"

#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "platform/validate/Validators.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <sstream>

namespace {

constexpr int kConflictQuestions = 3;
constexpr std::uint64_t kAfterConflictAnswerMs = 15000;

// Only the first mask counts. An adapter without masks yields an empty string, which goes through
// the mask validation in areSubnetsUnique like any other.
std::string firstMask(const TeskLibAdapterInfo& adapter) {
    const auto& masks = adapter.subnetMasks();
    return masks && !masks->empty() ? masks->front() : std::string();
}

} // namespace

// Checks nothing itself, so callers validate first: a part above 255 would spill into its
// neighbour's bits, and a fifth part would push the first one out.
std::uint32_t ipToULong(const std::string& dotted) {
    std::uint32_t value = 0;
    std::stringstream in(dotted);
    std::string part;
    while (std::getline(in, part, '.'))
        value = (value << 8) | static_cast<std::uint32_t>(std::strtoul(part.c_str(), nullptr, 10));
    return value;
}

bool areSubnetsUnique(const std::string& gatewayA, const std::string& subnetA, const std::string& gatewayB,
                      const std::string& subnetB) {
    if (!IsValidIPv4Address(gatewayA, false) || !IsValidIPv4Address(gatewayB, false) ||
        !IsValidSubnetMaskString(subnetA) || !IsValidSubnetMaskString(subnetB))
        return true;
    const std::uint32_t maskA = ipToULong(subnetA);
    const std::uint32_t maskB = ipToULong(subnetB);
    const std::uint32_t mask = maskA < maskB ? maskA : maskB;
    return ((ipToULong(gatewayA) ^ ipToULong(gatewayB)) & mask) != 0;
}

bool ensureUniqueSubnetsForAdapters(const std::vector<TeskLibAdapterInfoRef>& adaptersA,
                                    const std::vector<TeskLibAdapterInfoRef>& adaptersB) {
    for (const auto& a : adaptersA) {
        a->populateIPInfo();
        const std::string routerA = a->routerIP().value_or("");
        const std::string maskA = firstMask(*a);
        for (const auto& b : adaptersB) {
            b->populateIPInfo();
            // The wired check passes one list as both A and B, and an adapter compared with itself
            // would always conflict.
            if (a->guid() == b->guid())
                continue;
            const std::string routerB = b->routerIP().value_or("");
            const std::string maskB = firstMask(*b);
            if (!areSubnetsUnique(routerA, maskA, routerB, maskB)) {
                TeskLog(kTeskLogInfo,
                        "Found conflicting subnets (IP, subnetMask) (%s, %s) and (%s, %s) on adapters %s and %s",
                        routerA.c_str(), maskA.c_str(), routerB.c_str(), maskB.c_str(),
                        a->friendlyName().value_or("").c_str(), b->friendlyName().value_or("").c_str());
                return false;
            }
        }
    }
    return true;
}

bool ensureUniqueSubnetsAllowUserRetry(VazavevAduroroThreadObject& worker,
                                       const std::vector<TeskLibAdapterInfoRef>& adaptersA,
                                       const std::vector<TeskLibAdapterInfoRef>& adaptersB) {
    if (ensureUniqueSubnetsForAdapters(adaptersA, adaptersB))
        return true;
    for (int question = 0; question < kConflictQuestions; ++question) {
        // A refused or abandoned question ends the run of retries at once, without another check.
        if (!worker.ask(kHSCGatewayConflict, false))
            return false;
        // The new settings need time to reach the adapters before they are read again. With three
        // questions the worker thread sleeps up to 45 s here.
        mac::Clock::sleepMs(kAfterConflictAnswerMs);
        if (ensureUniqueSubnetsForAdapters(adaptersA, adaptersB))
            return true;
    }
    TeskLog(kTeskLogInfo, "Failed to resolve gateway IP conflict after %d attempts", kConflictQuestions);
    return false;
}

bool ensureUniqueWirelessSubnet(VazavevAduroroThreadObject& worker) {
    TeskLog(kTeskLogInfo, "Ensure unique wireless subnet");
    return ensureUniqueSubnetsAllowUserRetry(worker, TeskLibAdapterInfo::enumerateWirelessAdapters(),
                                             TeskLibAdapterInfo::enumerateWiredAdapters());
}

bool ensureUniqueWiredSubnet(VazavevAduroroThreadObject& worker) {
    TeskLog(kTeskLogInfo, "Ensure unique wired subnet");
    const auto wired = TeskLibAdapterInfo::enumerateWiredAdapters();
    return ensureUniqueSubnetsAllowUserRetry(worker, wired, wired);
}
