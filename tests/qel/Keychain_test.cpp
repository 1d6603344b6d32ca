// Qel::MacOsX::Authorization: Wi-Fi password items named by OS release, keychain operations on the
// user's and the System keychain of the simulated Mac, and raising and lowering the effective ids.

#include "qel/Keychain.h"

#include "qel/Io.h"
#include "qel/QelTestSupport.h"

#include "mac/Journal.h"
#include "mac/Keychain.h"
#include "mac/UserIds.h"
#include "mac/WorldState.h"

#include <gtest/gtest.h>

namespace {

using namespace Qel::MacOsX::Authorization;
using Qel::String;
using QelTest::S;

constexpr char kUserKeychain[] = "/Users/tester/Library/Keychains/login.keychain";

// Gives each test a simulated Mac of its own, holding a user keychain owned by the real user id
// and a System keychain owned by id 0. Tests act through the library and then look at the keychain
// files through Items, which bypasses the library and so shows what was really stored.
class KeychainTest : public ::testing::Test {
protected:
    // The initializer list builds the world before the body runs, so the login name, the user id
    // and the two new files belong to that world. Derived fixtures pass host settings here to
    // change the machine, such as its OS release.
    explicit KeychainTest(mac::Dictionary host = {}) : root_(QelTest::WorldWithHost(host)) {
        user_ = "/Users/" + mac::UserIds::loginName() + "/Library/Keychains/login.keychain";
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(mac::Keychain::create(user_, mac::UserIds::realUserID(), true));
        EXPECT_TRUE(mac::Keychain::create(kSystemKeychainPath, 0, true));
    }
    // The items of a keychain file as "label|account|service=secret".
    std::vector<std::string> Items(const std::string& path) {
        // Unlocks the file to read the secrets and does not lock it afterwards, so a test that
        // needs a locked keychain after calling this must lock it again itself.
        mac::Keychain keychain;
        std::vector<mac::KeychainItem> items;
        EXPECT_EQ(mac::Keychain::open(path, &keychain), 0);
        keychain.unlockWithPrompt();
        // The empty query matches items of every label, so leftovers and unexpected extras show up
        // in the result too.
        keychain.search({}, &items);
        std::vector<std::string> out;
        for (const mac::KeychainItem& item : items) {
            std::string secret;
            keychain.copySecret(item.id, &secret);
            // An attribute the item lacks reads as empty text: an item labelled "Other" with no
            // account or service and the secret "x" comes out as "Other||=x".
            auto at = [&](const char* tag) { return item.attributes.contains(tag) ? item.attributes.at(tag) : ""; };
            out.push_back(at("labl") + "|" + at("acct") + "|" + at("svce") + "=" + secret);
        }
        return out;
    }
    // Chooses the reply the simulated unlock prompt will give for one keychain. The entry and the
    // table of keychains are local values here, so each is set back into its parent, innermost
    // first; without those steps the document would keep the old answer.
    void SetAnswer(const std::string& path, const char* answer) {
        mac::WorldState::update("Keychain", [&](mac::Value& document) {
            mac::Value keychains = document["Keychains"];
            mac::Value entry = keychains[path];
            entry.set("UnlockAnswer", answer);
            keychains.set(path, entry);
            document.set("Keychains", keychains);
        });
    }

