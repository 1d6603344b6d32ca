// The administrator password trial and the router's identity checks, run as the worker's steps
// against the router simulator in virtual time.

#include "setup/worker/AdminPassword.h"

#include "WorkerWorld.h"
#include "services/HSMetrics.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace workertest;

// The four lambdas registered in SetUp capture this and write into outcome_, so one steps_ object
// serves the whole loop of cases: each case prepares the key and the router, calls freshRun, runs
// the harness and then reads outcome_. The steps run in the order discover, password, serial,
// model, and a step that returns an error keeps the following ones from running.
class AdminPasswordSteps : public WorkerWorld {
protected:
    // The codes start at -1, which stands for a step that did not run; the tables use it that way.
    // With an unreachable router, password holds an error while serial and model stay -1.
    struct Outcome {
        VazavevAduroroErrorCode password = -1, serial = -1, model = -1;
        std::vector<std::string> triedDigests; // IsDeviceReady's passwords, in order, during the trial
        std::string currentAdminPassword;
        std::optional<std::string> settingsAdmin, settingsSerial, settingsModel;
    };

    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        // The trial reads and replaces the worker's current administrator password, so it is
        // emptied here to make the later value of kCurrentAdminPassword the trial's own result.
        steps_->on("discover", [](Worker& w) {
            w.setHotspotCurrentAdminPassword(L""); // a run starts without one
            return VazavevAduroroErrorCode(0);
        });
        steps_->on("password", [this](Worker& w) {
            // The code is stored before the step returns it, so the test can check it even when it
            // ends the run.
            outcome_.password = determineCurrentHotspotAdminPasswordAllowUserRetry(w);
            // The unreachable case erases the router from routers_, so there is no call journal to
            // read and triedDigests stays empty.
            if (routers_.count(enginetest::kWirelessRouter))
                for (const auto& call : calls(enginetest::kWirelessRouter, "IsDeviceReady"))
                    outcome_.triedDigests.push_back(call["Password"].asString());
            // Read on failure as well as on success; the test compares it with the router's
            // password when the code is 0.
            outcome_.currentAdminPassword = w.stringThreadValueForKey(WorkerKey::kCurrentAdminPassword);
            return outcome_.password;
        });
        steps_->on("serial",
                   [this](Worker& w) { return outcome_.serial = determineHotspotSerialNumberAndConfirmMatch(w); });
        // The settings are copied here, whatever code the model check gave, because a mismatch is
        // a result to look at too: with the key naming Pz31 the step fails, yet settingsSerial
        // already holds the router's serial number and settingsModel still holds Pz31. If an
        // earlier step fails, all three copies stay nullopt.
        steps_->on("model", [this](Worker& w) {
            outcome_.model = determineHotspotModelNameAndConfirmMatch(w);
            if (auto settings = w.settings()) {
                outcome_.settingsAdmin = settings->adminPassword();
                outcome_.settingsSerial = settings->serialNumber();
                outcome_.settingsModel = settings->modelName();
            }
            return outcome_.model;
        });
    }

    // The router's administrator password (and scenario).
    void restartRouter(const std::string& adminPassword, const std::string& scenario = "factory-fresh.plist") {
        // The previous case's router goes first, so that the calls read after the run belong to
        // the new one and digests from an earlier trial can't mix in.
        routers_.erase(enginetest::kWirelessRouter);
        startRouter(enginetest::kWirelessRouter, scenario, mac::Value::dictionary({{"AdminPassword", adminPassword}}));
    }

    // The attributes go into the XML as they are, so a caller has to escape quotes, ampersands and
    // angle brackets itself. The shared settings are dropped afterwards so that the next access
    // takes the new file rather than values loaded for the previous case.
    void writeKey(const std::string& attributes) {
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings " + attributes + "></Settings>\n");
        HSSettings::resetSharedSettings();
    }

    // The order matters: outcome_ is cleared before anything can run, and the worker is created
    // inside the harness's constructor argument, so both hold the same new Worker. The steps are
    // reused, since their lambdas reach outcome_ through the fixture. Call it after the key and
    // the router are in place.
    void freshRun() {
        outcome_ = {};
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    // The recorded calls carry a password as its secretDigest, not as plain text, so expected
    // passwords are turned into digests before comparing. Order and repeats are kept, which lets
    // one vector comparison prove both the sequence and the absence of duplicates.
    static std::vector<std::string> digests(const std::vector<std::string>& passwords) {
        std::vector<std::string> out;
        for (const auto& p : passwords)
            out.push_back(mac::secretDigest(p));
        return out;
    }

    Outcome outcome_;
};

