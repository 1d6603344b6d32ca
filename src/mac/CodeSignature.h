#pragma once
// The static code-signature check of a bundle (the Security framework's stand-in). A signed bundle
// carries "Contents/_CodeSignature/CodeResources", a property list naming the signing identity, the
// SHA-256 digest of every file of the bundle, the target of every link, and an Ed25519 signature over
// all of it. The keys are the Mac's own: the "CodeSigning" world document maps each identity to its
// public key ({ Identities = { "<identity>" = <32 bytes> } }); the private keys stay with the tool that
// signs bundles when a world is laid out.
#include "mac/Value.h"

#include <cstddef>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kCodeSignatureFile = "Contents/_CodeSignature/CodeResources";
inline constexpr const char* kCodeSignatureFolder = "Contents/_CodeSignature";
inline constexpr const char* kCodeSigningDocument = "CodeSigning";

// A SHA-256 fed piece by piece and answered as the signature keeps digests (lower-case hex).
class ContentDigest {
public:
    ContentDigest();
    ~ContentDigest();
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;
    // False once any step failed.
    bool add(const char* bytes, std::size_t size);
    // The digest of everything added; empty after a failure.
    std::string hex();

private:
    void* context_;
    bool ok_;
};

// What a signature covers: every item of the bundle (host path) but the signature folder, walked
// without following a link. files: relative path -> lower-case hex SHA-256; links: relative path ->
// target. Items that are neither files, folders nor links are refused.
bool CollectSignedItems(const std::string& hostBundlePath, Value* files, Value* links, std::string* why);

// The text the signature is made over: the identity, then each file and each link in order.
std::string CodeSignatureMessage(const std::string& identity, const Value& files, const Value& links);

// The identity whose trusted key made a valid signature of the bundle (Mac path) exactly as it
// stands now; none with why when anything differs, is missing or added. signedFiles, when given,
// receives the digests the signature vouches for (relative path -> lower-case hex SHA-256).
std::optional<std::string> VerifyBundleSignature(const std::string& bundleMacPath, std::string* why,
                                                 Value* signedFiles = nullptr);

// The running application's bundle verifies and is signed with the identity.
bool IsRunningApplicationIdentity(const std::string& identity, std::string* why);

// The bundle's signature verifies, the running application's bundle verifies too, and both name the
// same identity.
bool HasSigningIdentityOfRunningApplication(const std::string& bundleMacPath, std::string* why);

} // namespace mac
