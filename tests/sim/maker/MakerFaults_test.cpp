// Faults the maker's services simulator injects, per request, per call and per host, and https that
// works only with the root's own certificate authority.

#include "MakerTestClient.h"

#include "mac/Clock.h"
#include "mac/HttpGate.h"
#include "world/Tls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace simmaker::test {
namespace {

// Sends HTTP and HTTPS requests to simulated services that have been told to misbehave, then
// compares what the client received with what the simulator journalled. Faults arrive either in
// the world dictionary given to the fixture or through addFault, and they are matched by service,
// method, host and call number. Tests that stall a reply need a second thread for the blocked
// client, while the main thread waits for the stall and then ends it. Where a journal entry may
// lag behind the client's reply, waitForRequests comes before the journal is read.
const std::string kMetricsUrl = std::string("http://") + kRedirect + "/redir/metrics/fenro/fenrosetup?appid=fenrosetup";

struct FaultCase {
    const char* name;
    mac::Value fault;
    // Compared with ok() of the reply, so it means a complete transfer rather than a mere
    // connection. Truncate has false here with status 200: the status line arrives before the body
    // breaks off.
    bool connected;
    // Stays 0 when the connection ends before a status line, as with Drop.
    long status;
    // The journal's word for the result, which can differ from the fault's Kind: "404" is
    // journalled as NotFound, and a short stall as Update, the outcome of the answer that follows
    // it.
    const char* outcome;
    const char* bodyPiece; // the body holds this, when set
};

class MakerFaultKinds : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MakerFaultKinds, HitTheChosenCallOnly) {
    const FaultCase& c = GetParam();
    // The parameter is const and shared, so the service and call number are added to a copy.
    mac::Value fault = c.fault;
    fault.set("Service", "SoftwareUpdate");
    // The second of three identical calls, so that a sound call on either side shows the fault
    // neither starts early nor lingers.
    fault.set("Call", 2);
    MakerFixture f(mac::Value::dictionary({{"Faults", mac::Value::array({fault})}}));
    const std::string url = std::string("https://") + kUpdate + kUpdatePath;
    const std::string body = softwareRequest("Ktx-Vd52", "1.0");
    FetchReply first = post(url, body);
    FetchReply second = post(url, body);
    FetchReply third = post(url, body);
    for (const FetchReply* fine : {&first, &third}) {
        ASSERT_TRUE(fine->ok()) << fine->error;
        EXPECT_NE(fine->body.find("<ns:DownloadURI>"), std::string::npos);
    }
    EXPECT_EQ(second.ok(), c.connected) << second.error;
    EXPECT_EQ(second.status, c.status);
    if (c.bodyPiece) {
        EXPECT_NE(second.body.find(c.bodyPiece), std::string::npos) << second.body;
    }
    // The client can have its reply before the simulator has journalled the call, so reading at
    // once might find fewer than three entries.
    ASSERT_TRUE(f.maker().waitForRequests(3, std::chrono::seconds(30)));
    auto calls = f.maker().requests("SoftwareUpdate");
    ASSERT_EQ(calls.size(), 3u);
    // Picks the entry by its call number, so the check does not depend on the order in which the
    // journal lists the calls.
    for (const auto& call : calls)
        if (call["Call"].asInteger() == 2) {
            EXPECT_EQ(call["Outcome"].asString(), c.outcome);
        }
}

