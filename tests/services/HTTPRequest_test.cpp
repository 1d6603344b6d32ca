// HTTPRequest in virtual time: the slices, the deadline and the cancel source run on the clock seam,
// so a three-second time-out costs no real time and ends at exactly its virtual moment.

#include "services/HTTPRequest.h"

#include "mac/url/UrlTestSupport.h"
#include "support/AppLog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using mac::Clock;
using testsupport::CannedReply;
using namespace std::chrono_literals;

// Adds a request builder, a body reader and a log capture to the base fixture, whose server_,
// start_ and elapsed() the tests use. A reply has to be queued on server_ before send() is called,
// because send() returns only once the transfer has ended.
class HTTPRequestTest : public urltest::UrlLoadingTest {
protected:
    // A timeout of 0 means setTimeout() is not called at all, so the request keeps its own
    // default. WithoutATimeOutThePlatformEndsTheTransfer depends on that.
    std::shared_ptr<HTTPRequest> make(const std::string& path, double timeout = 0) {
        auto request = HTTPRequest::request();
        request->setURL(server_.url(path));
        if (timeout > 0)
            request->setTimeout(timeout);
        return request;
    }
    // A missing body becomes "(none)", which keeps it apart from a body that is present but empty.
    // No canned reply may therefore use "(none)" as its real text.
    static std::string text(const std::shared_ptr<HTTPRequest>& request) {
        const std::optional<mac::Data>& body = request->response();
        return body ? std::string(body->begin(), body->end()) : std::string("(none)");
    }

    testsupport::AppLog log_;
};

// setCancelSource() accepts this type because it has a cancel() returning bool. The answer can be
// changed after registration, since the request holds the same shared object.
struct Answers {
    bool answer = false;
    bool cancel() { return answer; }
};
// The counterpart without cancel(): passing it still compiles, and the refusal comes at run time
// as a false return.
struct NoCancel {
    int value = 0;
};

// send() reports whether an answer arrived, not whether the status was good, so 404 and 500 also
// return true. A caller can't use the result to detect an HTTP error. The last case shows that a
// reply without a body leaves response() at nullopt.
TEST_F(HTTPRequestTest, AnswersOfEveryStatusAreSuccessfulSends) {
    struct Case {
        CannedReply reply;
        std::string body;
    };
    const Case cases[] = {
        {CannedReply::make(200, "<ok/>"), "<ok/>"},
        {CannedReply::make(404, "not found page", "text/html"), "not found page"},
        {CannedReply::make(500, "server error page", "text/html"), "server error page"},
        {CannedReply::make(200), "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.status);
        server_.enqueue(c.reply);
        auto request = make("/metrics?a=1");
        EXPECT_TRUE(request->send());
        EXPECT_EQ(text(request), c.body);
        // The server keeps its requests across the loop, so back() is the one just sent. It is a
        // GET because setPost() was not called.
        EXPECT_EQ(server_.requests().back().method, "GET");
    }
    EXPECT_TRUE(log_.contains("[Info] HTTPRequest::send() success!"));
}

TEST_F(HTTPRequestTest, AnAnswerOverTheCapIsCutAndFailsTheSend) {
    const std::string big(300 * 1024, 'b');
    // The body is 307200 bytes. A cap of 1024 cuts it, a cap of exactly 307200 does not, and a cap
    // of 0 means no limit.
    for (const std::size_t cap : {std::size_t{1024}, big.size(), std::size_t{0}}) {
        SCOPED_TRACE(cap);
        server_.enqueue(CannedReply::make(200, big));
        auto request = make("/page");
        request->setMaxResponseBytes(cap);
        const bool cut = cap > 0 && cap < big.size();
        EXPECT_EQ(request->send(), !cut);
        // A cut answer is kept although send() fails: response() then holds exactly the first cap
        // bytes, here 1024, and callers must look at the result of send() to know it is
        // incomplete.
        EXPECT_EQ(text(request).size(), cut ? cap : big.size());
    }
    EXPECT_TRUE(log_.contains("HTTPRequest::send() answer longer than 1024 bytes, cut short"));
}

TEST_F(HTTPRequestTest, RedirectedPostStaysAPostUnlessRedirectsAreRefused) {
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        // Each pass has a server of its own, so requestCount() starts at zero and the indexes
        // below refer to this pass. When redirects are refused, the echo reply is left in the
        // queue and must not reach another request.
        testsupport::CannedHttpServer server;
        server.enqueue(CannedReply::redirect(302, "/moved", "redirect body"));
        server.enqueue(CannedReply::echoed());
        auto request = HTTPRequest::request();
        request->setURL(server.url("/update"));
        request->setPost(true);
        request->setRequestData(urltest::bytes("<soap/>"));
        request->setAllowRedirect(allow);
        // True in both passes: a refused redirect counts as an ordinary answer, and its own body
        // becomes the response.
        EXPECT_TRUE(request->send());
        if (allow) {
            EXPECT_EQ(text(request), "<soap/>");
            // This has to be an ASSERT, since the next lines read element 1 and would run past the
            // end if the redirect had not been followed.
            ASSERT_EQ(server.requestCount(), 2u);
            EXPECT_EQ(server.requests()[1].method, "POST");
            EXPECT_EQ(server.requests()[1].body, "<soap/>");
        } else {
            EXPECT_EQ(text(request), "redirect body");
            EXPECT_EQ(server.requestCount(), 1u);
        }
        EXPECT_EQ(server.requests()[0].method, "POST");
        EXPECT_EQ(server.requests()[0].body, "<soap/>");
    }
}

