#include "HelperCommands.h"

#include "mac/HelperConnection.h"
#include "mac/Journal.h"
#include "mac/SecretDigest.h"
#include "mac/WorldState.h"

#include <unistd.h>

#include <functional>
#include <map>

namespace helper {

using mac::Value;

namespace {

using Handler = std::function<Value(const Arguments&)>;

const std::map<std::string, Handler>& commandTable() {
    static const std::map<std::string, Handler> table = {
        {"EnableAirportAdapters:", enableAirportAdapters},
        {"EnableEthernetAdapters:", enableEthernetAdapters},
        {"RefreshEthernetAdapters", refreshEthernetAdapters},
        {"FlushDNSCache", flushDNSCache},
        {"ClearARPTable", clearARPTable},
        {"RemovePath:", removePath},
        {"CopyPathFrom:to:ensurePath:withPermissions:", copyPath},
        {"EnsurePath:", ensurePath},
        {"ChangeFileModes:withMode:recursively:", changeFileModes},
        {"DequarantineFolder:", dequarantineFolder},
        {"WriteData:to:ensurePath:withPermissions:", writeData},
        {"WritePListDictionary:to:ensurePath:withPermissions:", writePlistDictionary},
        {"GetServiceList:", getServiceList},
        {"EnableSpecificAdapter:forService:", enableSpecificAdapter},
        {"GetAdapterConfigurations:", getAdapterConfigurations},
        {"SetAdapterConfiguration:for:", setAdapterConfiguration},
        {"LaunchElevatedTask:inDirectory:withArguments:andRequiresRootPrivileges:", launchElevatedTask},
    };
    return table;
}

// Which arguments never reach the journal as text.
bool isSecretArgument(const std::string& selector, std::size_t index) {
    return (selector == "wvt_DidezezTo:withPassword:" && index == 1) ||
           (selector == "wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:" && index == 2);
}

Value journalArgument(const std::string& selector, std::size_t index, const Value& v) {
    if (v.isNull())
        return "(nil)";
    if (isSecretArgument(selector, index))
        return v.isString() ? Value(mac::secretDigest(v.string())) : Value("(secret)");
    if (v.isData())
        return Value(std::string(1, '(').append(std::to_string(v.data().size())).append(" bytes)"));
    // Dictionaries carry configurations and settings that may hold credentials.
    if (v.isDictionary())
        return "(dictionary of " + std::to_string(v.size()) + " entries)";
    return v;
}

// Test hooks in the world state: {"Crash": [selectors], "Stall": [selectors]} make the helper end
// or hang in the middle of those commands, after the request was read and before any reply; a hang
// is announced as a stall. {"Refuse": [selectors]} makes it answer them with a failure without doing
// anything (true).
bool injectFault(const std::string& selector) {
    Value faults = mac::WorldState::read("HelperFaults");
    auto listed = [&](const char* key) {
        for (const auto& s : faults[key].arrayValue())
            if (s.asString() == selector)
                return true;
        return false;
    };
    if (listed("Crash"))
        ::_exit(70);
    if (listed("Stall")) {
        // Said aloud, so that a client in virtual time need not wait in real time to see it.
        mac::HelperWire::announceStall(true);
        for (;;)
            ::pause();
    }
    return listed("Refuse");
}

} // namespace

Value success(mac::Dictionary members) {
    members["Result"] = true;
    return Value(std::move(members));
}

Value failure(const std::string& why) {
    return Value::dictionary({{"Result", false}, {"Error", why}});
}

ModeArgument parseModeDigits(const Value& value) {
    ModeArgument out;
    std::string digits;
    if (value.isInteger()) {
        if (value.asInteger() < 0)
            return out;
        digits = std::to_string(value.asInteger());
    } else if (value.isString()) {
        digits = value.string();
    } else {
        return out;
    }
    if (digits.empty() || digits.size() > 4)
        return out;
    mode_t mode = 0;
    for (char c : digits) {
        if (c < '0' || c > '7')
            return out;
        mode = mode * 8 + static_cast<mode_t>(c - '0');
    }
    // Set-id and sticky bits are not the callers' business; plain permission digits only.
    if (mode > 0777)
        return out;
    out.valid = true;
    if (mode != 0)
        out.mode = mode;
    return out;
}

Value handleMessage(Session& session, const std::string& selector, const Arguments& arguments) {
    Value journalArgs(mac::Array{});
    for (std::size_t i = 0; i < arguments.size(); ++i)
        journalArgs.append(journalArgument(selector, i, arguments[i]));

    const bool refused = injectFault(selector);

    Value reply;
    if (refused) {
        reply = failure("refused");
    } else if (selector == "GetName") {
        reply = Value(kHelperLabel);
    } else if (auto it = commandTable().find(selector); it != commandTable().end()) {
        reply = it->second(arguments);
    } else if (isWifiRelay(selector)) {
        reply = relayToWifiTool(session, selector, arguments);
    } else {
        reply = failure("unknown selector " + selector);
    }

    Value entry = Value::dictionary({{"Selector", selector}, {"Arguments", journalArgs}});
    if (reply.isDictionary()) {
        entry.set("Result", reply["Result"].asBool());
        if (reply["Error"].isString())
            entry.set("Error", reply["Error"]);
    }
    mac::Journal::record("HelperCommand", entry);
    return reply;
}

} // namespace helper
