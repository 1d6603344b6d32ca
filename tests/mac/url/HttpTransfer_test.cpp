// Transfers in virtual time: a peer that is answering holds the clock, so no deadline passes while
// the answer is on its way however slowly the server runs; a stalled peer lets the clock run to the
// client's deadline at once. Timings are asserted in virtual time only, so a loaded machine changes
// nothing but how long the tests take.

#include "mac/url/HttpTransfer.h"

#include "mac/ProgramThreads.h"
#include "mac/url/LoopbackStall.h"
#include "mac/url/UrlConnection.h"
#include "mac/url/UrlTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using mac::Clock;
using mac::UrlConnection;
using mac::UrlRequest;
using testsupport::CannedReply;
using urltest::RecordingDelegate;
using urltest::serveUntil;
using namespace std::chrono_literals;

class HttpTransferTest : public urltest::UrlLoadingTest {
protected:
    std::shared_ptr<RecordingDelegate> start(const UrlRequest& request) {
        auto delegate = std::make_shared<RecordingDelegate>();
        connection_ = UrlConnection::connectionWithRequest(request, delegate);
        return delegate;
    }
    static UrlRequest withTimeout(const std::string& url, double seconds) {
        return UrlRequest::requestWithURL(url, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData, seconds);
    }

    std::shared_ptr<UrlConnection> connection_;
};

// A thread that wants to move the clock far ahead while the transfer runs.
class Sleeper {
public:
    explicit Sleeper(std::uint64_t ms)
        : thread_([this, ms] {
              Clock::sleepMs(ms);
              wokeAt_ = Clock::monotonicMs();
          }) {}
    ~Sleeper() {
        if (thread_.joinable())
            thread_.join();
    }
    std::uint64_t wokeAt() {
        thread_.join();
        return wokeAt_;
    }

private:
    std::atomic<std::uint64_t> wokeAt_{0};
    std::thread thread_;
};

