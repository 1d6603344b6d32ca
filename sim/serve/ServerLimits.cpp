#include "serve/ServerLimits.h"

#include "serve/Listen.h"
#include "serve/OnDemandPool.h"

#include "mac/Clock.h"

#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace simserve {

namespace {

bool bodyNeverRead(const std::string& method) {
    return method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// The bytes a request's body may take: its Content-Length, or the cap for a chunked body, one without a
// length or one whose length is no number (httplib refuses a length over the cap before reading).
std::size_t bodyBytesToCome(const httplib::Request& request, std::size_t cap) {
    if (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length"))
        return cap;
    const std::string text = request.get_header_value("Content-Length");
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size())
        return cap;
    return std::min(bytes, cap);
}

// An accepted connection: its descriptor, and its socket's inode, so a descriptor number used again for
// another connection is never taken for it.
struct AcceptedSocket {
    int fd = -1;
    ino_t inode = 0;
    bool operator==(const AcceptedSocket&) const = default;
};

// The connections accepted on the listening socket that are open now.
std::vector<AcceptedSocket> acceptedSockets(int listening) {
    sockaddr_in server{};
    socklen_t size = sizeof server;
    if (::getsockname(listening, reinterpret_cast<sockaddr*>(&server), &size) != 0 || server.sin_family != AF_INET)
        return {};
    std::vector<AcceptedSocket> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return {};
    while (const dirent* item = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0' || fd == ::dirfd(folder) || fd == listening)
            continue;
        sockaddr_in local{}, peer{};
        size = sizeof local;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || local.sin_port != server.sin_port ||
            (server.sin_addr.s_addr != INADDR_ANY && local.sin_addr.s_addr != server.sin_addr.s_addr))
            continue;
        size = sizeof peer;
        struct stat status {};
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            ::fstat(static_cast<int>(fd), &status) != 0)
            continue;
        found.push_back({static_cast<int>(fd), status.st_ino});
    }
    ::closedir(folder);
    return found;
}

// A limit as the real time it lasts: at the pace of the process's clock when that runs at another (a
// simulator's "--time N"), yet never under a second when the pace shortens it, for bytes on their way take
// real time; real time when the clock is real or virtual (virtual time may leap ahead while bytes travel).
std::chrono::steady_clock::duration atTheClocksPace(std::chrono::milliseconds limit) {
    using Duration = std::chrono::steady_clock::duration;
    if (mac::Clock::mode() != mac::ClockMode::Scaled)
        return limit;
    const auto paced = std::chrono::duration_cast<Duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(limit.count()) / mac::Clock::scale()));
    return std::max<Duration>(paced, std::min<Duration>(limit, std::chrono::seconds(1)));
}

// The whole deadlines of a request's head and body. A connection is known from the moment it is accepted
// (the kernel hands it over with its first bytes); once a worker has taken it up, it is shut down when its
// head has not been read by the head's deadline, whatever arrived in between, or its body by the body's
// deadline, counted from the end of the head. A connection that waited for a worker past its deadline
// (every worker held by slow clients) still has a second from then, so a client that sent its request at
// once is served once the slow ones are cut.
class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestDeadlines(const ServerLimits& limits)
        : head_(limits.headDeadline), body_(limits.bodyDeadline), bodyPace_(limits.bodyBytesPerSecond) {}
    ~RequestDeadlines() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable())
            watcher_.join();
    }
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // On the listening thread, just after it accepted a connection: the one open connection on the
    // listening socket not known yet, with its deadline from now; none when it cannot be told apart.
    std::optional<AcceptedSocket> accepted(int listening) {
        // Under the lock, so no connection ends and leaves the table between the look and the comparison.
        std::lock_guard lock(mutex_);
        const std::vector<AcceptedSocket> open = acceptedSockets(listening);
        std::optional<AcceptedSocket> added;
        for (const AcceptedSocket& socket : open) {
            const bool known = std::any_of(entries_.begin(), entries_.end(),
                                           [&](const Entry& entry) { return entry.socket == socket; });
            if (known)
                continue;
            if (added)
                return std::nullopt;
            added = socket;
        }
        if (!added)
            return std::nullopt;
        entries_.push_back({*added, Clock::now() + atTheClocksPace(head_)});
        if (!watcher_.joinable())
            watcher_ = std::thread([this] { watch(); });
        return added;
    }

    // On the worker that takes the connection up, before it reads anything.
    void started(const AcceptedSocket& socket) {
        tServing = {this, socket};
        {
            std::lock_guard lock(mutex_);
            if (Entry* entry = find(socket)) {
                entry->started = true;
                entry->deadline =
                    std::max(entry->deadline, Clock::now() + std::min<Clock::duration>(atTheClocksPace(head_), kGrace));
            }
        }
        wake_.notify_all();
    }

    // On the worker, once it is done with the connection (httplib has closed it).
    void finished(const AcceptedSocket& socket) {
        tServing = {};
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const Entry& entry) { return entry.socket == socket; });
    }

    // On the worker, when the head of its connection's request has been read: the body that is to be read
    // next has its deadline from now; without one, the connection is settled.
    void headRead(std::optional<std::size_t> bodyBytes) {
        if (tServing.watch != this)
            return;
        {
            std::lock_guard lock(mutex_);
            Entry* entry = find(tServing.socket);
            if (!entry)
                return;
            if (bodyBytes)
                entry->deadline = Clock::now() + atTheClocksPace(bodyTime(*bodyBytes));
            else
                entry->settled = true;
        }
        wake_.notify_all();
    }

    // On the worker, when the request has been read whole (or nothing more of it will be read): what the
    // server does next takes the time it takes.
    void requestRead() {
        if (tServing.watch != this)
            return;
        std::lock_guard lock(mutex_);
        if (Entry* entry = find(tServing.socket))
            entry->settled = true;
    }

