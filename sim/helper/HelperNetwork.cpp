// Commands that would change the host's network: here they change the "Network" world state
// (see sim/wifitool/README.md for its form) and nothing else.

#include "HelperCommands.h"

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "world/Lan.h"

#include <functional>

namespace helper {

using mac::Value;

namespace {

// Plays the client's network commands out on stored world documents and the journal. Commands that
// switch or configure services go through updateExisting, which refuses when the document is
// missing and otherwise edits it inside one WorldState::update call. The two listing commands read
// through servicesView and differ only in what they pick from each service. The wired refresh
// leaves its work to sim::lan, and the DNS flush leaves nothing but a journal entry.
constexpr const char* kNetwork = "Network";

// Changes a document only when it exists: the world decides which documents there are.
bool updateExisting(const char* name, const std::function<void(Value&)>& fn) {
    // This look comes first because update runs its function on a missing document as well, and
    // would be handed an empty dictionary to fill.
    if (!mac::WorldState::read(name).isDictionary())
        return false;
    bool present = false;
    // present is set inside the update, as the document may have gone since the read above; the
    // caller then gets false.
    mac::WorldState::update(name, [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        else
            present = true;
        fn(doc);
    });
    return present;
}

// Switches every service of one interface type; a switched-off service loses its addresses.
Value enableByType(const std::string& type, const Arguments& a) {
    if (a.empty())
        return failure("missing arguments");
    const bool on = a[0].asBool();
    // found tells whether the document was there, not whether a service matched: with no service
    // of the type the command still succeeds.
    bool found = false;
    found = updateExisting(kNetwork, [&](Value& doc) {
        for (auto& [id, service] : doc.mutableDictionary()["Services"].mutableDictionary()) {
            if (service["Interface"]["Type"].asString() != type)
                continue;
            // Switching on sets the flag and nothing more; a State erased earlier does not come
            // back here.
            service.set("Enabled", on);
            if (!on)
                service.erase("State");
        }
    });
    return found ? success() : failure("no network configuration");
}

// Gives a null value when there is no document and an empty dictionary when no service qualifies;
// callers tell the two apart with isNull.
Value servicesView(bool includeDisabled, const std::function<Value(const Value&)>& pick) {
    Value doc = mac::WorldState::read(kNetwork);
    if (!doc.isDictionary())
        return Value();
    Value out(mac::Dictionary{});
    for (const auto& [id, service] : doc["Services"].dictionaryValue())
        if (includeDisabled || service["Enabled"].asBool(true))
            out.set(id, pick(service));
    return out;
}

} // namespace

Value enableAirportAdapters(const Arguments& a) {
    return enableByType("IEEE80211", a);
}

Value enableEthernetAdapters(const Arguments& a) {
    return enableByType("Ethernet", a);
}

// Every wired service renews its addresses from what its cable reaches (sim/world/Lan.h).
Value refreshEthernetAdapters(const Arguments&) {
    const Value renewed = sim::lan::refreshWiredServices();
    // The journal entry carries what the refresh returned; the reply to the client is success
    // whatever that holds.
    mac::Journal::record("AdapterRefresh", Value::dictionary({{"Type", "Ethernet"}, {"Services", renewed}}));
    return success();
}

Value flushDNSCache(const Arguments&) {
    mac::Journal::record("DNSCacheFlush");
    return success();
}

Value clearARPTable(const Arguments&) {
    // The result is dropped on purpose of the reply: without an ARP document there is nothing to
    // clear, and that is a success too.
    updateExisting("ARP", [](Value& doc) { doc.set("Entries", Value(mac::Array{})); });
    return success();
}

// The flag asks for disabled services too; without it only enabled ones are listed.
Value getServiceList(const Arguments& a) {
    Value services = servicesView(!a.empty() && a[0].asBool(), [](const Value& service) {
        const Value& iface = service["Interface"];
        // The more specific SubType is listed where it is a string, otherwise the Type.
        return Value(iface["SubType"].isString() ? iface["SubType"].string() : iface["Type"].asString());
    });
    if (services.isNull())
        return failure("no network configuration");
    return success({{"Services", services}});
}

Value getAdapterConfigurations(const Arguments& a) {
    Value configurations = servicesView(!a.empty() && a[0].asBool(), [](const Value& service) {
        // A service without a configuration is listed with an empty dictionary, so for the same
        // flag this list has the same ids as getServiceList.
        return service["Configuration"].isDictionary() ? service["Configuration"] : Value(mac::Dictionary{});
    });
    if (configurations.isNull())
        return failure("no network configuration");
    return success({{"Configurations", configurations}});
}

// The flag comes first and the service's id second; setAdapterConfiguration also has the id
// second, after the dictionary.
Value enableSpecificAdapter(const Arguments& a) {
    if (a.size() < 2 || !a[1].isString())
        return failure("missing arguments");
    bool found = false;
    updateExisting(kNetwork, [&](Value& doc) {
        // Tested before the service is reached for writing, so an unknown id does not add a
        // service.
        if (!doc["Services"].contains(a[1].string()))
            return;
        found = true;
        Value& service = doc.mutableDictionary()["Services"].mutableDictionary()[a[1].string()];
        service.set("Enabled", a[0].asBool());
        if (!a[0].asBool())
            service.erase("State");
    });
    // found is set only for a known id, so a missing document and an unknown service give the same
    // answer.
    return found ? success() : failure("no such service");
}

Value setAdapterConfiguration(const Arguments& a) {
    if (a.size() < 2 || !a[0].isDictionary() || !a[1].isString())
        return failure("missing arguments");
    bool found = false;
    updateExisting(kNetwork, [&](Value& doc) {
        if (!doc["Services"].contains(a[1].string()))
            return;
        found = true;
        // The given dictionary replaces the old configuration as a whole, without merging; Enabled
        // and State stay as they were.
        doc.mutableDictionary()["Services"].mutableDictionary()[a[1].string()].set("Configuration", a[0]);
    });
    return found ? success() : failure("no such service");
}

} // namespace helper
