/*
 * Runs a real HTTP server on a loopback port, records the requests it gets and answers them with
 * replies a test prepared. The constructor binds the port and starts the accept thread; worker
 * threads then run Impl::handle, which records the request, checks credentials if a realm is set,
 * takes the next queued reply or the default, and delays, stalls, echoes, cuts or chunks it as
 * asked. Tests queue replies and read counts from their own threads, so one mutex guards that
 * shared state. Releasing stalls is permanent, and the destructor does it before stopping the
 * server.
 */
#include "support/CannedHttpServer.h"

#include "mac/Clock.h"
#include "mac/url/HttpMessage.h"
#include "mac/url/LoopbackStall.h"
#include "serve/OnDemandPool.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace testsupport {

namespace {

// httplib files the peer's and its own address among the headers; they were never sent.
bool isServerAddedHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Stalled handlers give up on their own after this, so a forgotten release cannot hang a test run.
constexpr auto kStallLimit = std::chrono::seconds(30);

} // namespace

// Header names are compared without regard to case, as HTTP requires. This is the way to tell an
// absent header from an empty one, which header() returns alike.
bool RecordedRequest::hasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// If a name was sent more than once, the first value in the recorded order wins.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

CannedReply CannedReply::make(int status, std::string body, std::string contentType) {
    CannedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// Holds the request until releaseStalls or the time limit, then answers 503; the other fields of
// the reply play no part.
CannedReply CannedReply::stalled() {
    CannedReply reply;
    reply.stall = true;
    return reply;
}

// Answers 200 with the request's own body and type, and names the method in X-Echo-Method. Status,
// body and added headers of the reply are not used.
CannedReply CannedReply::echoed() {
    CannedReply reply;
    reply.echo = true;
    return reply;
}

// Takes effect only if declaredLength is greater than the body's size; otherwise the body goes out
// as an ordinary complete reply.
CannedReply CannedReply::truncated(std::string body, std::size_t declaredLength) {
    CannedReply reply = make(200, std::move(body), "application/octet-stream");
    reply.declaredLength = declaredLength;
    return reply;
}

CannedReply CannedReply::redirect(int status, std::string location, std::string body) {
    CannedReply reply = make(status, std::move(body), "text/plain");
    reply.withHeader("Location", std::move(location));
    return reply;
}

// Appends without replacing, so a name can be sent several times; returning the reply itself lets
// calls be chained.
CannedReply& CannedReply::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// Counts in real time, not on mac::Clock. With chunks, the pause comes before the response and
// again before each later chunk: three chunks at 100 ms take about 300 ms.
CannedReply& CannedReply::after(std::chrono::milliseconds realDelay) {
    delay = realDelay;
    return *this;
}

struct CannedHttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the members below, which worker threads and the test's threads share.
    mutable std::mutex mutex;
    std::condition_variable released;
    // Never set back to false, so stalls that arrive after a release end at once.
    bool releasing = false;
    std::deque<CannedReply> queue;
    CannedReply defaultReply;
    std::vector<RecordedRequest> requests;
    // Handlers now held by a stall reply; waits set by stallClockMs are not counted.
    std::size_t stalling = 0;
    // An empty realm means that no credentials are asked for.
    std::string authRealm;
    std::string expectedAuthorization;
    std::size_t challenges = 0;

    void handle(const httplib::Request& request, httplib::Response& response) {
        CannedReply reply;
        {
            // Held while the reply is chosen. The waits below give the mutex up while they sleep,
            // so other requests and the test can go on.
            std::unique_lock lock(mutex);
            RecordedRequest recorded{request.method, request.target, request.version, {}, request.body};
            for (const auto& [name, value] : request.headers)
                if (!isServerAddedHeader(name))
                    recorded.headers.emplace_back(name, value);
            // Recorded before the credentials are checked, so challenged requests appear in
            // requests() too.
            requests.push_back(std::move(recorded));
            // The challenge returns before the queue is touched, which leaves the canned reply for
            // the client's second try.
            if (!authRealm.empty() && request.get_header_value("Authorization") != expectedAuthorization) {
                ++challenges;
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"" + authRealm + "\"");
                response.set_content("unauthorized", "text/plain");
                return;
            }
            if (!queue.empty()) {
                reply = std::move(queue.front());
                queue.pop_front();
            } else {
                // Copied, not moved, because the default must serve later requests as well.
                reply = defaultReply;
            }
            if (reply.stall) {
                // The announcement lasts as long as this object, so it covers the whole wait.
                mac::LoopbackStall::Scope announced(request.remote_addr + ":" + std::to_string(request.remote_port));
                ++stalling;
                // The predicate is checked before sleeping, so a release that came earlier is not
                // missed.
                released.wait_for(lock, kStallLimit, [this] { return releasing; });
                --stalling;
                response.status = 503;
                return;
            }
            if (reply.stallClockMs > 0) {
                // The end is a time on mac::Clock, but the thread sleeps in real slices of 50 ms
                // and looks at that clock again after each. Once it is reached, the reply goes out
                // normally, unlike after a plain stall.
                const std::uint64_t end = mac::Clock::monotonicMs() + reply.stallClockMs;
                mac::LoopbackStall::Scope announced(request.remote_addr + ":" + std::to_string(request.remote_port),
                                                    end);
                const auto giveUp = std::chrono::steady_clock::now() + kStallLimit;
                while (mac::Clock::monotonicMs() < end && !releasing && std::chrono::steady_clock::now() < giveUp)
                    released.wait_for(lock, std::chrono::milliseconds(50), [this] { return releasing; });
            }
        }
        // The mutex is free by now, so a slow reply does not hold up other requests.
        if (reply.delay.count() > 0)
            std::this_thread::sleep_for(reply.delay);
        if (reply.echo) {
            response.status = 200;
            response.set_header("X-Echo-Method", request.method);
            std::string type = request.get_header_value("Content-Type");
            response.set_content(request.body, type.empty() ? "application/octet-stream" : type);
            return;
        }
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
        if (reply.declaredLength > reply.body.size()) {
            // httplib calls the provider after handle has returned, when the local reply is gone,
            // so the body needs shared ownership.
            auto body = std::make_shared<std::string>(reply.body);
            // With a body of 3 bytes and a declared length of 10, the first call writes 3 bytes
            // and the next, at offset 3, returns false, which ends the connection 7 bytes short.
            response.set_content_provider(reply.declaredLength, reply.contentType,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset < body->size())
                                                  sink.write(body->data() + offset, body->size() - offset);
                                              return offset < body->size(); // then hang up
                                          });
            return;
        }
        if (reply.chunks.empty()) {
            response.set_content(reply.body, reply.contentType);
            return;
        }
        auto chunks = std::make_shared<std::vector<std::string>>(std::move(reply.chunks));
        const auto delay = reply.delay;
        const bool hold = reply.holdAfterFirstChunk;
        // A single call sends all the pieces, pausing between them but never before the first, so
        // the client has data in hand while the rest is held back.
        response.set_chunked_content_provider(
            reply.contentType, [this, chunks, delay, hold](size_t, httplib::DataSink& sink) {
                bool first = true;
                for (const auto& piece : *chunks) {
                    if (!first && hold) {
                        std::unique_lock lock(mutex);
                        released.wait_for(lock, kStallLimit, [this] { return releasing; });
                    }
                    if (!first && delay.count() > 0)
                        std::this_thread::sleep_for(delay);
                    first = false;
                    // A failed write means the client has gone, so the remaining pieces are
                    // dropped.
                    if (!sink.write(piece.data(), piece.size()))
                        return false;
                }
                // Sends the closing chunk, without which the client would not see the body as
                // complete.
                sink.done();
                return true;
            });
    }
};

