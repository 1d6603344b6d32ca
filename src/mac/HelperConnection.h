#pragma once
// The Distributed Objects stand-in that reaches the privileged helper. A registered service name
// (the helper's Mach service) is a Unix socket under the platform root's state folder; messages are
// frames of a 4-byte big-endian length and a binary property list:
//   in:  {"Selector": text, "ArgumentCount": n, "Arguments": {"0": value, "1": value, ...}}
//        (a nil argument is an absent index)
//   out: the method's return value: a dictionary with "Result" for commands, a text for GetName.
// Both ends check that the peer runs as their own user. Every wait goes through the clock seam
// with a deadline, so a dead or hung helper makes a message answer nothing instead of hanging.
// A connection that broke (peer gone, time-out, malformed frame) stays broken: it is not replaced.
//
// Virtual time. The helper is a real process the clock cannot see. While a message waits for its
// answer, the connection holds the clock where it is, so a reply deadline cannot pass while the
// helper is working however slowly the machine runs it. The helper counts as hung (and the waiting
// thread runs the clock to the reply deadline itself, as a sleeper, where it stops until the message
// has timed out) when it has announced a stall (announceStall, a test's hung helper) or has not
// answered for kUnannouncedStallMs of real time.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace mac {

namespace HelperWire {

// The largest frame either end reads: replies carry a tool's captured output (up to 16 MiB per stream).
inline constexpr std::uint32_t kMaxFrameBytes = 64u << 20;
// The largest request the helper reads: file contents to write are the big ones.
inline constexpr std::uint32_t kMaxRequestBytes = 16u << 20;
// Clock time a frame may take to arrive once its first byte is there, at the helper.
inline constexpr std::uint64_t kFrameTimeoutMs = 30000;

enum class IoStatus { Ok, Closed, TimedOut, Malformed };

// What a reader accepts: a frame announcing more bytes is malformed, and one whose bytes have not
// all come frameTimeoutMs after its first byte has timed out. The body is read as it arrives, never
// allocated from the announced length alone.
struct FrameLimits {
    std::uint32_t maxBytes = kMaxFrameBytes;
    std::uint64_t frameTimeoutMs = UINT64_MAX;
};

// Host path of the socket that stands for a registered service name; the name must be a plain
// file name (no "/" and not "." or "..").
std::filesystem::path socketPath(const std::string& serviceName);
bool isValidServiceName(const std::string& serviceName);

Value makeRequest(const std::string& selector, const std::vector<Value>& arguments);
// The selector and arguments of a request; false when the frame is not a request.
bool parseRequest(const Value& request, std::string* selector, std::vector<Value>* arguments);

// Deadlines are points on Clock::monotonicMs(); Clock::kForever waits without one.
IoStatus writeFrame(int fd, const Value& value, std::uint64_t deadlineMs);
// deadlineMs bounds the whole wait, the idle time before the frame included.
IoStatus readFrame(int fd, Value* value, std::uint64_t deadlineMs, const FrameLimits& limits = {});

// Server side: a listening socket bound to the service name (a stale socket file is replaced);
// -1 with the reason when it cannot be made.
int listenOnService(const std::string& serviceName, std::string* error = nullptr);
// Client side: a connected socket, or -1 when nobody listens under that name.
int connectToService(const std::string& serviceName, std::string* error = nullptr);

// The user id and the process id of the process at the other end of a connected Unix socket.
std::optional<uid_t> peerUserID(int fd);
std::optional<pid_t> peerProcessID(int fd);

// A helper that deliberately leaves a request without an answer says so (for the calling process),
// so that a client in virtual time lets its deadline come at once. The announcement is a file under
// the platform root's state folder; it lasts until withdrawn or until the root goes away.
void announceStall(bool stalled);
bool stallAnnounced(pid_t helperPid);
// Only a peer running as the same user may talk to us: the helper acts with our user's rights
// inside the root, and a client under another uid must not borrow them.
bool peerCredentialsAllowed(std::optional<uid_t> peerUid, uid_t ownUid);

} // namespace HelperWire

class HelperConnection;

// The remote root object of a connection (the vended proxy).
class HelperProxy {
public:
    explicit HelperProxy(std::shared_ptr<HelperConnection> connection) : connection_(std::move(connection)) {}
    // The return value of the remote method, or nothing when the connection failed.
    std::optional<Value> send(const std::string& selector, const std::vector<Value>& arguments = {}) const;
    const std::shared_ptr<HelperConnection>& connection() const { return connection_; }

private:
    std::shared_ptr<HelperConnection> connection_;
};

class HelperConnection : public std::enable_shared_from_this<HelperConnection> {
public:
    static constexpr std::uint64_t kDefaultReplyTimeoutMs = 120000;
    // Real milliseconds without an answer after which a helper that announced nothing counts as hung
    // (virtual time only). Generous: a helper that launches a tool may take long on a loaded machine.
    static constexpr std::uint64_t kUnannouncedStallMs = 60000;

    // Connects to the service registered under the name on the local host; null when none answers
    // or its peer check fails.
    static std::shared_ptr<HelperConnection> connectionWithRegisteredName(const std::string& serviceName);

    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    std::shared_ptr<HelperProxy> rootProxy();

    // Sends one message and waits for its answer; one message at a time per connection.
    std::optional<Value> sendMessage(const std::string& selector, const std::vector<Value>& arguments = {});

    // Clock time a message may take from sending to its whole answer.
    void setReplyTimeoutMs(std::uint64_t ms);
    std::uint64_t replyTimeoutMs() const;

    bool isValid() const;
    void invalidate();
    const std::string& serviceName() const { return serviceName_; }

private:
    HelperConnection(std::string serviceName, int fd, pid_t peer)
        : serviceName_(std::move(serviceName)), fd_(fd), peer_(peer) {}
    void closeLocked();

    std::string serviceName_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    pid_t peer_ = 0;
    std::uint64_t replyTimeoutMs_ = kDefaultReplyTimeoutMs;
};

} // namespace mac