// The last argument turns a case's name into the end of the test's name. GoogleTest needs these to
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MakerFaultKinds,
    ::testing::Values(
        FaultCase{"Drop", mac::Value::dictionary({{"Kind", "Drop"}}), false, 0, "Drop", nullptr},
        FaultCase{"Truncate", mac::Value::dictionary({{"Kind", "Truncate"}}), false, 200, "Truncate", nullptr},
        FaultCase{"NotFound", mac::Value::dictionary({{"Kind", "404"}}), true, 404, "NotFound", "404 Not Found"},
        FaultCase{"ServerError", mac::Value::dictionary({{"Kind", "ServerError"}}), true, 500, "ServerError",
                  "<faultcode>soapenv:Server</faultcode>"},
        FaultCase{"ServerErrorWithBody", mac::Value::dictionary({{"Kind", "500"}, {"Body", "busy"}}), true, 500,
                  "ServerError", "busy"},
        FaultCase{"OtherStatus", mac::Value::dictionary({{"Kind", "ServerError"}, {"Status", 503}}), true, 503,
                  "ServerError", nullptr},
        FaultCase{"Malformed", mac::Value::dictionary({{"Kind", "Malformed"}}), true, 200, "Malformed",
                  "<ns:GetSoftwareByTypeRequestResponse"},
        FaultCase{"ShortStall", mac::Value::dictionary({{"Kind", "Stall"}, {"StallMs", 5}}), true, 200, "Update",
                  "<ns:DownloadURI>"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(MakerFaults, TruncationAnnouncesMoreThanItSends) {
    MakerFixture f(mac::Value::dictionary(
        {{"Faults", mac::Value::array({mac::Value::dictionary({{"Service", "Download"}, {"Kind", "Truncate"}})})}}));
    FetchReply reply = get(std::string("http://") + kDownload + "/firmware/Tw373-2.1.40.bin");
    // curl reports this when the connection closes before the announced length has arrived. Here
    // 3000 bytes are announced and 1500 sent, and the reply still carries the headers and the half
    // body.
    EXPECT_EQ(reply.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(reply.header("content-length"), "3000");
    EXPECT_EQ(reply.body.size(), 1500u);
}

TEST(MakerFaults, TimesCountFromTheCallAndMethodsCountApart) {
    MakerFixture f;
    // Starts at call 2 and lasts for 2 calls, so it hits calls 2 and 3: the five requests give
    // 200, 404, 404, 200, 200.
    f.maker().addFault(Fault{.service = "Metrics", .call = 2, .times = 2, .kind = FaultKind::NotFound});
    // Naming a method after the service makes the fault count that method's calls alone.
    f.maker().addFault(Fault{.service = "Registration/setAttributes", .call = 1, .kind = FaultKind::ServerError});
    std::vector<long> statuses;
    for (int i = 0; i < 5; ++i)
        statuses.push_back(get(kMetricsUrl).status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 404, 404, 200, 200}));

    // The method's own first call, though it is the service's second.
    const std::string url = std::string("https://") + kServices + kRegistrationPath;
    // Builds the header that names the method being called; its value is the namespace, a slash
    // and the method, in double quotes.
    auto action = [](const char* m) { return std::string("SOAPAction: \"") + kRegistrationNamespace + "/" + m + "\""; };
    const std::string user = "<username>u@x</username>";
    EXPECT_EQ(
        post(url, soapEnvelope("createStubUser", kRegistrationNamespace, user), {action("createStubUser")}).status,
        200);
    const std::string attributes = user + "<clientTypeCode>7D90F3A6B2C1E8D5</clientTypeCode>";
    EXPECT_EQ(
        post(url, soapEnvelope("setAttributes", kRegistrationNamespace, attributes), {action("setAttributes")}).status,
        500);
    // The same request as before, now the method's second call, so the count is the one thing that
    // can explain the change from 500 to 200.
    EXPECT_EQ(
        post(url, soapEnvelope("setAttributes", kRegistrationNamespace, attributes), {action("setAttributes")}).status,
        200);
}

TEST(MakerFaults, AFaultCanHoldForOneHostOnly) {
    MakerFixture f;
    // Gives no service, so the host alone decides. Both requests below ask for the same path and
    // differ in nothing but the host.
    f.maker().addFault(Fault{.host = kSupport, .kind = FaultKind::ServerError});
    EXPECT_EQ(get(std::string("http://") + kSupport + "/support").status, 500);
    EXPECT_EQ(get(std::string("http://") + kWeb + "/support").status, 200);
}

TEST(MakerFaults, AStallLastsForClockTimeAndThenAnswers) {
    // Declared before the fixture and therefore destroyed after it, so the simulator starts and
    // stops while time is virtual.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    MakerFixture f;
    f.maker().addFault(Fault{.service = "Metrics", .call = 1, .kind = FaultKind::Stall, .stallMs = 120000});
    FetchReply reply;
    // The request blocks until the stall ends, so it needs its own thread, leaving this one free
    // to move the clock.
    std::thread client([&] { reply = get(kMetricsUrl); });
    // The clock may move only once the stall has begun. If it moved earlier, the stall would start
    // from the later time and wait for an advance that does not come.
    EXPECT_TRUE(f.maker().waitForStalls(1, std::chrono::seconds(30)));
    EXPECT_TRUE(f.maker().journal().empty()) << "nothing is answered while virtual time stands still";
    mac::Clock::advance(120000);
    // The client thread writes the reply, so it must have finished before the reply is read here.
    client.join();
    ASSERT_TRUE(reply.ok()) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(f.maker().journal().back()["Stalled"].asBool());
}

TEST(MakerFaults, AStallEndsWhenTheClientGivesUp) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    MakerFixture f;
    // This test does not advance the clock, so the stall cannot run out and must end because the
    // client leaves.
    f.maker().addFault(Fault{.service = "Metrics", .call = 1, .kind = FaultKind::Stall, .stallMs = 600000});
    std::atomic<bool> leave{false};
    FetchRequest impatient{kMetricsUrl};
    // The request keeps a pointer to the flag, so the flag must outlive the fetch. It is atomic
    // because this thread sets it while the client thread reads it.
    impatient.abandon = &leave;
    FetchReply reply;
    std::thread client([&] { reply = fetch(impatient); });
    EXPECT_TRUE(f.maker().waitForStalls(1, std::chrono::seconds(30)));
    leave = true;
    client.join();
    EXPECT_EQ(reply.code, CURLE_ABORTED_BY_CALLBACK);
    // The client returns as soon as it gives up, while the simulator has yet to notice and write
    // its entry.
    ASSERT_TRUE(f.maker().waitForRequests(1, std::chrono::seconds(30)));
    // An abandoned stall is journalled under its own name, because no answer followed to give it
    // another outcome.
    EXPECT_EQ(f.maker().journal().front()["Outcome"].asString(), "Stall");
    EXPECT_EQ(get(kMetricsUrl).status, 200) << "the next call is served";
}

