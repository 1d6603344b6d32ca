#pragma once
// The web engine's proxy: a loopback HTTP proxy that lets the web views reach exactly what the HTTP gate allows.
// A request (absolute-form) or a CONNECT tunnel to a destination the gate maps goes to its loopback endpoint
// with the URL and Host header unchanged; anything else is answered 403 without any connection or name lookup.
// Loopback itself bypasses the proxy. One per process, started on first use; each connection is served on a
// thread of its own and carries one request.

#include <cstdint>
#include <string>

namespace macgtk {

class WebGateProxy {
public:
    static WebGateProxy& shared();
    // "http://127.0.0.1:<port>"; empty when no loopback port could be opened.
    const std::string& url() const { return url_; }
    // Requests refused so far in this process.
    static std::uint64_t refusedRequests();

private:
    WebGateProxy();
    std::string url_;
};

} // namespace macgtk
