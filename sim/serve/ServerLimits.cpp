#include "serve/ServerLimits.h"

#include "serve/BoundedStream.h"
#include "serve/Listen.h"
#include "serve/OnDemandPool.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace simserve {

namespace {

bool bodyNeverRead(const std::string& method) {
    return method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Whether every Content-Length of the request is a decimal number, and all of them the same.
bool wellFormedLengths(const httplib::Request& request) {
    const std::size_t count = request.get_header_value_count("Content-Length");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = request.get_header_value("Content-Length", i);
        if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (i > 0 && text != request.get_header_value("Content-Length"))
            return false;
    }
    return true;
}

bool isChunked(const httplib::Request& request) {
    // As httplib reads it: the first Transfer-Encoding, "chunked" in any case.
    const std::string coding = request.get_header_value("Transfer-Encoding");
    return coding.size() == 7 &&
           std::equal(coding.begin(), coding.end(), "chunked", [](char a, char b) { return (a | 0x20) == b; });
}

// What body follows the head of a request whose lengths are well formed; none when it has none.
std::optional<std::pair<BodyFraming, std::size_t>> bodyOf(const httplib::Request& request) {
    if (isChunked(request))
        return std::pair(BodyFraming::Chunked, std::size_t{0});
    if (request.has_header("Content-Length")) {
        const std::string text = request.get_header_value("Content-Length");
        std::size_t bytes = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), bytes).ec == std::errc::result_out_of_range)
            bytes = SIZE_MAX;
        if (bytes == 0)
            return std::nullopt;
        return std::pair(BodyFraming::Length, bytes);
    }
    if (request.has_header("Transfer-Encoding") || request.method == "POST")
        return std::pair(BodyFraming::UntilClose, std::size_t{0});
    return std::nullopt;
}

// The connections this process holds, over all its servers, so that they leave room in its descriptor
// table for the rest of its work (files, its journal, the next accept): while they leave fewer than
// kReservedDescriptors free (half the table when it is small), a server accepts nothing more and what
// connects waits in the kernel's queue, which takes no descriptor.
class HeldConnections {
public:
    static HeldConnections& process() {
        static HeldConnections* held = new HeldConnections;
        return *held;
    }

    // Counts a connection just accepted until the token is dropped.
    std::shared_ptr<void> hold() {
        {
            std::lock_guard lock(mutex_);
            ++held_;
        }
        return std::shared_ptr<void>(nullptr, [this](void*) {
            {
                std::lock_guard lock(mutex_);
                --held_;
            }
            freed_.notify_all();
        });
    }

    // Waits while the connections held leave no room, or until stopped() says the server has stopped.
    void waitForRoom(const std::function<bool()>& stopped) {
        std::unique_lock lock(mutex_);
        while (held_ >= room() && !stopped())
            freed_.wait_for(lock, std::chrono::milliseconds(100));
    }

private:
    static constexpr rlim_t kReservedDescriptors = 128;

    static std::size_t room() {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return SIZE_MAX;
        const rlim_t reserved = std::min(kReservedDescriptors, limit.rlim_cur / 2);
        return static_cast<std::size_t>(limit.rlim_cur - reserved);
    }

    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t held_ = 0;
};

// The soft limit of open descriptors raised to the hard one, once for the process.
void raiseDescriptorLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

// When the connection a worker is about to serve was accepted (set on the worker for the task's run).
thread_local std::optional<std::chrono::steady_clock::time_point> tAcceptedAt;

// The worker pool of a bounded server, told of each connection on the listening thread as it is accepted:
// the connection is counted while it is open, its deadline runs from now, and the listening thread waits
// for room before it accepts another.
class BoundedPool : public OnDemandPool {
public:
    BoundedPool(std::size_t workers, std::function<bool()> stopped)
        : OnDemandPool(workers), stopped_(std::move(stopped)) {}

    void enqueue(std::function<void()> task) override {
        OnDemandPool::enqueue([held = HeldConnections::process().hold(), accepted = std::chrono::steady_clock::now(),
                               task = std::move(task)]() mutable {
            tAcceptedAt = accepted;
            task();
            tAcceptedAt.reset();
            held.reset();
        });
        HeldConnections::process().waitForRoom(stopped_);
    }

private:
    std::function<bool()> stopped_;
};

} // namespace

// What serveBounded sets up for a server: its limits, and each connection served within them.
class ServerGate {
public:
    ServerLimits limits;

    // Serves the request on socket (through TLS with context when there is one) with process, and closes
    // the socket. The head's deadline runs from the connection's acceptance; one that waited that long for
    // a worker still has a second (or the head's whole time when that is shorter) from now.
    bool serve(int socket, SSL_CTX* context, const std::function<bool(httplib::Stream&, SSL*)>& process) const {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        const Clock::duration head = atTheClocksPace(limits.headDeadline);
        const Clock::time_point deadline =
            std::max(tAcceptedAt.value_or(now) + head, now + std::min<Clock::duration>(head, std::chrono::seconds(1)));
        SSL* tls = context ? SSL_new(context) : nullptr;
        bool served = false;
        if (!context || (tls && SSL_set_fd(tls, socket) == 1)) {
            BoundedStream stream(socket, tls, limits, deadline);
            if (!tls || stream.acceptTls())
                served = process(stream, tls);
            if (tls && stream.stopped() != StreamStop::TimedOut)
                SSL_shutdown(tls);
        }
        if (tls)
            SSL_free(tls);
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return served;
    }
};

