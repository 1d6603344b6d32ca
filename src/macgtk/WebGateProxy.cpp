#include "macgtk/WebGateProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "mac/Clock.h"
#include "mac/HttpGate.h"
#include "mac/ProgramThreads.h"
#include "mac/WebNavigationPolicy.h"

namespace macgtk {

namespace {

std::atomic<std::uint64_t> refused{0};

constexpr std::size_t kLargestHead = 64 * 1024;
// Page requests waiting for a worker at most; more are refused.
constexpr std::size_t kQueuedPages = 256;
// Waits are polled in short real slices and measured on the clock, so a test can move time past them.
constexpr int kSliceMs = 50;

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A connected, non-blocking socket to "<loopback ip>:<port>"; -1 for anything else.
int connectLoopback(const std::string& endpoint) {
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos || !mac::HttpGate::isLoopbackAddress(endpoint.substr(0, colon)))
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const unsigned long port = std::strtoul(endpoint.c_str() + colon + 1, nullptr, 10);
    if (port == 0 || port > 65535 || inet_pton(AF_INET, endpoint.substr(0, colon).c_str(), &address.sin_addr) != 1)
        return -1;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Loopback answers a connection at once, accepted or refused.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !setNonBlocking(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A request head as the proxy reads it.
struct Head {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // names as sent, values trimmed

    std::vector<std::string> values(const char* name) const {
        std::vector<std::string> out;
        for (const auto& [key, value] : headers)
            if (lowerAscii(key) == name)
                out.push_back(value);
        return out;
    }
};

std::optional<Head> parseHead(const std::string& text) {
    Head head;
    std::size_t end = text.find("\r\n");
    const std::string requestLine = text.substr(0, end);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return std::nullopt;
    head.method = requestLine.substr(0, firstSpace);
    head.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    head.version = requestLine.substr(lastSpace + 1);
    if (head.method.empty() || head.target.empty() || head.target.find(' ') != std::string::npos ||
        (head.version != "HTTP/1.1" && head.version != "HTTP/1.0"))
        return std::nullopt;
    for (std::size_t line = end + 2; line < text.size();) {
        end = text.find("\r\n", line);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string header = text.substr(line, end - line);
        line = end + 2;
        if (header.empty())
            break;
        const std::size_t colon = header.find(':');
        // A folded or nameless line is not a header this proxy passes on.
        if (colon == std::string::npos || colon == 0 || header[0] == ' ' || header[0] == '\t' ||
            header.find_first_of(" \t") < colon)
            return std::nullopt;
        std::string value = header.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        head.headers.emplace_back(header.substr(0, colon), value);
    }
    return head;
}

// Whether a Host header value names the destination (its port may be left out when it is the default).
bool hostNames(const std::string& value, const mac::HttpDestination& destination, unsigned defaultPort) {
    std::string host = lowerAscii(value);
    unsigned port = defaultPort;
    if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = static_cast<unsigned>(std::stoul(digits));
        host.resize(colon);
    }
    return !host.empty() && host == lowerAscii(destination.host) && port == destination.port;
}

// The head with the request line's target in origin form and one request per connection.
std::string originFormHead(const Head& head, const std::string& path) {
    std::string out = head.method + " " + path + " " + head.version + "\r\n";
    for (const auto& [name, value] : head.headers) {
        const std::string lower = lowerAscii(name);
        // The proxy answers an expectation itself: the body is read before the upstream's answer is.
        if (lower == "connection" || lower == "proxy-connection" || lower == "keep-alive" ||
            lower == "proxy-authorization" || lower == "expect")
            continue;
        out += name + ": " + value + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

} // namespace

struct WebGateProxy::State {
    Limits limits;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> clients{0}; // client connections open

    std::mutex mutex;
    std::condition_variable finished;
    std::size_t workers = 0; // threads serving requests and tunnels
    std::size_t pages = 0;   // of which serving page requests
    std::size_t tunnels = 0;
    // A client connection: its socket, what it has sent so far and when its request must have arrived.
    struct Client {
        int fd;
        std::string received;
        std::uint64_t deadline;
    };
    std::deque<Client> queuedPages; // requests waiting for a worker
    std::set<int> active;           // sockets in use by the workers
    std::list<Client> waiting;      // oldest first; the acceptor thread's own

    void closeClient(int fd) {
        ::close(fd);
        --clients;
    }

    ~State() {
        for (int fd : {listener, wake[0], wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    // Waits until fd is ready for events; false once the clock passes deadline or the proxy stops.
    bool waitReady(int fd, short events, std::uint64_t deadline) const {
        while (!stopping) {
            pollfd p{fd, events, 0};
            const int ready = ::poll(&p, 1, kSliceMs);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
            if (mac::Clock::monotonicMs() >= deadline)
                return false;
        }
        return false;
    }

    std::uint64_t idleDeadline() const { return mac::Clock::monotonicMs() + limits.idleTimeoutMs; }

    bool sendAll(int fd, const char* data, std::size_t size) const {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(fd, POLLOUT, idleDeadline()))
                continue;
            return false;
        }
        return true;
    }
    bool sendAll(int fd, const std::string& text) const { return sendAll(fd, text.data(), text.size()); }

    void refuse(int client, int status, const char* reason) const {
        ++refused;
        const std::string answer =
            "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Never waits: a client that does not read its refusal just loses it.
        [[maybe_unused]] const ssize_t sent = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Copies from one socket to the other (both ways for a tunnel) until the sources have finished, the
    // connection has been idle too long or the proxy stops.
    void relay(int client, int upstream, bool bothWays, std::uint64_t deadline) const {
        const int fds[2] = {client, upstream};
        bool open[2] = {bothWays, true};
        std::vector<char> chunk(16384);
        while ((open[0] || open[1]) && !stopping) {
            pollfd p[2] = {{fds[0], static_cast<short>(open[0] ? POLLIN : 0), 0},
                           {fds[1], static_cast<short>(open[1] ? POLLIN : 0), 0}};
            const int ready = ::poll(p, 2, kSliceMs);
            if (ready < 0 && errno != EINTR)
                return;
            if (ready <= 0) {
                if (mac::Clock::monotonicMs() >= deadline)
                    return;
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fds[i], chunk.data(), chunk.size(), MSG_DONTWAIT);
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                if (n <= 0 || !sendAll(fds[1 - i], chunk.data(), static_cast<std::size_t>(n))) {
                    open[i] = false;
                    ::shutdown(fds[1 - i], SHUT_WR);
                    // A page's answer has ended, or the side that would read the rest has gone.
                    if (!bothWays || n > 0)
                        return;
                    continue;
                }
                deadline = idleDeadline();
            }
        }
    }

    // Forwards a body of length bytes: what came with the head first, then the rest from the client, by
    // the request's deadline.
    bool forwardBody(int client, int upstream, const std::string& early, std::uint64_t length,
                     std::uint64_t deadline) const {
        const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(early.size(), length));
        if (!sendAll(upstream, early.data(), first))
            return false;
        length -= first;
        std::vector<char> chunk(16384);
        while (length > 0) {
            if (!waitReady(client, POLLIN, deadline))
                return false;
            const ssize_t n =
                ::recv(client, chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length)),
                       MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0 || !sendAll(upstream, chunk.data(), static_cast<std::size_t>(n)))
                return false;
            length -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

    // One request or tunnel; received holds its head and whatever came after it, all of which must have
    // arrived by deadline.
    void serve(int client, const std::string& received, std::uint64_t deadline) {
        const std::size_t headEnd = received.find("\r\n\r\n") + 4;
        const std::optional<Head> head = parseHead(received.substr(0, headEnd));
        const std::string early = received.substr(headEnd);
        if (!head)
            return refuse(client, 400, "Bad Request");
        const bool tunnel = head->method == "CONNECT";
        const std::string url = tunnel ? "https://" + head->target + "/" : head->target;
        // The web views' own decision: only a destination the gate maps, loopback included.
        const mac::HttpDestination destination = mac::WebNavigationPolicy::decideDestination(url);
        if (!destination.allowed || destination.connectTo.empty())
            return refuse(client, 403, "Forbidden");
        // The Host header must name where the request goes: the endpoint was chosen for that name.
        const std::vector<std::string> hosts = head->values("host");
        const unsigned defaultPort = destination.scheme == "https" ? 443 : 80;
        if (hosts.size() > 1 || (hosts.empty() && !tunnel) ||
            (hosts.size() == 1 && !hostNames(hosts[0], destination, defaultPort)))
            return refuse(client, 400, "Bad Request");
        std::uint64_t length = 0;
        if (!tunnel) {
            if (!head->values("transfer-encoding").empty())
                return refuse(client, 411, "Length Required");
            const std::vector<std::string> lengths = head->values("content-length");
            if (lengths.size() > 1 ||
                (lengths.size() == 1 && (lengths[0].empty() || lengths[0].size() > 15 ||
                                         lengths[0].find_first_not_of("0123456789") != std::string::npos)))
                return refuse(client, 400, "Bad Request");
            if (lengths.size() == 1)
                length = std::stoull(lengths[0]);
        }
        const int upstream = connectLoopback(destination.connectTo);
        if (upstream < 0)
            return refuse(client, 502, "Bad Gateway");
        {
            std::lock_guard lock(mutex);
            active.insert(upstream);
        }
        if (tunnel) {
            static constexpr char kEstablished[] = "HTTP/1.1 200 Connection Established\r\n\r\n";
            const std::uint64_t idle = idleDeadline();
            if (sendAll(client, kEstablished, sizeof kEstablished - 1) && sendAll(upstream, early))
                relay(client, upstream, true, idle);
        } else {
            // The path starts at the first slash after "scheme://authority".
            const std::size_t authority = url.find("://");
            const std::size_t slash = authority == std::string::npos ? std::string::npos : url.find('/', authority + 3);
            const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
            static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            bool expects = false;
            for (const std::string& value : head->values("expect"))
                expects = expects || lowerAscii(value) == "100-continue";
            // What follows the body (a pipelined request) stays unread: one request per connection.
            if (sendAll(upstream, originFormHead(*head, path)) &&
                (!expects || length <= early.size() || sendAll(client, kContinue, sizeof kContinue - 1)) &&
                forwardBody(client, upstream, early, length, deadline))
                relay(client, upstream, false, idleDeadline());
        }
        {
            std::lock_guard lock(mutex);
            active.erase(upstream);
        }
        ::close(upstream);
    }

    void serveAndClose(int client, const std::string& received, std::uint64_t deadline) {
        serve(client, received, deadline);
        {
            std::lock_guard lock(mutex);
            active.erase(client);
        }
        closeClient(client);
    }

    // A worker's thread: the connection it was started for, then (for pages) the queued ones.
    static void work(std::shared_ptr<State> self, Client connection, bool tunnel) {
        for (;;) {
            self->serveAndClose(connection.fd, connection.received, connection.deadline);
            std::lock_guard lock(self->mutex);
            if (!tunnel && !self->queuedPages.empty() && !self->stopping) {
                connection = std::move(self->queuedPages.front());
                self->queuedPages.pop_front();
                continue;
            }
            --(tunnel ? self->tunnels : self->pages);
            --self->workers;
            self->finished.notify_all();
            return;
        }
    }

    // The acceptor hands over a connection whose head has arrived.
    void dispatch(const std::shared_ptr<State>& self, Client connection) {
        const bool tunnel = connection.received.compare(0, 8, "CONNECT ") == 0;
        std::unique_lock lock(mutex);
        std::size_t& busy = tunnel ? tunnels : pages;
        const std::size_t cap = tunnel ? limits.tunnels : limits.pages;
        if (busy >= cap) {
            if (tunnel || queuedPages.size() >= kQueuedPages) {
                lock.unlock();
                refuse(connection.fd, 503, "Service Unavailable");
                closeClient(connection.fd);
                return;
            }
            active.insert(connection.fd);
            queuedPages.push_back(std::move(connection));
            return;
        }
        const int fd = connection.fd;
        try {
            // Ended by stop(), which shuts its socket and waits for its work; the program joins the thread.
            mac::ProgramThreads::start([self, connection = std::move(connection), tunnel]() mutable {
                State::work(self, std::move(connection), tunnel);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the client is told to come back.
            lock.unlock();
            refuse(fd, 503, "Service Unavailable");
            closeClient(fd);
            return;
        }
        ++busy;
        ++workers;
        active.insert(fd);
    }

    // Accepts connections and reads their heads, all on one thread.
    void acceptLoop(const std::shared_ptr<State>& self) {
        std::vector<pollfd> fds;
        std::vector<char> chunk(16384);
        while (!stopping) {
            fds.clear();
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({listener, POLLIN, 0});
            for (const Client& w : waiting)
                fds.push_back({w.fd, POLLIN, 0});
            const int ready = ::poll(fds.data(), fds.size(), kSliceMs);
            if (ready < 0 && errno != EINTR)
                break;
            if (stopping)
                break;
            // Heads that arrived (the entries after the first two follow the list's order).
            std::size_t index = 2;
            for (auto it = waiting.begin(); it != waiting.end(); ++index) {
                if (ready <= 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                    ++it;
                    continue;
                }
                const ssize_t n = ::recv(it->fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                    ++it;
                    continue;
                }
                if (n <= 0) {
                    closeClient(it->fd);
                    it = waiting.erase(it);
                    continue;
                }
                it->received.append(chunk.data(), static_cast<std::size_t>(n));
                const std::size_t end = it->received.find("\r\n\r\n");
                if (end != std::string::npos) {
                    Client complete = std::move(*it);
                    it = waiting.erase(it);
                    dispatch(self, std::move(complete));
                } else if (it->received.size() > kLargestHead) {
                    refuse(it->fd, 431, "Request Header Fields Too Large");
                    closeClient(it->fd);
                    it = waiting.erase(it);
                } else {
                    ++it;
                }
            }
            // Heads that took too long.
            const std::uint64_t now = mac::Clock::monotonicMs();
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (now >= it->deadline) {
                    closeClient(it->fd);
                    it = waiting.erase(it);
                } else {
                    ++it;
                }
            }
            if (ready > 0 && (fds[1].revents & POLLIN))
                acceptAll();
        }
    }

    void acceptAll() {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The oldest waiting connection makes room: a crowd of silent ones cannot shut newcomers out.
            if (waiting.size() >= limits.waitingHeads) {
                closeClient(waiting.front().fd);
                waiting.pop_front();
            }
            // The head's deadline is read from the clock before the connection is counted: whoever sees it
            // counted and then moves the clock moves it past a deadline already set.
            waiting.push_back({fd, {}, mac::Clock::monotonicMs() + limits.headTimeoutMs});
            ++clients;
        }
    }

    void stop() {
        stopping = true;
        if (wake[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
        }
        if (acceptor.joinable())
            acceptor.join();
        for (const Client& w : waiting)
            closeClient(w.fd);
        waiting.clear();
        std::unique_lock lock(mutex);
        for (int fd : active)
            ::shutdown(fd, SHUT_RDWR);
        for (const Client& queued : queuedPages) {
            active.erase(queued.fd);
            closeClient(queued.fd);
        }
        queuedPages.clear();
        finished.wait(lock, [this] { return workers == 0; });
    }
};

WebGateProxy& WebGateProxy::shared() {
    // Kept for the life of the process, as the web engine's context that points at it.
    static WebGateProxy* const proxy = new WebGateProxy(Limits{});
    return *proxy;
}

std::uint64_t WebGateProxy::refusedRequests() {
    return refused.load();
}

WebGateProxy::WebGateProxy(const Limits& limits) : state_(std::make_shared<State>()) {
    state_->limits = limits;
    State& s = *state_;
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, SOMAXCONN) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    port_ = ntohs(address.sin_port);
    url_ = "http://127.0.0.1:" + std::to_string(port_);
    s.acceptor = std::thread([state = state_] { state->acceptLoop(state); });
}

std::size_t WebGateProxy::openConnections() const {
    return state_->clients.load();
}

WebGateProxy::~WebGateProxy() {
    state_->stop();
}

} // namespace macgtk
