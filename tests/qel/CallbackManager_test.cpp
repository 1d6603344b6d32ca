// The OS event callbacks: registration rules, sources that come and go with the registrations in
// on-demand mode, and the events the owner's run loop polls from the simulated Mac in virtual time.

#include "qel/CallbackManager.h"

#include "qel/BatterySettings.h"
#include "qel/QelTestSupport.h"

#include "mac/MainLoop.h"
#include "mac/WorldState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

using namespace Qel;

// Writes what it receives to a log that several recorders can share. The name in front of an entry
// tells who got it, so one comparison checks both the receiver and the order of delivery.
struct Recorder : ISystemSleepCallback,
                  ISystemWakeCallback,
                  IPowerStateChangedCallback,
                  IDriveInsertedCallback,
                  IDriveRemovedCallback {
    explicit Recorder(std::vector<std::string>* log, std::string name = "r") : log_(log), name_(std::move(name)) {}
    void OnUnregistered() override { log_->push_back(name_ + ":unregistered"); }
    void OnSystemSleep() override { log_->push_back(name_ + ":sleep"); }
    void OnSystemWake() override { log_->push_back(name_ + ":wake"); }
    void OnPowerStateChanged(const BatterySettings& s) override {
        log_->push_back(name_ + ":power " + std::to_string(s.GetChargePercent()));
    }
    void OnDriveInserted(const String& path) override { log_->push_back(name_ + ":in " + path.ToCFString()); }
    void OnDriveRemoved(const String& path) override { log_->push_back(name_ + ":out " + path.ToCFString()); }

    std::vector<std::string>* log_;
    std::string name_;
};

// Lacks the other interfaces, so registering it for another kind has to fail.
struct SleepOnly : ISystemSleepCallback {
    void OnUnregistered() override {}
    void OnSystemSleep() override {}
};

// Runs the manager in on-demand mode on the test's own thread, which becomes the owner that may
// register, unregister and stop it. Time is virtual, so a test decides when a poll falls due.
class CallbackManagerTest : public ::testing::Test {
protected:
    CallbackManagerTest() : clock_(mac::ClockMode::Virtual) {
        mac::MainLoop::setMainThread();
        // The loop is reset before the manager starts, so work left by an earlier test does not
        // run in this one.
        mac::MainLoop::main().reset();
        EXPECT_TRUE(CallbackManager::Initialize(true));
    }
    ~CallbackManagerTest() override {
        // The manager stops before its loop is reset. Recorders are locals of the test body and
        // already gone here, so a test has to unregister them itself before it ends.
        CallbackManager::Uninitialize();
        mac::MainLoop::main().reset();
    }
    // One poll interval of the owner's run loop.
    void Tick() {
        // The clock must move first, so that drain finds the poll due.
        mac::Clock::advance(1000);
        mac::MainLoop::main().drain();
    }
    // Empties the log as well, so the next check sees new entries only.
    std::vector<std::string> Take() { return std::exchange(log_, {}); }

    testsupport::TempRoot root_;
    mac::ScopedClockMode clock_;
    std::vector<std::string> log_;
};

TEST_F(CallbackManagerTest, OnDemandSourcesFollowTheRegistrations) {
    Recorder sleeper(&log_, "s"), waker(&log_, "w");
    EXPECT_FALSE(CallbackManager::HasSource(kSystemSleepCallback));
    ASSERT_TRUE(CallbackManager::Register(&sleeper, kSystemSleepCallback));
    EXPECT_TRUE(CallbackManager::HasSource(kSystemSleepCallback));
    EXPECT_FALSE(CallbackManager::HasSource(kPowerStateChangedCallback));
    ASSERT_TRUE(CallbackManager::Register(&waker, kSystemWakeCallback));
    EXPECT_TRUE(CallbackManager::Unregister(&sleeper, kSystemSleepCallback));
    EXPECT_TRUE(CallbackManager::HasSource(kSystemWakeCallback)); // the wake callback still needs it
    EXPECT_TRUE(CallbackManager::Unregister(&waker, kSystemWakeCallback));
    // Sleep and wake share one source, which goes with the last registration of either kind.
    EXPECT_FALSE(CallbackManager::HasSource(kSystemWakeCallback));
    EXPECT_EQ(Take(), (std::vector<std::string>{"s:unregistered", "w:unregistered"}));
}

TEST_F(CallbackManagerTest, RegistrationRules) {
    Recorder r(&log_);
    SleepOnly sleepOnly;
    EXPECT_FALSE(CallbackManager::Register(&sleepOnly, kDriveInsertedCallback));
    EXPECT_FALSE(CallbackManager::Register(nullptr, kSystemSleepCallback));
    EXPECT_FALSE(CallbackManager::Register(&r, 5));
    EXPECT_TRUE(CallbackManager::Register(&r, kSystemWakeCallback));
    // Registering the same pair again reports success without adding an entry, which is why r
    // hears of its removal once further down.
    EXPECT_TRUE(CallbackManager::Register(&r, kSystemWakeCallback));
    EXPECT_EQ(CallbackManager::GetCallbackCount(kSystemWakeCallback), 1);

    bool registered = true, unregistered = true, stopped = true;
    Recorder other(&log_, "o");
    // A thread other than the owner is refused all three calls, and the registration of r stays in
    // place. The join ends the thread before its results are read.
    std::thread([&] {
        registered = CallbackManager::Register(&other, kSystemWakeCallback);
        unregistered = CallbackManager::Unregister(&r, kSystemWakeCallback);
        stopped = CallbackManager::Uninitialize();
    }).join();
    EXPECT_FALSE(registered);
    EXPECT_FALSE(unregistered);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(CallbackManager::GetCallbackCount(), 1);

    EXPECT_TRUE(CallbackManager::Unregister(&other, kSystemWakeCallback)); // never registered
    // Removing a callback that was not registered succeeds, but its OnUnregistered is not called.
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(CallbackManager::Register(&other, kSystemWakeCallback));
    EXPECT_TRUE(CallbackManager::UnregisterAll(kSystemWakeCallback));
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:unregistered", "o:unregistered"}));
    EXPECT_FALSE(CallbackManager::UnregisterAll(7));
}

