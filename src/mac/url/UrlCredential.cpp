/*
 * Implements the value types for protection spaces and credentials, and the process-wide storage
 * that maps one to the other. For each space the storage holds credentials by user name plus the
 * name of the default user. Every access to the map takes the storage's lock, and lookups return
 * copies, so callers hold nothing that a later change could invalidate.
 */
#include "mac/url/UrlCredential.h"

#include "text/AsciiCase.h"

#include <tuple>

namespace mac {

namespace {

const char* persistenceName(UrlCredentialPersistence persistence) {
    switch (persistence) {
    case UrlCredentialPersistence::None:
        return "none";
    case UrlCredentialPersistence::ForSession:
        return "session";
    case UrlCredentialPersistence::Permanent:
        return "permanent";
    }
    return "none";
}

} // namespace

// Host and protocol are lowered here so that comparisons can be exact: "Example.COM" and
// "example.com" give the same space. Realm and method keep their case.
UrlProtectionSpace::UrlProtectionSpace(std::string host, unsigned port, std::string protocol,
                                       std::optional<std::string> realm, std::string authenticationMethod)
    : host_(text::asciiLower(std::move(host))), port_(port), protocol_(text::asciiLower(std::move(protocol))),
      realm_(std::move(realm)), method_(std::move(authenticationMethod)) {}

std::string UrlProtectionSpace::description() const {
    return "<UrlProtectionSpace: " + protocol_ + "://" + host_ + ":" + std::to_string(port_) +
           ", realm: " + (realm_ ? *realm_ : std::string("(none)")) + ", method: " + method_ + ">";
}

bool UrlProtectionSpace::operator==(const UrlProtectionSpace& other) const {
    return std::tie(host_, port_, protocol_, realm_, method_) ==
           std::tie(other.host_, other.port_, other.protocol_, other.realm_, other.method_);
}

// Orders the storage's map, and uses the same fields as operator== so that both agree on what is
// one space. For the same host, port 80 sorts before 443. A missing realm sorts before any present
// one and differs from an empty realm.
bool UrlProtectionSpace::operator<(const UrlProtectionSpace& other) const {
    return std::tie(host_, port_, protocol_, realm_, method_) <
           std::tie(other.host_, other.port_, other.protocol_, other.realm_, other.method_);
}

UrlCredential::UrlCredential(std::string user, std::string password, UrlCredentialPersistence persistence)
    : user_(std::move(user)), password_(std::move(password)), persistence_(persistence) {}

std::string UrlCredential::description() const {
    return std::string("<UrlCredential: user: ") + user_ + ", persistence: " + persistenceName(persistence_) + ">";
}

UrlCredentialStorage& UrlCredentialStorage::sharedCredentialStorage() {
    // Never destroyed: connections on other threads may still ask while the process exits.
    static auto* storage = new UrlCredentialStorage;
    return *storage;
}

std::map<std::string, UrlCredential>
UrlCredentialStorage::credentialsForProtectionSpace(const UrlProtectionSpace& space) const {
    std::lock_guard<std::mutex> g(lock_);
    // find() instead of operator[], so asking about an unknown space adds no entry.
    auto it = spaces_.find(space);
    return it == spaces_.end() ? std::map<std::string, UrlCredential>{} : it->second.byUser;
}

std::optional<UrlCredential>
UrlCredentialStorage::defaultCredentialForProtectionSpace(const UrlProtectionSpace& space) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = spaces_.find(space);
    if (it == spaces_.end() || !it->second.defaultUser)
        return std::nullopt;
    // The default is held as a name and looked up here, so replacing that user's password also
    // changes what the default returns.
    auto credential = it->second.byUser.find(*it->second.defaultUser);
    if (credential == it->second.byUser.end())
        return std::nullopt;
    return credential->second;
}

void UrlCredentialStorage::setCredential(const UrlCredential& credential, const UrlProtectionSpace& space) {
    if (credential.persistence() == UrlCredentialPersistence::None)
        return;
    std::lock_guard<std::mutex> g(lock_);
    Entry& entry = spaces_[space];
    entry.byUser.insert_or_assign(credential.user(), credential);
    // A second user is added without displacing the first as default; setDefaultCredential() does
    // that.
    if (!entry.defaultUser)
        entry.defaultUser = credential.user();
}

void UrlCredentialStorage::setDefaultCredential(const UrlCredential& credential, const UrlProtectionSpace& space) {
    if (credential.persistence() == UrlCredentialPersistence::None)
        return;
    std::lock_guard<std::mutex> g(lock_);
    Entry& entry = spaces_[space];
    entry.byUser.insert_or_assign(credential.user(), credential);
    entry.defaultUser = credential.user();
}

// Matches by user name alone; password and persistence are not compared. An unknown space or user
// changes nothing.
void UrlCredentialStorage::removeCredential(const UrlCredential& credential, const UrlProtectionSpace& space) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = spaces_.find(space);
    if (it == spaces_.end())
        return;
    it->second.byUser.erase(credential.user());
    // Other users of the space stay, but it has no default until one is set again. No remaining
    // user is promoted.
    if (it->second.defaultUser == credential.user())
        it->second.defaultUser.reset();
    // Drops the space with its last credential, so no empty entries remain.
    if (it->second.byUser.empty())
        spaces_.erase(it);
}

void UrlCredentialStorage::removeAllCredentials() {
    std::lock_guard<std::mutex> g(lock_);
    spaces_.clear();
}

} // namespace mac
