// The Internet check against the maker's check page, with the router's Internet deciding whether the
// page comes back.

#include "engine/InternetCheck.h"

#include "WanWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Runs HasInternet and WaitForInternet against a simulated router and the maker's check page,
// where 0 means online and 1 offline. A test first starts the LAN router, then may change how the
// page is served through setCheck, and then makes the call on the shared state. What happened is
// judged by the return value, by the number of requests the maker received and by the log text.
// The waiting tests also measure elapsed time on the application's own monotonic clock.
class InternetCheck : public WanWorld {
protected:
    void setCheck(const mac::Value& check) {
        maker_->updateSection([&](mac::Value& section) { section.set("InternetCheck", check); });
    }
};

TEST_F(InternetCheck, AnOnlineRouterGivesTheMarkedPage) {
    startLanRouter("factory-fresh.plist");
    EXPECT_EQ(HasInternet(&shared_), 0);
    EXPECT_EQ(internetChecks(), 1u);
    const std::string log = logText();
    EXPECT_NE(log.find("Checking for an internet connection to http://www.tarvolk.lan/internetcheck/index.html"),
              std::string::npos);
    // The URL must be in the log, but not with a line break straight after it, so further text has
    // to follow on the same line.
    EXPECT_EQ(log.find("Checking for an internet connection to http://www.tarvolk.lan/internetcheck/index.html\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("internet check content "), std::string::npos);
    EXPECT_NE(log.find("internet check SUCCEEDED"), std::string::npos);
}

TEST_F(InternetCheck, PagesWithoutTheExactMarkerAndFailedTransfersCountAsOffline) {
    startLanRouter("factory-fresh.plist");
    // The third case leaves "Online" unset, so the page does arrive. Only the small first letter
    // of the marker makes it fail, which shows that the comparison is case-sensitive.
    struct Case {
        const char* name;
        mac::Value check;
    } cases[] = {
        {"dropped", mac::Value::dictionary({{"Online", false}, {"Offline", "Drop"}})},
        {"captive redirect", mac::Value::dictionary({{"Online", false}, {"Offline", "Captive"}})},
        {"marker in other letter case",
         mac::Value::dictionary({{"Marker", "your computer is connected to the internet."}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCheck(c.check);
        EXPECT_EQ(HasInternet(&shared_), 1);
        EXPECT_NE(logText().rfind("internet check FAILED"), std::string::npos);
    }
}

TEST_F(InternetCheck, ARouterWithoutInternetIsOffline) {
    // Here the page settings stay untouched and the router's ISP section cuts the connection
    // instead.
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Internet", false}})}}));
    EXPECT_EQ(HasInternet(&shared_), 1);
}

TEST_F(InternetCheck, AnOverlongPageIsCutAndOnlyItsStartIsLogged) {
    startLanRouter("factory-fresh.plist");
    // The marker sits after more than the most that is read.
    const std::string padding(kInternetCheckMaxBodyBytes + 4096, 'p');
    setCheck(mac::Value::dictionary({{"Marker", padding + kInternetCheckMarkerSetting}}));
    EXPECT_EQ(HasInternet(&shared_), 1);
    const std::string log = logText();
    // A run one character longer than the logging limit would appear if even one extra byte of the
    // padding were logged.
    EXPECT_EQ(log.find(std::string(kInternetCheckLoggedBytes + 1, 'p')), std::string::npos);
    EXPECT_LT(log.size(), 64u * 1024) << "the page is not logged whole";
}

TEST_F(InternetCheck, ACancelIsHonouredOnceTheRequestReturns) {
    startLanRouter("factory-fresh.plist");
    // The very first cancel query answers yes, so the single request counted below places that
    // query after the transfer.
    owner_.cancelFromCall(1);
    EXPECT_EQ(HasInternet(&shared_), kSetupResultCancelled);
    EXPECT_EQ(internetChecks(), 1u) << "the request was sent before the cancel was seen";
}

TEST_F(InternetCheck, WaitForInternetRepeatsUntilTheRouterIsOnline) {
    startLanRouter("factory-fresh.plist");
    setCheck(mac::Value::dictionary({{"Online", false}}));
    // The router comes online during the first 5 s wait.
    int checks = 0;
    // The counter counts cancel queries, not page requests. The second query restores the default
    // page settings, so the next check succeeds.
    owner_.onMessage("isCancelling", [&] {
        if (++checks == 2)
            setCheck(mac::Value::dictionary({}));
    });
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_EQ(WaitForInternet(&shared_, 60000), 0);
    // One failed check, one wait of 5 s and one good check give at least 5000 ms and two requests,
    // far below the 60 s limit.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 5000u);
    EXPECT_EQ(internetChecks(), 2u);
}

TEST_F(InternetCheck, WaitForInternetGivesUpWhenTheTimeIsUp) {
    startLanRouter("factory-fresh.plist");
    setCheck(mac::Value::dictionary({{"Online", false}}));
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_EQ(WaitForInternet(&shared_, 12000), 1);
    // After the check at 10 s the next would fall at 15 s, past the limit. The call still uses up
    // its full 12 s before it returns 1.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 12000u);
    EXPECT_EQ(internetChecks(), 3u) << "checks at 0, 5 and 10 s";
}

} // namespace
