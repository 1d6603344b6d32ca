#include "mac/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace mac {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // An observer that notes "<label>:<notification name>".
    ObserverToken observe(const std::string& name, const std::string& label, const void* owner = nullptr) {
        return center_.addObserver(
            name, [this, label](const Notification& n) { heard_.push_back(label + ":" + n.name); }, owner);
    }

    ScopedClockMode virtualTime_{ClockMode::Virtual};
    NotificationCenter center_;
    std::vector<std::string> heard_;
};

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInTheOrderTheyWereAdded) {
    observe("HSCThreadStarted", "a");
    observe("", "all");
    observe("HSCThreadStarted", "b");
    observe("HSCErrorFound", "c");

    center_.post("HSCThreadStarted");
    center_.post("HSCErrorFound");
    center_.post("HSCProgressBarStop");

    EXPECT_EQ(heard_, (std::vector<std::string>{"a:HSCThreadStarted", "all:HSCThreadStarted", "b:HSCThreadStarted",
                                                "all:HSCErrorFound", "c:HSCErrorFound", "all:HSCProgressBarStop"}));
}

TEST_F(NotificationCenterTest, CarriesObjectAndUserInfo) {
    int startPercentage = -1;
    std::string sender;
    center_.addObserver("HSCProgressBar", [&](const Notification& n) {
        sender = std::any_cast<std::string>(n.object);
        startPercentage = std::any_cast<int>(n.userInfo.at("startPercentage"));
    });
    center_.post("HSCProgressBar", std::string("worker"), {{"startPercentage", 25}});
    EXPECT_EQ(sender, "worker");
    EXPECT_EQ(startPercentage, 25);
}

TEST_F(NotificationCenterTest, ObserversChangedDuringDeliveryAreSafe) {
    ObserverToken second = 0, self = 0;
    bool addedLate = false;
    self = center_.addObserver("N", [&](const Notification&) {
        heard_.push_back("first");
        center_.removeObserver(self);
        center_.removeObserver(second);
        if (!addedLate) {
            addedLate = true;
            observe("N", "late");
        }
    });
    second = observe("N", "second");

    center_.post("N");
    EXPECT_EQ(heard_, std::vector<std::string>{"first"});

    center_.post("N");
    EXPECT_EQ(heard_, (std::vector<std::string>{"first", "late:N"}));
    EXPECT_EQ(center_.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, RemovesAnOwnersObserversTogether) {
    int page = 0, other = 0;
    observe("A", "page", &page);
    observe("B", "page", &page);
    observe("A", "other", &other);
    center_.removeObservers(&page);
    center_.removeObserver(0);      // nothing
    center_.removeObserver(123456); // nothing

    center_.post("A");
    center_.post("B");
    EXPECT_EQ(heard_, std::vector<std::string>{"other:A"});
}

TEST_F(NotificationCenterTest, PostOnMainFromAWorkerIsDeliveredOnTheMainThreadBeforeItReturns) {
    std::vector<bool> onMain;
    center_.addObserver("HSCThreadStarted", [&](const Notification&) { onMain.push_back(MainLoop::isMainThread()); });
    std::size_t deliveredBeforeReturn = 0;
    std::thread worker([&] {
        EXPECT_TRUE(center_.postOnMain("HSCThreadStarted", {}, {}, true));
        deliveredBeforeReturn = onMain.size(); // the main thread wrote it before releasing us
        MainLoop::performOnMain([] { MainLoop::main().stop(); }, false);
    });
    MainLoop::main().run();
    worker.join();

    EXPECT_EQ(deliveredBeforeReturn, 1u);
    EXPECT_EQ(onMain, std::vector<bool>{true});
}

TEST_F(NotificationCenterTest, AsynchronousPostOnMainWaitsForTheLoop) {
    observe("HSCProgressBarStop", "page");
    EXPECT_TRUE(center_.postOnMain("HSCProgressBarStop"));
    EXPECT_TRUE(heard_.empty());
    MainLoop::main().drain();
    EXPECT_EQ(heard_, std::vector<std::string>{"page:HSCProgressBarStop"});

    MainLoop::main().shutdown();
    EXPECT_FALSE(center_.postOnMain("HSCProgressBarStop"));
    // Waiting on the main thread itself is a plain call, shut down or not.
    EXPECT_TRUE(center_.postOnMain("HSCProgressBarStop", {}, {}, true));
    EXPECT_EQ(heard_.size(), 2u);
}

} // namespace
} // namespace mac