    // Lives as long as the fixture, since the keychain files lie beneath it.
    testsupport::TempRoot root_;
    std::string user_;
};

// Label and description stay the same on every release, while account and service change. On
// 10.6.8 the account is the network name and the service is the one passed in; on the two later
// releases the account is "AirPort" and the service is built from the network name, so "given" is
// dropped. The 10.10.5 row also catches versions compared as text, where "10.10" would sort before
// "10.7".
TEST(KeychainNaming, WirelessItemsFollowTheOsRelease) {
    struct Case {
        const char* version;
        const char* account;
        const char* service;
    } cases[] = {
        {"10.6.8", "Home", "given"},
        {"10.7.5", "AirPort", "com.apple.network.wlan.ssid.Home"},
        {"10.10.5", "AirPort", "com.apple.network.wlan.ssid.Home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The world must exist before the item is built, because the item's naming depends on the
        // release. It goes away at the end of the round, before the next row sets up its own.
        testsupport::TempRoot root(QelTest::WorldWithHost({{"OSVersion", c.version}}));
        const KeychainWirelessPassword item(S("Home"), S("given"), S("secret"));
        EXPECT_EQ(item.GetLabel(), S("Home"));
        EXPECT_EQ(item.GetDescription(), S("AirPort network password"));
        EXPECT_EQ(item.GetAccount(), S(c.account));
        EXPECT_EQ(item.GetService(), S(c.service));
        EXPECT_TRUE(item.HasPassword());
        EXPECT_TRUE(KeychainWirelessPassword().IsEmpty());
    }
}

// Fixes the release at 10.7.5, so the expected items in these tests carry the account "AirPort"
// and the service built from the network name.
class KeychainOnLion : public KeychainTest {
protected:
    KeychainOnLion() : KeychainTest({{"OSVersion", "10.7.5"}}) {}
};

// Follows one password through set, get and delete. Older items are matched without regard to
// their account, and an item with another label must survive each step.
TEST_F(KeychainOnLion, SettingAPasswordReplacesEveryOlderItemAndReadsBack) {
    // Two older items of the network (the older naming and the newer), and one of another network.
    mac::Keychain file;
    ASSERT_EQ(mac::Keychain::open(user_, &file), 0);
    ASSERT_EQ(file.unlockWithPrompt(), 0);
    // The two items share label and kind and differ in account only, so a replacement that also
    // compared accounts would leave one of them behind.
    for (const char* account : {"Home", "AirPort"})
        ASSERT_EQ(file.createGenericPassword({{"labl", "Home"}, {"desc", kAirPortPasswordKind}, {"acct", account}},
                                             "old", "Home", {}),
                  0);
    ASSERT_EQ(file.createGenericPassword({{"labl", "Other"}, {"desc", kAirPortPasswordKind}}, "x", "Other", {}), 0);
    // Locking forces the operation to unlock the keychain by itself, and clearing the journal
    // keeps the prompt of this setup out of the count below.
    file.lock();
    mac::Journal::clear();

    // The false selects the user's keychain. The service argument has no effect under this
    // release's naming, as the stored item shows, and the accented secret checks that non-ASCII
    // text is kept as UTF-8.
    EXPECT_TRUE(KeychainOperation::SetPassword(S("Home"), false, S("ignored"), S("n\xC3\xA9w")));
    // The user was asked once, and the keychain is locked again as it was found.
    EXPECT_EQ(mac::Journal::entries(mac::kKeychainUnlockPromptJournalKind).size(), 1u);
    EXPECT_EQ(Items(user_),
              (std::vector<std::string>{"Other||=x", "Home|AirPort|com.apple.network.wlan.ssid.Home=n\xC3\xA9w"}));
    // Items left the file unlocked, so it is locked again to make the next read start from a
    // locked keychain.
    mac::Keychain::open(user_, &file);
    file.lock();
    EXPECT_TRUE(Keychain::UserKeychain().IsLocked());
    EXPECT_EQ(KeychainOperation::GetPassword(false, S("Home")), S("n\xC3\xA9w"));
    EXPECT_EQ(KeychainOperation::GetPassword(S("Home")), S("n\xC3\xA9w"));

    EXPECT_TRUE(KeychainOperation::DeletePassword(false, S("Home")));
    // The second delete finds nothing left to remove and still reports success, so callers need
    // not check for the item first.
    EXPECT_TRUE(KeychainOperation::DeletePassword(false, S("Home")));
    EXPECT_EQ(Items(user_), (std::vector<std::string>{"Other||=x"}));
    EXPECT_EQ(KeychainOperation::GetPassword(false, S("Home")), String());
}

// The overload without a keychain flag writes to both keychains, and a refusal by one must leave
// both unchanged. The later steps build on each other: the System keychain is replaced, then its
// prompt is declined, and finally the user's file is removed.
TEST_F(KeychainOnLion, TheSystemKeychainNeedsRootAndGuardsTheUsersCopy) {
    QelTest::TraceRecorder traces;
    // Not root: the System keychain cannot be written, so the user's is left alone too.
    EXPECT_FALSE(KeychainOperation::SetPassword(S("Home"), S(""), S("secret")));
    EXPECT_TRUE(Items(user_).empty());
    EXPECT_TRUE(Items(kSystemKeychainPath).empty());
    // Reading without root asks only the user's keychain.
    // The item is made while the user owns the file, which is then handed to root.
    ASSERT_TRUE(mac::Keychain::create(kSystemKeychainPath, mac::UserIds::realUserID(), false));
    mac::Keychain system;
    mac::Keychain::open(kSystemKeychainPath, &system);
    ASSERT_EQ(system.createGenericPassword({{"labl", "Work"}, {"desc", kAirPortPasswordKind}}, "sys", "Work", {}), 0);
    // The owner is a field of the keychain's own property list, so the file is rewritten with that
    // one value changed and its item kept.
    mac::Value list = *mac::readPlistFile(root_.host(kSystemKeychainPath));
    list.set("Owner", 0);
    ASSERT_TRUE(mac::writePlistFile(root_.host(kSystemKeychainPath), list, mac::PlistFormat::Xml, nullptr, 0600));
    system.lock();
    // "Work" exists in the System keychain only, so the empty result shows that keychain was not
    // consulted.
    EXPECT_EQ(KeychainOperation::GetPassword(S("Work")), String());
    // Naming the System keychain outright reads it even without root, as long as the unlock is
    // granted.
    EXPECT_EQ(KeychainOperation::GetPassword(true, S("Work")), S("sys"));

    // A declined unlock ends the operation with a warning; a missing keychain with an error.
    system.lock();
    SetAnswer(kSystemKeychainPath, "Deny");
    // Drops what the earlier steps traced, so the comparison at the end sees the last three
    // failures alone.
    traces.Take();
    EXPECT_EQ(KeychainOperation::GetPassword(true, S("Work")), String());
    // With the file gone the open fails before any unlock, which is traced at level 0, while the
    // declined unlock above is traced at level 1.
    std::filesystem::remove(root_.host(user_));
    EXPECT_FALSE(KeychainOperation::DeletePassword(false, S("Work")));
    // Built directly to carry an operation number that is not supported. The user's keychain is
    // missing by now, yet the trace names the number and not the file.
    KeychainOperation bad{7, false, S("Work")};
    EXPECT_FALSE(bad.Run());
    EXPECT_EQ(
        traces.Take(),
        (std::vector<std::string>{
            "1:KeychainOperation::GetPassword('Work'): Could not unlock the SYSTEM keychain for wireless password "
            "retrieval",
            "0:KeychainOperation::DeletePassword('Work'): Could not open the USER keychain!",
            "0:KeychainOperation(7) is not a valid operation!"}));
}

// The SetUidRoot host setting is what allows ElevateToRoot to succeed here. Saving as root must
// reach both keychains, and each stored item must list the programs that may read it.
TEST(KeychainAsRoot, BothKeychainsAreWrittenWithTheirTrustedPrograms) {
    testsupport::TempRoot root(QelTest::WorldWithHost({{"OSVersion", "10.7.5"}, {"SetUidRoot", true}}));
    const std::string user_ = "/Users/" + mac::UserIds::loginName() + "/Library/Keychains/login.keychain";
    ASSERT_TRUE(mac::Keychain::create(user_, mac::UserIds::realUserID(), true));
    ASSERT_TRUE(mac::Keychain::create(kSystemKeychainPath, 0, false));
    // Being present is enough for a program to be listed, so an empty directory stands for the
    // application bundle and an empty file for the daemon.
    std::filesystem::create_directories(root.host("/System/Library/CoreServices/SystemUIServer.app"));
    root.writeFile("/usr/libexec/airportd", "");
    ASSERT_TRUE(ElevateToRoot());
    EXPECT_TRUE(KeychainOperation::SetPassword(S("Home"), S(""), S("pw")));
    // The operation leaves the effective id as it found it; going back to the user is a separate,
    // explicit step.
    EXPECT_EQ(mac::UserIds::effectiveUserID(), 0);
    EXPECT_TRUE(UnelevateToUser());
    EXPECT_EQ(mac::UserIds::effectiveUserID(), mac::UserIds::realUserID());
    EXPECT_EQ(KeychainOperation::GetPassword(true, S("Home")), S("pw"));
    EXPECT_EQ(KeychainOperation::GetPassword(false, S("Home")), S("pw"));
    // Reads the list from the stored file. The world is new, so index 0 is the item saved above.
    auto trusted = [&](const std::string& path) {
        const mac::Value list = *mac::readPlistFile(root.host(path));
        std::vector<std::string> out;
        for (const mac::Value& app : list["Items"].at(0)["Access"]["TrustedApplications"].arrayValue())
            out.push_back(app.asString());
        return out;
    };
    // Programs that do not exist are skipped; the running program comes last.
    const std::string self = Qel::Io::GetExecutablePath().ToCFString();
    EXPECT_EQ(trusted(kSystemKeychainPath), (std::vector<std::string>{"/usr/libexec/airportd", self}));
    EXPECT_EQ(trusted(user_), (std::vector<std::string>{"/System/Library/CoreServices/SystemUIServer.app", self}));
    // Files hold their secrets for their owner only.
    EXPECT_EQ(std::filesystem::status(root.host(user_)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Deleting repeats a search and a removal until no match is left. An item that stays listed but
// cannot be removed would keep that going forever, so the loop has to stop and report failure.
TEST_F(KeychainOnLion, AnItemTheSearchCannotReachEndsTheDeleteLoop) {
    mac::Keychain file;
    mac::Keychain::open(user_, &file);
    file.unlockWithPrompt();
    // An account that is not UTF-8 reads back repaired, so the item search never finds the item.
    ASSERT_EQ(file.createGenericPassword({{"labl", "Home"}, {"desc", kAirPortPasswordKind}, {"acct", "\xFF"}}, "old",
                                         "Home", {}),
              0);
    EXPECT_FALSE(KeychainOperation::DeletePassword(false, S("Home")));
    // Saving goes on although the old item could not be removed, so the keychain ends with two
    // items, the unreachable one and the new one.
    EXPECT_TRUE(KeychainOperation::SetPassword(S("Home"), false, S(""), S("new")));
    EXPECT_EQ(Items(user_).size(), 2u);
}

// Works on a Keychain object directly, without KeychainOperation in between, and covers the empty
// cases: no such keychain, no password, and nothing to delete.
TEST_F(KeychainTest, SavingNeedsAPasswordAndDeletingNothingSucceeds) {
    Keychain keychain = Keychain::UserKeychain();
    ASSERT_FALSE(keychain.GetPath().IsEmpty());
    EXPECT_EQ(keychain.GetOwnerName(), String::FromCFString(mac::UserIds::loginName()));
    EXPECT_FALSE(keychain.IsSystemKeychain());
    EXPECT_TRUE(Keychain::SystemKeychain().IsSystemKeychain());
    // An unknown user or a missing file gives a Keychain with an empty path, which is how a caller
    // tells that nothing was found.
    EXPECT_TRUE(Keychain::UserKeychain(S("nobody")).GetPath().IsEmpty());
    EXPECT_TRUE(Keychain::FromPath(S("/Library/Keychains/none.keychain"), S("root")).GetPath().IsEmpty());
    ASSERT_TRUE(keychain.Unlock());
    EXPECT_TRUE(keychain.IsWritable());
    // Four arguments make an item with no password at all, which is refused. The five-argument
    // item below has an empty password, which counts as a password and is saved.
    EXPECT_FALSE(keychain.SavePassword(KeychainPassword(S("L"), S("D"), S("A"), S("S")), {}));
    EXPECT_TRUE(Items(user_).empty());
    EXPECT_TRUE(keychain.SavePassword(KeychainPassword(S("L"), S("D"), S(""), S(""), S("")), {}));
    EXPECT_EQ(Items(user_), (std::vector<std::string>{"L||="}));
    EXPECT_EQ(keychain.FindPasswords(S("L")).size(), 1u);
    EXPECT_EQ(keychain.FindPasswords().size(), 1u);
    EXPECT_TRUE(keychain.DeletePassword(KeychainPassword(S("Missing"), S(""), S(""), S(""))));
    EXPECT_TRUE(keychain.Lock());
    EXPECT_TRUE(keychain.IsLocked());
}

// This world has no SetUidRoot setting. Going back to the user succeeds even though nothing was
// raised, while raising fails, leaves the process unprivileged and traces one error.
TEST_F(KeychainTest, ElevationNeedsASetUserIdInstallation) {
    QelTest::TraceRecorder traces;
    EXPECT_TRUE(UnelevateToUser());
    EXPECT_FALSE(ElevateToRoot());
    EXPECT_FALSE(IsRunningAsRoot());
    EXPECT_EQ(traces.Take(), (std::vector<std::string>{"0:Unable to evelate to root!"}));
}

} // namespace