CannedHttpServer::CannedHttpServer() : impl_(std::make_unique<Impl>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        impl_->handle(request, response);
    };
    // httplib's usual number of workers, started as connections need them.
    impl_->server.new_task_queue = [] { return new simserve::OnDemandPool(CPPHTTPLIB_THREAD_POOL_COUNT); };
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    impl_->server.Put(".*", handler);
    impl_->server.Delete(".*", handler);
    // Bound here and not in the thread, so port() is valid as soon as the constructor returns.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0)
        throw std::runtime_error("canned HTTP server: cannot bind 127.0.0.1");
    // The socket already listens, so clients may connect before the accept loop is running.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

CannedHttpServer::~CannedHttpServer() {
    // Must come first, or joining would have to wait for held handlers to reach their time limit.
    releaseStalls();
    // stop() only ends a loop that has started; an earlier stop would leave listen_after_bind running.
    while (!impl_->server.is_running())
        std::this_thread::yield();
    impl_->server.stop();
    // The thread uses impl_, so it has to end before the members are destroyed.
    impl_->thread.join();
}

unsigned CannedHttpServer::port() const {
    return static_cast<unsigned>(impl_->port);
}

std::string CannedHttpServer::endpoint() const {
    return "127.0.0.1:" + std::to_string(impl_->port);
}

// Nothing is put between the port and the path, so the path should begin with a slash.
std::string CannedHttpServer::url(const std::string& path) const {
    return "http://" + endpoint() + path;
}

// Replies are used up in the order they were queued, one per request that passes the credential
// check.
void CannedHttpServer::enqueue(CannedReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(std::move(reply));
}

void CannedHttpServer::setDefaultReply(CannedReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->defaultReply = std::move(reply);
}

// Returns a copy, so the caller can look through it while workers go on recording.
std::vector<RecordedRequest> CannedHttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t CannedHttpServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void CannedHttpServer::releaseStalls() {
    {
        // Setting the flag under the mutex keeps a handler from checking it just before the change
        // and then sleeping through the notification.
        std::lock_guard lock(impl_->mutex);
        impl_->releasing = true;
    }
    impl_->released.notify_all();
}

// Lets a test wait until a request is really being held before it acts.
std::size_t CannedHttpServer::stallingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stalling;
}

void CannedHttpServer::requireBasicAuth(std::string realm, std::string user, std::string password) {
    std::lock_guard lock(impl_->mutex);
    impl_->authRealm = std::move(realm);
    // The whole header value is built once and later compared as text, scheme included.
    impl_->expectedAuthorization = mac::basicAuthorizationValue(user, password);
}

std::size_t CannedHttpServer::challengeCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->challenges;
}

// Binds to port zero so that the system picks a free one, reads the number back and closes the
// socket. Nothing listens there afterwards, so connections are refused until some other socket
// takes the port.
unsigned CannedHttpServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("canned HTTP server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("canned HTTP server: cannot bind a probe socket");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace testsupport
