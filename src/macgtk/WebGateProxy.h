#pragma once
// The web engine's proxy: a loopback HTTP proxy that lets the web views reach exactly what the web navigation
// policy allows (WebNavigationPolicy::decideDestination). A request (absolute-form) or a CONNECT tunnel to a
// destination the gate maps goes to its loopback endpoint with the URL and Host header unchanged; anything else,
// loopback addresses the gate does not map included, is refused (and journalled) without any connection or name
// lookup. Every http(s) request of the engine comes here: nothing bypasses it. One per process, started on
// first use.
//
// Every loopback process can connect to it, so it holds against clients other than the web engine:
// - a connection has headTimeoutMs of clock time to send its request (head and body); heads are read by one
//   thread for all connections, and when waitingHeads connections wait, the oldest is closed for a newcomer;
// - each connection carries one request: its Host header must name the request's destination (a request
//   with another, or with two, is refused), its body goes by Content-Length only (no chunked uploads), and
//   what follows its body (a pipelined request) is never forwarded;
// - requests and tunnels have workers of their own: tunnels (at most `tunnels`, more are refused with 503)
//   never keep a page request waiting; requests past `pages` at once wait their turn;
// - a request or tunnel with no traffic for idleTimeoutMs of clock time is closed.
// It uses no GLib source: its threads are its own, so the thread that runs the main loop does not matter.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace macgtk {

class WebGateProxy {
public:
    struct Limits {
        std::uint64_t headTimeoutMs = 15000;
        std::uint64_t idleTimeoutMs = 120000;
        std::size_t waitingHeads = 256;
        std::size_t pages = 32;
        std::size_t tunnels = 64;
    };

    // The process's proxy (never stopped).
    static WebGateProxy& shared();
    // A proxy of its own on a free loopback port (tests); stopped by the destructor, which closes its
    // connections and waits for its threads.
    explicit WebGateProxy(const Limits& limits);
    ~WebGateProxy();
    WebGateProxy(const WebGateProxy&) = delete;
    WebGateProxy& operator=(const WebGateProxy&) = delete;

    // "http://127.0.0.1:<port>"; empty when no loopback port could be opened.
    const std::string& url() const { return url_; }
    int port() const { return port_; }
    // Client connections open now (diagnostics and tests).
    std::size_t openConnections() const;
    // Requests refused so far in this process, by any proxy.
    static std::uint64_t refusedRequests();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::string url_;
    int port_ = 0;
};

} // namespace macgtk
