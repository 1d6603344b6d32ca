/*
 * Builds http links from a fixed host, a path and a query. The constructor fills one dictionary
 * with facts about the machine and the user, callers fill a second one, and params() renders both
 * whenever a link is asked for, so a link shows the parameters as they stand at that moment.
 * Constructing an object can write to the user defaults, because the set-up identifier is made and
 * stored when none is found.
 */
#include "platform/http/GoURL.h"

#include "mac/Format.h"
#include "mac/Host.h"
#include "mac/UserDefaults.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/network/TeskLibNetworkHelpers.h"
#include "text/Hex.h"

#include <cstdio>

namespace {

constexpr const char* kBuildType = "kqm";
constexpr const char* kSetupGuidDefault = "sid";

// A byte of 0x80 or above matches no case, so every byte of a multi-byte UTF-8 character gets
// escaped. "%" passes, so text that is already escaped is not escaped a second time.
bool staysUnescaped(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')': // unreserved
    case ';':
    case '/':
    case '?':
    case ':':
    case '@':
    case '&':
    case '=':
    case '+':
    case '$':
    case ',': // reserved
    case '%':
    case '#':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

} // namespace

std::shared_ptr<GoURL> GoURL::goURL() {
    return std::make_shared<GoURL>();
}

GoURL::GoURL() : builtinParams_(mac::Dictionary{}), params_(mac::Dictionary{}) {
    initBuiltinParams();
}

void GoURL::setValueForParam(const std::optional<std::string>& value, const std::string& key) {
    if (value)
        params_.set(key, *value);
    else
        params_.erase(key);
}

void GoURL::reset() {
    params_ = mac::Value(mac::Dictionary{});
}

std::string GoURL::goUrlWithPath(const std::string& path) const {
    // One slash is dropped at most: "/redir/x" becomes "redir/x", while "//x" becomes "/x".
    const std::string relative = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    return mac::format("http://%@/%@?%@", host(), relative, params());
}

std::string GoURL::metricsURL() const {
    return goUrlWithPath("redir/metrics/devicesetup/");
}

std::string GoURL::firewallSettingsURL() const {
    return goUrlWithPath("redir/support/firewallsetting/");
}

std::string GoURL::getSpeedTestOoklaURL() const {
    return goUrlWithPath("redir/fenro/lantrove/internetspeedtest");
}

std::string GoURL::host() const {
    return kGoURLRedirectHostSetting;
}

// Built-in pairs come before the caller's. The two dictionaries are not merged, so a caller's key
// that equals a built-in one, such as "k", appears twice in the query instead of replacing it.
std::string GoURL::params() const {
    std::vector<std::string> pairs;
    renderUrlParams(builtinParams_, pairs);
    renderUrlParams(params_, pairs);
    std::string joined;
    for (const std::string& pair : pairs) {
        // A pair holds at least "=", so an empty string here means that the first pair is being
        // added.
        if (!joined.empty())
            joined += "&";
        joined += pair;
    }
    return joined;
}

void GoURL::renderUrlParams(const mac::Value& dictionary, std::vector<std::string>& into) {
    for (const auto& [key, value] : dictionary.dictionaryValue())
        into.push_back(paramWithKey(key, value.asString()));
}

std::string GoURL::paramWithKey(const std::string& key, const std::string& value) {
    return mac::format("%@=%@", key, escapedValue(value));
}

std::string GoURL::escapedValue(const std::string& value) {
    std::string escaped;
    // The unsigned type keeps sign bits out of the shift below. A space is 0x20: its high half
    // gives 2 and its low half 0, so it becomes "%20".
    for (unsigned char c : value) {
        if (staysUnescaped(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += text::hexDigit(c >> 4);
            escaped += text::hexDigit(c & 0x0F);
        }
    }
    return escaped;
}

void GoURL::setValueForBuiltinParam(const std::string& value, const std::string& key) {
    builtinParams_.set(key, value);
}

void GoURL::initBuiltinParams() {
    initBuildType();
    initOsVersion();
    initSystemMemory();
    initOsBitness();
    initSetupGuid();
    initLcid();
}

void GoURL::initBuildType() {
    setValueForBuiltinParam(kBuildType, "bt");
}

void GoURL::initOsVersion() {
    setValueForBuiltinParam(mac::format("%u", packedOsVersion()), "k");
}

void GoURL::initSystemMemory() {
    setValueForBuiltinParam(mac::format("%qu", static_cast<unsigned long long>(systemMemoryInKB())), "k2");
}

void GoURL::initOsBitness() {
    setValueForBuiltinParam(mac::format("%d", osBitness()), "bit");
}

void GoURL::initSetupGuid() {
    setValueForBuiltinParam(mac::format("{%@}", setupGuid()), "sid");
}

void GoURL::initLcid() {
    setValueForBuiltinParam(mac::format("%d", static_cast<int>(TeskLCID::userLcid())), "lcid");
}

// Version 10.15 gives 10 << 28 = 0xA0000000 and 15 << 20 = 0x00F00000, together 0xA0F00000, which
// the query carries as 2700083200. The patch number is read but left out.
std::uint32_t GoURL::packedOsVersion() {
    int major = 0;
    int minor = 0;
    int patch = 0;
    mac::Host::systemVersionParts(major, minor, patch);
    return (static_cast<std::uint32_t>(major) << 28) | (static_cast<std::uint32_t>(minor) << 20);
}

std::uint64_t GoURL::systemMemoryInKB() {
    return mac::Host::memoryBytes() / 1024;
}

int GoURL::osBitness() {
    return mac::Host::mainImageBitness() == 64 ? 64 : 32;
}

// The identifier is stored bare; initSetupGuid adds the braces for the query. Changing the
// default's key would give existing users a new identifier.
std::string GoURL::setupGuid() {
    mac::UserDefaults& defaults = mac::UserDefaults::standard();
    std::string guid = defaults.stringForKey(kSetupGuidDefault);
    if (guid.empty()) {
        guid = createSetupGuid();
        defaults.setObject(kSetupGuidDefault, mac::Value(guid));
    }
    return guid;
}

std::string GoURL::createSetupGuid() {
    return NewUUIDString();
}