TEST_F(CallbackManagerTest, PowerEventsReachTheirKindsOnce) {
    Recorder a(&log_, "a");
    // Unregisters itself from inside its event; the delivery to the others goes on.
    struct SelfRemoving : Recorder {
        using Recorder::Recorder;
        void OnSystemWake() override {
            Recorder::OnSystemWake();
            // The log has b:unregistered between b:wake and c:wake, so the notice is given inside
            // this call, while the wake event is still being delivered.
            CallbackManager::Unregister(this, kSystemWakeCallback);
        }
    } b(&log_, "b");
    Recorder c(&log_, "c");
    ASSERT_TRUE(CallbackManager::Register(&a, kSystemSleepCallback));
    ASSERT_TRUE(CallbackManager::Register(&b, kSystemWakeCallback));
    ASSERT_TRUE(CallbackManager::Register(&c, kSystemWakeCallback));
    ASSERT_TRUE(CallbackManager::Register(&c, kPowerStateChangedCallback));
    // The document is replaced whole, so one poll finds a sleep event, a wake event and a changed
    // source together.
    mac::WorldState::update("Power", [](mac::Value& power) {
        power = mac::Value::dictionary(
            {{"Events", mac::Value::array(
                            {mac::Value::dictionary({{"Kind", "Sleep"}}), mac::Value::dictionary({{"Kind", "Wake"}})})},
             {"Sources", mac::Value::array({mac::Value::dictionary(
                             {{"Is Present", true}, {"Current Capacity", 30}, {"Max Capacity", 100}})})}});
    });
    Tick();
    // The events go out in document order, then the new power state, where 30 of 100 is 30
    // percent. c is registered for two kinds and gets both.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:sleep", "b:wake", "b:unregistered", "c:wake", "c:power 30"}));
    // A second poll with no new event and no change of source delivers nothing.
    Tick();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(CallbackManager::UnregisterAll()); // before the callbacks go
}

TEST_F(CallbackManagerTest, DrivesMountedEjectedAndRemounted) {
    namespace fs = std::filesystem;
    fs::create_directories(root_.host("/Volumes/Before"));
    Recorder r(&log_);
    QelTest::TraceRecorder traces;
    ASSERT_TRUE(CallbackManager::Register(&r, kDriveInsertedCallback));
    ASSERT_TRUE(CallbackManager::Register(&r, kDriveRemovedCallback));
    Tick();
    EXPECT_TRUE(Take().empty()); // mounted before the registration

    // Both paths carry the same BSD name, so the later rename looks like one disk that moved from
    // one mount path to another.
    mac::WorldState::write(
        "Volumes", mac::Value::dictionary({{"/Volumes/Stick", mac::Value::dictionary({{"BSDName", "disk2s1"}})},
                                           {"/Volumes/Stick 1", mac::Value::dictionary({{"BSDName", "disk2s1"}})}}));
    fs::create_directories(root_.host("/Volumes/Stick"));
    Tick();
    EXPECT_EQ(Take(), std::vector<std::string>{"r:in /Volumes/Stick"});
    // Taking the directory away stands for the eject.
    fs::remove(root_.host("/Volumes/Stick"));
    Tick();
    EXPECT_EQ(Take(), std::vector<std::string>{"r:out /Volumes/Stick"});
    fs::create_directories(root_.host("/Volumes/Stick"));
    Tick();
    // The rename falls between two polls, so the next one finds the old path gone and the new one
    // there, and reports the removal before the insertion.
    fs::rename(root_.host("/Volumes/Stick"), root_.host("/Volumes/Stick 1"));
    Tick();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"r:in /Volumes/Stick", "r:out /Volumes/Stick", "r:in /Volumes/Stick 1"}));
    // The traces tell the two removals apart: the ejected volume is logged as
    // DriveManager::DriveRemoved, the old path of the renamed one as DriveRemoved. /Volumes/Before
    // leaves no trace.
    EXPECT_EQ(traces.Take(),
              (std::vector<std::string>{
                  "2:Qel::CallbackManager::_MacDiskAppearedCallback - DriveInserted - /Volumes/Stick",
                  "2:Qel::CallbackManager::_MacDiskAppearedCallback - DriveManager::DriveRemoved - /Volumes/Stick",
                  "2:Qel::CallbackManager::_MacDiskAppearedCallback - DriveInserted - /Volumes/Stick",
                  "2:Qel::CallbackManager::_MacDiskAppearedCallback - DriveRemoved - /Volumes/Stick",
                  "2:Qel::CallbackManager::_MacDiskAppearedCallback - DriveInserted - /Volumes/Stick 1",
              }));
    EXPECT_TRUE(CallbackManager::UnregisterAll());
}

} // namespace