// The expected order is the empty password, the factory default, the Wi-Fi password, then the
// key's administrator password, and after these what the user types. Without a key the Wi-Fi
// candidate is vembrask. A candidate equal to an earlier one is skipped: with tukel as the Wi-Fi
// password, the list shrinks from four entries to three.
TEST_F(AdminPasswordSteps, EachDistinctCandidateIsSentOnceInOrderThenOnlyTheUsersAnswers) {
    struct Case {
        const char* name;
        const char* key; // the set-up key's attributes, none when empty
        std::string routerPassword;
        std::vector<PageAnswer> answers;
        std::vector<std::string> tried;
        VazavevAduroroErrorCode code;
    } cases[] = {
        {"factory default", "", "tukel", {}, {"", "tukel"}, 0},
        {"the Wi-Fi password", "", "vembrask", {}, {"", "tukel", "vembrask"}, 0},
        {"the key's password last",
         "WirelessSSID=\"Home\" WirelessPassword=\"wifi-key\" AdminPassword=\"from-key\"",
         "from-key",
         {},
         {"", "tukel", "wifi-key", "from-key"},
         0},
        {"a Wi-Fi password equal to the factory default is not sent again",
         "WirelessSSID=\"Home\" WirelessPassword=\"tukel\" AdminPassword=\"from-key\"",
         "from-key",
         {},
         {"", "tukel", "from-key"},
         0},
        {"after a wrong answer only the answers",
         "",
         "typed-right",
         {PageAnswer::adminPassword("typed-wrong"), PageAnswer::adminPassword("typed-right")},
         {"", "tukel", "vembrask", "typed-wrong", "typed-right"},
         0},
        // Letters beyond ASCII, from the key's settings or an answer, reach the router as they were written.
        {"the key's password beyond ASCII",
         "WirelessSSID=\"Home\" WirelessPassword=\"wifi-key\" AdminPassword=\"Gr\xC3\xBC\xC3\x9F dich 7\"",
         "Gr\xC3\xBC\xC3\x9F dich 7",
         {},
         {"", "tukel", "wifi-key", "Gr\xC3\xBC\xC3\x9F dich 7"},
         0},
        {"an answer beyond ASCII",
         "",
         "Kl\xC3\xB6\xC3\x9F 9",
         {PageAnswer::adminPassword("Kl\xC3\xB6\xC3\x9F 9")},
         {"", "tukel", "vembrask", "Kl\xC3\xB6\xC3\x9F 9"},
         0},
        {"three wrong answers",
         "",
         "never-guessed",
         {PageAnswer::adminPassword("a1"), PageAnswer::adminPassword("a2"), PageAnswer::adminPassword("a3")},
         {"", "tukel", "vembrask", "a1", "a2", "a3"},
         kVAErrorClientAuthentication},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty key means no settings file at all, which differs from a file without
        // attributes; the one left by the previous case has to be removed.
        if (*c.key)
            writeKey(c.key);
        else
            std::filesystem::remove(root_->host(HSSettings::settingsFilePathForSiblingSettings()));
        HSSettings::resetSharedSettings();
        restartRouter(c.routerPassword);
        freshRun();
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(outcome_.password, c.code);
        EXPECT_EQ(outcome_.triedDigests, digests(c.tried));
        // Each question consumes one scripted answer, so the two counts agree. With three wrong
        // answers the run asks three times and then ends with kVAErrorClientAuthentication instead
        // of asking a fourth time.
        EXPECT_EQ(harness_->count(kHSCWrongAdminPassword), c.answers.size());
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        // A successful trial leaves the accepted password in two places, the worker's thread value
        // and the settings, and both must hold it as plain text equal to the router's.
        if (c.code == 0) {
            EXPECT_EQ(outcome_.currentAdminPassword, c.routerPassword);
            EXPECT_EQ(outcome_.settingsAdmin, c.routerPassword);
        }
        const std::string log = logText();
        // No tried password may show up in the log. Those of four characters or fewer are left
        // out: the empty string is found in any text, and something like a1 could occur by chance.
        // The five letters of tukel are still checked.
        for (const auto& password : c.tried)
            if (password.size() > 4) {
                EXPECT_EQ(log.find(password), std::string::npos) << password;
            }
    }
}

