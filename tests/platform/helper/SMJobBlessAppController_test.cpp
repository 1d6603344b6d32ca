// Installing and connecting to the real stand-in helper: authorization answers, the version rule,
// and what counts as a usable helper.

#include "support/HelperFixture.h"

#include "mac/HelperConnection.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "platform/log/TeskLog.h"

#include <filesystem>
#include <thread>

namespace simhelper {
namespace {

using mac::Value;

// Adds nothing to HelperFixture; the name of its own groups the installation tests in one suite.
class HelperInstallTest : public HelperFixture {};

// Passing true to isValid() turns a plain query into the whole chain: prompt, blessing, launch,
// connection and name request. The test reads the traces each step leaves, namely the launchd job,
// the installed files and the log.
TEST_F(HelperInstallTest, FirstValidationBlessesInstallsAndConnects) {
    auto controller = SMJobBlessAppController::helperAppController();
    EXPECT_FALSE(controller->isValid()) << "no connection is tried without revalidation";
    EXPECT_TRUE(helperJob().isNull());

    ASSERT_TRUE(controller->isValid(true));
    Value job = helperJob();
    EXPECT_EQ(job["ProgramArguments"].at(0).asString(), "/Library/PrivilegedHelperTools/com.tarvolk.didezez.helper");
    // Process 1 is launchd itself, so a greater number shows that a process was started for the
    // job.
    EXPECT_GT(job["PID"].asInteger(), 1);
    EXPECT_TRUE(std::filesystem::exists(root_.host("/Library/PrivilegedHelperTools/com.tarvolk.didezez.helper")));
    auto plist = mac::readPlistFile(root_.host("/Library/LaunchDaemons/com.tarvolk.didezez.helper.plist"));
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(plist);
    EXPECT_TRUE((*plist)["MachServices"][kHelperMachServiceName].asBool());

    const std::string log = systemLog();
    EXPECT_NE(log.find("Didezezing to helper tool"), std::string::npos);
    EXPECT_NE(log.find("Got name from helper tool: com.tarvolk.didezez.helper"), std::string::npos);
    // The granted right is destroyed once the blessing is done.
    EXPECT_TRUE(std::filesystem::is_empty(mac::Authorization::grantFolder()));
}

// A refusal must stop the chain before anything is copied, registered or contacted. The two
// answers give different status codes, so the number in the log ties the line to its case.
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
        // Gives up the refused controller, so that the next round's helperAppController() makes a
        // new one.
        controller->invalidate();
    }
}

// Each round installs one version, then validates again with another version in the bundle. Only
// the leading integer counts: "3.9" reads as 3 and does not replace an installed 3. The row with
// 10 and "2.0.1" also tells a numeric comparison from a text one, since as text "2.0.1" would sort
// after "10".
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
        // The installed version gets there by blessing a bundle of that version, so the first
        // validation is part of the setup and must succeed.
        setBundledHelperVersion(c.installed);
        ASSERT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
        // Taken after the first installation, so the comparisons below see only what the second
        // validation adds.
        const auto firstPid = helperJob()["PID"].asInteger();
        const auto blessings = journalCount("JobBless");
        const auto prompts = journalCount("AuthorizationPrompt");
        // Drops the controller but leaves the installed helper in place. The second validation
        // then starts from a new controller and has to compare versions.
        SMJobBlessAppController::helperAppController()->invalidate();

        setBundledHelperVersion(c.bundled);
        EXPECT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
        // Comparing each outcome with the flag checks both directions: a greater version must
        // bless, prompt and change the process, and any other version must do none of these.
        EXPECT_EQ(journalCount("JobBless") > blessings, c.reblessed);
        EXPECT_EQ(journalCount("AuthorizationPrompt") > prompts, c.reblessed);
        // An unchanged process number means that the helper from the first installation is still
        // the one running.
        EXPECT_EQ(helperJob()["PID"].asInteger() != firstPid, c.reblessed);
        SMJobBlessAppController::helperAppController()->invalidate();
        stopHelper();
        // Emptying the job list makes the next round start without an installed helper. Otherwise
        // version 10 from the first row would still be there, the second row's 3 would not be
        // greater, and its setup would not install 3.
        mac::WorldState::write("launchd", Value::dictionary({{"Jobs", Value(mac::Dictionary{})}}));
    }
}

