/*
 * Checks the login item list stored under kLoginItemsKey in a property list, with one file for the
 * current user and one for the machine. Tests seed a file with saveList or read it back with
 * savedList, so they judge what reached the disk as well as what the calls return. The free
 * functions work by index and exact path, while LoginItem's functions compare paths in any letter
 * case. When no list exists, installing goes through an AppleScript, which the tests read from the
 * journal. Pending preferences, the simulated user id and the main bundle path outlive a test, so
 * the fixture resets them.
 */
#include "platform/util/LoginItems.h"

#include "mac/AppleScript.h"
#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using mac::PreferencesUser;
using mac::Value;

constexpr const char* kUserFile = "/Users/tester/Library/Preferences/loginwindow.plist";
constexpr const char* kMachineFile = "/Library/Preferences/loginwindow.plist";

// Tests compare whole lists built from these entries, so a missing or additional key in a saved
// entry fails the comparison.
Value item(const std::string& path, bool hide) {
    return Value::dictionary({{"Hide", hide}, {"Path", path}});
}

class LoginItemsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Unsaved changes are held outside the fixture and would otherwise show up in the next
        // test, which has a new root.
        mac::Preferences::discardPendingChanges();
        ::unsetenv("RS_SIM_UID");
        mac::Bundle::setMainBundlePath({});
    }

    // The list as saved in a domain file.
    Value savedList(const std::string& macPath) const {
        // An unreadable or missing file gives an empty Value, so a comparison with an expected
        // array fails cleanly.
        auto saved = mac::readPlistFile(root_.host(macPath));
        return saved ? (*saved)[kLoginItemsKey] : Value();
    }
    void saveList(const std::string& macPath, const Value& list) const {
        // A failed ASSERT leaves only this helper. The calling test carries on and then fails on
        // its own expectations.
        ASSERT_TRUE(mac::writePlistFile(root_.host(macPath), Value::dictionary({{kLoginItemsKey, list}})));
    }

    testsupport::TempRoot root_;
};

TEST_F(LoginItemsTest, FreeFunctionsAddListAndRemoveInTheUsersFile) {
    const auto user = PreferencesUser::Current;
    // No list and an empty list differ here: the copy gives nothing, yet the count is still 0.
    EXPECT_FALSE(LoginItemsCopyList(user));
    EXPECT_EQ(LoginItemsCount(user), 0);

    ASSERT_TRUE(LoginItemsAdd(user, "/Applications/Lantrove.app", true));
    ASSERT_TRUE(LoginItemsAdd(user, "/Applications/Lantrove.app", false)) << "no look for an existing entry";
    ASSERT_TRUE(LoginItemsAdd(user, "/Applications/Other.app", false));
    // Entries are appended in call order, and the second Lantrove entry stays beside the first
    // with its own Hide value.
    EXPECT_EQ(savedList(kUserFile),
              Value::array({item("/Applications/Lantrove.app", true), item("/Applications/Lantrove.app", false),
                            item("/Applications/Other.app", false)}));
    EXPECT_EQ(LoginItemsCount(user), 3);

    EXPECT_EQ(LoginItemsCopyProperty(user, kLoginItemFullPath, 0), "/Applications/Lantrove.app");
    // The executable name is the last part of the path, with its extension kept.
    EXPECT_EQ(LoginItemsCopyProperty(user, kLoginItemExecutableName, 0), "Lantrove.app");
    EXPECT_EQ(LoginItemsCopyProperty(user, kLoginItemHideOnLaunch, 0), "Yes");
    // Index 1 is the second Lantrove entry, saved with Hide false, hence "No".
    EXPECT_EQ(LoginItemsCopyProperty(user, 7, 1), "No") << "any other property is the hide setting";
    // With three entries the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(LoginItemsCopyProperty(user, kLoginItemFullPath, 3));
    EXPECT_FALSE(LoginItemsCopyProperty(user, kLoginItemFullPath, -1));

    EXPECT_FALSE(LoginItemsRemoveWithPath(user, "/applications/other.app")) << "exact letter case only";
    EXPECT_FALSE(LoginItemsRemoveAtIndex(user, 3));
    EXPECT_FALSE(LoginItemsRemoveAtIndex(user, -1));
    EXPECT_EQ(LoginItemsCount(user), 3);

    // Only the first match goes. The list [Lantrove hidden, Lantrove shown, Other] becomes
    // [Lantrove shown, Other], so index 1 on the next line is Other and a single entry remains.
    EXPECT_TRUE(LoginItemsRemoveWithPath(user, "/Applications/Lantrove.app"));
    EXPECT_TRUE(LoginItemsRemoveAtIndex(user, 1));
    EXPECT_EQ(savedList(kUserFile), Value::array({item("/Applications/Lantrove.app", false)}));
    EXPECT_FALSE(LoginItemsRemoveWithPath(user, "/Applications/Missing.app"));
}

