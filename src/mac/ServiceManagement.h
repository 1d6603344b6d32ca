#pragma once
// Job blessing and authorization (ServiceManagement and Security stand-ins). The user's answer to
// the administrator prompt comes from the world: the "Authorization" world-state document's
// "Answer", else the world Host's "Authorization" ("Allow" unless it says "Deny" or "Cancel").
// Blessing runs the job-blessing program installed in the root (/usr/libexec/smjobbless), which
// copies the helper out of the running bundle, writes its launchd property list, records the job in
// the "launchd" world-state document and starts it.
//
// An executable's embedded information (the Mac keeps it in the binary) lives beside it in
// "<executable>.embedded.plist": {"Info": Info.plist dictionary, "Launchd": launchd dictionary}.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace mac {

using OSStatus = std::int32_t;
inline constexpr OSStatus errAuthorizationSuccess = 0;
inline constexpr OSStatus errAuthorizationInvalidSet = -60001;
inline constexpr OSStatus errAuthorizationDenied = -60005;
inline constexpr OSStatus errAuthorizationCanceled = -60006;
inline constexpr OSStatus errAuthorizationInteractionNotAllowed = -60007;

enum AuthorizationFlags : std::uint32_t {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1u << 0,
    kAuthorizationFlagExtendRights = 1u << 1,
    kAuthorizationFlagPartialRights = 1u << 2,
    kAuthorizationFlagDestroyRights = 1u << 3,
    kAuthorizationFlagPreAuthorize = 1u << 4,
};

inline constexpr const char* kSMRightBlessPrivilegedHelper = "com.apple.ServiceManagement.blesshelper";
inline constexpr const char* kSMDomainSystemLaunchd = "kSMDomainSystemLaunchd";

class Authorization {
public:
    // Asks for the rights (the prompt's answer comes from the world). On success *out holds the
    // reference; otherwise it is left null and the status says why.
    static OSStatus create(const std::vector<std::string>& rights, std::uint32_t flags,
                           std::shared_ptr<Authorization>* out);

    ~Authorization();
    Authorization(const Authorization&) = delete;
    Authorization& operator=(const Authorization&) = delete;

    // With kAuthorizationFlagDestroyRights the granted rights are withdrawn at once.
    void free(std::uint32_t flags);
    bool hasRight(const std::string& right) const;
    // What the job-blessing program is shown to prove the rights; empty once destroyed.
    const std::string& token() const { return token_; }

    // The folder of granted-right records the job-blessing program checks.
    static std::filesystem::path grantFolder();

private:
    Authorization() = default;
    std::vector<std::string> rights_;
    std::string token_;
};

namespace ServiceManagement {

// The job dictionary of a label in the system launchd domain; null when no such job exists.
Value copyJobDictionary(const std::string& domain, const std::string& label);

// Blesses the helper of that label from the running application's bundle
// (Contents/Library/LaunchServices/<label>). On failure *error describes why.
bool blessJob(const std::string& domain, const std::string& label, const std::shared_ptr<Authorization>& auth,
              std::string* error);

// The Info dictionary embedded in the executable at the Mac path; null when it has none.
Value copyEmbeddedInfoDictionary(const std::string& executableMacPath);
Value copyEmbeddedLaunchdDictionary(const std::string& executableMacPath);

inline constexpr const char* kJobBlessProgram = "/usr/libexec/smjobbless";

} // namespace ServiceManagement

} // namespace mac
