#pragma once
// The engine under the platform's URL loading stand-ins (URL connections, downloads, HTTP read
// streams): one request and the requests it leads to (redirects, retries with credentials), on a
// thread of its own, through libcurl handles that only the HTTP gate configures. libcurl never follows
// a redirect itself; a client that follows one names the next exchange, and the gate checks its
// destination like the first.
//
// Virtual time. While the peer is answering, the transfer holds the clock where it is, so a deadline
// cannot pass while the answer is on its way however slowly the loopback server runs. The peer counts
// as stalled (and the clock runs free) when it has announced a stall (LoopbackStall) or has moved no
// byte for kUnannouncedStallMs of real time. A stalled transfer keeps its idle deadline on the clock,
// where the clock stops until the transfer has failed with TimedOut, or the announced end of the stall
// when that comes first, where the clock stops until the peer has answered. Work delivered to a run loop
// holds the clock on behalf of that loop's thread until the loop has run it, so a waiting caller
// always sees its answer before its deadline.
//
// Threads: the client's calls run on the transfer thread, one at a time; after cancel() returns none
// runs or follows. The transfer holds its client weakly and keeps itself alive until its work is done.
// The thread is one of the program's threads (ProgramThreads): whoever drops the last reference, the
// transfer thread itself included, the thread is joined there, at the latest when the program exits,
// which also stops a transfer still under way.

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/url/StreamError.h"
#include "mac/url/UrlRequest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace mac {

// One request as it goes on the wire.
struct HttpExchange {
    std::string method = "GET";
    std::string url;
    HttpHeaderList headers;
    std::optional<Data> body;
    std::shared_ptr<InputStream> bodyStream;
    // Clock milliseconds without a byte from the peer after which the transfer fails; 0 for never.
    std::uint64_t idleTimeoutMs = 0;

    // The exchange a request starts with.
    static HttpExchange fromRequest(const UrlRequest& request);
};

// The status line and header fields of one response.
struct HttpResponseHead {
    std::string url; // the URL that answered
    int statusCode = 0;
    std::string httpVersion; // "HTTP/1.1"
    std::string statusLine;  // "HTTP/1.1 200 OK"
    HttpHeaderList headers;

    UrlResponse urlResponse() const { return UrlResponse{url, statusCode, headers}; }
};

enum class HttpFailure {
#define HTTP_FAILURE(name, urlCode, streamDomain, streamCode, text) name,
#include "mac/url/HttpFailures.def"
#undef HTTP_FAILURE
};

struct HttpTransferError {
    HttpFailure kind = HttpFailure::CannotConnect;
    int osError = 0;    // the operating system's error number, when there is one
    std::string detail; // for log lines
};

std::int64_t urlErrorCode(HttpFailure kind);
StreamError streamError(const HttpTransferError& error);
const char* failureText(HttpFailure kind);

// The failure a URL meets before any socket exists: a malformed or unsupported URL, or a
// destination the HTTP gate refuses. None when the gate lets it through.
std::optional<HttpTransferError> gateRefusal(const std::string& url);

// Redirects as the platform follows them: 301, 302, 303, 307 and 308 with a Location.
bool isRedirectStatus(int statusCode);
// The absolute URL a redirect response sends to: an absolute Location exactly as the server wrote it
// (so the case of its scheme survives), a relative one resolved against the answering URL.
std::optional<std::string> redirectTarget(const HttpResponseHead& head);
// The method a redirect continues with: 303 turns anything but HEAD into GET, 301 and 302 turn POST
// into GET, 307 and 308 keep it. A changed method drops the body.
std::string redirectedMethod(int statusCode, const std::string& method);
// The request a redirect leads to (a UrlRequest or an HttpExchange): the target URL, the next method,
// the body only when the method stays, and the header fields, credentials only when the target has
// the same scheme, host and port.
template <class Request> Request redirectedRequest(const Request& current, int statusCode, const std::string& target) {
    Request next = current;
    next.url = target;
    next.method = redirectedMethod(statusCode, current.method);
    if (next.method != current.method) {
        next.body.reset();
        next.bodyStream.reset();
        setHeaderValue(next.headers, "Content-Type", std::nullopt);
        setHeaderValue(next.headers, "Content-Length", std::nullopt);
    }
    std::optional<UrlOrigin> from = UrlOrigin::of(current.url);
    std::optional<UrlOrigin> to = UrlOrigin::of(target);
    if (!from || !to || !(*from == *to))
        setHeaderValue(next.headers, "Authorization", std::nullopt);
    return next;
}
inline HttpExchange redirectedExchange(const HttpExchange& current, const HttpResponseHead& head,
                                       const std::string& target) {
    return redirectedRequest(current, head.statusCode, target);
}

