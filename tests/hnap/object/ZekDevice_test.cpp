// Zek::Device against the canned loopback server: every call operation reaches its method, the
// return codes, the URL forms, and the call lock (polling, spacing, serialisation of threads, and
// the run loop served only while waiting to take the lock). Time is virtual, so the spacing and the
// wait before a retry cost nothing.

#include "hnap/object/ZekDevice.h"

#include "hnap/KitLogCapture.h"
#include "hnap/MessageFiller.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/exchange/ZekMethodStubs.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "support/CannedHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using testsupport::CannedHttpServer;
using testsupport::CannedReply;

// The inner text is pasted in as it is, without escaping, so callers must pass well-formed XML.
// The response and fault cases both build on this.
std::string replyEnvelope(const std::string& inner) {
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body>" +
           inner + "</soap:Body></soap:Envelope>";
}

std::string readyReply(const char* result) {
    return replyEnvelope("<IsDeviceReadyResponse xmlns=\"http://kelmarstrand.lan/HNAP1/\"><IsDeviceReadyResult>" +
                         std::string(result) + "</IsDeviceReadyResult></IsDeviceReadyResponse>");
}

// Real waiting for something another thread does (a server handler, a blocked caller), a few
// milliseconds at a time.
::testing::AssertionResult eventually(const std::function<bool()>& condition) {
    // The result is an AssertionResult, so callers can hand it straight to ASSERT_TRUE and stop a
    // test whose other thread did not do its part.
    return testsupport::waitUntil("another thread's part", condition, {.pause = std::chrono::milliseconds(2)});
}

// Each test gets its own server and virtual clock, while the library is initialised once for the
// whole suite. Tests declared with plain TEST get none of this and set up what they need
// themselves.
class ZekDevice : public KitLogCapture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek::Initialize()); }
    static void TearDownTestSuite() { Zek::Terminate(); }

    // Builds a new device on every call, all aimed at the same server. Two threads that each call
    // this share no device object, so whatever serialises them must lie outside it.
    Zek::Device device() { return Zek::Device(server_.url("/HNAP1/").c_str(), "admin", "pw"); }

    // Declared before the server, so virtual time starts before the server is constructed and ends
    // after it is destroyed.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    CannedHttpServer server_;
};

// One row per method: its call operation with a request holding every required member and a
// response object, checked after the call.
struct MethodCall {
    // Holds the short key from the method list and serves only the trace text. The namespace URI
    // is looked up separately by index.
    const char* ns;
    const char* name;
    // Selects the canned answer the server gives for this method.
    Zek_Element response;
    // Returns the call's return code and writes the HNAP result through the pointer, so the two
    // can be checked separately.
    std::function<int32_t(Zek::Device&, int32_t*)> call;
};