TEST_F(HTTPRequestTest, StalledServerTimesOutAtTheDeadline) {
    server_.setDefaultReply(CannedReply::stalled());
    auto request = make("/metrics", 3.0);
    EXPECT_FALSE(request->send());
    // The send may not end before the full 3000 virtual milliseconds, and may overrun them by at
    // most 100.
    EXPECT_GE(elapsed(), 3'000u);
    EXPECT_LE(elapsed(), 3'100u);
    EXPECT_TRUE(log_.contains("[Info] HTTPRequest::send() timed out after 3.000000 seconds"));
    EXPECT_FALSE(log_.contains("success!"));
}

TEST_F(HTTPRequestTest, WithoutATimeOutThePlatformEndsTheTransfer) {
    // A slow answer is waited for; a stalled server is left to the platform's own time-out.
    server_.enqueue(CannedReply::make(200, "late", "text/plain").after(300ms));
    auto slow = make("/");
    EXPECT_TRUE(slow->send());
    EXPECT_EQ(text(slow), "late");
    // The 300 ms delay passes in real time only, so the virtual clock has moved by one slice when
    // the answer is noticed.
    EXPECT_EQ(elapsed(), HTTPRequest::kSliceMs);

    server_.enqueue(CannedReply::stalled());
    // The first send has already moved the clock, so the second is measured from here and not with
    // elapsed(), which counts from the start of the test.
    const std::uint64_t before = Clock::monotonicMs();
    EXPECT_FALSE(make("/")->send());
    EXPECT_GE(Clock::monotonicMs() - before, 60'000u);
    EXPECT_LE(Clock::monotonicMs() - before, 60'100u);
    EXPECT_FALSE(log_.contains("timed out after"));
}

TEST_F(HTTPRequestTest, SlowServerIsWaitedForPastTheTimeOut) {
    // The answer takes longer in real time than the time-out allows in virtual time; while it is on
    // its way the clock stands still.
    server_.enqueue(CannedReply::make(200, "worth the wait", "text/plain").after(400ms));
    auto request = make("/", 0.1);
    EXPECT_TRUE(request->send());
    EXPECT_EQ(text(request), "worth the wait");
}

TEST_F(HTTPRequestTest, CancelSource) {
    auto request = make("/");
    // Refused sources come first: one whose type lacks cancel(), then a null pointer of a type
    // that has it.
    EXPECT_FALSE(request->setCancelSource(std::make_shared<NoCancel>()));
    EXPECT_FALSE(request->setCancelSource(std::shared_ptr<Answers>()));
    auto source = std::make_shared<Answers>();
    EXPECT_TRUE(request->setCancelSource(source));
    EXPECT_FALSE(request->setCancelSource(std::make_shared<NoCancel>())); // the earlier source stays

    server_.setDefaultReply(CannedReply::stalled());
    // Set only after registration, so the test also shows that the source is asked during send()
    // and not when it is handed over.
    source->answer = true;
    EXPECT_FALSE(request->send());
    EXPECT_EQ(elapsed(), HTTPRequest::kSliceMs); // after the first slice
    EXPECT_TRUE(log_.contains("[Info] HTTPRequest::send() cancelled"));
}

TEST_F(HTTPRequestTest, UrlThatIsNoUrlFails) {
    for (const char* url : {"", "not a url", "http://10.0.0.1/off-loopback"}) {
        SCOPED_TRACE(url);
        auto request = HTTPRequest::request();
        request->setURL(url);
        EXPECT_FALSE(request->send());
        // A failed send leaves no response at all, rather than an empty one.
        EXPECT_EQ(request->response(), std::nullopt);
    }
}

TEST_F(HTTPRequestTest, SeveralAtOnceOnTheirOwnThreads) {
    // Senders on background threads, as the update checks and the metrics sender are: half the
    // servers answer slowly, half stall, every sender has its own time-out. The clock is held until
    // every request has reached its server, so they all start at the same virtual moment.
    constexpr int kSenders = 6;
    struct Result {
        bool ok = false;
        std::string body;
        std::uint64_t endedAt = 0;
    };
    // Sized before the threads start: each sender writes only its own element, so no lock is
    // needed and nothing is reallocated under them.
    std::vector<Result> results(kSenders);
    // Replies are handed out in order of arrival, which the threads race for. Sender 0 may well
    // get a stalled reply, so the checks at the end go by ok and not by whether i is even.
    for (int i = 0; i < kSenders; ++i)
        server_.enqueue(i % 2 == 0 ? CannedReply::make(200, "answer", "text/plain").after(150ms)
                                   : CannedReply::stalled());
    std::condition_variable unused;
    mac::ClockAlarm holdStart(unused);
    holdStart.arm(Clock::monotonicMs());
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.emplace_back([&, i] {
            // Busy (holding the clock) except while it waits in its run loop.
            std::condition_variable idle;
            // Still armed when the result is stored, so the clock can't move on between the return
            // of send() and the reading of endedAt.
            mac::ClockAlarm busy(idle);
            busy.arm(Clock::monotonicMs());
            auto request = HTTPRequest::request();
            request->setURL(server_.url("/"));
            request->setTimeout(1.0 + i);
            const bool ok = request->send();
            results[i] = Result{ok, text(request), Clock::monotonicMs()};
        });
    ASSERT_TRUE(urltest::serveUntil(
        [&] { return server_.requestCount() == kSenders && server_.stallingCount() == kSenders / 2; }));
    // Released only after all six requests have arrived. Any earlier, a late sender would start at
    // a later virtual moment and the exact comparisons below would fail.
    holdStart.disarm();
    for (std::thread& sender : senders)
        sender.join();

    int answered = 0;
    for (int i = 0; i < kSenders; ++i) {
        SCOPED_TRACE(i);
        if (results[i].ok) {
            ++answered;
            EXPECT_EQ(results[i].body, "answer");
            EXPECT_EQ(results[i].endedAt, start_ + HTTPRequest::kSliceMs);
        } else {
            // Sender i was given 1.0 + i seconds, so sender 3, if stalled, ends exactly 4000 ms
            // after the start. Time-outs running side by side must not delay each other.
            EXPECT_EQ(results[i].endedAt, start_ + 1'000u * (1 + i));
        }
    }
    EXPECT_EQ(answered, kSenders / 2);
}

} // namespace
