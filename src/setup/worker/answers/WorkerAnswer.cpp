#include "setup/worker/answers/WorkerAnswer.h"

#include "engine/HotspotTextRules.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/answers/DslAnswers.h"
#include "text/Utf8.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>

namespace answers {

namespace {

// The thread-dictionary keys (and setter names) a question's page writes.
constexpr const char* kAnswerFields[] = {
    WorkerKey::kOverwriteInstall,        WorkerKey::kSkipCredentials,
    WorkerKey::kPPPoEUsername,           WorkerKey::kPPPoEPassword,
    WorkerKey::kWorkingAdminPassword,    WorkerKey::kWorkingWirelessSSID,
    WorkerKey::kWorkingWirelessPassword, WorkerKey::kOriginalSSID,
    WorkerKey::kRegionSelected,          WorkerKey::kIspSelected,
    WorkerKey::kDslSettingsVpi,          WorkerKey::kDslSettingsVci,
    WorkerKey::kDslSettingsMux,          WorkerKey::kDslSettingsType,
    WorkerKey::kDslSettingsIp,           WorkerKey::kDslSettingsSubnet,
    WorkerKey::kDslSettingsGateway,      WorkerKey::kDslSettingsDNS,
};

bool isDslAddressKey(const std::string& name) {
    return name == WorkerKey::kDslSettingsIp || name == WorkerKey::kDslSettingsSubnet ||
           name == WorkerKey::kDslSettingsGateway || name == WorkerKey::kDslSettingsDNS;
}

// The DSL page's answers through the setters the pages use; a value given without its companions is
// written alone under its key.
void applyDslNumbers(VazavevAduroroThreadObject& worker, std::map<std::string, long long> dsl) {
    auto take = [&dsl](std::initializer_list<const char*> keys) -> std::optional<std::vector<long long>> {
        std::vector<long long> values;
        for (const char* key : keys) {
            const auto it = dsl.find(key);
            if (it == dsl.end())
                return std::nullopt;
            values.push_back(it->second);
        }
        for (const char* key : keys)
            dsl.erase(key);
        return values;
    };
    if (auto line = take({WorkerKey::kDslSettingsVpi, WorkerKey::kDslSettingsVci, WorkerKey::kDslSettingsMux}))
        answerDslLine(worker, (*line)[0], (*line)[1], (*line)[2]);
    if (auto type = take({WorkerKey::kDslSettingsType}))
        answerDslType(worker, static_cast<std::int32_t>((*type)[0]));
    if (auto a = take({WorkerKey::kDslSettingsIp, WorkerKey::kDslSettingsSubnet, WorkerKey::kDslSettingsGateway,
                       WorkerKey::kDslSettingsDNS}))
        answerDslStaticAddresses(worker, {static_cast<std::uint32_t>((*a)[0]), static_cast<std::uint32_t>((*a)[1]),
                                          static_cast<std::uint32_t>((*a)[2]), static_cast<std::uint32_t>((*a)[3])});
    for (const auto& [name, value] : dsl)
        worker.setThreadObject(mac::Value(value), name);
}

// The first control character of a value (C0, DEL, C1 as UTF-8 writes it), escaped as a terminal shows
// it; none when it holds none.
std::optional<std::string> firstControlCharacter(const std::string& value) {
    char escaped[16];
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            return std::string(escaped);
        }
        const auto next = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", next);
            return std::string(escaped);
        }
    }
    return std::nullopt;
}

// The rule of the field itself that the value breaks.
std::optional<std::string> fieldRuleProblem(const std::string& key, const std::string& value) {
    if (key == WorkerKey::kDslSettingsDNS) {
        // The router would take 0.0.0.0 or a loopback address as its name server and resolve nothing.
        const std::optional<std::uint32_t> address = parseDslAddress(value);
        if (!address || !isDslHostAddress(*address))
            return std::string("the DNS server must be a host address (first octet 1 to 223, not 127)");
        return std::nullopt;
    }
    if (key != WorkerKey::kWorkingWirelessSSID && key != WorkerKey::kOriginalSSID &&
        key != WorkerKey::kWorkingWirelessPassword && key != WorkerKey::kWorkingAdminPassword)
        return std::nullopt;
    // The text as typed and trimmed alike: the router takes it as it stands, and a blank name is none.
    bool utf8 = true;
    const std::wstring wide = text::utf8ToWide(value, &utf8);
    if (key == WorkerKey::kWorkingWirelessPassword) {
        if (!utf8 || !IsValidWirelessPasswordText(wide.c_str()) || !IsValidWirelessPassword(wide.c_str()))
            return WirelessPasswordRuleText();
    } else if (key == WorkerKey::kWorkingAdminPassword) {
        if (!utf8 || !IsValidAdminPasswordText(wide.c_str()) || !IsValidAdminPassword(wide.c_str()))
            return AdminPasswordRuleText();
    } else if (!utf8 || !IsValidSSIDText(wide.c_str()) || !IsValidSSID(wide.c_str())) {
        return SSIDRuleText();
    }
    return std::nullopt;
}

} // namespace

bool isWholeNumberText(const std::string& value) {
    if (value.empty() || value.size() > 9)
        return false;
    for (unsigned char c : value)
        if (!std::isdigit(c))
            return false;
    return true;
}

bool isAnswerField(const std::string& key) {
    for (const char* field : kAnswerFields)
        if (key == field)
            return true;
    return false;
}

std::optional<std::string> answerValueProblem(const std::string& key, const std::string& value) {
    // No field takes a control character: a NUL would end the text the router and the settings file get. Said
    // before the field's own rule, which a tab or an escape breaks too: the character is what to take out.
    if (std::optional<std::string> control = firstControlCharacter(value))
        return "the value holds a control character (" + *control + ")";
    return fieldRuleProblem(key, value);
}

void applyAnswer(VazavevAduroroThreadObject& worker, const ScriptedAnswer& answer) {
    if (answer.action != AnswerAction::Answer)
        return;
    std::optional<std::string> user, password;
    std::map<std::string, long long> dsl; // the DSL values given as numbers
    for (const auto& [name, value] : answer.values) {
        if (name == WorkerKey::kOverwriteInstall)
            worker.setOverwriteInstall(value == "yes");
        else if (name == WorkerKey::kSkipCredentials)
            worker.setSkipPPPOECredentials(value == "yes");
        else if (name == WorkerKey::kPPPoEUsername)
            user = value;
        else if (name == WorkerKey::kPPPoEPassword)
            password = value;
        else if (isDslAddressKey(name) && parseDslAddress(value))
            dsl[name] = *parseDslAddress(value);
        else if (name.rfind("DslSettings", 0) == 0 && isWholeNumberText(value))
            dsl[name] = std::stoll(value);
        else
            worker.setThreadObject(value, name);
    }
    if (user && password)
        worker.setPPPoEUsername(*user, *password);
    applyDslNumbers(worker, dsl);
}

} // namespace answers
