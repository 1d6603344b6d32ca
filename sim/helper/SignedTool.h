#pragma once
// The Wi-Fi tool as the helper runs it. The helper runs, as root on a Mac, the tool in an
// application bundle: so it runs only a tool whose bundle carries a valid code signature of a
// trusted identity (mac/CodeSignature.h), and only the very bytes the signature vouches for, held
// in sealed memory that nobody can write once they were checked. The places a Wi-Fi tool is run
// from ("<name>.app/Contents/MacOS/DeruDediza", wherever the bundle stands) take no bytes from a
// client: a write, copy, move, unpacking or link there is refused unless it brings the signed
// tool of a bundle whose signature verifies.

#include "mac/CodeSignature.h"
#include "mac/ConfinedTree.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace helper {

// Where a descriptor's item really is (links resolved), as the kernel names it.
std::filesystem::path resolvedPathOf(int fd);
// The resolved path of the named item of a folder (the descriptor's own item for an empty name).
std::filesystem::path resolvedPathOf(int folderFd, const std::string& name);

// Whether a resolved path is a place the helper runs a Wi-Fi tool from.
bool isWifiToolPlace(const std::filesystem::path& resolved);

// The lower-case hex SHA-256 of everything the descriptor reads from its start; nothing when it
// cannot be read.
std::optional<std::string> contentDigest(int fd);

// A SHA-256 fed piece by piece (lower-case hex, as signatures keep digests).
using ContentDigest = mac::ContentDigest;

// When the item at the resolved path is "Contents/MacOS/DeruDediza" of a bundle whose code
// signature verifies, the digest the signature gives it; nothing otherwise (why says so).
std::optional<std::string> signedWifiToolDigest(const std::filesystem::path& resolved, std::string* why);

// A Wi-Fi tool checked and copied into sealed memory, and the file it was read from.
struct SignedWifiTool {
    std::string bundle;        // the bundle's Mac path, as the client named it
    struct stat source {};     // the file the bytes came from, when they were read
    mac::FileDescriptor image; // read-only descriptor of the sealed copy: the program that runs
};

// The tool of the bundle (a Mac path): its "Contents/MacOS/DeruDediza" reached without following a
// link inside the bundle, the bundle's signature checked and the tool's bytes matched against it.
// A kept tool whose file is unchanged is answered without checking again (its bytes were checked).
std::shared_ptr<SignedWifiTool> openSignedWifiTool(const std::string& bundleMacPath,
                                                   const std::shared_ptr<SignedWifiTool>& kept, std::string* why);

} // namespace helper
