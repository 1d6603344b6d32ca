#pragma once
// A loopback server that deliberately leaves a connection without an answer says so here. In virtual
// time a transfer holds the clock while its peer is answering, so that no deadline passes while the
// answer is on its way; a peer that announced a stall lets the clock run to the client's deadline at
// once instead. Announcements are files under the platform root's state folder, so a simulator in
// another process can make them too. The key is the client's end of the connection, as the server
// sees it: "<address>:<port>".
//
// A server that knows when its stall ends (a point on the monotonic clock) says so as well. A client
// on the same process's clock then stops the clock there instead of running it to its own deadline,
// so the server, which only watches the clock, sees its moment come before the client gives up.

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

class LoopbackStall {
public:
    static void begin(const std::string& clientEndpoint, std::optional<std::uint64_t> endMs = std::nullopt);
    static void end(const std::string& clientEndpoint);
    // Whether a stall is announced; endMs, when given, gets its end when this process announced it
    // with one (a point on another process's clock means nothing here).
    static bool announced(const std::string& clientEndpoint, std::optional<std::uint64_t>* endMs = nullptr);

    // Announces the stall for its lifetime.
    class Scope {
    public:
        explicit Scope(std::string clientEndpoint, std::optional<std::uint64_t> endMs = std::nullopt)
            : endpoint_(std::move(clientEndpoint)) {
            begin(endpoint_, endMs);
        }
        ~Scope() { end(endpoint_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::string endpoint_;
    };
};

} // namespace mac