BoundedServer::BoundedServer() : gate_(std::make_shared<ServerGate>()) {}
BoundedServer::~BoundedServer() = default;

bool BoundedServer::process_and_close_socket(socket_t socket) {
    return gate_->serve(socket, nullptr, [this](httplib::Stream& stream, SSL*) {
        bool closed = false;
        return process_request(stream, true, closed, nullptr);
    });
}

BoundedTlsServer::BoundedTlsServer(const std::function<bool(SSL_CTX& context)>& setUp)
    : httplib::SSLServer(setUp), gate_(std::make_shared<ServerGate>()) {}
BoundedTlsServer::~BoundedTlsServer() = default;

bool BoundedTlsServer::process_and_close_socket(socket_t socket) {
    return gate_->serve(socket, ssl_context(), [this](httplib::Stream& stream, SSL* tls) {
        bool closed = false;
        return process_request(stream, true, closed, [tls](httplib::Request& request) { request.ssl = tls; });
    });
}

namespace {

void settle() {
    if (BoundedStream* stream = BoundedStream::current())
        stream->settle();
}

// Puts the limits on server; stopped says when the server has been stopped.
int serveWithin(httplib::Server& server, ServerGate& gate, std::function<bool()> stopped, const ListenAt& at,
                const std::vector<std::string>& patterns, BoundedHandler handler, const ServerLimits& limits) {
    raiseDescriptorLimit();
    gate.limits = limits;
    const std::size_t workers = limits.workers;
    // httplib listens with a backlog of 5; past it the kernel answers with syncookies, and those
    // connections are handed over at once, silent or not. The listening socket gets a wide backlog
    // when the accept loop starts (where httplib makes its task queue).
    auto listening = std::make_shared<int>(-1);
    server.new_task_queue = [workers, listening, stopped] {
        if (*listening >= 0)
            ::listen(*listening, SOMAXCONN);
        return new BoundedPool(workers, stopped);
    };
    server.set_keep_alive_max_count(1);
    // httplib checks a Content-Length against this before reading; the stream counts every body.
    server.set_payload_max_length(limits.maxBodyBytes);
    const std::size_t cap = limits.maxBodyBytes;
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        // httplib would read these bodies whole before finding that nothing serves them.
        if (bodyNeverRead(request.method)) {
            settle();
            response.status = 405;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST" && request.is_multipart_form_data()) {
            settle();
            response.status = 415;
            return httplib::Server::HandlerResponse::Handled;
        }
        // httplib would take "0x10" or "abc" for no length at all.
        if (!wellFormedLengths(request)) {
            settle();
            response.status = 400;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (BoundedStream* stream = BoundedStream::current()) {
            if (const auto body = bodyOf(request))
                stream->bodyFollows(body->first, body->second);
            else
                stream->settle();
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Before any answer is written (a body read for a path nothing serves, a refusal while reading).
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response&) { settle(); });
    for (const auto& pattern : patterns) {
        server.Get(pattern, [handler](const httplib::Request& request, httplib::Response& response) {
            handler(request, std::string(), response);
        });
        server.Post(pattern, [handler, cap](const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
            std::string body;
            bool tooLong = false;
            const bool read = reader([&](const char* data, std::size_t size) {
                if (size > cap - body.size()) {
                    tooLong = true;
                    return false;
                }
                body.append(data, size);
                return true;
            });
            const BoundedStream* stream = BoundedStream::current();
            const bool overTheCap = stream && stream->stopped() == StreamStop::BodyTooLong;
            settle();
            if (!read) {
                // A Content-Length over the cap has already set 413.
                if (tooLong || overTheCap || response.status == 413)
                    response.status = 413;
                else if (response.status < 400)
                    response.status = 400;
                return;
            }
            handler(request, body, response);
        });
    }
    // The limits' socket set-up goes on the same socket as the address taken alone.
    const int silent = static_cast<int>(limits.silentConnection.count());
    return listenAlone(server, at.who, at.address, at.port, [silent, listening](int socket) {
        *listening = socket;
        ::setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &silent, sizeof silent);
    });
}

} // namespace

int serveBounded(BoundedServer& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits) {
    return serveWithin(
        server, *server.gate_, [&server] { return server.svr_sock_ == INVALID_SOCKET; }, at, patterns,
        std::move(handler), limits);
}

int serveBounded(BoundedTlsServer& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits) {
    return serveWithin(
        server, *server.gate_, [&server] { return server.svr_sock_ == INVALID_SOCKET; }, at, patterns,
        std::move(handler), limits);
}

} // namespace simserve