private:
    static constexpr std::chrono::seconds kGrace{1};

    struct Entry {
        AcceptedSocket socket;
        Clock::time_point deadline;
        bool started = false;
        bool settled = false;
    };
    struct Serving {
        const RequestDeadlines* watch = nullptr;
        AcceptedSocket socket;
    };
    static thread_local Serving tServing;

    // The whole time a body of that many bytes has: its time at the pace, at least the floor.
    std::chrono::milliseconds bodyTime(std::size_t bytes) const {
        if (bodyPace_ == 0)
            return body_;
        const std::chrono::milliseconds atPace(
            static_cast<std::int64_t>(bytes / bodyPace_ * 1000 + bytes % bodyPace_ * 1000 / bodyPace_));
        return std::max(body_, atPace);
    }

    Entry* find(const AcceptedSocket& socket) {
        const auto found =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.socket == socket; });
        return found == entries_.end() ? nullptr : &*found;
    }

    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (Entry& entry : entries_) {
                if (!entry.started || entry.settled)
                    continue;
                if (entry.deadline > now) {
                    next = std::min(next, entry.deadline);
                    continue;
                }
                // Still the same socket (its worker has not closed it): its reads end at once.
                struct stat status {};
                if (::fstat(entry.socket.fd, &status) == 0 && status.st_ino == entry.socket.inode)
                    ::shutdown(entry.socket.fd, SHUT_RDWR);
                entry.settled = true;
            }
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }

    const std::chrono::milliseconds head_;
    const std::chrono::milliseconds body_;
    const std::size_t bodyPace_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Entry> entries_;
    bool stopping_ = false;
    std::thread watcher_;
};

thread_local RequestDeadlines::Serving RequestDeadlines::tServing;

// The worker pool of a server whose requests have deadlines: each connection is known as it is queued.
class DeadlinePool : public OnDemandPool {
public:
    DeadlinePool(std::size_t workers, std::shared_ptr<RequestDeadlines> deadlines, int listening)
        : OnDemandPool(workers), deadlines_(std::move(deadlines)), listening_(listening) {}

    void enqueue(std::function<void()> task) override {
        const std::optional<AcceptedSocket> socket = listening_ >= 0 ? deadlines_->accepted(listening_) : std::nullopt;
        if (!socket) {
            OnDemandPool::enqueue(std::move(task));
            return;
        }
        OnDemandPool::enqueue([deadlines = deadlines_, socket = *socket, task = std::move(task)] {
            deadlines->started(socket);
            task();
            deadlines->finished(socket);
        });
    }

private:
    std::shared_ptr<RequestDeadlines> deadlines_;
    int listening_;
};

} // namespace

int serveBounded(httplib::Server& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits) {
    const std::size_t workers = limits.workers;
    // httplib listens with a backlog of 5; past it the kernel answers with syncookies, and those
    // connections are handed over at once, silent or not. The listening socket gets a wide backlog
    // when the accept loop starts (where httplib makes its task queue).
    auto listening = std::make_shared<int>(-1);
    auto deadlines = std::make_shared<RequestDeadlines>(limits);
    server.new_task_queue = [workers, listening, deadlines] {
        if (*listening >= 0)
            ::listen(*listening, SOMAXCONN);
        return new DeadlinePool(workers, deadlines, *listening);
    };
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(limits.readTimeout);
    server.set_write_timeout(limits.readTimeout);
    // httplib checks a Content-Length against this before reading; chunked bodies are counted below.
    server.set_payload_max_length(limits.maxBodyBytes);
    const std::size_t cap = limits.maxBodyBytes;
    server.set_pre_routing_handler([deadlines, cap](const httplib::Request& request, httplib::Response& response) {
        // httplib would read these bodies whole before finding that nothing serves them.
        if (bodyNeverRead(request.method)) {
            deadlines->headRead(std::nullopt);
            response.status = 405;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST" && request.is_multipart_form_data()) {
            deadlines->headRead(std::nullopt);
            response.status = 415;
            return httplib::Server::HandlerResponse::Handled;
        }
        deadlines->headRead(request.method == "POST" ? std::optional(bodyBytesToCome(request, cap)) : std::nullopt);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Before any answer is written (a body read for a path nothing serves, a refusal while reading).
    server.set_post_routing_handler(
        [deadlines](const httplib::Request&, httplib::Response&) { deadlines->requestRead(); });
    for (const auto& pattern : patterns) {
        server.Get(pattern, [handler](const httplib::Request& request, httplib::Response& response) {
            handler(request, std::string(), response);
        });
        server.Post(pattern, [handler, cap, deadlines](const httplib::Request& request, httplib::Response& response,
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
            deadlines->requestRead();
            if (!read) {
                // A Content-Length over the cap has already set 413.
                if (tooLong || response.status == 413)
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

} // namespace simserve
