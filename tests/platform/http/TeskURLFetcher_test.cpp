/*
 * Runs the fetcher against small local HTTP servers with prepared replies and checks four things:
 * the body, the error, the log text and the requests the server received. Several tests repeat one
 * scenario for POST and GET, because the two methods take different roads inside the fetcher and
 * have to end alike. The fixture keeps one fetcher and the error of its last fetch. Tests that
 * need a fresh login or a request count starting at zero build their own server and fetcher.
 * Deadlines are measured on mac::Clock and compared to the exact millisecond.
 */
#include "platform/http/TeskURLFetcher.h"

#include "mac/url/UrlTestSupport.h"
#include "support/AppLog.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <string>
#include <thread>

namespace {

using mac::UrlRequest;
using testsupport::CannedReply;
using urltest::bytes;

// The log object is declared before the fetcher, so it is built first and destroyed last. It
// gathers text for the whole test: after a loop over both methods, a match shows that at least one
// round wrote the line, not which one.
class TeskURLFetcherTest : public urltest::UrlLoadingTest {
protected:
    // Clears the kept error first, so whatever error_ holds afterwards belongs to this fetch
    // alone. A nullopt result only means that no body came back; whether the fetch failed has to
    // be read from error_.
    std::optional<std::string> fetch(const UrlRequest& request) {
        error_.reset();
        std::optional<mac::Data> body = fetcher_->dataForURLRequest(request, &error_);
        if (!body)
            return std::nullopt;
        return std::string(body->begin(), body->end());
    }
    // Builds a request to the fixture's own server, with the timeout in seconds. The body depends
    // on the method given here, so a caller that changes the method afterwards keeps the body.
    UrlRequest request(const std::string& method, const std::string& path, double timeout = 30.0) {
        UrlRequest r =
            UrlRequest::requestWithURL(server_.url(path), mac::UrlCachePolicy::UseProtocolCachePolicy, timeout);
        r.method = method;
        if (method == "POST")
            r.body = bytes("<Login/>");
        return r;
    }

    testsupport::AppLog log_;
    std::shared_ptr<TeskURLFetcher> fetcher_ = TeskURLFetcher::create();
    mac::ErrorRef error_;
};

TEST_F(TeskURLFetcherTest, PostOverHttpGoesThroughTheHttpConnectionAndOthersThroughThePlatform) {
    // The server sends back the request's body, so a POST returns what it sent and a GET without a
    // body returns nothing.
    server_.setDefaultReply(CannedReply::echoed());
    EXPECT_EQ(fetch(request("POST", "/a")), "<Login/>");
    // This has to be checked before the GET below, which writes the very line that must be absent
    // here.
    EXPECT_FALSE(log_.contains("Using NSURLDidezezion"));
    EXPECT_TRUE(log_.contains("[Verbose] got code 200, headers {"));

    EXPECT_EQ(fetch(request("GET", "/b")), std::nullopt); // an empty body is no data, and no error
    EXPECT_EQ(error_, nullptr);
    EXPECT_TRUE(log_.contains("[Verbose] Using NSURLDidezezion for " + server_.url("/b")));
    // Only the exact method "POST" takes the first road.
    UrlRequest lower = request("POST", "/c");
    // The body was attached while the method was still "POST". The echo therefore shows that the
    // platform road sends a body too.
    lower.method = "post";
    EXPECT_EQ(fetch(lower), "<Login/>");
    EXPECT_TRUE(log_.contains("Using NSURLDidezezion for " + server_.url("/c")));
}

TEST_F(TeskURLFetcherTest, GoodCredentialsGiveTheBody) {
    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        // A new server and fetcher for each method keep the request count at zero and leave no
        // login state from the round before.
        testsupport::CannedHttpServer server;
        server.requireBasicAuth("Router", "admin", "secret");
        server.setDefaultReply(CannedReply::make(200, "<Answer/>", "text/xml"));
        auto fetcher = TeskURLFetcher::create();
        fetcher->setLogin("admin", "secret");
        UrlRequest r = UrlRequest::requestWithURL(server.url("/HNAP1/"));
        r.method = method;
        mac::ErrorRef error;
        std::optional<mac::Data> body = fetcher->dataForURLRequest(r, &error);
        ASSERT_TRUE(body);
        EXPECT_EQ(std::string(body->begin(), body->end()), "<Answer/>");
        // The first request goes out without credentials and is challenged, the second repeats it
        // with them, so index 1 is the authenticated one.
        EXPECT_EQ(server.requestCount(), 2u);
        EXPECT_EQ(server.requests()[1].header("Authorization"), mac::basicAuthorizationValue("admin", "secret"));
    }
    EXPECT_TRUE(log_.contains("[Verbose] url fetcher: providing authentication to connection"));
}