TEST_F(LoginItemsTest, PropertiesOfTheWrongKindAndOtherEntriesGiveNothing) {
    // Three kinds of bad entry: one that is no dictionary, one whose values have the wrong types,
    // and one without a path.
    saveList(kUserFile, Value::array({Value("not a dictionary"), Value::dictionary({{"Path", 42}, {"Hide", 1}}),
                                      Value::dictionary({{"Hide", true}})}));
    const auto user = PreferencesUser::Current;
    // The count includes entries of any kind, so indexes match positions in the stored array.
    EXPECT_EQ(LoginItemsCount(user), 3);
    for (long index : {0L, 1L, 2L})
        for (int property : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "index " << index << ", property " << property);
            // Only the last entry has a real boolean under Hide. The number 1 in the entry before
            // it is not accepted as true.
            if (index == 2 && property == 3)
                EXPECT_EQ(LoginItemsCopyProperty(user, property, index), "Yes");
            else
                EXPECT_FALSE(LoginItemsCopyProperty(user, property, index));
        }
    // A stored value that is not an array is no list.
    saveList(kUserFile, Value("garbled"));
    // The key is present but holds a string, and both reading and removing treat that as having no
    // list.
    EXPECT_FALSE(LoginItemsCopyList(user));
    EXPECT_FALSE(LoginItemsRemoveAtIndex(user, 0));
}

TEST_F(LoginItemsTest, TheMachinesListIsSavedOnlyWhenRunningAsRoot) {
    // RS_SIM_UID is not yet set here, so the add is refused. The same call succeeds below once the
    // variable is 0.
    EXPECT_FALSE(LoginItemsAdd(PreferencesUser::Any, "/Applications/Lantrove.app", false));
    EXPECT_FALSE(std::filesystem::exists(root_.host(kMachineFile)));
    EXPECT_FALSE(LoginItemsCopyList(PreferencesUser::Any)) << "a failed save leaves nothing pending";

    ::setenv("RS_SIM_UID", "0", 1);
    ASSERT_TRUE(LoginItemsAdd(PreferencesUser::Any, "/Applications/Lantrove.app", false));
    EXPECT_EQ(savedList(kMachineFile), Value::array({item("/Applications/Lantrove.app", false)}));
    // Saving the machine's list must not create or change the user's file.
    EXPECT_FALSE(std::filesystem::exists(root_.host(kUserFile)));
}