TEST_F(AdminPasswordSteps, TheRouterMustBeTheOneTheKeyNames) {
    struct Case {
        const char* name;
        const char* key;
        bool reachable;
        VazavevAduroroErrorCode password, serial, model;
        std::optional<std::string> settingsSerial, settingsModel;
    } cases[] = {
        {"learnt from the router", "", true, 0, 0, 0, kRouterSerial, kRouterModel},
        {"matching in another letter case", "SerialNumber=\"tvk10a1234ab12c\" ModelName=\"RQ230\"", true, 0, 0, 0,
         "tvk10a1234ab12c", "RQ230"},
        {"another serial number", "SerialNumber=\"TVK99Z9999ZZ99Z\"", true, 0, kVAErrorWrongSerialNumber, -1,
         std::nullopt, std::nullopt},
        {"another model", "ModelName=\"Pz31\"", true, 0, 0, kVAErrorWrongModelName, kRouterSerial, "Pz31"},
        {"unreachable", "", false, kVAErrorClientConnection, -1, -1, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.key)
            writeKey(c.key);
        else
            std::filesystem::remove(root_->host(HSSettings::settingsFilePathForSiblingSettings()));
        HSSettings::resetSharedSettings();
        // The metrics outlive a single run, so a serial number recorded by the previous case would
        // otherwise make the check for an unrecorded one fail.
        HSMetrics::setStringValue(std::nullopt, "sn", HSMetrics::kRouterSetup);
        restartRouter("tukel");
        if (!c.reachable)
            routers_.erase(enginetest::kWirelessRouter);
        freshRun();
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(outcome_.password, c.password);
        EXPECT_EQ(outcome_.serial, c.serial);
        EXPECT_EQ(outcome_.model, c.model);
        // The settings copies are taken in the model step, so they mean something only if that
        // step ran.
        if (c.model != -1) {
            EXPECT_EQ(outcome_.settingsSerial, c.settingsSerial);
            EXPECT_EQ(outcome_.settingsModel, c.settingsModel);
        }
        mac::Value sn;
        const bool recorded = HSMetrics::getStringValueForKey("sn", HSMetrics::kRouterSetup, &sn);
        // The serial number is recorded as soon as its own check passes, even if the model check
        // then fails; a mismatch or an unreachable router records nothing.
        EXPECT_EQ(recorded, c.serial == 0);
        if (c.serial == 0) {
            EXPECT_EQ(sn.asString(), *c.settingsSerial);
            mac::Value netid;
            EXPECT_TRUE(HSMetrics::getStringValueForKey("netid", HSMetrics::kRouterSetup, &netid));
            EXPECT_EQ(netid.asString(), *c.settingsSerial);
        }
        // Picks the code of the step that ended the run, looking in step order. For the wrong
        // serial number this is 0, then kVAErrorWrongSerialNumber, so the model's -1 is not
        // reached; the test for a value above 0 keeps that -1 from counting as a failure.
        const VazavevAduroroErrorCode failure = c.password    ? c.password
                                                : c.serial    ? c.serial
                                                : c.model > 0 ? c.model
                                                              : 0;
        if (failure) {
            ASSERT_TRUE(worker_->lastError());
            EXPECT_EQ(worker_->lastError()->code(), failure);
        }
    }
}

TEST_F(AdminPasswordSteps, AMainstreamModelLearntFromTheRouterIsAnnouncedOnce) {
    restartRouter("tukel", "mainstream.plist");
    steps_->on("reconcile", [](Worker& w) {
        // A second look at the model in the same run announces nothing more.
        return determineHotspotModelNameAndConfirmMatch(w);
    });
    freshRun();
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(outcome_.model, 0);
    // The model check ran twice in this run, in the model and reconcile steps, so a count of 1
    // shows that the second pass stayed silent.
    EXPECT_EQ(harness_->count(kHSCIsMainstream), 1u);
    EXPECT_NE(logText().find("\n---Ravozuz Info:---\nModel name: "), std::string::npos);
}

} // namespace