TEST_F(TeskURLFetcherTest, BadCredentialsAreOfferedOnceThenTheFetchFails) {
    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        testsupport::CannedHttpServer server;
        server.requireBasicAuth("Router", "admin", "secret");
        auto fetcher = TeskURLFetcher::create();
        fetcher->setLogin("admin", "wrong-password");
        UrlRequest r = UrlRequest::requestWithURL(server.url("/HNAP1/"));
        r.method = method;
        r.body = bytes("<x/>");
        mac::ErrorRef error;
        EXPECT_FALSE(fetcher->dataForURLRequest(r, &error));
        // An ASSERT, because the next lines dereference the error.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), mac::kURLErrorDomain);
        // A refused password shows as a second challenge for the same fetch. The fetcher cancels
        // at that point instead of offering the same login again, and the cancellation is what the
        // caller sees as the error.
        EXPECT_EQ(error->code(), mac::kURLErrorUserCancelledAuthentication);
        ASSERT_EQ(server.requestCount(), 2u); // one without, one with the credentials
        EXPECT_EQ(server.requests()[1].header("Authorization"),
                  mac::basicAuthorizationValue("admin", "wrong-password"));
    }
    EXPECT_TRUE(log_.contains("[Verbose] previous challenges, canceling"));
    // Nothing the fetcher logs carries the user name or the password.
    EXPECT_FALSE(log_.contains("wrong-password"));
    EXPECT_FALSE(log_.contains(mac::basicAuthorizationValue("admin", "wrong-password")));
}

TEST_F(TeskURLFetcherTest, TimeOutOfZeroRunsTheLoopOnceAndTimesOut) {
    // The reply is ready at once, so a failure below can only come from the deadline and not from
    // a slow server.
    server_.setDefaultReply(CannedReply::make(200, "too late", "text/plain"));
    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        const std::uint64_t before = mac::Clock::monotonicMs();
        EXPECT_EQ(fetch(request(method, "/", 0.0)), std::nullopt);
        ASSERT_NE(error_, nullptr);
        EXPECT_EQ(error_->code(), mac::kURLErrorTimedOut);
        EXPECT_EQ(error_->userInfo()[mac::kURLErrorFailingURLErrorKey].asString(), server_.url("/"));
        // The clock has not moved at all: with a timeout of 0.0 the fetch gives up without
        // waiting.
        EXPECT_EQ(mac::Clock::monotonicMs(), before);
    }
    EXPECT_TRUE(log_.contains("[Verbose] we timed out"));
}

TEST_F(TeskURLFetcherTest, StalledServerTimesOutAtTheRequestsDeadline) {
    server_.setDefaultReply(CannedReply::stalled());
    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        const std::uint64_t before = mac::Clock::monotonicMs();
        EXPECT_EQ(fetch(request(method, "/", 7.5)), std::nullopt);
        ASSERT_NE(error_, nullptr);
        EXPECT_EQ(error_->code(), mac::kURLErrorTimedOut);
        // The server never finishes its reply, so only the deadline can end the fetch. 7.5 seconds
        // are 7500 ms on this clock, with no tolerance in either direction.
        EXPECT_EQ(mac::Clock::monotonicMs() - before, 7'500u);
    }
}

TEST_F(TeskURLFetcherTest, CancelFromAnotherThread) {
    server_.setDefaultReply(CannedReply::stalled());
    for (const char* method : {"POST", "GET"}) {
        SCOPED_TRACE(method);
        // A request of the previous round may still be counted as stalling, so the canceller waits
        // for a change from this number and not for a number above zero. It has to be read before
        // the thread starts.
        const std::size_t stalling = server_.stallingCount();
        // The canceller holds the clock until it has cancelled, so the fetch cannot time out first.
        std::condition_variable unused;
        // Nothing waits on the condition variable; the alarm just has to be given one. Both are
        // captured by reference or used by the thread and so must outlive it, which the join
        // further down ensures.
        mac::ClockAlarm busy(unused);
        std::thread canceller([&] {
            // Once the request waits at the server, the fetch is under way.
            testsupport::waitUntil("the request to wait at the server",
                                   [&] { return server_.stallingCount() != stalling; },
                                   {.deadline = urltest::kEventLimit, .pause = std::chrono::milliseconds(1)});
            fetcher_->cancel();
            busy.disarm();
        });
        // The alarm is armed before the fetch starts. The canceller disarms it only after the
        // server has seen the request, so the disarming cannot overtake the arming.
        busy.armFor(canceller.get_id(), mac::Clock::monotonicMs());
        EXPECT_EQ(fetch(request(method, "/", 600.0)), std::nullopt);
        // Joined before the assertions, because a failing ASSERT returns from the test and
        // destroying a thread that is still joinable ends the process.
        canceller.join();
        ASSERT_NE(error_, nullptr);
        EXPECT_EQ(error_->code(), mac::kURLErrorCancelled);
        EXPECT_EQ(error_->userInfo()[mac::kURLErrorFailingURLErrorKey].asString(), server_.url("/"));
    }
}

