#pragma once
// An application bundle's executable taken exactly as the bundle's code signature vouches for it
// (mac/CodeSignature.h), for a launch that cannot be handed other bytes between the check and the
// start. The bundle's signature is verified; then its Info.plist and the executable it names
// ("Contents/MacOS/<CFBundleExecutable>") are each read once, through descriptors that follow no link
// inside the bundle, and their bytes must be the ones the signature gives digests for. The executable's
// bytes are copied, as they are read, into sealed memory that nobody can write or resize; the program
// is started from that copy, never from the file again, so a file changed or replaced after the read
// changes nothing of what runs.

#include "mac/ConfinedTree.h"

#include <optional>
#include <string>

namespace mac {

struct SignedApplication {
    std::string identity;       // who signed the bundle
    std::string bundlePath;     // Mac path of the bundle
    std::string executablePath; // Mac path the executable was read from
    FileDescriptor image;       // read-only descriptor of the sealed copy: the program that runs
};

// The bundle's executable checked and sealed; none, with why, when the signature does not verify,
// the Info.plist names no executable, or a file read is not the signed one.
std::optional<SignedApplication> OpenSignedApplication(const std::string& bundleMacPath, std::string* why);

// The same, but only for a bundle signed with the running application's own identity (whose bundle
// must verify too).
std::optional<SignedApplication> OpenApplicationSignedLikeRunningOne(const std::string& bundleMacPath,
                                                                     std::string* why);

} // namespace mac