TEST_F(HttpTransferTest, AnsweringPeerHoldsTheClockPastItsOwnTimeout) {
    // The server takes real time to answer, far longer than the one second the request allows
    // without data, while another thread sleeps ten seconds of virtual time.
    server_.enqueue(CannedReply::make(200, "slow but sure", "text/plain").after(300ms));
    auto delegate = start(withTimeout(server_.url("/"), 1.0));
    Sleeper sleeper(10'000);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    EXPECT_TRUE(delegate->finished);
    EXPECT_EQ(delegate->text(), "slow but sure");
    EXPECT_EQ(delegate->endedAtMs, start_);
    EXPECT_EQ(sleeper.wokeAt(), start_ + 10'000);
}

TEST_F(HttpTransferTest, BodyThatTricklesInHoldsTheClock) {
    CannedReply reply = CannedReply::make(200, {}, "text/plain").after(150ms);
    reply.chunks = {"one ", "two ", "three ", "four"};
    server_.enqueue(reply);
    auto delegate = start(withTimeout(server_.url("/"), 0.1));
    Sleeper sleeper(5'000);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->text(), "one two three four");
    EXPECT_EQ(delegate->endedAtMs, start_);
}

TEST_F(HttpTransferTest, StalledPeerLetsTheClockRunToTheDeadline) {
    server_.enqueue(CannedReply::stalled());
    auto delegate = start(withTimeout(server_.url("/"), 2.0));
    Sleeper sleeper(10'000);
    ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
    ASSERT_TRUE(delegate->failed);
    EXPECT_EQ(delegate->error->code(), mac::kURLErrorTimedOut);
    EXPECT_EQ(delegate->endedAtMs, start_ + 2'000);
    EXPECT_EQ(sleeper.wokeAt(), start_ + 10'000);
}

TEST_F(HttpTransferTest, AStallWithAnAnnouncedEndStopsTheClockThereUntilThePeerAnswers) {
    // The peer sees its stall end only when it next looks at the clock; a client that ran the clock on
    // to its own deadline meanwhile would time out instead of getting the answer.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CannedReply reply = CannedReply::make(200, "late");
        reply.stallClockMs = 3'000;
        server_.enqueue(reply);
        const std::uint64_t startedAt = Clock::monotonicMs();
        auto delegate = start(withTimeout(server_.url("/"), 60.0));
        Sleeper sleeper(100'000);
        ASSERT_TRUE(serveUntil([&] { return delegate->ended(); }));
        ASSERT_FALSE(delegate->failed);
        EXPECT_EQ(delegate->text(), "late");
        EXPECT_EQ(delegate->endedAtMs, startedAt + 3'000);
    }
}

TEST_F(HttpTransferTest, SynchronousSendSleepsToTheTimeoutOfAStalledPeer) {
    server_.enqueue(CannedReply::stalled());
    mac::ErrorRef error;
    EXPECT_FALSE(UrlConnection::sendSynchronousRequest(withTimeout(server_.url("/"), 3.0), nullptr, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), mac::kURLErrorTimedOut);
    EXPECT_EQ(elapsed(), 3'000u);
}

TEST_F(HttpTransferTest, PeerThatNeverReadsCountsAsStalledAfterItsGracePeriod) {
    // A listening socket nobody accepts from: the connection is made by the kernel, and no answer and
    // no announcement ever come. Costs the grace period of real time.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    mac::ErrorRef error;
    EXPECT_FALSE(UrlConnection::sendSynchronousRequest(withTimeout(url, 30.0), nullptr, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), mac::kURLErrorTimedOut);
    EXPECT_EQ(elapsed(), 30'000u);
    ::close(listener);
}

TEST_F(HttpTransferTest, SeveralAtOnceEachEndAtItsOwnTime) {
    // Half the peers answer slowly, half stall; every sender has its own time-out. The clock is held
    // until every request has reached the server, so all of them start at the same virtual moment.
    constexpr int kSenders = 8;
    struct Result {
        bool ok = false;
        std::int64_t code = 0;
        std::uint64_t endedAt = 0;
    };
    std::vector<Result> results(kSenders);
    std::condition_variable unused;
    mac::ClockAlarm holdStart(unused);
    holdStart.arm(Clock::monotonicMs());
    for (int i = 0; i < kSenders; ++i)
        server_.enqueue(i % 2 == 0 ? CannedReply::make(200, "answer", "text/plain").after(100ms)
                                   : CannedReply::stalled());
    // Replies are handed out in arrival order, so each sender learns which kind it got from the body.
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i)
        senders.emplace_back([&, i] {
            // Busy from here (the clock waits for this thread) except while it waits for its answer.
            std::condition_variable idle;
            mac::ClockAlarm busy(idle);
            busy.arm(Clock::monotonicMs());
            mac::ErrorRef error;
            std::optional<mac::Data> body =
                UrlConnection::sendSynchronousRequest(withTimeout(server_.url("/"), 1.0 + i), nullptr, &error);
            results[i] = Result{body.has_value(), error ? error->code() : 0, Clock::monotonicMs()};
        });
    ASSERT_TRUE(serveUntil([&] { return server_.requestCount() == kSenders && server_.stallingCount() == 4; }));
    holdStart.disarm();
    for (std::thread& sender : senders)
        sender.join();

    int answered = 0;
    for (int i = 0; i < kSenders; ++i) {
        SCOPED_TRACE(i);
        if (results[i].ok) {
            ++answered;
            EXPECT_EQ(results[i].endedAt, start_);
        } else {
            EXPECT_EQ(results[i].code, mac::kURLErrorTimedOut);
            EXPECT_EQ(results[i].endedAt, start_ + 1'000u * (1 + i));
        }
    }
    EXPECT_EQ(answered, kSenders / 2);
}

// The end of a thread after its work: its thread-local destructors, where a TLS library frees the state
// it keeps for the thread. The test holds the end half-way (begun, not finished) until it lets it go.
class ThreadEnd {
public:
    // Called on the thread whose end this is: its end waits here once begun.
    static void watch(const std::shared_ptr<ThreadEnd>& end) {
        struct Mark {
            std::shared_ptr<ThreadEnd> end;
            ~Mark() {
                if (end)
                    end->reached();
            }
        };
        static thread_local Mark mark;
        mark.end = end;
    }
    bool waitBegun() {
        std::unique_lock<std::mutex> g(lock_);
        return wake_.wait_for(g, urltest::kEventLimit, [this] { return begun_; });
    }
    void letFinish() {
        std::lock_guard<std::mutex> g(lock_);
        mayFinish_ = true;
        wake_.notify_all();
    }
    bool finished() {
        std::lock_guard<std::mutex> g(lock_);
        return finished_;
    }
    long threadId() {
        std::lock_guard<std::mutex> g(lock_);
        return threadId_;
    }

private:
    void reached() {
        std::unique_lock<std::mutex> g(lock_);
        begun_ = true;
        threadId_ = ::syscall(SYS_gettid);
        wake_.notify_all();
        wake_.wait(g, [this] { return mayFinish_; });
        finished_ = true;
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool begun_ = false, mayFinish_ = false, finished_ = false;
    long threadId_ = 0;
};

// A client that keeps its transfer until the transfer tells it the end, and lets it go there, on the
// transfer thread: the thread's own reference is then the last.
class LettingGoClient : public mac::HttpTransferClient {
public:
    explicit LettingGoClient(std::shared_ptr<ThreadEnd> end) : end_(std::move(end)) {}
    std::mutex lock;
    std::shared_ptr<mac::HttpTransfer> transfer; // under lock
    std::atomic<bool> told{false}, succeeded{false};

    std::optional<mac::HttpExchange> transferReceivedHead(mac::HttpTransfer&, const mac::HttpResponseHead&) override {
        return std::nullopt;
    }
    bool transferReceivedData(mac::HttpTransfer&, const char*, std::size_t) override { return true; }
    void transferFinished(mac::HttpTransfer&, const mac::HttpTransferError* error) override {
        ThreadEnd::watch(end_);
        std::lock_guard<std::mutex> g(lock);
        succeeded = error == nullptr;
        told = true;
        transfer.reset();
    }

private:
    std::shared_ptr<ThreadEnd> end_;
};

mac::HttpExchange exchangeFor(const std::string& url) {
    mac::HttpExchange exchange;
    exchange.url = url;
    return exchange;
}

// A transfer thread that drops the last reference to its transfer is still the program's: the program
// joins it, so its end (the thread-local state it frees) is over before the program goes on to exit.
// Once such a thread detached itself, and a program that ended at that moment left the TLS library's
// state of the thread behind (a leak report at the exit, once in a while).
TEST_F(HttpTransferTest, AThreadThatLetsItsTransferGoIsJoinedBeforeTheExit) {
    server_.enqueue(CannedReply::make(200, "done", "text/plain"));
    auto end = std::make_shared<ThreadEnd>();
    auto client = std::make_shared<LettingGoClient>(end);
    {
        // The transfer's end waits until the client holds the transfer.
        std::lock_guard<std::mutex> g(client->lock);
        client->transfer = mac::HttpTransfer::start(exchangeFor(server_.url("/")), client);
    }
    ASSERT_TRUE(end->waitBegun());
    EXPECT_TRUE(client->succeeded);
    {
        std::lock_guard<std::mutex> g(client->lock);
        EXPECT_EQ(client->transfer, nullptr);
    }
    end->letFinish();
    // What the exit does: every thread of the program is joined, this one's end finished first.
    EXPECT_TRUE(mac::ProgramThreads::joinAll());
    EXPECT_TRUE(end->finished());
    EXPECT_FALSE(std::filesystem::exists("/proc/self/task/" + std::to_string(end->threadId())));
    EXPECT_EQ(mac::ProgramThreads::count(), 0u);
}

// A transfer still under way when the program exits is stopped there, its client not told, and its
// thread joined: the exit waits for no answer.
TEST_F(HttpTransferTest, TheExitStopsATransferUnderWayAndJoinsItsThread) {
    server_.enqueue(CannedReply::stalled());
    auto client = std::make_shared<LettingGoClient>(std::make_shared<ThreadEnd>());
    std::weak_ptr<mac::HttpTransfer> transfer = mac::HttpTransfer::start(exchangeFor(server_.url("/")), client);
    ASSERT_TRUE(serveUntil([&] { return server_.stallingCount() == 1; }));
    EXPECT_TRUE(mac::ProgramThreads::joinAll());
    EXPECT_FALSE(client->told);
    EXPECT_TRUE(transfer.expired());
    EXPECT_EQ(mac::ProgramThreads::count(), 0u);
}

TEST(LoopbackStall, AnnouncementsLastForTheirScope) {
    testsupport::TempRoot root;
    EXPECT_FALSE(mac::LoopbackStall::announced("127.0.0.1:40000"));
    {
        mac::LoopbackStall::Scope stall("127.0.0.1:40000");
        EXPECT_TRUE(mac::LoopbackStall::announced("127.0.0.1:40000"));
        EXPECT_FALSE(mac::LoopbackStall::announced("127.0.0.1:40001"));
        // Anything but an address and a port names no file.
        mac::LoopbackStall::begin("../../etc:1");
        EXPECT_FALSE(mac::LoopbackStall::announced("../../etc:1"));
    }
    EXPECT_FALSE(mac::LoopbackStall::announced("127.0.0.1:40000"));
}

TEST(HttpRedirects, TargetsAndMethods) {
    mac::HttpResponseHead head;
    head.url = "http://127.0.0.1:8080/a/b?q=1";
    head.statusCode = 302;
    struct Case {
        const char* location;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {"/c", "http://127.0.0.1:8080/c"},
        {"d", "http://127.0.0.1:8080/a/d"},
        {"  HTTPS://Example.lan/x  ", "HTTPS://Example.lan/x"}, // kept as written, case and all
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        head.headers = {{"location", c.location}};
        EXPECT_EQ(mac::redirectTarget(head), c.target);
    }
    head.statusCode = 200;
    head.headers = {{"Location", "/c"}};
    EXPECT_EQ(mac::redirectTarget(head), std::nullopt);

    EXPECT_EQ(mac::redirectedMethod(303, "PUT"), "GET");
    EXPECT_EQ(mac::redirectedMethod(303, "HEAD"), "HEAD");
    EXPECT_EQ(mac::redirectedMethod(302, "post"), "GET");
    EXPECT_EQ(mac::redirectedMethod(302, "PUT"), "PUT");
    EXPECT_EQ(mac::redirectedMethod(307, "POST"), "POST");
}

} // namespace
