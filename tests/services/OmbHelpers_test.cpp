// The registration sequence against the simulated maker's registration service over https, in
// virtual time: the three requests as the service receives them, what it remembers, the sequence going
// on after a refusal and after 45 s without an answer, and the notification registrations removed.

#include "services/OmbHelpers.h"

#include "MakerSim.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/SecretDigest.h"
#include "mac/WorldState.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The creation date sent by the sequence comes from the clock, so the wall time is fixed:
// 1700000000 seconds after the epoch is 22:13:20 UTC on 14 November 2023. The text below spells
// the same moment and must change along with it.
constexpr auto kWallStart = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
constexpr const char* kCreated = "2023-11-14T22:13:20Z"; // kWallStart
// The ampersand makes the address take part in escaping: it is sent as "&amp;" in the bodies,
// while the service's record is looked up under the plain address.
constexpr const char* kEmail = "pat&sam@example.com";

// The zone lies west of Greenwich and is no whole number of hours, so a lost sign or lost minutes
// would show: 5 h 30 min behind UTC is -(5 * 60 + 30) = -330.
mac::Value registrationWorld() {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    host.set("TimeZone", "GMT-05:30");
    world.set("Host", host);
    world.set("Maker", mac::Value(mac::Dictionary{}));
    return world;
}

// Members are built in the order of their declaration and before SetUp runs, so the temporary root
// with its world is there first, then the virtual clock, then the log. They are destroyed in
// reverse, which leaves the root until last.
class OmbHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::Clock::setVirtualWallStart(kWallStart);
        // The temporary root has just laid down a world with its own time zone, so the host is
        // read again before anything asks for the offset.
        mac::Host::reload();
        simmaker::MakerOptions options = simmaker::MakerOptions::fromSection(mac::WorldState::read("Maker"));
        options.worldState = true;
        maker_ = std::make_unique<simmaker::MakerSim>(options);
        maker_->start();
        // Taken after the simulator has started, so that observers already registered by then
        // count as part of the baseline and only those left behind by the helpers make a
        // difference.
        observersBefore_ = mac::NotificationCenter::defaultCenter().observerCount();
        start_ = mac::Clock::monotonicMs();
    }
    // The simulator goes first; the drain then runs what is still queued on the main loop while
    // the log and the virtual clock still exist.
    void TearDown() override {
        maker_.reset();
        mac::MainLoop::main().drain();
    }
    std::uint64_t elapsed() const { return mac::Clock::monotonicMs() - start_; }
    // Lists the methods in the order of the simulator's journal, from its start: the journal grows
    // during a test, so a test with several rounds must cut off the earlier entries itself.
    std::vector<std::string> methodsReceived() const {
        std::vector<std::string> methods;
        for (const mac::Value& request : maker_->requests("Registration"))
            methods.push_back(request["Method"].asString());
        return methods;
    }

    testsupport::TempRoot root_{registrationWorld()};
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::AppLog log_;
    std::unique_ptr<simmaker::MakerSim> maker_;
    std::size_t observersBefore_ = 0;
    std::uint64_t start_ = 0;
};

// The order is that of the sequence, and tests compare against it directly wherever the requests
// cannot overtake each other.
const std::vector<std::string> kAllThree = {"createStubUser", "setAttributes", "setEmailNotification"};

