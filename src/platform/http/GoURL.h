#pragma once
// Links to the maker's redirect service: an http URL on the redirect host whose path names the target
// page and whose query carries built-in facts about the Mac and the set-up (build type, OS version,
// memory, process width, the user's set-up identifier, the user's language) followed by the caller's
// parameters.

#include "mac/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The redirect host of this library (not the set-up engine's redirect host setting). A build may set
// its own with the compile definition RS_GOURL_REDIRECT_HOST.
#ifndef RS_GOURL_REDIRECT_HOST
#define RS_GOURL_REDIRECT_HOST "redir.tarvolk.lan"
#endif
inline constexpr const char* kGoURLRedirectHostSetting = RS_GOURL_REDIRECT_HOST;

class GoURL {
public:
    static std::shared_ptr<GoURL> goURL();
    // Sets the built-in parameters.
    GoURL();

    // None removes the parameter.
    void setValueForParam(const std::optional<std::string>& value, const std::string& key);
    // Removes the caller's parameters; the built-in ones stay.
    void reset();

    // "http://<redirect host>/<path>?<parameters>"; a leading "/" of the path is dropped.
    std::string goUrlWithPath(const std::string& path) const;
    std::string metricsURL() const;
    std::string firewallSettingsURL() const;
    std::string getSpeedTestOoklaURL() const;

    const mac::Value& builtinParams() const { return builtinParams_; }
    const mac::Value& callerParams() const { return params_; }

    // The platform's URL escaping of UTF-8 text: what may not stand in a URL becomes "%XX"; letters,
    // digits, the URL's reserved characters and "%", "#", "[", "]" stay as they are.
    static std::string escapedValue(const std::string& value);
    // The major version in the top four bits, the minor version in the next eight.
    static std::uint32_t packedOsVersion();
    static std::uint64_t systemMemoryInKB();
    static int osBitness();
    // The user default "sid", made (and stored) the first time.
    static std::string setupGuid();

private:
    std::string host() const;
    std::string params() const;
    static void renderUrlParams(const mac::Value& dictionary, std::vector<std::string>& into);
    static std::string paramWithKey(const std::string& key, const std::string& value);
    void setValueForBuiltinParam(const std::string& value, const std::string& key);
    void initBuiltinParams();
    void initBuildType();
    void initOsVersion();
    void initSystemMemory();
    void initOsBitness();
    void initSetupGuid();
    void initLcid();
    static std::string createSetupGuid();

    mac::Value builtinParams_;
    mac::Value params_;
};