// Being installed and reachable is not enough: the helper must also answer GetName. The fault is
// written before the controller exists, so the first name request already meets it. The failure
// then lasts, as neither a plain isValid() nor a command succeeds afterwards.
TEST_F(HelperInstallTest, HelperThatCannotAnswerItsNameIsNotValid) {
    mac::WorldState::write("HelperFaults", Value::dictionary({{"Crash", Value::array({"GetName"})}}));
    auto controller = SMJobBlessAppController::helperAppController();
    EXPECT_FALSE(controller->isValid(true));
    EXPECT_NE(systemLog().find("Could not get name"), std::string::npos);
    EXPECT_FALSE(controller->isValid());
    EXPECT_FALSE(controller->flushDNSCache());
}

// Compares controllers by pointer. The old ones are held in local variables throughout, so a new
// controller cannot be allocated at an old one's address and pass for it.
TEST_F(HelperInstallTest, InvalidateGivesUpTheSingletonAndTerminationDoesTheSame) {
    auto first = connectedController();
    first->invalidate();
    auto second = SMJobBlessAppController::helperAppController();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->isValid());
    EXPECT_TRUE(first->isValid()) << "the given-up controller keeps its connection";

    // Posts the notification by hand, which tests the controller's observer without ending the
    // application.
    mac::NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
    EXPECT_NE(SMJobBlessAppController::helperAppController(), second);

    // The application's own end does the same: nothing of the controller is left for the process's exit.
    auto third = SMJobBlessAppController::helperAppController();
    // Starts from a clean application state, so that hasTerminated() below can only come from this
    // terminate().
    mac::Application::shared().reset();
    mac::Application::shared().terminate();
    EXPECT_TRUE(mac::Application::shared().hasTerminated());
    EXPECT_NE(SMJobBlessAppController::helperAppController(), third);
    // Clears the terminated state again, so that it is not carried into whatever runs next.
    mac::Application::shared().reset();
}

// Both threads ask the same controller for a full validation. The later one must use the result of
// the earlier one, which is why exactly one prompt and one blessing are expected although both
// calls return true.
TEST_F(HelperInstallTest, ValidationsFromTwoThreadsBlessAndConnectOnce) {
    auto controller = SMJobBlessAppController::helperAppController();
    // Each thread writes its own element, and both are read only after join(), so no lock is
    // needed.
    bool answers[2] = {false, false};
    std::thread worker([&] { answers[1] = controller->isValid(true); });
    answers[0] = controller->isValid(true);
    worker.join();
    EXPECT_TRUE(answers[0]);
    EXPECT_TRUE(answers[1]);
    EXPECT_EQ(journalCount("AuthorizationPrompt"), 1u);
    EXPECT_EQ(journalCount("JobBless"), 1u);
    // Shows that the connection left after the race can still carry a command.
    EXPECT_TRUE(controller->flushDNSCache());
}

// The application log lines of the command methods: A is "<selector> result: <0|1>", B the same
// tagged with the class name, and some commands add "error doing <selector>!" when they fail.
class HelperCommandLogTest : public HelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the rest relies on its setup.
        if (HasFatalFailure())
            return;
        TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
        TeskLogSetLevel(kTeskLogVerbose);
        controller_ = connectedController();
        // The relay commands need the tool's path. Checking it here keeps a missing tool from
        // showing up later as a wrong log line.
        ASSERT_TRUE(SMJobBlessAppController::wvt_BinaryPath());
    }

    // Reads the whole file on each call. Tests therefore note its size before a command and look
    // only at the text after that point.
    std::string log() const {
        return root_.readFile("/Users/tester/Library/Logs/Tarvolk/TarvolkRurarud/tarvolk.tarvolkrurarud.setup.log");
    }

    std::shared_ptr<SMJobBlessAppController> controller_;
};

