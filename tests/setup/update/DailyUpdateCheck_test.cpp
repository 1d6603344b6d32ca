// The daily software-update check in virtual time: once per local calendar day, the day stored only
// after a clean run, and a prompt stop when "TERM" is set.
#include "setup/update/DailyUpdateCheck.h"

#include "UpdateWorld.h"

namespace {

using namespace updatetest;

// 2023-11-14 22:13:20 UTC is 14:13:20 on 14 November in Los Angeles.
constexpr double kStart = 1700000000;

// Each check runs on a new thread object, while the preferences, the log and the simulated maker
// last for the whole test. That is how a second run can see the day the first one stored.
class DailyUpdateCheckTest : public UpdateFixture {
protected:
    // Returns only after the thread has ended. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    std::shared_ptr<HandleSoftwareUpdateThread> runCheck() {
        auto thread = std::make_shared<HandleSoftwareUpdateThread>(1033, "Vd52");
        EXPECT_TRUE(runToCompletion(thread));
        return thread;
    }
    // The reset comes before the read, so the day is taken from a newly obtained preferences
    // object and not from the one in use during the run.
    mac::Date lastCheck() {
        HSStoredPreferences::resetSharedPreferences();
        return HSStoredPreferences::storedPreferences()->lastUpdateCheck();
    }
};

// Worked from kStart, 14:13:20 local time: 14 hours back is 00:13:20 the same day, and 1200
// seconds more is 23:53:20 the day before, though still 14 November in UTC. Forward 9 h 47 min is
// 00:00:20 on the 15th. Comparing UTC days would get the second case wrong.
TEST_F(DailyUpdateCheckTest, TodayIsTheLocalCalendarDay) {
    struct Case {
        const char* name;
        double unix;
        bool notToday;
    } cases[] = {
        {"earlier the same local day", kStart - 14 * 3600, false},
        {"the local day before (same UTC day)", kStart - 14 * 3600 - 1200, true},
        {"later today", kStart + 3600, false},
        {"just after local midnight", kStart + 9 * 3600 + 47 * 60, true},
        {"never (1970)", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDateNotToday(mac::Date::fromUnix(c.unix)), c.notToday);
    }
}

TEST_F(DailyUpdateCheckTest, ACleanRunInstallsTheUpdateStoresTheDayAndTheNextRunSkips) {
    publishPackage(signedApplication());
    EXPECT_TRUE(IsSoftwareUpdateCheckDue());
    runCheck();
    EXPECT_TRUE(log_->contains("checkForSoftwareUpdate : Downloaded the software update."));
    EXPECT_TRUE(std::filesystem::exists(root_.host(kUpdateFolder + "/Rurarud.app/Contents/Info.plist")));
    EXPECT_FALSE(std::filesystem::exists(root_.host(std::string(kTempFolderPath) + "update")));
    EXPECT_TRUE(log_->contains("SetCheckedForSoftwareUpdate : Checked for software updates."));
    EXPECT_FALSE(IsDateNotToday(lastCheck()));

    runCheck();
    EXPECT_TRUE(log_->contains("checkForSoftwareUpdate : Skipping software update check - not time to do it."));
    // Still one request after two runs: the second run stopped at the stored day, before it asked
    // the service.
    EXPECT_EQ(maker_->requests("SoftwareUpdate").size(), 1u);
}

TEST_F(DailyUpdateCheckTest, AFailedRunStoresNoDay) {
    struct Case {
        const char* name;
        std::function<void(DailyUpdateCheckTest&)> arrange;
        const char* line;
    } cases[] = {
        {"service fails",
         [](DailyUpdateCheckTest& t) {
             t.maker_->addFault({.service = "SoftwareUpdate", .kind = simmaker::FaultKind::Drop});
         },
         "_CheckForSoftwareUpdate : Failed to send the software update request."},
        {"bad signature", [](DailyUpdateCheckTest& t) { t.publishPackage(signedApplication(), "Somebody Else"); },
         "checkForSoftwareUpdate : Failed to extract downloaded software update."},
        {"CRC mismatch",
         [](DailyUpdateCheckTest& t) {
             // The package stays as published and only the checksum offered for it changes. The
             // nested values are edited in locals and put back level by level, Software into
             // Update and Update into the section.
             t.maker_->updateSection([](mac::Value& s) {
                 mac::Value update = s["Update"];
                 mac::Array software = update["Software"].arrayValue();
                 software[0].set("Checksum", "1");
                 update.set("Software", mac::Value(software));
                 s.set("Update", update);
             });
         },
         "downloadFile : crc check failed on downloaded file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Order matters: the fault of the case before is cleared and a good package published
        // first, because arrange then spoils one thing, in one case by publishing again under
        // another signer.
        maker_->clearFaults();
        publishPackage(signedApplication());
        c.arrange(*this);
        runCheck();
        EXPECT_TRUE(log_->contains(c.line));
        // No day stored also means that the next case's check is still due; otherwise it would be
        // skipped and its log line would not appear.
        EXPECT_TRUE(IsDateNotToday(lastCheck()));
        EXPECT_FALSE(std::filesystem::exists(root_.host(std::string(kTempFolderPath) + "update")));
        EXPECT_FALSE(std::filesystem::exists(root_.host(kUpdateFolder + "/Rurarud.app")));
    }
}

TEST_F(DailyUpdateCheckTest, TermStopsTheExchangeOrTheDownloadWithinASlice) {
    struct Case {
        const char* name;
        const char* service; // the one that holds its answer back
        const char* line;
        bool logged;
    } cases[] = {
        // Runs first: nothing of the download may be logged yet.
        {"the exchange", "SoftwareUpdate", "downloadFile : Downloading update file from", false},
        {"the download", "Download", "checkForSoftwareUpdate : Failed to download software update to ", true},
    };
    publishPackage(signedApplication());
    // waitForStalls is given a running total, so the first case waits for stall 1 and the second
    // for stall 2.
    std::size_t stalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maker_->clearFaults();
        // The answer is held back for ten minutes, so an end within the one second allowed below
        // can only come from "TERM".
        maker_->addFault({.service = c.service, .kind = simmaker::FaultKind::Stall, .stallMs = 600000});
        auto thread = std::make_shared<HandleSoftwareUpdateThread>(1033, "Vd52");
        struct Owner {
            std::atomic<bool> done{false};
            void finished(BackgroundThread*) { done = true; }
        };
        auto owner = std::make_shared<Owner>();
        // Started by hand and not through runToCompletion, because the test has to act while the
        // thread is still running.
        thread->startWithDelegate(owner, &Owner::finished);
        // Waiting for the stall first makes sure the thread is inside the exchange or the download
        // when "TERM" is set, and the time is measured from that point.
        ASSERT_TRUE(maker_->waitForStalls(++stalls, kEventLimit));
        const std::uint64_t stopAt = mac::Clock::monotonicMs();
        thread->setThreadObject(true, "TERM");
        ASSERT_TRUE(serveUntil([&] { return owner->done.load(); }));
        EXPECT_LE(mac::Clock::monotonicMs() - stopAt, 1000u);
        EXPECT_TRUE(IsDateNotToday(lastCheck()));
        EXPECT_FALSE(std::filesystem::exists(root_.host(std::string(kTempFolderPath) + "update")));
        EXPECT_FALSE(std::filesystem::exists(root_.host(kUpdateFolder + "/Rurarud.app")));
        EXPECT_EQ(log_->contains(c.line), c.logged) << log_->text();
    }
}

} // namespace