class HttpTransfer;

class HttpTransferClient {
public:
    virtual ~HttpTransferClient() = default;
    // The head of a response. A follow-up exchange replaces this response: its body is read and
    // dropped, and the follow-up is sent next.
    virtual std::optional<HttpExchange> transferReceivedHead(HttpTransfer& transfer, const HttpResponseHead& head) = 0;
    // Body bytes of a response that was not replaced. False stops the transfer with WriteFailed.
    virtual bool transferReceivedData(HttpTransfer& transfer, const char* bytes, std::size_t size) = 0;
    // The end: error is null when the last response arrived whole.
    virtual void transferFinished(HttpTransfer& transfer, const HttpTransferError* error) = 0;
};

class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    // Real milliseconds without a byte after which a peer that announced nothing counts as stalled.
    static constexpr std::uint64_t kUnannouncedStallMs = 5000;

    // Starts the exchange at once. deliveryLoop is where deliver() sends work (may be null).
    static std::shared_ptr<HttpTransfer> start(HttpExchange first, std::weak_ptr<HttpTransferClient> client,
                                               std::shared_ptr<MainLoop> deliveryLoop = nullptr);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Any thread, the transfer's own too. Returns once no client call runs any more; from another
    // thread it also waits until the connection is closed. Work delivered but not yet run is dropped.
    void cancel();
    // Any thread: whether the transfer's work is done (its connection closed, its client told).
    bool ended() const;
    bool cancelled() const { return cancelled_.load(); }

    // Runs fn on the delivery loop in modes, unless the transfer is cancelled first. Until it has run
    // (or the loop drops it), virtual time waits for that loop's thread.
    void deliver(std::function<void()> fn, RunLoopModes modes);

    // Request body bytes sent so far by the current attempt (a streamed body's without chunk framing).
    std::uint64_t bytesWritten() const { return bytesWritten_.load(); }
    // The exchange being sent now (the first, or the follow-up under way).
    HttpExchange currentExchange() const;

    struct Attempt;

private:
    struct Deliveries;

    HttpTransfer(HttpExchange first, std::weak_ptr<HttpTransferClient> client, std::shared_ptr<MainLoop> loop);
    void run();
    void stop(); // the cancel flag set and the thread woken, without waiting
    std::optional<HttpTransferError> runAttempt(Attempt& attempt);
    void updateHold(Attempt& attempt);
    void releaseHold();
    template <class Fn> bool callClient(Fn&& fn);

    mutable std::mutex exchangeLock_;
    HttpExchange exchange_;
    std::weak_ptr<HttpTransferClient> client_;
    std::shared_ptr<MainLoop> loop_;
    std::shared_ptr<Deliveries> deliveries_;
    std::thread::id threadId_;
    std::atomic<bool> cancelled_{false};
    std::recursive_mutex callLock_;
    mutable std::mutex endLock_;
    std::condition_variable endWake_;
    bool ended_ = false; // guarded by endLock_
    std::mutex multiLock_;
    void* multi_ = nullptr; // CURLM*, guarded by multiLock_ for wake-ups from other threads
    std::condition_variable holdWake_;
    ClockAlarm hold_{holdWake_};
    std::optional<std::uint64_t> heldAt_;
    std::atomic<std::uint64_t> bytesWritten_{0};
};

} // namespace mac