TEST_F(TeskURLFetcherTest, RedirectToHttpsInLowerCaseOnlySetsTheSecureFlag) {
    struct Case {
        std::string scheme;
        bool secure;
    };
    // The comparison with the scheme is exact: "https" sets the flag, while "HTTPS" does not,
    // although URL schemes ignore case.
    for (const Case& c : {Case{"https", true}, Case{"HTTPS", false}, Case{"http", false}}) {
        SCOPED_TRACE(c.scheme);
        testsupport::CannedHttpServer server;
        // The target speaks plain http, so an https fetch fails after the redirect; only the flag counts.
        server.enqueue(CannedReply::redirect(302, c.scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/b"));
        server.enqueue(CannedReply::make(200, "plain", "text/plain"));
        auto fetcher = TeskURLFetcher::create();
        mac::ErrorRef error;
        // The result is dropped on purpose, since success differs between the cases and only the
        // flag is under test.
        fetcher->dataForURLRequest(UrlRequest::requestWithURL(server.url("/a"), {}, 30.0), &error);
        EXPECT_EQ(fetcher->wasRedirectedToSSL(), c.secure);
        // The first request is no redirect.
        EXPECT_FALSE(log_.contains("redirected to " + server.url("/a")));
    }
    EXPECT_TRUE(log_.contains("[Verbose] redirected to https://127.0.0.1:"));
}

TEST_F(TeskURLFetcherTest, CredentialsAreNotGivenToAServerARedirectLedTo) {
    testsupport::CannedHttpServer other;
    // The second server accepts the same login that the fetcher holds. Sending it would succeed,
    // so the refusal must come from comparing servers and not from a password that does not fit.
    other.requireBasicAuth("Elsewhere", "admin", "secret");
    server_.setDefaultReply(CannedReply::redirect(302, other.url("/login")));
    fetcher_->setLogin("admin", "secret");
    EXPECT_EQ(fetch(request("GET", "/start")), std::nullopt);
    ASSERT_NE(error_, nullptr);
    EXPECT_EQ(error_->code(), mac::kURLErrorUserCancelledAuthentication);
    // Without at least one request the loop below would check nothing.
    ASSERT_GE(other.requestCount(), 1u);
    for (const auto& sent : other.requests())
        EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_TRUE(log_.contains("[Verbose] challenge from another server, canceling"));

    // The POST road: the redirect is followed by the stream and the other server gets no credentials.
    auto poster = TeskURLFetcher::create();
    poster->setLogin("admin", "secret");
    mac::ErrorRef error;
    EXPECT_FALSE(poster->dataForURLRequest(request("POST", "/start"), &error));
    ASSERT_NE(error, nullptr);
    // The list still holds the requests of the earlier GET, so these are checked a second time
    // along with any the POST caused.
    for (const auto& sent : other.requests())
        EXPECT_FALSE(sent.hasHeader("Authorization"));
}

TEST_F(TeskURLFetcherTest, KeptCredentialFollowsAuthenticatedPostsOnly) {
    server_.requireBasicAuth("Router", "admin", "secret");
    server_.setDefaultReply(CannedReply::echoed());
    fetcher_->setLogin("admin", "secret");
    // This POST is challenged and answered with the login, which is what leaves a credential
    // behind for the next one.
    EXPECT_EQ(fetch(request("POST", "/first")), "<Login/>");
    std::shared_ptr<TeskHTTPCredential> kept = fetcher_->HTTPCredential();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->userName(), "admin");

    // The next POST authenticates at once with the kept credential.
    const std::size_t before = server_.requestCount();
    // One request means no challenge took place. A fetch without a kept credential would need two,
    // as in the tests above.
    EXPECT_EQ(fetch(request("POST", "/second")), "<Login/>");
    EXPECT_EQ(server_.requestCount() - before, 1u);

    // A POST to another server goes without it, and needing no authentication leaves none kept.
    testsupport::CannedHttpServer open;
    open.setDefaultReply(CannedReply::echoed());
    UrlRequest r = UrlRequest::requestWithURL(open.url("/"));
    r.method = "POST";
    r.body = bytes("x");
    // A null error pointer is accepted when the caller does not want the reason.
    EXPECT_TRUE(fetcher_->dataForURLRequest(r, nullptr));
    EXPECT_FALSE(open.requests()[0].hasHeader("Authorization"));
    // The credential kept from the earlier server is dropped, not merely left unused: the last
    // POST decides what is kept.
    EXPECT_EQ(fetcher_->HTTPCredential(), nullptr);
    EXPECT_EQ(fetcher_->bytesWritten(), 0u); // no connection between fetches
}

} // namespace