// For methods with a request but no response object. The request is filled first because one that
// lacks a required member is refused before anything is sent.
#define ZEK_CALL_REQUEST(Key, Cls, Method)                                                                             \
    [](Zek::Device& d, int32_t* r) {                                                                                   \
        Zek::Cls::Method request;                                                                                      \
        zektest::fillMessage(request.GetNode(), Zek_El_##Key##_##Method);                                              \
        return d.Method(request, r, 5);                                                                                \
    }
// The checks inside the lambda are EXPECT rather than ASSERT, because a fatal assertion returns
// without a value and cannot be used in a function that returns int32_t.
#define ZEK_CALL_RESPONSE(Key, Cls, Method)                                                                            \
    [](Zek::Device& d, int32_t* r) {                                                                                   \
        Zek::Cls::Method##Response response;                                                                           \
        int32_t rc = d.Method(&response, r, 5);                                                                        \
        EXPECT_EQ(response.GetResult(), Zek_Result_OK);                                                                \
        EXPECT_TRUE(Zek_Validate(response.GetNode(), Zek_El_##Key##_##Method##Response));                              \
        return rc;                                                                                                     \
    }
#define ZEK_CALL_BOTH(Key, Cls, Method)                                                                                \
    [](Zek::Device& d, int32_t* r) {                                                                                   \
        Zek::Cls::Method request;                                                                                      \
        zektest::fillMessage(request.GetNode(), Zek_El_##Key##_##Method);                                              \
        Zek::Cls::Method##Response response;                                                                           \
        int32_t rc = d.Method(request, &response, r, 5);                                                               \
        EXPECT_EQ(response.GetResult(), Zek_Result_OK);                                                                \
        return rc;                                                                                                     \
    }
#define ZEK_CALL_NEITHER(Key, Cls, Method) [](Zek::Device& d, int32_t* r) { return d.Method(r, 5); }
// The last argument is pasted onto ZEK_CALL_, so it must be REQUEST, RESPONSE, BOTH or NEITHER.
// With key HNAP1 and method SetWanSettings the response element becomes
// Zek_El_HNAP1_SetWanSettingsResponse. The trailing comma lets the rows stand one after another in
// an array initialiser.
#define ZEK_CALL_ROW(Key, Cls, Method, Takes)                                                                          \
    MethodCall{#Key, #Method, Zek_El_##Key##_##Method##Response, ZEK_CALL_##Takes(Key, Cls, Method)},

TEST_F(ZekDevice, EveryCallOperationSendsItsMethodAndReadsItsAnswer) {
    const MethodCall calls[] = {ZEK_METHODS(ZEK_CALL_ROW)};
    // Fatal on purpose: the loop uses the same index for Zek_MethodTable, so the two lists must
    // have the same length, and also the same order.
    ASSERT_EQ(std::size(calls), Zek_MethodCount);
    Zek::Device router = device();
    for (size_t i = 0; i < std::size(calls); ++i) {
        const MethodCall& m = calls[i];
        SCOPED_TRACE(std::string(m.ns) + "/" + m.name);
        server_.enqueue(CannedReply::make(200, zektest::cannedResponse(m.response)));
        int32_t result = 0;
        EXPECT_EQ(m.call(router, &result), 0);
        EXPECT_EQ(result, Zek_Result_OK);
        // One more request per pass means that the call reached the server exactly once. It is
        // fatal because back() on an empty list would be undefined.
        ASSERT_EQ(server_.requestCount(), i + 1);
        const testsupport::RecordedRequest sent = server_.requests().back();
        // This method goes out as a GET, so the SOAPAction header and body checks below do not
        // apply to it.
        if (std::string(m.name) == "GetDeviceSettings") {
            EXPECT_EQ(sent.method, "GET");
            continue;
        }
        EXPECT_EQ(sent.method, "POST");
        const std::string uri = Zek_NamespaceTable[Zek_MethodTable[i].ns];
        // The header value is the namespace and the method name inside literal double quotes.
        // Nothing is put between them, so the namespace must bring its own closing separator.
        EXPECT_EQ(sent.header("SOAPAction"), "\"" + uri + m.name + "\"");
        // The space after the name stops a longer method name from matching, and the closing quote
        // pins the whole namespace.
        EXPECT_NE(sent.body.find("<" + std::string(m.name) + " xmlns=\"" + uri + "\""), std::string::npos);
    }
}

TEST_F(ZekDevice, ReturnCodesFollowTheExchangeAndTheResult) {
    struct Case {
        const char* what;
        CannedReply reply;
        int32_t code;
        // The value expected through the result pointer. Where the answer carries no usable
        // result, as with a fault or a bare HTTP error, the call reports ERROR here and the cause
        // in the return code.
        int32_t result;
    };
    const Case cases[] = {
        {"OK", CannedReply::make(200, readyReply("OK")), 0, Zek_Result_OK},
        {"REBOOT", CannedReply::make(200, readyReply("REBOOT")), 0, Zek_Result_REBOOT},
        {"ERROR", CannedReply::make(200, readyReply("ERROR")), Zek::CallResultNotOK, Zek_Result_ERROR},
        {"not ready", CannedReply::make(200, readyReply("ERROR_NOTREADY")), Zek::CallResultNotOK,
         Zek_Result_ERROR_NOTREADY},
        {"malformed", CannedReply::make(200, "<soap:Envelope><oops"), Zek_Client_ParseError, Zek_Result_ERROR},
        {"fault",
         CannedReply::make(500, replyEnvelope("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>no"
                                              "</faultstring></soap:Fault>")),
         Zek_Client_SoapFault, Zek_Result_ERROR},
        {"401", CannedReply::make(401, ""), Zek_Client_AuthFailure, Zek_Result_ERROR},
        {"503", CannedReply::make(503, ""), Zek_Client_HttpError, Zek_Result_ERROR},
    };
    Zek::Device router = device();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the log of the previous case, so the searches below see only this call.
        forget();
        const size_t before = server_.requestCount();
        server_.enqueue(c.reply);
        const uint64_t start = mac::Clock::monotonicMs();
        // A start value that is no expected answer, so the check shows that the call wrote the
        // result even when it failed.
        int32_t result = 77;
        EXPECT_EQ(router.IsDeviceReady(&result, 5), c.code);
        EXPECT_EQ(result, c.result);
        // No retry and no retry wait for anything the router answered.
        EXPECT_EQ(server_.requestCount(), before + 1);
        // The measured span also includes any spacing after the previous case's call, so this
        // bound relies on the spacing being shorter than the retry wait.
        EXPECT_LT(mac::Clock::monotonicMs() - start, Zek::RetryWaitMilliseconds);
        EXPECT_NE(written().find("Sending HNAP call IsDeviceReady"), std::string::npos);
        EXPECT_EQ(written().find("Re-Sending"), std::string::npos);
    }
    // The result pointer is optional; the return code alone still tells success.
    server_.enqueue(CannedReply::make(200, readyReply("OK")));
    EXPECT_EQ(router.IsDeviceReady(nullptr, 5), 0);
}

TEST_F(ZekDevice, AnInvalidRequestIsNotSentAndReportsError) {
    Zek::Kelmarstrand_HNAP1::SetWanSettings request;
    // Every required member is filled in first, so the missing MTU is the only reason for the
    // refusal.
    zektest::fillMessage(request.GetNode(), Zek_El_HNAP1_SetWanSettings);
    Zek_Struct* node = request.GetNode();
    // Walks the links rather than the members, so removing the first member needs no special case.
    for (Zek_Member** link = &node->head; *link; link = &(*link)->next)
        if ((*link)->element == Zek_El_HNAP1_MTU) { // drop the required MTU
            Zek_Member* mtu = *link;
            *link = mtu->next;
            // Keeps the tail from pointing at freed memory; the loop below then finds the real
            // last member.
            if (node->tail == mtu)
                node->tail = nullptr;
            Zek_FreeMember(mtu, false);
            break;
        }
    // Rebuilds the tail from the head. If MTU was last in A, B, MTU, the tail goes to A, then B,
    // and stops there; an empty list leaves it null.
    for (node->tail = node->head; node->tail && node->tail->next;)
        node->tail = node->tail->next;
    int32_t result = 0;
    EXPECT_EQ(device().SetWanSettings(request, &result, 5), Zek::CallResultNotOK);
    EXPECT_EQ(result, Zek_Result_ERROR);
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ZekDevice, AConnectionErrorIsRetriedOnceAfterFiveSeconds) {
    // Nothing listens on this port, so the connection itself fails and no HTTP answer is involved.
    Zek::Device nowhere(("http://127.0.0.1:" + std::to_string(CannedHttpServer::unusedPort()) + "/HNAP1/").c_str(),
                        "admin", "pw");
    const uint64_t start = mac::Clock::monotonicMs();
    int32_t result = 77;
    EXPECT_EQ(nowhere.IsDeviceReady(&result, 5), Zek_Client_ConnectionError);
    EXPECT_EQ(result, Zek_Result_ERROR);
    EXPECT_GE(mac::Clock::monotonicMs() - start, Zek::RetryWaitMilliseconds);
    const std::string log = written();
    const size_t sending = log.find("Sending HNAP call IsDeviceReady");
    const size_t resending = log.find("Re-Sending HNAP call IsDeviceReady");
    ASSERT_NE(sending, std::string::npos);
    ASSERT_NE(resending, std::string::npos);
    // "Re-Sending" contains "Sending", so this order check matters. With only a resend line in the
    // log, the first search would hit three characters after the second, and the comparison would
    // fail.
    EXPECT_LT(sending, resending);
    // Searching from one past the first match skips that match, so finding nothing means a single
    // retry.
    EXPECT_EQ(log.find("Re-Sending", resending + 1), std::string::npos);
    EXPECT_EQ(log.find("RECOVERY"), std::string::npos);
}

TEST(ZekDeviceURL, FromAddressAndPortAndWideTexts) {
    // The first octet sits in the lowest byte: 0xC0 is 192, 0xA8 is 168, and then 1 and 1.
    const unsigned long router = 0x0101A8C0ul; // 192.168.1.1
    EXPECT_STREQ(Zek::Device(router, 80, "admin", "pw").GetURL(), "http://192.168.1.1/HNAP1/");
    // Port 443 selects https. It and port 80 are left out of the URL, while 8080 stays on http and
    // is written out.
    EXPECT_STREQ(Zek::Device(router, 443, "admin", "pw").GetURL(), "https://192.168.1.1/HNAP1/");
    EXPECT_STREQ(Zek::Device(router, 8080, "admin", "pw").GetURL(), "http://192.168.1.1:8080/HNAP1/");

    // The cast gives the null user name a character type, so the narrow constructor is chosen.
    // Both null texts become empty strings.
    Zek::Device plain(router, 80, static_cast<const char*>(nullptr), nullptr);
    EXPECT_STREQ(plain.GetUserName(), "");
    EXPECT_STREQ(plain.GetPassword(), "");

    Zek::Device wide(L"http://192.168.0.1/HNAP1/", L"\u00E4dmin", nullptr);
    EXPECT_STREQ(wide.GetURL(), "http://192.168.0.1/HNAP1/");
    // The wide letter becomes the two UTF-8 bytes C3 A4. The literal is split because d is a hex
    // digit and would otherwise be read as part of the escape.
    EXPECT_STREQ(wide.GetUserName(), "\xC3\xA4"
                                     "dmin");
    EXPECT_STREQ(wide.GetPassword(), "");
    // A lone high surrogate, which has no valid UTF-8 form.
    const wchar_t broken[] = {0xD800, 0};
    wide.SetUserNameW(broken); // does not convert: unchanged
    EXPECT_STREQ(wide.GetUserName(), "\xC3\xA4"
                                     "dmin");
    // Sets a value first, since the password is already empty here and the failed conversion would
    // otherwise show no change.
    wide.SetPasswordW(L"secret");
    wide.SetPasswordW(broken); // does not convert: empty
    EXPECT_STREQ(wide.GetPassword(), "");
    wide.SetURLW(nullptr);
    EXPECT_STREQ(wide.GetURL(), "http://192.168.0.1/HNAP1/");
}

TEST_F(ZekDevice, AnEmptyPasswordStillAuthenticates) {
    server_.enqueue(CannedReply::make(200, readyReply("OK")));
    Zek::Device router(server_.url("/HNAP1/").c_str(), "admin", nullptr);
    EXPECT_EQ(router.IsDeviceReady(nullptr, 5), 0);
    EXPECT_EQ(server_.requests().back().header("Authorization"), "Basic YWRtaW46"); // admin:
}

TEST(ZekCallLock, ASecondTakerWaitsForTheReleaseAndKeepsTheSpacing) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    ASSERT_TRUE(Zek::AcquireCallLock());
    // Atomic because the second thread writes these while the test thread reads them.
    std::atomic<bool> taken{false};
    std::atomic<uint64_t> takenAt{0};
    std::thread second([&] {
        Zek::AcquireCallLock();
        takenAt = mac::Clock::monotonicMs();
        taken = true;
        Zek::ReleaseCallLock();
    });
    // Only the second taker's polls move virtual time: once a second has passed it has polled ten
    // times, and still holds nothing.
    const uint64_t start = mac::Clock::monotonicMs();
    ASSERT_TRUE(eventually([&] { return mac::Clock::monotonicMs() >= start + 10 * Zek::CallLockPollMilliseconds; }));
    EXPECT_FALSE(taken);
    // Read before the release. Afterwards the second taker's waiting could already have moved the
    // clock, and the bound below would be too late.
    const uint64_t released = mac::Clock::monotonicMs();
    Zek::ReleaseCallLock();
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_GE(takenAt.load(), released + Zek::CallSpacingMilliseconds);
}

TEST_F(ZekDevice, CallsFromTwoThreadsAreSerialised) {
    // Replies are handed out in order, so the stalled one must go to the first thread's call.
    server_.enqueue(CannedReply::stalled());
    server_.enqueue(CannedReply::make(200, readyReply("OK")));
    // The value -1 marks a call that has not returned yet.
    std::atomic<int32_t> first{-1};
    std::atomic<int32_t> second{-1};
    std::thread a([&] { first = device().IsDeviceReady(nullptr, 0); });
    // Waits until the first call is at the server and so holds the lock. Starting the second
    // thread sooner could let it win the lock and take the stalled reply.
    ASSERT_TRUE(eventually([&] { return server_.requestCount() == 1; }));
    // a's stalled exchange is real I/O; only b's polls for the lock move virtual time.
    const uint64_t start = mac::Clock::monotonicMs();
    std::thread b([&] { second = device().IsDeviceReady(nullptr, 5); });
    ASSERT_TRUE(eventually([&] { return mac::Clock::monotonicMs() >= start + 10 * Zek::CallLockPollMilliseconds; }));
    EXPECT_EQ(server_.requestCount(), 1u); // b waits for the lock while a's router stalls
    EXPECT_EQ(second.load(), -1);
    // Must come before the joins: the first thread is still in its exchange and the second is
    // queued behind it.
    server_.releaseStalls();
    a.join();
    b.join();
    EXPECT_EQ(first.load(), Zek_Client_HttpError); // a released stall answers 503
    EXPECT_EQ(second.load(), 0);
    // The 503 that ends the stall counts as an answer and is not retried, so there is one request
    // per thread.
    EXPECT_EQ(server_.requestCount(), 2u);
}

TEST(ZekCallLockOnTheMainLoop, EventsAreServedWhileWaitingForTheLockButNotWhileHoldingIt) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    ASSERT_TRUE(Zek::Initialize());
    Zek::Device nowhere(("http://127.0.0.1:" + std::to_string(CannedHttpServer::unusedPort()) + "/HNAP1/").c_str(),
                        "admin", "pw");
    ASSERT_TRUE(Zek::AcquireCallLock()); // another caller's call is under way
    std::atomic<bool> servedWhileWaiting{false};
    // A plain bool is enough because only the main thread touches it; the flag above is also read
    // by the holder thread.
    bool servedWhileHolding = false;
    // Releases the lock from a different thread than the one that took it. The outcome of the wait
    // is ignored, so the lock is released even if the event was not served, and the checks at the
    // end report that.
    std::thread holder([&] {
        eventually([&] { return servedWhileWaiting.load(); });
        Zek::ReleaseCallLock();
    });
    bool tookTheLock = false;
    loop.perform(
        [&] {
            // Queued just before the lock is requested. The holder waits for this event before it
            // releases, so the event has to be served from inside AcquireCallLock.
            loop.perform([&] { servedWhileWaiting = true; }, false);
            Zek::AcquireCallLock();
            tookTheLock = true;
            Zek::ReleaseCallLock();
            // A call that holds the lock through its spacing, its exchange and the wait before its
            // retry: an event served in there could start a nested call on the lock it holds.
            loop.perform([&] { servedWhileHolding = true; }, false);
            // Both attempts fail to connect, which takes the call through its retry wait as well
            // as its exchange.
            EXPECT_EQ(nowhere.IsDeviceReady(nullptr, 5), Zek_Client_ConnectionError);
            EXPECT_FALSE(servedWhileHolding);
            // Lets run() return once this work item ends, with the last queued event still
            // pending.
            loop.stop();
        },
        false);
    loop.run();
    holder.join();
    EXPECT_TRUE(tookTheLock);
    EXPECT_TRUE(servedWhileWaiting);
    // Runs the event left in the queue. That the flag turns true now shows the event was held back
    // during the call and not lost.
    loop.drain();
    EXPECT_TRUE(servedWhileHolding);
    loop.reset();
    Zek::Terminate();
}

} // namespace
