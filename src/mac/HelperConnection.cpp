/*
 * Carries requests to a helper process over a Unix stream socket and brings back its replies, each
 * as a binary property list behind a four-byte length. A client connects by service name, checks
 * that the peer runs under its own user, then sends a message and waits for the answer under one
 * mutex and one deadline. Deadlines are read from the clock seam, while the socket is polled in
 * short real slices; a hook called on each slice lets the client hold virtual time while the
 * helper works and run it to the deadline once the helper hangs. A helper declares such a hang
 * through a marker file named after its process id. A failed exchange closes the socket, so later
 * messages on that connection return nothing.
 */
#include "mac/HelperConnection.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>

namespace mac {

namespace fs = std::filesystem;

namespace HelperWire {

namespace {

// Waits in short real slices so that the clock seam decides when the deadline has passed: in
// virtual time a hung peer costs nothing until the clock moves.
constexpr int kPollSliceMs = 20;

// Called on every slice of a client's wait; progressed says bytes moved since the last call.
using SliceHook = std::function<void(bool progressed)>;

void tell(const SliceHook* hook, bool progressed) {
    if (hook && *hook)
        (*hook)(progressed);
}

// Hangup and error also count as ready, so the send or recv that follows finds out what happened
// and bytes still buffered can be read. The deadline is looked at after an empty or interrupted
// slice, so a descriptor that is ready wins over a deadline already past.
IoStatus waitFor(int fd, short events, std::uint64_t deadlineMs, const SliceHook* hook) {
    for (;;) {
        tell(hook, false);
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, kPollSliceMs);
        if (rc > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) ? IoStatus::Ok : IoStatus::Closed;
        if (rc < 0 && errno != EINTR)
            return IoStatus::Closed;
        if (deadlineMs != Clock::kForever && Clock::monotonicMs() >= deadlineMs)
            return IoStatus::TimedOut;
    }
}

IoStatus writeAll(int fd, const char* data, std::size_t size, std::uint64_t deadlineMs, const SliceHook* hook) {
    std::size_t done = 0;
    while (done < size) {
        if (auto st = waitFor(fd, POLLOUT, deadlineMs, hook); st != IoStatus::Ok)
            return st;
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process. MSG_DONTWAIT keeps the call from blocking past the deadline when the
        // socket takes less than poll suggested.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            tell(hook, true);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        } else {
            return IoStatus::Closed;
        }
    }
    return IoStatus::Ok;
}

IoStatus readAll(int fd, char* data, std::size_t size, std::uint64_t deadlineMs, const SliceHook* hook) {
    std::size_t done = 0;
    while (done < size) {
        if (auto st = waitFor(fd, POLLIN, deadlineMs, hook); st != IoStatus::Ok)
            return st;
        ssize_t n = ::recv(fd, data + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            tell(hook, true);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        } else {
            // A recv of zero lands here too: the peer closed before the requested bytes were
            // complete.
            return IoStatus::Closed;
        }
    }
    return IoStatus::Ok;
}

// Sends the body length in big-endian order, then the body: 300 bytes give the header 00 00 01 2C.
// Malformed is returned before a byte goes out, whereas another failure may leave part of a frame
// on the stream.
IoStatus writeFrameWith(int fd, const Value& value, std::uint64_t deadlineMs, const SliceHook* hook) {
    std::string body;
    try {
        body = serializePlist(value, PlistFormat::Binary);
    } catch (const std::exception&) {
        return IoStatus::Malformed;
    }
    if (body.size() > kMaxFrameBytes)
        return IoStatus::Malformed;
    std::uint32_t n = static_cast<std::uint32_t>(body.size());
    char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                      static_cast<char>(n)};
    if (auto st = writeAll(fd, header, sizeof header, deadlineMs, hook); st != IoStatus::Ok)
        return st;
    return writeAll(fd, body.data(), body.size(), deadlineMs, hook);
}

