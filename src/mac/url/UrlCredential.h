#pragma once
// Credentials for URL loading (NSURLProtectionSpace, NSURLCredential and NSURLCredentialStorage
// stand-ins). A protection space is the scheme, host, port, realm and authentication method of a
// server's challenge; the storage keeps credentials per space for the life of the process. Passwords
// are kept in memory only (a permanent credential is not written anywhere either) and no description
// shows them.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";

class UrlProtectionSpace {
public:
    UrlProtectionSpace(std::string host, unsigned port, std::string protocol, std::optional<std::string> realm,
                       std::string authenticationMethod);

    const std::string& host() const { return host_; }
    unsigned port() const { return port_; }
    // The URL scheme in lower case ("http", "https").
    const std::string& protocol() const { return protocol_; }
    const std::optional<std::string>& realm() const { return realm_; }
    const std::string& authenticationMethod() const { return method_; }
    bool receivesCredentialSecurely() const { return protocol_ == "https"; }
    std::string description() const;

    bool operator==(const UrlProtectionSpace& other) const;
    bool operator<(const UrlProtectionSpace& other) const;

private:
    std::string host_; // lower case
    unsigned port_;
    std::string protocol_;
    std::optional<std::string> realm_;
    std::string method_;
};

enum class UrlCredentialPersistence { None, ForSession, Permanent };

class UrlCredential {
public:
    UrlCredential(std::string user, std::string password, UrlCredentialPersistence persistence);

    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    bool hasPassword() const { return true; }
    UrlCredentialPersistence persistence() const { return persistence_; }
    // The user and the persistence; never the password.
    std::string description() const;

    bool operator==(const UrlCredential&) const = default;

private:
    std::string user_;
    std::string password_;
    UrlCredentialPersistence persistence_;
};

class UrlCredentialStorage {
public:
    static UrlCredentialStorage& sharedCredentialStorage();

    // Keyed by user name.
    std::map<std::string, UrlCredential> credentialsForProtectionSpace(const UrlProtectionSpace& space) const;
    std::optional<UrlCredential> defaultCredentialForProtectionSpace(const UrlProtectionSpace& space) const;
    // A credential with persistence None is not kept. The first credential of a space becomes its default.
    void setCredential(const UrlCredential& credential, const UrlProtectionSpace& space);
    void setDefaultCredential(const UrlCredential& credential, const UrlProtectionSpace& space);
    void removeCredential(const UrlCredential& credential, const UrlProtectionSpace& space);

    // Tests: forget everything.
    void removeAllCredentials();

private:
    struct Entry {
        std::map<std::string, UrlCredential> byUser;
        std::optional<std::string> defaultUser;
    };
    mutable std::mutex lock_;
    std::map<UrlProtectionSpace, Entry> spaces_;
};

} // namespace mac