// The signup call returns only when the sequence is over, so the journal, the clock and the
// observer count can be read right after it without waiting.
TEST_F(OmbHelpersTest, SignupSendsTheThreeRequestsByteExactAndTheServiceRemembersThem) {
    {
        OmbHelpers helpers;
        helpers.signupForMarketingEmail(kEmail, "", 1033);
        EXPECT_EQ(mac::NotificationCenter::defaultCenter().observerCount(), observersBefore_);
    }
    // Less virtual time than a single 45 s limit means that none of the three requests ran into
    // it.
    EXPECT_LT(elapsed(), 45'000u);
    const auto requests = maker_->requests("Registration");
    ASSERT_EQ(requests.size(), 3u);
    const std::string expected[] = {
        Omb_CreateZorvaStubUserDidezezion::CreateZorvaStubUserRequest(kEmail),
        Omb_SetZorvaAttributesDidezezion::SetZorvaAttributesRequest(
            kEmail, Omb_SetZorvaAttributesDidezezion::attributesFor(1033, "", kCreated, -330)),
        Omb_SetZorvaEmailDidezezion::SetZorvaEmailRequest(kEmail),
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kAllThree[i]);
        EXPECT_EQ(requests[i]["Method"].asString(), kAllThree[i]);
        EXPECT_EQ(requests[i]["Scheme"].asString(), "https");
        // The simulator's journal keeps the body as its size and digest; its "OK" says the client
        // type code was right.
        EXPECT_EQ(requests[i]["BodyDigest"].asString(), mac::secretDigest(expected[i]));
        EXPECT_EQ(requests[i]["BodyBytes"].asInteger(), static_cast<std::int64_t>(expected[i].size()));
        EXPECT_EQ(requests[i]["SOAPAction"].asString(), "\"http://services.tarvolk.lan/schemas/" + kAllThree[i] + "\"");
        EXPECT_EQ(requests[i]["Outcome"].asString(), "OK");
    }
    const mac::Value user = maker_->registrations()[kEmail];
    // The fallback text tells an attribute stored as empty from one that is not there at all: a
    // missing serial number would read "(none)".
    EXPECT_EQ(user["Attributes"]["string"]["HS_SERIAL_NUMBER"].asString("(none)"), "");
    EXPECT_EQ(user["Attributes"]["number"]["HS_LOCALE_ID"].asString(), "1033");
    EXPECT_EQ(user["Attributes"]["number"]["TIME_ZONE_OFFSET_IN_MINUTES"].asString(), "-330");
    EXPECT_EQ(user["Attributes"]["date"]["USER_CREATED_DATE"].asString(), kCreated);
    EXPECT_TRUE(user["Notifications"]["MARKETING"].asBool());

    const std::string text = log_.text();
    EXPECT_NE(text.find("Sending: POST https://services.tarvolk.lan/client_service/services/registration\n"),
              std::string::npos);
    EXPECT_NE(text.find("Recieved: https://services.tarvolk.lan/client_service/services/registration - status: 200"),
              std::string::npos);
    // The emptied element shows that the body was logged, so the absence of the code checked next
    // is not just the absence of the body.
    EXPECT_NE(text.find("<clientTypeCode></clientTypeCode>"), std::string::npos);
    EXPECT_EQ(text.find("7D90F3A6B2C1E8D5"), std::string::npos);
}

