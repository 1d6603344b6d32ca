#pragma once
// The Security framework's keychains on the simulated Mac. A keychain is a property list inside the
// platform root (mode 0600, replaced whole at each change): its owner's user id and its items, each a
// generic password with its attributes by four-letter tag ("labl", "desc", "acct", "svce"), its
// secret and its access (a description and the trusted programs' paths). Whether a keychain is
// locked, and how the user answers the unlock prompt, live in the "Keychain" world-state document
// (Keychains = {path = {Locked = YES; UnlockAnswer = "Allow" or "Deny"}}); every prompt is recorded in
// the journal (kind "KeychainUnlockPrompt", member "Keychain"). No secret is journalled.
// Writing needs an unlocked keychain and the effective user (mac::UserIds) to be its owner or root.

#include "mac/MacErrors.h"
#include "mac/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mac {

inline constexpr OSStatus errSecNoSuchKeychain = -25294;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;
inline constexpr OSStatus errSecUserCanceled = -128;
inline constexpr OSStatus errSecWritePermission = -61;
inline constexpr OSStatus errSecParameter = -50;
inline constexpr std::uint32_t kSecUnlockStateStatus = 1;
inline constexpr std::uint32_t kSecReadPermStatus = 2;
inline constexpr std::uint32_t kSecWritePermStatus = 4;
inline constexpr const char* kKeychainUnlockPromptJournalKind = "KeychainUnlockPrompt";

using KeychainAttributes = std::map<std::string, std::string>;

struct KeychainItem {
    std::int64_t id = 0;
    KeychainAttributes attributes;
};

class Keychain {
public:
    // SecKeychainOpen: errSecNoSuchKeychain when no keychain file is at the Mac path.
    static OSStatus open(const std::string& macPath, Keychain* keychain);
    // Makes an empty keychain file owned by the user, locked or not (worlds and tests).
    static bool create(const std::string& macPath, int ownerUserID, bool locked);

    const std::string& path() const { return path_; }
    int owner() const;
    OSStatus getStatus(std::uint32_t* status) const;
    // SecKeychainUnlock without a password: the user is asked (journalled) and answers from the world.
    OSStatus unlockWithPrompt();
    OSStatus lock();
    // The generic-password items whose attributes include every given one, in the order they were made.
    OSStatus search(const KeychainAttributes& attributes, std::vector<KeychainItem>* items) const;
    // The item's secret; errSecInteractionNotAllowed while the keychain is locked.
    OSStatus copySecret(std::int64_t itemID, std::string* secret) const;
    OSStatus createGenericPassword(const KeychainAttributes& attributes, const std::string& secret,
                                   const std::string& accessDescription,
                                   const std::vector<std::string>& trustedApplications);
    OSStatus deleteItem(std::int64_t itemID);

private:
    bool isLocked() const;
    bool mayWrite() const;
    // The keychain's contents when it may be changed now; else why not.
    OSStatus readForWriting(std::optional<Value>* list) const;
    std::string path_;
};

} // namespace mac