// The output value is assigned on Ok alone; on other results the caller's value is unchanged,
// though bytes may already have been consumed.
IoStatus readFrameWith(int fd, Value* value, std::uint64_t deadlineMs, const FrameLimits& limits,
                       const SliceHook* hook) {
    // Idle until the frame's first byte, then the frame's own deadline.
    if (auto st = waitFor(fd, POLLIN, deadlineMs, hook); st != IoStatus::Ok)
        return st;
    std::uint64_t frameDeadline = deadlineMs;
    if (limits.frameTimeoutMs != UINT64_MAX) {
        const std::uint64_t now = Clock::monotonicMs();
        // Comparing against the remaining range keeps the addition from wrapping. The frame can
        // shorten the caller's deadline but not extend it: with a deadline of 10000 and a frame
        // timeout of 2000, a first byte at 4000 gives 6000, and one at 9000 still gives 10000.
        if (limits.frameTimeoutMs < Clock::kForever - now)
            frameDeadline = std::min(deadlineMs, now + limits.frameTimeoutMs);
    }
    unsigned char header[4];
    if (auto st = readAll(fd, reinterpret_cast<char*>(header), sizeof header, frameDeadline, hook); st != IoStatus::Ok)
        return st;
    std::uint32_t n = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                      (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    // The length comes from the peer, so it is checked before the body is read; an empty frame is
    // refused as well.
    if (n == 0 || n > limits.maxBytes || n > kMaxFrameBytes)
        return IoStatus::Malformed;
    std::string body;
    char piece[64 * 1024];
    // The body grows as bytes arrive, so a large announced length costs no memory until it is
    // really sent. A body of 150000 bytes is read as 65536, 65536 and 18928.
    while (body.size() < n) {
        const std::size_t want = std::min<std::size_t>(sizeof piece, n - body.size());
        if (auto st = readAll(fd, piece, want, frameDeadline, hook); st != IoStatus::Ok)
            return st;
        body.append(piece, want);
    }
    auto parsed = tryParsePlist(body);
    if (!parsed)
        return IoStatus::Malformed;
    *value = std::move(*parsed);
    return IoStatus::Ok;
}

// The helper writes this path and the client looks for it, so both processes must resolve the same
// state folder.
fs::path stallMarker(pid_t pid) {
    return PlatformRoot::stateFolder() / "stalls" / ("helper-" + std::to_string(pid));
}

// sun_path holds 107 characters; a deep root needs the folder reached through a descriptor.
int withSocketAddress(const fs::path& path, const std::function<int(const sockaddr_un&)>& fn) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string full = path.string();
    int dirFd = -1;
    // The terminating zero needs a place too: 107 characters are copied directly, 108 take the
    // detour.
    if (full.size() >= sizeof(addr.sun_path)) {
        dirFd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            return -1;
        // The short path resolves through the open folder, so dirFd must stay open until fn has
        // returned.
        full = "/proc/self/fd/" + std::to_string(dirFd) + "/" + path.filename().string();
        if (full.size() >= sizeof(addr.sun_path)) {
            ::close(dirFd);
            errno = ENAMETOOLONG;
            return -1;
        }
    }
    std::memcpy(addr.sun_path, full.c_str(), full.size() + 1);
    int rc = fn(addr);
    // Closing the folder may overwrite errno, which setError reads after this returns.
    int saved = errno;
    if (dirFd >= 0)
        ::close(dirFd);
    errno = saved;
    return rc;
}

// Reads errno, so call it before anything else that may change it, such as closing the socket.
void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text + ": " + std::strerror(errno);
}

} // namespace

// The name becomes a single path component under the state folder: a slash or a dot name would
// lead elsewhere, and an embedded zero would cut the path short.
bool isValidServiceName(const std::string& serviceName) {
    return !serviceName.empty() && serviceName.size() <= 64 && serviceName != "." && serviceName != ".." &&
           serviceName.find('/') == std::string::npos && serviceName.find('\0') == std::string::npos;
}

fs::path socketPath(const std::string& serviceName) {
    if (!isValidServiceName(serviceName))
        throw std::invalid_argument("bad service name: " + serviceName);
    return PlatformRoot::stateFolder() / "mach" / serviceName;
}

// Null arguments are left out of the dictionary and the count keeps their places: "a", null, "b"
// gives ArgumentCount 3 with the keys "0" and "2".
Value makeRequest(const std::string& selector, const std::vector<Value>& arguments) {
    Value args(Dictionary{});
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!arguments[i].isNull())
            args.set(std::to_string(i), arguments[i]);
    return Value::dictionary(
        {{"Selector", selector}, {"ArgumentCount", static_cast<long long>(arguments.size())}, {"Arguments", args}});
}

// Checks the shape and the count before touching the outputs, so a refused request leaves both as
// they were. The range of 0 to 64 also bounds the vector sized from the peer's number.
bool parseRequest(const Value& request, std::string* selector, std::vector<Value>* arguments) {
    if (!request.isDictionary() || !request["Selector"].isString() || !request["ArgumentCount"].isInteger())
        return false;
    std::int64_t count = request["ArgumentCount"].asInteger();
    if (count < 0 || count > 64)
        return false;
    *selector = request["Selector"].string();
    arguments->assign(static_cast<std::size_t>(count), Value());
    for (std::size_t i = 0; i < arguments->size(); ++i)
        (*arguments)[i] = request["Arguments"][std::to_string(i)];
    return true;
}