// Runs one command per row and compares its return value and the log text it added. The absent
// list matters as much as the other, since it separates line A from line B and proves that some
// failures leave out the error line.
TEST_F(HelperCommandLogTest, EachCommandWritesTheLinesOfItsKind) {
    struct Case {
        const char* what;
        std::function<bool(SMJobBlessAppController&)> call;
        bool ok;
        std::vector<std::string> lines;  // each found in the log
        std::vector<std::string> absent; // none found
    };
    const Case cases[] = {
        {"no line", [](auto& c) { return c.flushDNSCache(); }, true, {}, {"flushDNSCache"}},
        {"line A",
         [](auto& c) { return c.enableEthernetAdapters(true); },
         true,
         {"] enableEthernetAdapters: result: 1\n"},
         {"[SMJobBlessAppController]enableEthernetAdapters:"}},
        {"line B",
         [](auto& c) { return c.ensurePathExists("/private/tmp/made") && c.removePath("/private/tmp/made"); },
         true,
         {"] [SMJobBlessAppController]removePath: result: 1\n"},
         {"ensurePathExists"}},
        {"line B and the failure line",
         [](auto& c) { return c.setService(std::string("NO-SUCH-SERVICE"), true); },
         false,
         {"] [SMJobBlessAppController]setService:enabled: result: 0\n", "error doing setService:enabled:!"},
         {}},
        {"a relay's line A and the failure line",
         [](auto& c) { return c.wvt_setJoinModeFallback("Whatever"); },
         false,
         {"] wvt_setJoinModeFallback: result: 0\n", "error doing wvt_setJoinModeFallback:!"},
         {}},
        {"a scan's failure writes line A only",
         [](auto& c) {
             // The scan is made to fail by turning the power off first. As && would also give
             // false if the power call failed, the scan's own result line is the proof that it was
             // reached.
             std::optional<Wavlet_NetworkList> networks;
             return c.wvt_setPower(false) && c.wvt_scanWithSSID(std::nullopt, &networks);
         },
         false,
         {"] wvt_scanWithSSID:toArray:refreshOnEmptyList: result: 0\n"},
         {"error doing wvt_scanWithSSID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this offset, lines written by SetUp or by earlier rows could satisfy or break
        // the checks of this one.
        const std::size_t before = log().size();
        EXPECT_EQ(c.call(*controller_), c.ok);
        const std::string written = log().substr(before);
        for (const std::string& line : c.lines)
            EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
        for (const std::string& text : c.absent)
            EXPECT_EQ(written.find(text), std::string::npos) << text << " in\n" << written;
    }
}

TEST_F(HelperCommandLogTest, ARelaySendsNothingWhileTheWifiToolIsNotFound) {
    std::filesystem::remove(root_.host(kBundledTool));
    // SetUp has already looked up the path, so it is reset after the file is removed, and the next
    // lookup finds nothing.
    SMJobBlessAppController::wvt_ResetBinaryPath();
    const std::size_t commands = journalCount("HelperCommand");
    const std::size_t before = log().size();
    EXPECT_FALSE(controller_->wvt_disconnect());
    // Filled beforehand, so that an empty result shows the failing relay clears its output instead
    // of leaving the old value.
    std::optional<std::string> mode = std::string("kept?");
    EXPECT_FALSE(controller_->wvt_getJoinModeFallback(&mode));
    EXPECT_FALSE(mode);
    EXPECT_EQ(journalCount("HelperCommand"), commands) << "nothing reached the helper";
    const std::string written = log().substr(before);
    EXPECT_NE(written.find("Wavlet not found!"), std::string::npos);
    EXPECT_EQ(written.find("wvt_disconnect result"), std::string::npos);
    // The general commands do not need the tool.
    EXPECT_TRUE(controller_->flushDNSCache());
}

} // namespace
} // namespace simhelper
