#pragma once
// Stream errors (CFStreamError stand-in): a domain number and a code within it, as read streams
// report them. {0, 0} is no error.

namespace mac {

struct StreamError {
    long domain = 0;
    int error = 0;
    bool operator==(const StreamError&) const = default;
};

inline constexpr long kStreamErrorDomainPOSIX = 1;
inline constexpr long kStreamErrorDomainMacOSStatus = 2;
inline constexpr long kStreamErrorDomainSSL = 3;
inline constexpr long kStreamErrorDomainHTTP = 4;

// Codes of the HTTP domain.
inline constexpr int kStreamErrorHTTPParseFailure = -1;
inline constexpr int kStreamErrorHTTPRedirectionLoop = -2;
inline constexpr int kStreamErrorHTTPBadURL = -3;
inline constexpr int kStreamErrorHTTPConnectionLost = -4;
inline constexpr int kStreamErrorHTTPAuthenticationTypeUnsupported = -1000;
inline constexpr int kStreamErrorHTTPAuthenticationBadUserName = -1001;
inline constexpr int kStreamErrorHTTPAuthenticationBadPassword = -1002;

// Codes of the SSL domain (the platform's secure-transport status codes).
inline constexpr int kStreamErrorSSLProtocol = -9800;
inline constexpr int kStreamErrorSSLCertificateChainInvalid = -9807;

} // namespace mac
