/*
 * Decides whether the simulated Internet can be reached and says why not. A fixed answer in the
 * section comes first; otherwise the primary route's router is looked up among the simulated
 * routers, and that router's own state decides.
 */
#include "InternetRoute.h"

#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"

#include <exception>

namespace simmaker {

namespace {

constexpr const char* kGlobalIPv4 = "State:/Network/Global/IPv4";

// Returns empty text when there is no network document or no global IPv4 entry, which the caller
// reports as a missing route.
std::string primaryRouter() {
    const mac::Value network = mac::WorldState::read(mac::sysconfig::kNetworkDocument);
    if (!network.isDictionary())
        return {};
    // The preferences are computed from the same document, so nothing on disk is touched.
    const mac::Dictionary store =
        mac::sysconfig::dynamicStoreContents(mac::sysconfig::preferencesFromNetwork(network), network);
    auto global = store.find(kGlobalIPv4);
    return global == store.end() ? std::string() : global->second["Router"].asString();
}

} // namespace

InternetVerdict judgeInternet(const mac::Value& checkSection) {
    InternetVerdict verdict;
    // A Boolean here settles the matter without looking at the network.
    if (checkSection["Online"].isBool()) {
        verdict.online = checkSection["Online"].asBool();
        verdict.reason = verdict.online ? "" : "offline by the world";
        return verdict;
    }
    try {
        verdict.router = primaryRouter();
    } catch (const std::exception& e) {
        // Unreadable network state becomes a verdict with a reason, so the caller need not handle
        // these exceptions.
        verdict.reason = std::string("no network state: ") + e.what();
        return verdict;
    }
    if (verdict.router.empty()) {
        verdict.reason = "no primary route";
        return verdict;
    }
    const mac::Value routers = mac::WorldState::read("Internet")["Routers"];
    for (const auto& [endpoint, state] : routers.dictionaryValue()) {
        if (endpoint.substr(0, endpoint.rfind(':')) != verdict.router)
            continue;
        // The first entry with the router's address decides; a missing Internet key counts as no
        // connection.
        verdict.online = state["Internet"].asBool(false);
        verdict.reason = verdict.online ? "" : "the router has no Internet";
        return verdict;
    }
    verdict.reason = "the primary route's router " + verdict.router + " is not a simulated router";
    return verdict;
}

} // namespace simmaker