// The first two faults hit only call 1 of the first method, so the rest of the sequence is
// answered. The stall applies to all three requests and lasts an hour, far beyond the limit, so
// each one waits its full 45 s: 3 * 45,000 = 135,000 ms, with one second to spare at the upper
// bound.
TEST_F(OmbHelpersTest, TheSequenceGoesOnAfterARefusalOrASilentService) {
    struct Case {
        const char* what;
        simmaker::Fault fault;
        std::uint64_t minMs;
        std::uint64_t maxMs;
        const char* logged;
    };
    const Case cases[] = {
        {"first request dropped",
         {.service = "Registration/createStubUser", .call = 1, .kind = simmaker::FaultKind::Drop},
         0,
         45'000,
         "[Error] OmbDidezezion didFailWithError! Error: "},
        {"first request answered with a server error",
         {.service = "Registration/createStubUser", .call = 1, .kind = simmaker::FaultKind::ServerError},
         0,
         45'000,
         "- status: 500"},
        {"no answer at all",
         {.service = "Registration", .call = 0, .kind = simmaker::FaultKind::Stall, .stallMs = 3'600'000},
         3 * 45'000,
         3 * 45'000 + 1'000,
         "Sending: POST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One simulator serves all the cases, so the fault of the previous case is removed first,
        // and the journal's size is kept to tell this case's requests from the earlier ones.
        maker_->clearFaults();
        maker_->addFault(c.fault);
        const std::size_t before = maker_->requests("Registration").size();
        const std::uint64_t started = mac::Clock::monotonicMs();
        {
            OmbHelpers helpers;
            helpers.signupForMarketingEmail("c@example.com", "SN1", 1031);
            EXPECT_EQ(mac::NotificationCenter::defaultCenter().observerCount(), observersBefore_);
        }
        const std::uint64_t took = mac::Clock::monotonicMs() - started;
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
        // A stalled request may reach the journal only when the simulator lets it go.
        ASSERT_TRUE(maker_->waitForRequests(before + 3, std::chrono::seconds(60)));
        std::vector<std::string> methods = methodsReceived();
        methods.erase(methods.begin(), methods.begin() + static_cast<std::ptrdiff_t>(before));
        // Stalled requests may reach the journal in another order than they were sent, so both
        // lists are sorted and only their contents are compared.
        std::sort(methods.begin(), methods.end());
        std::vector<std::string> all = kAllThree;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(methods, all);
        EXPECT_TRUE(log_.contains(c.logged));
    }
}

// The journal is read straight after the calls, which shows that each one waits for its own
// request and starts none of the others. The service files them under the same address, so the
// record holds the attributes sent by the second call.
TEST_F(OmbHelpersTest, SingleRequestsRunOneRequestEach) {
    OmbHelpers helpers;
    helpers.createZorvaStubUser("one@example.com");
    helpers.setZorvaAttributes("one@example.com", "S/N 9", 1036);
    EXPECT_EQ(methodsReceived(), (std::vector<std::string>{"createStubUser", "setAttributes"}));
    helpers.setZorvaEmail("one@example.com");
    EXPECT_EQ(methodsReceived(), kAllThree);
    const mac::Value user = maker_->registrations()["one@example.com"];
    EXPECT_EQ(user["Attributes"]["string"]["HS_SERIAL_NUMBER"].asString(), "S/N 9");
    EXPECT_EQ(user["Attributes"]["number"]["HS_LOCALE_ID"].asString(), "1036");
    EXPECT_EQ(mac::NotificationCenter::defaultCenter().observerCount(), observersBefore_);
}

// Parsing takes one form only, date, "T" and time down to the seconds, with an optional "Z". Hour
// 24, a blank for the "T", a numeric offset or missing seconds give no date, and so does a day the
// calendar lacks: 29 February exists in 2024 but not in 2023.
TEST_F(OmbHelpersTest, IsoDatesBothWays) {
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    EXPECT_EQ(OmbHelpers::strFromISO8601_UTC(kWallStart), kCreated);
    EXPECT_EQ(OmbHelpers::localTimeZoneOffsetMinutes(), -330);
    struct Case {
        const char* text;
        std::optional<std::chrono::system_clock::time_point> date;
    };
    const Case cases[] = {
        {"2023-11-14T22:13:20Z", kWallStart},
        // Without "Z" the time is the host's (GMT-05:30): 5 h 30 min later in UTC.
        {"2023-11-14T22:13:20", kWallStart + hours(5) + minutes(30)},
        {"2024-02-29T00:00:00Z", std::chrono::system_clock::time_point(seconds(1709164800))},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2023-13-01T00:00:00Z", std::nullopt},
        {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14 22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20+01:00", std::nullopt},
        {"2023-11-14T22:13Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OmbHelpers::dateFromISO8601(c.text), c.date);
    }
    // The round trip covers the epoch itself and the last second of 2099. The moments are whole
    // seconds because the text has no fractions and could not give them back.
    for (const auto when : {kWallStart, std::chrono::system_clock::time_point(seconds(0)),
                            std::chrono::system_clock::time_point(seconds(4102444799))}) {
        const std::string text = OmbHelpers::strFromISO8601_UTC(when);
        SCOPED_TRACE(text);
        EXPECT_EQ(OmbHelpers::dateFromISO8601(text), when);
    }
}

} // namespace