TEST_F(LoginItemsTest, InstallAddsAPathOnceInAnyLetterCase) {
    // The bare number cannot match a path. The search has to step over it, and later saves have to
    // keep it in place.
    saveList(kUserFile, Value::array({Value(7), item("/Applications/Lantrove.app", true)}));
    LoginItem::installLoginItemPath("/APPLICATIONS/lantrove.APP");
    EXPECT_EQ(LoginItemsCount(PreferencesUser::Current), 2);

    // Folding must reach beyond ASCII: Ü matches ü and ï matches Ï, so the second call adds
    // nothing. The stored entry keeps the spelling given first, with Hide false.
    LoginItem::installLoginItemPath("/Applications/Ünïcode.app");
    LoginItem::installLoginItemPath("/Applications/üNÏCODE.app");
    EXPECT_EQ(savedList(kUserFile), Value::array({Value(7), item("/Applications/Lantrove.app", true),
                                                  item("/Applications/Ünïcode.app", false)}));
    // As long as a list exists, installing edits it directly and runs no script.
    EXPECT_TRUE(mac::Journal::entries(mac::kAppleScriptJournalKind).empty());
}

TEST_F(LoginItemsTest, InstallWithoutAListAsksSystemEventsForTheRunningApplication) {
    // The quote marks and the backslash are there to test the escaping in the script text.
    mac::Bundle::setMainBundlePath("/Volumes/Tarvolk/My \"Set\\up\".app");
    LoginItem::installLoginItemPath("/Applications/Lantrove.app");

    EXPECT_FALSE(LoginItemsCopyList(PreferencesUser::Current)) << "the given path is not used";
    const auto scripts = mac::Journal::entries(mac::kAppleScriptJournalKind);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0]["Source"].asString(),
              "set appPath to \"/Volumes/Tarvolk/My \\\"Set\\\\up\\\".app\"\n"
              "tell application \"System Events\"\n"
              "\tif not (exists login item \"StatusIcon\") then\n"
              "\t\tmake login item at end with properties {hidden:true, path:appPath, name:\"StatusIcon\"}\n"
              "\tend if\n"
              "end tell\n");
}

TEST_F(LoginItemsTest, RemoveMatchesAnyLetterCaseAndTakesIdenticalEntriesWithIt) {
    const Value keep = item("/Applications/Lantrove.app", false);
    saveList(kUserFile, Value::array({Value("other kind"), item("/Applications/Old.app", true), keep,
                                      item("/Applications/Old.app", true), item("/Applications/OLD.app", false)}));
    // The first match in any letter case is the hidden Old.app at index 1. Every entry equal to it
    // goes, which takes index 3 as well. OLD.app at index 4 matches by path but differs in
    // spelling and Hide, so it stays.
    LoginItem::removeLoginItemPath("/applications/old.app");
    EXPECT_EQ(savedList(kUserFile), Value::array({Value("other kind"), keep, item("/Applications/OLD.app", false)}));

    LoginItem::removeLoginItemPath("/Applications/Missing.app");
    EXPECT_EQ(LoginItemsCount(PreferencesUser::Current), 3);
}

TEST_F(LoginItemsTest, PrintingWritesTheLabelledLines) {
    const auto user = PreferencesUser::Current;
    ::testing::internal::CaptureStdout();
    LoginItemsPrintAll(user);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nThere are no login items.\n");

    // The last path is 1118 characters long. The expected output has neither a path nor an
    // executable name line for it, but still shows its Hide setting.
    saveList(kUserFile, Value::array({item("/Applications/Lantrove.app", true), Value(3),
                                      item("/Applications/" + std::string(1100, 'x') + ".app", false)}));
    ::testing::internal::CaptureStdout();
    LoginItemsPrintAll(user);
    // Indexes 3 and -1 are out of range and print nothing, so the expected text ends with entry 2.
    LoginItemsPrintItem(user, 3);
    LoginItemsPrintItem(user, -1);
    // The bare number at index 1 still gets its index line, because the heading does not depend on
    // the entry's kind.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n                  Index: 0\n"
                                                        "       Full path to App: /Applications/Lantrove.app\n"
                                                        "         Hide on launch: Yes\n"
                                                        "        Executable Name: Lantrove.app\n"
                                                        "\n                  Index: 1\n"
                                                        "\n                  Index: 2\n"
                                                        "         Hide on launch: No\n");
}

} // namespace
