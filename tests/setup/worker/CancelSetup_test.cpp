// The restore at the end of a run that did not succeed: the factory reset of a changed factory-fresh
// router (once, with the password of that moment), the settings file written back, the wait for the
// reset router after Back, against the router simulator and the helper stand-ins in virtual time.

#include "setup/worker/CancelSetup.h"

#include "WorkerWorld.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace workertest;

std::size_t scans() {
    return helperCalls("wvt_ScanWithSSID:");
}

// Steps whose restore is the real one; it records its code, its virtual time and what the set-up
// key's settings object held right after it.
class RestoringSteps : public StubSteps {
public:
    struct Restore {
        bool goingBack = false;
        VazavevAduroroErrorCode code = -1;
        std::uint64_t elapsedMs = 0;
    };

    VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker& w, bool goingBack) override {
        StubSteps::cancelSetupWaitForDidezezion(w, goingBack);
        const std::uint64_t start = mac::Clock::monotonicMs();
        Restore restore{goingBack, ::cancelSetupWaitForDidezezion(w, goingBack), 0};
        restore.elapsedMs = mac::Clock::monotonicMs() - start;
        restoresDone.push_back(restore);
        return restore.code;
    }
    std::vector<Restore> restoresDone;
};

class CancelSetup : public WorkerWorld {
protected:
    // The steps of a run on the factory-fresh router whose administrator password is routerPassword.
    // At the asking step (the WAN step unless told) the router is marked changed (unless not), the
    // run's settings are changed and saved, the worker's password becomes passwordAtQuestion, and the
    // user is asked.
    void freshRun(bool useAirport, const std::string& routerPassword, bool changed = true,
                  std::optional<std::wstring> passwordAtQuestion = std::nullopt,
                  const std::string& askingStep = "wan") {
        steps_ = std::make_shared<RestoringSteps>();
        steps_->on("discover", [routerPassword, useAirport](Worker& w) {
            w.setHotspotCurrentAdminPassword(text::utf8ToWide(routerPassword));
            w.setBoolThreadValue(useAirport, WorkerKey::kUseAirport);
            return VazavevAduroroErrorCode(0);
        });
        steps_->on(askingStep, [changed, passwordAtQuestion](Worker& w) {
            if (changed)
                w.setRestoreIfCancelled(true);
            if (passwordAtQuestion)
                w.setHotspotCurrentAdminPassword(*passwordAtQuestion);
            auto settings = w.settings();
            settings->setSerialNumber(std::string(kRouterSerial));
            settings->setWirelessSSID(std::string("ChangedNet"));
            settings->setAdminPassword(std::string("changed-admin"));
            settings->save();
            w.setBoolThreadValue(true, WorkerKey::kDontCleanupCachedSSID);
            return w.ask(kHSCNeedWANCable) ? VazavevAduroroErrorCode(0) : VazavevAduroroErrorCode(kVAErrorCancelled);
        });
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    RestoringSteps& steps() { return static_cast<RestoringSteps&>(*steps_); }

    void restartRouter(const std::string& adminPassword, const mac::Value& more = mac::Value()) {
        routers_.erase(enginetest::kWirelessRouter);
        mac::Value overrides = mac::Value::dictionary({{"AdminPassword", adminPassword}});
        if (more.isDictionary())
            for (const auto& [key, value] : more.dictionaryValue())
                overrides.set(key, value);
        startRouter(enginetest::kWirelessRouter, "factory-fresh.plist", overrides);
    }

    std::vector<std::string> resetPasswords() {
        std::vector<std::string> out;
        for (const auto& call : calls(enginetest::kWirelessRouter, "RestoreFactoryDefaults"))
            out.push_back(call["Password"].asString());
        return out;
    }
};

TEST_F(CancelSetup, AChangedFactoryFreshRouterIsResetOnceAndTheKeyIsWrittenBack) {
    struct Case {
        const char* name;
        bool configured;                        // the key names a configured network
        bool changed;                           // the router was changed before the question
        std::string router;                     // the router's administrator password
        std::optional<std::wstring> atQuestion; // the worker's password from the question on
        const char* step;                       // the step that asks
        std::optional<std::string> resetWith;   // the password the one reset carried; none: no reset
        VazavevAduroroErrorCode code;
        RouterRestore left; // what the run's end knows it left of the router
    } cases[] = {
        {"cancel after the WAN step", false, true, "admin-now", std::nullopt, "wan", "admin-now", 0,
         RouterRestore::Restored},
        {"no password found yet: the factory default", false, true, "tukel", L"", "password", "tukel", 0,
         RouterRestore::Restored},
        // Not reset: it keeps what the run gave it.
        {"a router set up before is not reset", true, true, "admin-now", std::nullopt, "wan", std::nullopt, 0,
         RouterRestore::NotRestored},
        {"an unchanged router is not reset", false, false, "admin-now", std::nullopt, "wan", std::nullopt, 0,
         RouterRestore::Unchanged},
        {"a refused reset undoes nothing", false, true, "admin-now", L"typed-wrong", "wan", "typed-wrong",
         kVAErrorClientAuthentication, RouterRestore::NotRestored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.configured)
            writeSettings("HomeNet", "home-wifi-key", "admin-now");
        else
            writeSettings("", "", "");
        const std::string before = keyValues();
        restartRouter(c.router);
        freshRun(false, c.router, c.changed, c.atQuestion, c.step);
        harness_->setScript({PageAnswer::cancel(kHSCNeedWANCable)});
        ASSERT_TRUE(harness_->run());

        ASSERT_EQ(steps().restoresDone.size(), 1u);
        EXPECT_FALSE(steps().restoresDone[0].goingBack);
        EXPECT_EQ(steps().restoresDone[0].code, c.code);
        const auto passwords = resetPasswords();
        ASSERT_EQ(passwords.size(), c.resetWith ? 1u : 0u);
        if (c.resetWith) {
            EXPECT_EQ(passwords[0], mac::secretDigest(*c.resetWith));
        }
        // Cleared once a reset was sent.
        EXPECT_EQ(worker_->doRestoreIfCancelled(), c.changed && !c.resetWith);
        EXPECT_EQ(worker_->routerRestore(), c.left);
        if (c.code == 0) {
            EXPECT_EQ(harness_->count(kHSCBackCancelSucceeded), 1u);
            EXPECT_EQ(keyValues(), before);
            // The shared object was reloaded: later runs see the start values.
            auto sibling = HSSettings::siblingSettings();
            EXPECT_NE(sibling->wirelessSSID(), std::optional<std::string>("ChangedNet"));
            EXPECT_NE(sibling->adminPassword(), std::optional<std::string>("changed-admin"));
        } else {
            EXPECT_EQ(harness_->count(kHSCBackCancelFailed), 1u);
            ASSERT_TRUE(worker_->lastError());
            EXPECT_EQ(worker_->lastError()->code(), c.code);
            // The error the pages get says it too.
            EXPECT_EQ(worker_->lastError()->userInfo()[VazavevAduroroError::kRouterKey].asString(), "not restored");
            EXPECT_NE(keyValues().find("ChangedNet"), std::string::npos);
        }
        EXPECT_EQ(logText().find("changed-admin"), std::string::npos);
    }
}

// A run that fails: the restore follows, and the failure's error says what it left of the router (the first
// error stays the run's).
TEST_F(CancelSetup, AFailuresErrorSaysWhatTheRestoreLeftOfTheRouter) {
    struct Case {
        const char* name;
        bool changed;       // the router was changed before the failure
        bool resetRefused;  // the router does not answer the reset
        const char* router; // the error's record
        bool reset;         // a reset was sent
    } cases[] = {
        {"before anything was changed", false, false, "unchanged", false},
        {"after a change: reset", true, false, "restored", true},
        {"after a change: the reset is not answered", true, true, "not restored", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("", "", "");
        restartRouter("tukel");
        if (c.resetRefused) {
            simrouter::Fault fault;
            fault.method = "RestoreFactoryDefaults";
            fault.times = 1000;
            fault.kind = simrouter::FaultKind::Drop;
            router(enginetest::kWirelessRouter).addFault(fault);
        }
        freshRun(false, "tukel", c.changed, std::nullopt, "none");
        steps_->on("model", [changed = c.changed](Worker& w) {
            if (changed)
                w.setRestoreIfCancelled(true);
            return VazavevAduroroErrorCode(kVAErrorWrongModelName);
        });
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(!resetPasswords().empty(), c.reset);
        ASSERT_TRUE(worker_->lastError());
        EXPECT_EQ(worker_->lastError()->code(), kVAErrorWrongModelName);
        EXPECT_EQ(worker_->lastError()->userInfo()[VazavevAduroroError::kRouterKey].asString(), c.router);
        EXPECT_EQ(routerRestoreOf(worker_->lastError().get(), nullptr), routerRestoreNamed(c.router));
    }
}

TEST_F(CancelSetup, ASecondRestoreInTheSameRunDoesNotResetAgain) {
    writeSettings("", "", "");
    restartRouter("tukel");
    freshRun(false, "tukel", true, std::nullopt, "none");
    VazavevAduroroErrorCode first = -1, second = -1;
    steps_->on("reconcile", [&](Worker& w) {
        w.setRestoreIfCancelled(true);
        first = cancelSetupWaitForDidezezion(w, false);
        second = cancelSetupWaitForDidezezion(w, false);
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(resetPasswords().size(), 1u);
}

TEST_F(CancelSetup, BackAfterTheResetWaitsForTheFactoryNetwork) {
    struct BackCase {
        const char* name;
        std::optional<std::string> serial; // of the run's settings
        int downSeconds;                   // the router's reboot
        std::uint64_t minMs, maxMs;        // the restore's virtual time
    } cases[] = {
        // 60 s, then the network is in the air at the first scan.
        {"in the air after the wait", kRouterSerial, 30, 60000, 65000},
        // 60 s, then scans 5 s apart until the router is back after 100 s.
        {"back later", kRouterSerial, 100, 100000, 110000},
        // Another serial number: a name nobody shows; 60 s and the whole 180 s.
        {"never back", std::string("TVK10A1234ZZ99Z"), 30, 240000, 246000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("", "", "");
        restartRouter("tukel",
                      mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"Seconds", c.downSeconds}})}}));
        freshRun(true, "tukel");
        steps_->on("wan", [&](Worker& w) {
            w.setRestoreIfCancelled(true);
            w.settings()->setSerialNumber(c.serial);
            return w.ask(kHSCNeedWANCable) ? VazavevAduroroErrorCode(0) : VazavevAduroroErrorCode(kVAErrorCancelled);
        });
        harness_->setScript({PageAnswer::back(kHSCNeedWANCable)});
        mac::Journal::clear();
        ASSERT_TRUE(harness_->run());
        ASSERT_EQ(steps().restoresDone.size(), 1u);
        const auto& restore = steps().restoresDone[0];
        EXPECT_TRUE(restore.goingBack);
        EXPECT_EQ(restore.code, 0);
        EXPECT_GE(restore.elapsedMs, c.minMs);
        EXPECT_LE(restore.elapsedMs, c.maxMs);
        EXPECT_GE(scans(), 1u);
        const std::string log = logText();
        EXPECT_NE(log.find("Device was reset. Waiting for 60 seconds..."), std::string::npos);
        const std::string name = c.serial == std::optional<std::string>(kRouterSerial) ? kFactorySSID : "TarvolkZZ99Z";
        EXPECT_NE(log.find("Scanning for SSID " + name + " up to a timeout of 180000"), std::string::npos);
        // Over Wi-Fi there is no rejoin of the cable's kind.
        const auto called = steps_->called();
        EXPECT_EQ(std::count(called.begin(), called.end(), "reconnect"), 0);
        EXPECT_EQ(resetPasswords().size(), 1u);
    }
}