IoStatus writeFrame(int fd, const Value& value, std::uint64_t deadlineMs) {
    return writeFrameWith(fd, value, deadlineMs, nullptr);
}

IoStatus readFrame(int fd, Value* value, std::uint64_t deadlineMs, const FrameLimits& limits) {
    return readFrameWith(fd, value, deadlineMs, limits, nullptr);
}

// Returns a listening descriptor that the caller must close, or -1.
int listenOnService(const std::string& serviceName, std::string* error) {
    if (!isValidServiceName(serviceName)) {
        if (error)
            *error = "bad service name";
        return -1;
    }
    fs::path path = socketPath(serviceName);
    std::error_code ec;
    PlatformRoot::makePrivateFolders(path.parent_path());
    // bind fails when the path already exists, so a socket file left by an earlier run has to go
    // first.
    fs::remove(path, ec);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, "socket");
        return -1;
    }
    int rc = withSocketAddress(path, [&](const sockaddr_un& addr) {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    });
    if (rc != 0 || ::listen(fd, 16) != 0) {
        setError(error, "bind " + path.string());
        ::close(fd);
        return -1;
    }
    ::chmod(path.c_str(), 0600);
    return fd;
}

int connectToService(const std::string& serviceName, std::string* error) {
    if (!isValidServiceName(serviceName)) {
        if (error)
            *error = "bad service name";
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, "socket");
        return -1;
    }
    // The retry after a signal stays inside the callback because the address may depend on a
    // folder descriptor that is open just for that time.
    int rc = withSocketAddress(socketPath(serviceName), [&](const sockaddr_un& addr) {
        int r;
        do
            r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        while (r != 0 && errno == EINTR);
        return r;
    });
    if (rc != 0) {
        setError(error, "connect " + serviceName);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<uid_t> peerUserID(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

std::optional<pid_t> peerProcessID(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // A process id of zero or less names no usable peer and is treated as unknown.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred || cred.pid <= 0)
        return std::nullopt;
    return cred.pid;
}

// Credentials that could not be read count as refused.
bool peerCredentialsAllowed(std::optional<uid_t> peerUid, uid_t ownUid) {
    return peerUid && *peerUid == ownUid;
}

// The marker's existence is the whole message; the file stays empty. It carries the calling
// process's id, so the helper itself must make this call. Failures are ignored, and a client then
// falls back on its limit for unannounced silence.
void announceStall(bool stalled) {
    const fs::path marker = stallMarker(::getpid());
    std::error_code ec;
    if (!stalled) {
        fs::remove(marker, ec);
        return;
    }
    PlatformRoot::makePrivateFolders(marker.parent_path());
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
}

bool stallAnnounced(pid_t helperPid) {
    std::error_code ec;
    // An unknown peer, passed as 0, has no marker.
    return helperPid > 0 && fs::exists(stallMarker(helperPid), ec);
}

} // namespace HelperWire

namespace {

// Holds virtual time while a message waits for the helper's answer (see the header). Owned by the
// waiting thread; a reached hold keeps the clock until that thread is back.
class ReplyHold {
public:
    // The first update runs here so that virtual time is already held before the request's first
    // byte is written.
    ReplyHold(pid_t peer, std::uint64_t deadlineMs)
        : peer_(peer), deadlineMs_(deadlineMs), lastProgress_(std::chrono::steady_clock::now()) {
        update(false);
    }
    ~ReplyHold() { alarm_.disarm(); }
    ReplyHold(const ReplyHold&) = delete;
    ReplyHold& operator=(const ReplyHold&) = delete;

    // Picks the state from clock mode, marker and silence. Working arms the alarm at the present
    // moment, which keeps virtual time still; Stalled arms it at the deadline, so time may run
    // that far. Real time, or a stall without a deadline, leaves the clock free.
    void update(bool progressed) {
        const auto now = std::chrono::steady_clock::now();
        if (progressed)
            lastProgress_ = now;
        State next = State::Free;
        if (Clock::mode() == ClockMode::Virtual) {
            // Silence is measured on the real steady clock, since the virtual one stands still
            // while the helper is working.
            const bool stalled = HelperWire::stallAnnounced(peer_) ||
                                 now - lastProgress_ > std::chrono::milliseconds(HelperConnection::kUnannouncedStallMs);
            if (!stalled)
                next = State::Working;
            else if (deadlineMs_ != Clock::kForever)
                next = State::Stalled;
        }
        // The alarm is rearmed on a change of state alone, not on each slice.
        if (next == state_)
            return;
        state_ = next;
        if (next == State::Working)
            alarm_.arm(Clock::monotonicMs());
        else if (next == State::Stalled)
            alarm_.arm(deadlineMs_);
        else
            alarm_.disarm();
    }

    // Between two looks at the socket: a hung helper's message is waited out on the clock, the waiting
    // thread running it to the reply deadline itself, as a sleeper does (no other thread need be moving
    // it: a run loop's idle wait does not); an answer already there is still read.
    void waitOutStall() {
        if (state_ == State::Stalled)
            Clock::sleepUntilMs(deadlineMs_);
    }

private:
    enum class State { Free, Working, Stalled };
    pid_t peer_;
    std::uint64_t deadlineMs_;
    std::chrono::steady_clock::time_point lastProgress_;
    State state_ = State::Free;
    // Must be declared before alarm_, whose initializer takes it.
    std::condition_variable wake_;
    ClockAlarm alarm_{wake_};
};

} // namespace

std::optional<Value> HelperProxy::send(const std::string& selector, const std::vector<Value>& arguments) const {
    if (!connection_)
        return std::nullopt;
    return connection_->sendMessage(selector, arguments);
}

std::shared_ptr<HelperConnection> HelperConnection::connectionWithRegisteredName(const std::string& serviceName) {
    int fd = HelperWire::connectToService(serviceName);
    if (fd < 0)
        return nullptr;
    // The check comes before a request is sent, so a process of another user listening under this
    // name receives no message.
    if (!HelperWire::peerCredentialsAllowed(HelperWire::peerUserID(fd), ::geteuid())) {
        ::close(fd);
        return nullptr;
    }
    // A peer id that cannot be read becomes 0, which leaves stall detection to silence alone.
    return std::shared_ptr<HelperConnection>(
        new HelperConnection(serviceName, fd, HelperWire::peerProcessID(fd).value_or(0)));
}

HelperConnection::~HelperConnection() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
}

