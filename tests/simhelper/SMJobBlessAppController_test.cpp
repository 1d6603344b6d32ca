// Installing and connecting to the real stand-in helper: authorization answers, the version rule,
// and what counts as a usable helper.

#include "HelperFixture.h"

#include "mac/HelperConnection.h"
#include "mac/NotificationCenter.h"

#include <filesystem>

namespace simhelper {
namespace {

using mac::Value;

// Adds nothing to the fixture; the separate name groups these tests in a suite of their own.
class HelperInstallTest : public HelperFixture {};

TEST_F(HelperInstallTest, FirstValidationBlessesInstallsAndConnects) {
    auto controller = SMJobBlessAppController::helperAppController();
    // Without the argument, isValid only reports the present state; passing true is what sets off
    // installing and connecting.
    EXPECT_FALSE(controller->isValid()) << "no connection is tried without revalidation";
    EXPECT_TRUE(helperJob().isNull());

    ASSERT_TRUE(controller->isValid(true));
    Value job = helperJob();
    EXPECT_EQ(job["ProgramArguments"].at(0).asString(), "/Library/PrivilegedHelperTools/com.tarvolk.didezez.helper");
    // A PID above 1 shows that the job has a process of its own and is not merely registered.
    EXPECT_GT(job["PID"].asInteger(), 1);
    // The job names the path as the simulated system sees it; root_.host turns that into the real
    // location under the test root.
    EXPECT_TRUE(std::filesystem::exists(root_.host("/Library/PrivilegedHelperTools/com.tarvolk.didezez.helper")));
    auto plist = mac::readPlistFile(root_.host("/Library/LaunchDaemons/com.tarvolk.didezez.helper.plist"));
    ASSERT_TRUE(plist);
    EXPECT_TRUE((*plist)["MachServices"][kHelperMachServiceName].asBool());

    const std::string log = systemLog();
    // The log shows that validation goes beyond installing: it connects and then asks the helper
    // for its name.
    EXPECT_NE(log.find("Didezezing to helper tool"), std::string::npos);
    EXPECT_NE(log.find("Got name from helper tool: com.tarvolk.didezez.helper"), std::string::npos);
    // The granted right is destroyed once the blessing is done.
    EXPECT_TRUE(std::filesystem::is_empty(mac::Authorization::grantFolder()));
}

// Both answers must end the same way, with no job and no connection, and differ only in the status
// code that is logged.
TEST_F(HelperInstallTest, RefusedPromptInstallsNothing) {
    struct Case {
        const char* answer;
        int status;
    } cases[] = {{"Deny", mac::errAuthorizationDenied}, {"Cancel", mac::errAuthorizationCanceled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        setAuthorizationAnswer(c.answer);
        auto controller = SMJobBlessAppController::helperAppController();
        EXPECT_FALSE(controller->isValid(true));
        const std::string log = systemLog();
        EXPECT_NE(log.find("Failed to create AuthorizationRef, return code " + std::to_string(c.status)),
                  std::string::npos);
        EXPECT_NE(log.find("Authorization failed"), std::string::npos);
        EXPECT_EQ(log.find("Didezezing to helper tool"), std::string::npos) << "no connection after a refusal";
        EXPECT_TRUE(helperJob().isNull());
        // Gives up the shared controller, so the next answer is tried on a new one.
        controller->invalidate();
    }
}

// Only the leading integer of a version counts: "2.0.1" is 2 and "3.9" is 3. So 10 to 2.0.1 and 3
// to 3.9 keep the installed helper, while 2 to 3 replaces it.
TEST_F(HelperInstallTest, BundledHelperReplacesTheInstalledOneOnlyWhenItsIntegerVersionIsGreater) {
    struct Case {
        const char* installed;
        const char* bundled;
        bool reblessed;
    } cases[] = {
        {"10", "2.0.1", false}, // 2 is not greater than 10
        {"3", "3.9", false},    // equal integers
        {"2", "3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " -> " + c.bundled);
        setBundledHelperVersion(c.installed);
        // The first validation installs the older helper, which the bundled one is then measured
        // against.
        ASSERT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
        const auto firstPid = helperJob()["PID"].asInteger();
        // Counted after the first installation, so any increase comes from the second validation
        // alone.
        const auto blessings = journalCount("JobBless");
        const auto prompts = journalCount("AuthorizationPrompt");
        // The next call to helperAppController then yields a new controller, which has to look at
        // the versions again instead of relying on the open connection.
        SMJobBlessAppController::helperAppController()->invalidate();

        setBundledHelperVersion(c.bundled);
        EXPECT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
        // The three signs go together: a replacement brings a new prompt, a new blessing and a new
        // process, while a kept helper goes on running under the same PID.
        EXPECT_EQ(journalCount("JobBless") > blessings, c.reblessed);
        EXPECT_EQ(journalCount("AuthorizationPrompt") > prompts, c.reblessed);
        EXPECT_EQ(helperJob()["PID"].asInteger() != firstPid, c.reblessed);
        SMJobBlessAppController::helperAppController()->invalidate();
        // Stopping the process and then emptying the job list lets the next case install its own
        // older version from a clean start.
        stopHelper();
        mac::WorldState::write("launchd", Value::dictionary({{"Jobs", Value(mac::Dictionary{})}}));
    }
}

TEST_F(HelperInstallTest, HelperThatCannotAnswerItsNameIsNotValid) {
    // The fault makes the helper crash on GetName, so installing can succeed while the name check
    // that follows cannot.
    mac::WorldState::write("HelperFaults", Value::dictionary({{"Crash", Value::array({"GetName"})}}));
    auto controller = SMJobBlessAppController::helperAppController();
    EXPECT_FALSE(controller->isValid(true));
    EXPECT_NE(systemLog().find("Could not get name"), std::string::npos);
    // The failed check leaves no usable state behind: a plain query says invalid, and a command
    // reports failure.
    EXPECT_FALSE(controller->isValid());
    EXPECT_FALSE(controller->flushDNSCache());
}

TEST_F(HelperInstallTest, InvalidateGivesUpTheSingletonAndTerminationDoesTheSame) {
    auto first = connectedController();
    first->invalidate();
    auto second = SMJobBlessAppController::helperAppController();
    // invalidate only detaches the controller from the shared slot. Code that still holds the old
    // one can go on using it, while the new one starts without a connection.
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->isValid());
    EXPECT_TRUE(first->isValid()) << "the given-up controller keeps its connection";

    mac::NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
    EXPECT_NE(SMJobBlessAppController::helperAppController(), second);
}

} // namespace
} // namespace simhelper
