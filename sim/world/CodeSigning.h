#pragma once
// The signing tool of the simulated Mac: signs a bundle in a laid-out root the way the Mac's
// code-signature check reads it (mac/CodeSignature.h). Each identity's Ed25519 key pair is made
// the first time the root signs with it: the private key stays in the root's state folder (0600 in a
// 0700 folder), the public key goes into the "CodeSigning" document's Identities, which the check
// trusts. No key is kept anywhere else.
//
// World section: CodeSigning = { Identity = "Tarvolk Systems"; Bundles = ( "/Applications/X.app" );
//                                Packages = ( "updates/X.zip" ) }
// signs the listed bundles when the world is laid out, and the bundles at the top of the listed world
// files' archives (update packages, "Files" entries with a Zip) before those files are laid out.
#include <filesystem>
#include <string>

#include "mac/Value.h"

namespace sim {

// Signs the bundle at the Mac path of the root with the identity. Throws std::runtime_error.
void signBundle(const std::filesystem::path& root, const std::string& bundleMacPath, const std::string& identity);

// The world's "Files" section with each archive the "CodeSigning" section's Packages name carrying the
// signatures of the folders at its top. Throws std::runtime_error for a package that is not a Zip file.
mac::Value signPackages(const mac::Value& section, const mac::Value& files, const std::filesystem::path& root,
                        const std::filesystem::path& sourceFolder);

// Signs the bundles the world's "CodeSigning" section lists.
void layoutCodeSigning(const mac::Value& section, const std::filesystem::path& root);

} // namespace sim
