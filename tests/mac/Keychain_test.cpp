// mac::Keychain: keychain files in the root, lock state and unlock answers from the world, statuses by
// owner, and items written and removed.

#include "mac/Keychain.h"

#include "mac/Journal.h"
#include "mac/UserIds.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr char kPath[] = "/Library/Keychains/test.keychain";

// Scripts what the user will answer when the keychain at kPath is asked to unlock. It has to run
// before unlockWithPrompt, under the TempRoot of the current case.
void Answer(const char* answer) {
    mac::WorldState::update("Keychain", [&](mac::Value& document) {
        // Both nested values are taken out into locals, changed, and set back from the inside out.
        // Leaving out either of the outer set calls would leave the document without the answer.
        mac::Value keychains = document["Keychains"];
        mac::Value entry = keychains[kPath];
        entry.set("UnlockAnswer", answer);
        keychains.set(kPath, entry);
        document.set("Keychains", keychains);
    });
}

TEST(Keychain, UnlockAsksTheUserAndStatusFollowsLockAndOwner) {
    struct Case {
        bool ownedByUser;
        const char* answer;
        mac::OSStatus unlock;
        std::uint32_t status;
    } cases[] = {
        {true, "Allow", 0, mac::kSecUnlockStateStatus | mac::kSecReadPermStatus | mac::kSecWritePermStatus},
        {false, "Allow", 0, mac::kSecUnlockStateStatus | mac::kSecReadPermStatus},
        {true, "Deny", mac::errSecUserCanceled, 0},
    };
    // Each case has its own root, so the keychain file and the prompt count of 1 do not carry over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        testsupport::TempRoot root;
        // The last argument creates the keychain locked: the status below is 0 and writing an item
        // is refused until the unlock. The owner decides about kSecWritePermStatus, so the second
        // case, owned by user 0, ends up unlocked and readable but not writable.
        ASSERT_TRUE(mac::Keychain::create(kPath, c.ownedByUser ? mac::UserIds::realUserID() : 0, true));
        EXPECT_EQ(std::filesystem::status(root.host(kPath)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        Answer(c.answer);
        mac::Keychain keychain;
        ASSERT_EQ(mac::Keychain::open(kPath, &keychain), 0);
        // 99 is a value no case expects, so the 0 checked below must have been written by
        // getStatus.
        std::uint32_t status = 99;
        ASSERT_EQ(keychain.getStatus(&status), 0);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(keychain.createGenericPassword({{"labl", "x"}}, "s", "x", {}), mac::errSecInteractionNotAllowed);
        EXPECT_EQ(keychain.unlockWithPrompt(), c.unlock);
        const std::vector<mac::Value> prompts = mac::Journal::entries(mac::kKeychainUnlockPromptJournalKind);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0]["Keychain"].asString(), kPath);
        // A denied prompt is still journalled once, but the status stays 0 as before the prompt.
        ASSERT_EQ(keychain.getStatus(&status), 0);
        EXPECT_EQ(status, c.status);
        // Unlocked, no second prompt.
        if (c.unlock == 0) {
            EXPECT_EQ(keychain.unlockWithPrompt(), 0);
            EXPECT_EQ(mac::Journal::entries(mac::kKeychainUnlockPromptJournalKind).size(), 1u);
        }
    }
}

TEST(Keychain, ItemsAreFoundByAttributesAndSecretsNeedAnUnlockedKeychain) {
    testsupport::TempRoot root;
    // Created unlocked this time, so items can be added without a prompt.
    ASSERT_TRUE(mac::Keychain::create(kPath, mac::UserIds::realUserID(), false));
    mac::Keychain keychain;
    ASSERT_EQ(mac::Keychain::open(kPath, &keychain), 0);
    ASSERT_EQ(keychain.createGenericPassword({{"labl", "Home"}, {"acct", "a"}}, "one", "Home", {"/bin/x"}), 0);
    ASSERT_EQ(keychain.createGenericPassword({{"labl", "Home"}, {"acct", "b"}}, "two", "Home", {}), 0);
    std::vector<mac::KeychainItem> items;
    ASSERT_EQ(keychain.search({{"labl", "Home"}}, &items), 0);
    ASSERT_EQ(items.size(), 2u);
    // The result vector is replaced, not appended to: it held two items and now holds the one with
    // both attributes.
    ASSERT_EQ(keychain.search({{"labl", "Home"}, {"acct", "b"}}, &items), 0);
    ASSERT_EQ(items.size(), 1u);
    std::string secret;
    EXPECT_EQ(keychain.copySecret(items[0].id, &secret), 0);
    EXPECT_EQ(secret, "two");
    // An item must match each attribute given. The label alone would find two items, but neither
    // has this svce, so the search fails with a status instead of returning an empty list.
    EXPECT_EQ(keychain.search({{"labl", "Home"}, {"svce", "b"}}, &items), mac::errSecItemNotFound);
    // The secret is in the keychain file only, never in the journal.
    EXPECT_EQ(mac::Journal::entries().size(), 0u);
    keychain.lock();
    // Id 1 belongs to one of the two items created above. Locking blocks both reading its secret
    // and deleting it.
    EXPECT_EQ(keychain.copySecret(1, &secret), mac::errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.deleteItem(1), mac::errSecInteractionNotAllowed);
    // No answer was scripted in this root, and the unlock still goes through, as the delete that
    // follows shows.
    keychain.unlockWithPrompt();
    EXPECT_EQ(keychain.deleteItem(1), 0);
    EXPECT_EQ(keychain.deleteItem(1), mac::errSecItemNotFound);
    // Without attributes the search matches every item, which leaves the one that was not deleted.
    ASSERT_EQ(keychain.search({}, &items), 0);
    EXPECT_EQ(items.size(), 1u);

    mac::Keychain missing;
    EXPECT_EQ(mac::Keychain::open("/Library/Keychains/none.keychain", &missing), mac::errSecNoSuchKeychain);
    // A path that climbs above the root gets the same status as a keychain that does not exist.
    EXPECT_EQ(mac::Keychain::open("/../outside.keychain", &missing), mac::errSecNoSuchKeychain);
}

} // namespace
