#pragma once
// The platform's error object (NSError stand-in): a domain, a code and a user-info dictionary. Errors
// are immutable once made and shared by reference (ErrorRef).

#include "mac/MacErrors.h"
#include "mac/Value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mac {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";

// User-info keys.
inline constexpr const char* kURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";
inline constexpr const char* kURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

// Codes of the URL error domain.
enum : std::int64_t {
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorUserAuthenticationRequired = -1013,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotCreateFile = -3000,
    kURLErrorCannotWriteToFile = -3003,
};

class Error {
public:
    // userInfo is kept when it is a dictionary; anything else counts as none (an empty dictionary).
    Error(std::string domain, std::int64_t code, Value userInfo = Value(Dictionary{}));

    static std::shared_ptr<const Error> make(std::string domain, std::int64_t code,
                                             Value userInfo = Value(Dictionary{}));

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const Value& userInfo() const { return userInfo_; }

    // The user info's localized description, else a text naming the domain and the code.
    std::string localizedDescription() const;
    // "Error Domain=<domain> Code=<code> \"<localized description>\" UserInfo=<user info>", what "%@" shows.
    std::string description() const;

private:
    std::string domain_;
    std::int64_t code_;
    Value userInfo_;
};

using ErrorRef = std::shared_ptr<const Error>;

} // namespace mac