// The proxy shares ownership and keeps the connection alive. shared_from_this needs an existing
// shared owner, which connectionWithRegisteredName provides.
std::shared_ptr<HelperProxy> HelperConnection::rootProxy() {
    return std::make_shared<HelperProxy>(shared_from_this());
}

// The caller holds mutex_. Resetting the descriptor makes a second call harmless and marks the
// connection invalid.
void HelperConnection::closeLocked() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The mutex is held for the whole exchange, so replies cannot be mixed up between threads; the
// other methods that lock it wait until the exchange ends.
std::optional<Value> HelperConnection::sendMessage(const std::string& selector, const std::vector<Value>& arguments) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0)
        return std::nullopt;
    std::uint64_t now = Clock::monotonicMs();
    // A timeout that would reach or pass kForever becomes kForever instead of wrapping to an early
    // deadline.
    std::uint64_t deadline = replyTimeoutMs_ >= Clock::kForever - now ? Clock::kForever : now + replyTimeoutMs_;
    ReplyHold hold(peer_, deadline);
    const HelperWire::SliceHook hook = [&hold](bool progressed) {
        hold.update(progressed);
        // After moved bytes the loop goes straight on; the sleep belongs to the call made before
        // each poll, so an answer that has arrived meanwhile is still picked up.
        if (!progressed)
            hold.waitOutStall();
    };
    Value reply;
    if (HelperWire::writeFrameWith(fd_, HelperWire::makeRequest(selector, arguments), deadline, &hook) !=
            HelperWire::IoStatus::Ok ||
        HelperWire::readFrameWith(fd_, &reply, deadline, {}, &hook) != HelperWire::IoStatus::Ok) {
        // Half a conversation leaves the stream out of step: nothing later on it can be trusted.
        closeLocked();
        return std::nullopt;
    }
    return reply;
}

// Applies from the next message on, as a running one has already fixed its deadline.
void HelperConnection::setReplyTimeoutMs(std::uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyTimeoutMs_ = ms;
}

std::uint64_t HelperConnection::replyTimeoutMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replyTimeoutMs_;
}

bool HelperConnection::isValid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

// Waits for a message in progress rather than interrupting it.
void HelperConnection::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeLocked();
}

} // namespace mac