TEST_F(CancelSetup, BackOverTheCableRejoinsAfterTheWait) {
    writeSettings("", "", "");
    restartRouter("tukel");
    freshRun(false, "tukel");
    harness_->setScript({PageAnswer::back(kHSCNeedWANCable)});
    mac::Journal::clear();
    ASSERT_TRUE(harness_->run());
    ASSERT_EQ(steps().restoresDone.size(), 1u);
    EXPECT_GE(steps().restoresDone[0].elapsedMs, 60000u);
    const auto called = steps_->called();
    EXPECT_EQ(std::count(called.begin(), called.end(), "reconnect"), 1);
    EXPECT_EQ(scans(), 0u);
}

TEST_F(CancelSetup, FactoryNetworkNamesAndAnEmptyScanWindow) {
    EXPECT_EQ(FactoryNetworkNameForSerial(std::string(kRouterSerial), false), kFactorySSID);
    EXPECT_EQ(FactoryNetworkNameForSerial(std::string(kRouterSerial), true), "ZorvaAB12C");
    writeSettings("", "", "");
    freshRun(true, "tukel", false, std::nullopt, "none");
    std::uint64_t elapsed = 1;
    steps_->on("reconcile", [&](Worker& w) {
        mac::Journal::clear();
        const std::uint64_t start = mac::Clock::monotonicMs();
        scanForSSID(w, kFactorySSID, 0);
        elapsed = mac::Clock::monotonicMs() - start;
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(elapsed, 0u);
    EXPECT_EQ(scans(), 0u);
}

} // namespace