TEST(MakerFaults, RefusalStartsAtItsCallAndEndsWhenRemoved) {
    MakerFixture f;
    f.maker().addFault(Fault{.host = kRedirect, .call = 3, .kind = FaultKind::Refuse});
    EXPECT_TRUE(get(kMetricsUrl).ok());
    EXPECT_TRUE(get(kMetricsUrl).ok());
    FetchReply refused = get(kMetricsUrl);
    EXPECT_EQ(refused.code, CURLE_COULDNT_CONNECT) << refused.error;
    // The refusal goes on after its first hit and covers the host's HTTPS port as well as its HTTP
    // one.
    EXPECT_EQ(post(std::string("https://") + kRedirect + kUpdatePath, softwareRequest("Ktx-Vd52", "1")).code,
              CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(get(std::string("http://") + kWeb + "/support").ok()) << "other hosts still answer";
    EXPECT_EQ(f.maker().requests("Metrics").size(), 2u) << "a refused connection never reaches the simulator";
    f.maker().clearFaults();
    EXPECT_TRUE(get(kMetricsUrl).ok());
}

TEST(MakerFaults, HandshakeFaultsSpoilTheCertificate) {
    struct Case {
        FaultKind kind;
        const char* outcome;
    };
    for (const Case c :
         {Case{FaultKind::WrongHost, "WrongHost"}, Case{FaultKind::UntrustedCertificate, "UntrustedCertificate"}}) {
        SCOPED_TRACE(c.outcome);
        // A new simulator per round starts the host's count at 1 again, so the first handshake is
        // the spoiled one both times.
        MakerFixture f;
        f.maker().addFault(Fault{.host = kServices, .call = 1, .kind = c.kind});
        const std::string url = std::string("https://") + kServices + "/client_service/services/registration";
        FetchReply spoiled = get(url);
        EXPECT_EQ(spoiled.code, CURLE_PEER_FAILED_VERIFICATION) << spoiled.error;
        // A 405 is enough here: an HTTP status can come back only after the certificate has been
        // accepted, even though this address does not take GET.
        EXPECT_EQ(get(url).status, 405) << "the second handshake is sound";
        EXPECT_TRUE(get(std::string("https://") + kWeb + "/").ok()) << "another host is not affected";
        // A failed handshake carries no HTTP request, so it is journalled under "TLS" instead of a
        // service. Three handshakes took place, but the two sound ones add no entry there.
        auto spoilt = f.maker().requests("TLS");
        ASSERT_EQ(spoilt.size(), 1u);
        EXPECT_EQ(spoilt[0]["Host"].asString(), kServices);
        EXPECT_EQ(spoilt[0]["Outcome"].asString(), c.outcome);
    }
}

TEST(MakerTls, HttpsWorksOnlyWithTheRootsOwnAuthority) {
    MakerFixture f;
    const std::string url = std::string("https://") + kWeb + "/support";
    // Shows that the address works with the untouched trust store, so the failures below come from
    // changing the store.
    ASSERT_TRUE(get(url).ok());
    // Another authority in the trust store: the simulator's certificate no longer verifies.
    const auto stranger = sim::tls::makeAuthority("Some other root");
    {
        // Truncating replaces the root's own authority instead of adding a second one. The inner
        // block closes the file, so the new contents are written out before the next request reads
        // them.
        std::ofstream store(mac::HttpGate::trustStore(), std::ios::trunc);
        store << stranger.certificatePem;
    }
    EXPECT_EQ(get(url).code, CURLE_PEER_FAILED_VERIFICATION);
    std::filesystem::remove(mac::HttpGate::trustStore());
    // Accepts any curl error, since a missing store need not fail in the same way as one with the
    // wrong authority.
    EXPECT_NE(get(url).code, CURLE_OK) << "no trust store, no https";
    // Plain HTTP uses no certificate, so its success shows that the simulator is still running and
    // that trust alone was lost.
    EXPECT_TRUE(get(std::string("http://") + kWeb + "/support").ok());
}

} // namespace
} // namespace simmaker::test
