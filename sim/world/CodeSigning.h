#pragma once
// The signing tool of the simulated Mac: signs a bundle in a laid-out root the way the Mac's
// code-signature check reads it (mac/CodeSignature.h). Each identity's Ed25519 key pair is made
// the first time the root signs with it: the private key stays in the root's state folder (0600 in a
// 0700 folder), the public key goes into the "CodeSigning" document's Identities, which the check
// trusts. No key is kept anywhere else.
//
// World section: CodeSigning = { Identity = "Tarvolk Systems"; Bundles = ( "/Applications/X.app" ) }
// signs the listed bundles when the world is laid out.
#include <filesystem>
#include <string>

#include "mac/Value.h"

namespace sim {

// Signs the bundle at the Mac path of the root with the identity. Throws std::runtime_error.
void signBundle(const std::filesystem::path& root, const std::string& bundleMacPath, const std::string& identity);

// Signs the bundles the world's "CodeSigning" section lists.
void layoutCodeSigning(const mac::Value& section, const std::filesystem::path& root);

} // namespace sim
