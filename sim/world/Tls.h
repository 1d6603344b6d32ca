#pragma once
// Test certificates for the simulated world, made with libcrypto. Each platform root gets its own
// certificate authority when the world is laid out; its certificate is the simulated Mac's trust
// store (mac::HttpGate points libcurl at it), so https reaches the simulators only when they present
// a certificate of this root. Keys are EC P-256; they never leave the root, and the folder holding
// them is readable by its owner only.
//
//   <state folder>/tls/ca.pem                 the authority's certificate (the trust store)
//   <state folder>/tls/server.pem             the maker's services' certificate (names: the world's hosts)
//   <state folder>/tls/private/ca.key         mode 0600, folder mode 0700
//   <state folder>/tls/private/server.key     mode 0600

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim::tls {

class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A certificate and its private key, both PEM.
struct Credential {
    std::string certificatePem;
    std::string keyPem;
};

// A self-signed certificate authority whose subject carries commonName.
Credential makeAuthority(const std::string& commonName);
// A server certificate for the host names (subject alternative names), signed by the authority.
// Throws TlsError when the authority cannot be read or hosts is empty.
Credential issueServer(const Credential& authority, const std::vector<std::string>& hosts);

struct RootFiles {
    std::filesystem::path authority;    // ca.pem
    std::filesystem::path authorityKey; // private/ca.key
    std::filesystem::path server;       // server.pem
    std::filesystem::path serverKey;    // private/server.key
};
// Where a root keeps them, given its state folder (mac::PlatformRoot::stateFolder() for the current one).
RootFiles rootFiles(const std::filesystem::path& stateFolder);

// Makes a fresh authority for the root and, when hosts is not empty, a server certificate for them.
void layoutRootCredentials(const std::filesystem::path& stateFolder, const std::vector<std::string>& hosts);

// Reads a credential written by layoutRootCredentials. Throws TlsError when a file is missing.
Credential readCredential(const std::filesystem::path& certificate, const std::filesystem::path& key);

} // namespace sim::tls
