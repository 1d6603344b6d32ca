#pragma once
// A loopback server that deliberately leaves a connection without an answer says so here. In virtual
// time a transfer holds the clock while its peer is answering, so that no deadline passes while the
// answer is on its way; a peer that announced a stall lets the clock run to the client's deadline at
// once instead. Announcements are files under the platform root's state folder, so a simulator in
// another process can make them too. The key is the client's end of the connection, as the server
// sees it: "<address>:<port>".

#include <string>

namespace mac {

class LoopbackStall {
public:
    static void begin(const std::string& clientEndpoint);
    static void end(const std::string& clientEndpoint);
    static bool announced(const std::string& clientEndpoint);

    // Announces the stall for its lifetime.
    class Scope {
    public:
        explicit Scope(std::string clientEndpoint) : endpoint_(std::move(clientEndpoint)) { begin(endpoint_); }
        ~Scope() { end(endpoint_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::string endpoint_;
    };
};

} // namespace mac
