/*
 * Runs HTTP exchanges with libcurl, each transfer on a thread of its own. start() launches the
 * thread; run() makes one Attempt per request and goes on while the client answers a head with a
 * follow-up exchange; runAttempt() drives libcurl, whose callbacks pass the head and body to the
 * client through callClient(). Client work meant for a run loop goes through deliver(). Under a
 * virtual clock, updateHold() keeps time from running past an answer still on its way, and
 * Deliveries does the same for work the loop has yet to run. After cancel() no client call starts.
 */
#include "mac/url/HttpTransfer.h"

#include "mac/Error.h"
#include "mac/HttpGate.h"
#include "mac/ProgramThreads.h"
#include "mac/url/LoopbackStall.h"
#include "text/AsciiCase.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>

namespace mac {

namespace {

using Steady = std::chrono::steady_clock;

// How long the transfer thread waits for its sockets before it looks at the clock, the stall
// announcements and the cancel flag again.
constexpr int kPollMs = 20;
// Followed redirects of one load before it fails.
constexpr int kMaxRedirects = 16;

void initCurlOnce() {
    // libcurl's global setup has to be complete before its other calls; threads that start a first
    // transfer together wait here for the one doing it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string trimmedField(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool hasScheme(const std::string& url) {
    size_t i = 0;
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    while (i < url.size() &&
           (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    return i < url.size() && url[i] == ':';
}

HttpTransferError failure(HttpFailure kind, int osError = 0, std::string detail = {}) {
    return HttpTransferError{kind, osError, std::move(detail)};
}

// Sorts a URL the gate turned down. What is malformed comes first, a missing scheme or an http URL
// without a host, then other schemes; what is left is a well-formed http or https URL that the
// gate did not allow.
HttpTransferError refusal(const HttpDestination& destination) {
    if (destination.scheme.empty() ||
        ((destination.scheme == "http" || destination.scheme == "https") && destination.host.empty()))
        return failure(HttpFailure::BadURL, 0, destination.reason);
    if (destination.scheme != "http" && destination.scheme != "https")
        return failure(HttpFailure::UnsupportedURL, 0, destination.reason);
    return failure(HttpFailure::Refused, 0, destination.reason);
}

HttpTransferError curlFailure(CURLcode code, long osError) {
    HttpFailure kind;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        kind = HttpFailure::CannotConnect;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        kind = HttpFailure::TimedOut;
        break;
    case CURLE_URL_MALFORMAT:
        kind = HttpFailure::BadURL;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        kind = HttpFailure::UnsupportedURL;
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        kind = HttpFailure::BadResponse;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        kind = HttpFailure::UntrustedCertificate;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        kind = HttpFailure::SecureConnection;
        break;
    case CURLE_WRITE_ERROR:
        kind = HttpFailure::WriteFailed;
        break;
    default: // nothing, half an answer, a reset: the connection was lost
        kind = HttpFailure::ConnectionLost;
        break;
    }
    // The system error travels along, but streamError() uses it just for kinds whose stream domain
    // is POSIX.
    return failure(kind, static_cast<int>(osError), curl_easy_strerror(code));
}

} // namespace

// The cases come from the HttpFailures.def table, one per entry, which also feeds streamError()
// and failureText(), so a new kind gets its codes and text in one place. The return after the
// switch serves a value outside the table.
std::int64_t urlErrorCode(HttpFailure kind) {
    switch (kind) {
#define HTTP_FAILURE(name, urlCode, streamDomain, streamCode, text)                                                    \
    case HttpFailure::name:                                                                                            \
        return urlCode;
#include "mac/url/HttpFailures.def"
#undef HTTP_FAILURE
    }
    return kURLErrorUnknown;
}

StreamError streamError(const HttpTransferError& error) {
    StreamError stream;
    switch (error.kind) {
#define HTTP_FAILURE(name, urlCode, streamDomain, streamCode, text)                                                    \
    case HttpFailure::name:                                                                                            \
        stream = StreamError{streamDomain, streamCode};                                                                \
        break;
#include "mac/url/HttpFailures.def"
#undef HTTP_FAILURE
    }
    // The real errno is more exact than the table's code, but it has a meaning in the POSIX domain
    // alone; 0 means none was recorded, and the table's code stays.
    if (stream.domain == kStreamErrorDomainPOSIX && error.osError != 0)
        stream.error = error.osError;
    return stream;
}

const char* failureText(HttpFailure kind) {
    switch (kind) {
#define HTTP_FAILURE(name, urlCode, streamDomain, streamCode, text)                                                    \
    case HttpFailure::name:                                                                                            \
        return text;
#include "mac/url/HttpFailures.def"
#undef HTTP_FAILURE
    }
    return "unknown failure";
}

// Empty means allowed. runAttempt() asks for each exchange, so the target of a redirect passes the
// gate just as the first URL does.
std::optional<HttpTransferError> gateRefusal(const std::string& url) {
    const HttpDestination destination = HttpGate::resolve(url.c_str());
    if (destination.allowed)
        return std::nullopt;
    return refusal(destination);
}

// Other 3xx codes, such as 300 and 304, are left out and reach the client as ordinary responses.
bool isRedirectStatus(int statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

std::optional<std::string> redirectTarget(const HttpResponseHead& head) {
    if (!isRedirectStatus(head.statusCode))
        return std::nullopt;
    std::optional<std::string> location = headerValue(head.headers, "Location");
    if (!location)
        return std::nullopt;
    std::string target = trimmedField(*location);
    if (target.empty())
        return std::nullopt;
    if (hasScheme(target))
        return target;
    CURLU* url = curl_url();
    if (!url)
        return std::nullopt;
    std::optional<std::string> resolved;
    char* text = nullptr;
    // The order matters: the base URL is set first, and libcurl then resolves the relative target
    // against it.
    if (curl_url_set(url, CURLUPART_URL, head.url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        resolved = text;
    // The text belongs to libcurl and has been copied into the string by now; it is still null
    // when a step above failed, which curl_free accepts.
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

// A 303 turns everything but HEAD into GET, and 301 and 302 turn POST alone into GET. So PUT stays
// PUT after a 302, and POST stays POST after a 307. An unchanged method keeps its spelling.
std::string redirectedMethod(int statusCode, const std::string& method) {
    const std::string upper = text::asciiUpper(method);
    if (statusCode == 303)
        return upper == "HEAD" ? method : "GET";
    if ((statusCode == 301 || statusCode == 302) && upper == "POST")
        return "GET";
    return method;
}

HttpExchange HttpExchange::fromRequest(const UrlRequest& request) {
    HttpExchange exchange;
    exchange.method = request.method.empty() ? "GET" : request.method;
    exchange.url = request.url;
    exchange.headers = request.headers;
    exchange.body = request.body;
    exchange.bodyStream = request.bodyStream;
    // The interval is in seconds, so 2.5 becomes 2500 ms. An interval of zero or less leaves the
    // exchange's own default.
    if (request.timeoutInterval > 0)
        exchange.idleTimeoutMs = static_cast<std::uint64_t>(std::llround(request.timeoutInterval * 1000.0));
    return exchange;
}

// Work delivered to the client's run loop, holding virtual time for that loop's thread until it ran.
struct HttpTransfer::Deliveries {
    std::mutex lock;
    std::condition_variable wake;
    // Refers to the condition variable above, which is declared first and so outlives it.
    ClockAlarm alarm{wake};
    // The thread for which the clock is held, set by start() before any work can be added.
    std::thread::id owner;
    int pending = 0;
    bool closed = false;

    bool add() {
        std::lock_guard<std::mutex> g(lock);
        // After close() no work is taken, and the clock is not held for it.
        if (closed)
            return false;
        ++pending;
        if (Clock::mode() == ClockMode::Virtual)
            alarm.armFor(owner, Clock::monotonicMs());
        return true;
    }
    void done() {
        std::lock_guard<std::mutex> g(lock);
        // Several deliveries share one alarm, so it is let go with the last of them and not with
        // the first.
        if (--pending == 0)
            alarm.disarm();
    }
    // Lets the clock go at once. Work still queued in the loop counts itself down later through
    // done(), and finds the closed mark before it would run.
    void close() {
        std::lock_guard<std::mutex> g(lock);
        closed = true;
        alarm.disarm();
    }
    bool isClosed() {
        std::lock_guard<std::mutex> g(lock);
        return closed;
    }
};

// One request and its response, on the transfer thread.
struct HttpTransfer::Attempt {
    HttpTransfer* transfer = nullptr;
    // A copy of its own, because libcurl keeps a pointer to the body and does not copy it; the
    // body must stay put until the handle is finished.
    HttpExchange exchange;
    std::string method; // as sent
    HttpGate gate;
    CURL* easy = nullptr;
    // libcurl does not copy this list either, so it lives as long as the handle.
    curl_slist* headerList = nullptr;

    HttpResponseHead head;
    // Set by the blank line that ends the final head; a transfer that finishes without it counts
    // as a bad response.
    bool headDone = false;
    std::optional<HttpExchange> followUp;
    bool writeFailed = false;
    std::size_t streamOffset = 0;

    // Hold bookkeeping: bytes moved, and when the last one moved.
    std::uint64_t progress = 0;
    // The progress count when updateHold() last looked; a difference means that bytes have moved
    // since.
    std::uint64_t seenProgress = 0;
    curl_off_t uploaded = 0;
    // Real time, used to notice a silent peer. The idle timeout is measured on the program's clock
    // in lastProgressClockMs, which may be virtual.
    Steady::time_point lastProgressReal = Steady::now();
    // The peer had announced a stall when last looked at.
    bool stallAnnounced = false;
    std::uint64_t lastProgressClockMs = 0;
    std::string localEndpoint;

    // The handle goes first, since it still refers to the list, and the gate and the exchange are
    // destroyed after this body has run.
    ~Attempt() {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* context);
    static size_t onBody(char* data, size_t size, size_t count, void* context);
    static size_t onRead(char* buffer, size_t size, size_t count, void* context);
    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow);
};

template <class Fn> bool HttpTransfer::callClient(Fn&& fn) {
    // Held for the whole call, which is how cancel() can wait for it. It is recursive because a
    // client may cancel from inside its call, on this same thread. The flag is tested under the
    // lock, so no call slips in once cancel() has passed it.
    std::lock_guard<std::recursive_mutex> g(callLock_);
    if (cancelled_.load())
        return false;
    std::shared_ptr<HttpTransferClient> client = client_.lock();
    if (!client) {
        cancelled_ = true; // nobody is left to tell
        return false;
    }
    fn(*client);
    return true;
}

// libcurl hands over one header line per call, the status line and the closing blank line
// included. A return value other than the length makes it abort, which is how a replaced response
// is dropped.
size_t HttpTransfer::Attempt::onHeader(char* data, size_t size, size_t count, void* context) {
    auto* a = static_cast<Attempt*>(context);
    const size_t length = size * count;
    ++a->progress;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line starts a response (an interim 1xx one is followed by the real one).
        a->head = HttpResponseHead{};
        a->head.url = a->exchange.url;
        a->head.statusLine = line;
        size_t space = line.find(' ');
        // "HTTP/1.1 404 Not Found" gives the version "HTTP/1.1" and the status 404. Without a
        // space the whole line becomes the version and the status stays 0.
        a->head.httpVersion = line.substr(0, space);
        if (space != std::string::npos)
            a->head.statusCode = std::atoi(line.c_str() + space + 1);
        return length;
    }
    if (!line.empty()) {
        // A line that starts with a blank continues the field before it: "a" followed by " b"
        // becomes "a b".
        if ((line[0] == ' ' || line[0] == '\t') && !a->head.headers.empty()) {
            std::string& value = a->head.headers.back().second;
            value += ' ';
            value += trimmedField(line);
        } else if (size_t colon = line.find(':'); colon != std::string::npos) {
            a->head.headers.emplace_back(trimmedField(std::string_view(line).substr(0, colon)),
                                         trimmedField(std::string_view(line).substr(colon + 1)));
        }
        return length;
    }
    // A blank line ends a head. Interim 1xx heads are not reported, and neither is a second blank
    // line, such as one after the trailer of a chunked body.
    if (a->head.statusCode < 200 || a->headDone)
        return length;
    a->headDone = true;
    a->transfer->callClient(
        [&](HttpTransferClient& client) { a->followUp = client.transferReceivedHead(*a->transfer, a->head); });
    // A replaced response is not read any further; a cancelled transfer stops here.
    if (a->followUp || a->transfer->cancelled())
        return 0;
    return length;
}

size_t HttpTransfer::Attempt::onBody(char* data, size_t size, size_t count, void* context) {
    auto* a = static_cast<Attempt*>(context);
    const size_t length = size * count;
    ++a->progress;
    if (a->followUp)
        return 0;
    // Stays true when the client could not be called; the cancelled flag, tested next, covers that
    // case.
    bool accepted = true;
    a->transfer->callClient(
        [&](HttpTransferClient& client) { accepted = client.transferReceivedData(*a->transfer, data, length); });
    if (a->transfer->cancelled())
        return 0;
    if (!accepted) {
        // To libcurl each short return is the same write error, so this mark is what lets
        // runAttempt() tell a client's refusal apart.
        a->writeFailed = true;
        return 0;
    }
    return length;
}

size_t HttpTransfer::Attempt::onRead(char* buffer, size_t size, size_t count, void* context) {
    auto* a = static_cast<Attempt*>(context);
    const Data& data = a->exchange.bodyStream->data();
    // With 10 bytes and room for 4, the calls yield 4, 4, 2 and then 0, and 0 is libcurl's sign
    // that the body is complete.
    size_t length = std::min(size * count, data.size() - a->streamOffset);
    if (length > 0)
        std::memcpy(buffer, data.data() + a->streamOffset, length);
    a->streamOffset += length;
    a->transfer->bytesWritten_ = a->streamOffset; // body bytes, without the chunk framing
    ++a->progress;
    return length;
}

int HttpTransfer::Attempt::onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow) {
    auto* a = static_cast<Attempt*>(context);
    // Looks at uploads alone, as received bytes are counted in onHeader() and onBody(). A streamed
    // body's written count is left to onRead(), where framing is not included.
    if (uploadNow != a->uploaded) {
        a->uploaded = uploadNow;
        if (!a->exchange.bodyStream)
            a->transfer->bytesWritten_ = static_cast<std::uint64_t>(uploadNow);
        ++a->progress;
    }
    // Anything but 0 makes libcurl abort, so a cancel also takes effect during a long
    // curl_multi_perform().
    return a->transfer->cancelled() ? 1 : 0;
}

HttpTransfer::HttpTransfer(HttpExchange first, std::weak_ptr<HttpTransferClient> client, std::shared_ptr<MainLoop> loop)
    : exchange_(std::move(first)), client_(std::move(client)), loop_(std::move(loop)),
      deliveries_(std::make_shared<Deliveries>()) {}

std::shared_ptr<HttpTransfer> HttpTransfer::start(HttpExchange first, std::weak_ptr<HttpTransferClient> client,
                                                  std::shared_ptr<MainLoop> deliveryLoop) {
    initCurlOnce();
    std::shared_ptr<HttpTransfer> transfer(new HttpTransfer(std::move(first), std::move(client), deliveryLoop));
    std::thread::id loopThread = deliveryLoop ? deliveryLoop->loopThread() : std::thread::id{};
    // Falls back to the calling thread when there is no loop or the loop has no thread yet.
    transfer->deliveries_->owner = loopThread == std::thread::id{} ? std::this_thread::get_id() : loopThread;
    // Holds the new thread back until its id is stored and the clock is held. Without it, the work
    // could reach the client, and a cancel() from there, before threadId_ is set.
    std::promise<void> go;
    std::shared_future<void> ready = go.get_future().share();
    // The thread keeps the transfer until its work is done and lets it go there (its captures are
    // released on it); the program joins the thread. The exit stops a transfer still under way.
    std::weak_ptr<HttpTransfer> stoppable = transfer;
    transfer->threadId_ = ProgramThreads::start(
        [self = transfer, ready] {
            ready.wait();
            self->run();
            {
                std::lock_guard<std::mutex> g(self->endLock_);
                self->ended_ = true;
            }
            self->endWake_.notify_all();
        },
        [stoppable] {
            if (std::shared_ptr<HttpTransfer> transfer = stoppable.lock())
                transfer->stop();
        });
    // The clock is held from the start, for the new thread, before it has done anything.
    if (Clock::mode() == ClockMode::Virtual) {
        transfer->heldAt_ = Clock::monotonicMs();
        transfer->hold_.armFor(transfer->threadId_, *transfer->heldAt_);
    }
    go.set_value();
    return transfer;
}

// The last reference goes when the work is done (the thread keeps one until then), on whichever thread
// drops it: nothing is left to wait for here, and the thread is the program's to join.
HttpTransfer::~HttpTransfer() = default;

// Asks the thread to end without waiting for it. The wakeup cuts the current poll short; the lock
// keeps run() from destroying the multi handle in the middle of it.
void HttpTransfer::stop() {
    cancelled_ = true;
    std::lock_guard<std::mutex> g(multiLock_);
    if (multi_)
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Returns once the thread's work is over, unless it is called on that thread. The caller must hold
// no lock that a client call needs, or both would wait for each other.
void HttpTransfer::cancel() {
    cancelled_ = true;
    {
        // A client call under way finishes first; none starts after this.
        std::lock_guard<std::recursive_mutex> g(callLock_);
    }
    // Closed before the wait, so work already queued on the loop does not run the client's
    // function after this.
    deliveries_->close();
    stop();
    // On the transfer's own thread, inside a client call, waiting for the end would be waiting for
    // itself; run() sees the flag when the call returns.
    if (threadId_ == std::this_thread::get_id())
        return;
    std::unique_lock<std::mutex> g(endLock_);
    endWake_.wait(g, [this] { return ended_; });
}

bool HttpTransfer::ended() const {
    std::lock_guard<std::mutex> g(endLock_);
    return ended_;
}

void HttpTransfer::deliver(std::function<void()> fn, RunLoopModes modes) {
    if (!loop_ || !fn)
        return;
    // Shared with the queued work, which may outlast the transfer.
    std::shared_ptr<Deliveries> deliveries = deliveries_;
    if (!deliveries->add())
        return;
    // Counts the work as delivered when the loop has run it or dropped it.
    struct Token {
        explicit Token(std::shared_ptr<Deliveries> d) : deliveries(std::move(d)) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { deliveries->done(); }
        std::shared_ptr<Deliveries> deliveries;
    };
    // Shared because std::function copies what it holds: the count drops once, when the last copy
    // is gone, whether or not the work ran.
    auto token = std::make_shared<Token>(deliveries);
    loop_->perform(
        [fn = std::move(fn), token] {
            // Tested when the work runs, as the transfer may have been cancelled while it was
            // queued.
            if (!token->deliveries->isClosed())
                fn();
        },
        false, std::move(modes));
}

HttpExchange HttpTransfer::currentExchange() const {
    // Returns a copy under the lock, since run() replaces the exchange on the transfer thread when
    // it follows a redirect.
    std::lock_guard<std::mutex> g(exchangeLock_);
    return exchange_;
}

void HttpTransfer::run() {
    // One multi handle serves all attempts, so libcurl can reuse a connection for the next
    // request.
    CURLM* multi = curl_multi_init();
    {
        std::lock_guard<std::mutex> g(multiLock_);
        multi_ = multi;
    }
    HttpExchange exchange = currentExchange();
    int redirects = 0;
    while (!cancelled_.load()) {
        Attempt attempt;
        attempt.transfer = this;
        attempt.exchange = exchange;
        std::optional<HttpTransferError> error = runAttempt(attempt);
        // A cancelled transfer ends without transferFinished().
        if (cancelled_.load())
            break;
        if (!error && attempt.followUp) {
            // Sixteen redirects are followed and the seventeenth fails. A follow-up to another
            // status, such as a 401 answered with new credentials, is not counted.
            if (isRedirectStatus(attempt.head.statusCode) && ++redirects > kMaxRedirects) {
                error = failure(HttpFailure::TooManyRedirects);
            } else {
                exchange = *attempt.followUp;
                std::lock_guard<std::mutex> g(exchangeLock_);
                exchange_ = exchange;
                // The count is for the current request, so it starts over with the next one.
                bytesWritten_ = 0;
                continue;
            }
        }
        callClient([&](HttpTransferClient& client) { client.transferFinished(*this, error ? &*error : nullptr); });
        break;
    }
    // Comes after the client was told: work it delivered has its own hold by then, and virtual
    // time does not run on in between.
    releaseHold();
    {
        std::lock_guard<std::mutex> g(multiLock_);
        // Cleared under the lock before the cleanup, so stop() finds either a live handle or none.
        multi_ = nullptr;
    }
    curl_multi_cleanup(multi);
}

// An empty result means a complete response, a follow-up to send or a cancel; run() tells them
// apart by the flag and attempt.followUp.
std::optional<HttpTransferError> HttpTransfer::runAttempt(Attempt& a) {
    if (std::optional<HttpTransferError> refused = gateRefusal(a.exchange.url))
        return refused;
    a.easy = curl_easy_init();
    if (!a.easy)
        return failure(HttpFailure::ConnectionLost, ENOMEM, "no transfer handle");
    if (a.gate.configure(a.easy, a.exchange.url.c_str()) != CURLE_OK)
        return failure(HttpFailure::Refused, 0, a.gate.error());

    CURL* easy = a.easy;
    a.method = text::asciiUpper(a.exchange.method);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // GET and HEAD go out without a body, even when the exchange has one.
    if (a.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (a.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (a.method == "POST")
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, a.method.c_str());
        if (a.exchange.bodyStream) {
            // The POST option makes libcurl send a body from the read callback; for other methods
            // the custom request then changes just the name on the request line.
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            if (a.method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, a.method.c_str());
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Attempt::onRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &a);
            // The length is not given to libcurl, so the body goes out in chunks and ends with the
            // read callback's 0.
            a.headerList = curl_slist_append(a.headerList, "Transfer-Encoding: chunked");
        } else if (a.exchange.body && !a.exchange.body->empty()) {
            // The explicit size lets the body contain zero bytes; without it libcurl would measure
            // the body as a C string.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(a.exchange.body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, a.exchange.body->data());
        } else if (a.method == "POST") {
            // A POST without a body still needs an explicit empty one, or libcurl would ask its
            // read callback for data.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        }
    }
    for (const auto& [name, value] : a.exchange.headers) {
        if (name.empty())
            continue;
        // "Name;" is libcurl's spelling of a field with an empty value ("Name:" would remove it).
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        a.headerList = curl_slist_append(a.headerList, line.c_str());
    }
    // An empty "Expect:" removes the field libcurl would add to larger uploads, so the body is not
    // held back for a 100 answer.
    a.headerList = curl_slist_append(a.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, a.headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Attempt::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &a);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Attempt::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &a);
    // Progress reports are off by default, and without them onProgress() would not be called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Attempt::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &a);

    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(multi, easy);
    a.lastProgressClockMs = Clock::monotonicMs();
    a.lastProgressReal = Steady::now();
    bool done = false;
    bool timedOut = false;
    CURLcode result = CURLE_OK;
    while (!cancelled_.load()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        // Tested before the timeout, so an answer that completes in this turn counts even if the
        // time is up.
        if (done)
            break;
        // Comes before the timeout test because it notes the bytes just moved. With a timeout of
        // 60000 ms and the last progress at 5000, the test fails the request from 65000 on, and
        // each new byte moves that limit.
        updateHold(a);
        if (a.exchange.idleTimeoutMs > 0 && Clock::monotonicMs() >= a.lastProgressClockMs + a.exchange.idleTimeoutMs) {
            timedOut = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    // The handle has to leave the multi handle before the Attempt's destructor cleans it up.
    curl_multi_remove_handle(multi, easy);
    // A follow-up stops libcurl with a write error by design, so it is sorted out before the
    // result is looked at. The same goes for a refusal by the client further down.
    if (cancelled_.load() || (a.followUp && !timedOut))
        return std::nullopt;
    if (timedOut)
        return failure(HttpFailure::TimedOut, ETIMEDOUT, "no data from the server");
    if (a.writeFailed)
        return failure(HttpFailure::WriteFailed, 0, "the received data could not be taken");
    if (result != CURLE_OK)
        return curlFailure(result, osError);
    if (!a.headDone)
        return failure(HttpFailure::BadResponse, 0, "no response");
    return std::nullopt;
}

// Decides how far virtual time may run while this request is open. While the peer is active the
// target is the present moment, so time stands still; a stalled peer lets it run up to the idle
// timeout or the stall's announced end; with neither limit the hold is dropped.
void HttpTransfer::updateHold(Attempt& a) {
    const std::uint64_t now = Clock::monotonicMs();
    if (a.progress != a.seenProgress) {
        a.seenProgress = a.progress;
        a.lastProgressReal = Steady::now();
        a.lastProgressClockMs = now;
    }
    if (Clock::mode() != ClockMode::Virtual) {
        releaseHold();
        return;
    }
    if (a.localEndpoint.empty()) {
        char* ip = nullptr;
        long port = 0;
        if (curl_easy_getinfo(a.easy, CURLINFO_LOCAL_IP, &ip) == CURLE_OK &&
            curl_easy_getinfo(a.easy, CURLINFO_LOCAL_PORT, &port) == CURLE_OK && ip && *ip && port > 0)
            a.localEndpoint = std::string(ip) + ":" + std::to_string(port);
    }
    std::optional<std::uint64_t> stallEnd;
    const bool announced = !a.localEndpoint.empty() && LoopbackStall::announced(a.localEndpoint, &stallEnd);
    // A peer that ends its stall is answering: its answer is on the way however long the stall took.
    if (a.stallAnnounced && !announced)
        a.lastProgressReal = Steady::now();
    a.stallAnnounced = announced;
    // Silence is measured in real time, since the virtual clock is being held and could not show
    // it.
    const bool stalled =
        announced || Steady::now() - a.lastProgressReal > std::chrono::milliseconds(kUnannouncedStallMs);
    std::optional<std::uint64_t> target;
    if (!stalled)
        target = now;
    else if (a.exchange.idleTimeoutMs > 0)
        target = a.lastProgressClockMs + a.exchange.idleTimeoutMs;
    // The clock stops where the stall ends, until the peer has seen its end and answered.
    if (stallEnd && (!target || *stallEnd < *target))
        target = std::max(*stallEnd, now);
    // An unchanged target needs no new arming, and a cancelled transfer takes no new hold.
    if (target == heldAt_ || cancelled_.load())
        return;
    if (target)
        hold_.arm(*target);
    else
        hold_.disarm();
    heldAt_ = target;
}

// Can be called repeatedly: the alarm is let go only if a hold is recorded.
void HttpTransfer::releaseHold() {
    if (heldAt_) {
        hold_.disarm();
        heldAt_.reset();
    }
}

} // namespace mac
