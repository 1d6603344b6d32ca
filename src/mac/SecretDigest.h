#pragma once
// What journals and logs record in place of a secret (a password, a key): "sha256:" and the first 12
// hexadecimal digits of the SHA-256 of the world's salt followed by the secret. The same secret
// gives the same digest within one world, so a test can still tell which candidate was sent, while
// the journal itself reveals nothing that another world's journal would match. The salt is made on
// first use: 16 random bytes kept in "secret-salt" (mode 0600) in the root's state folder; a root
// that has no state folder (no world laid out) gets a salt of the process's own, kept nowhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace mac {

std::string secretDigest(std::string_view secret);

// The salt file of the current platform root.
std::filesystem::path secretSaltFile();

} // namespace mac
