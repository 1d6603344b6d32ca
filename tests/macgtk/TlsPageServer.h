#pragma once
// An https server on 127.0.0.1 (a free port) for the web view's tests: it presents the certificate it is given
// and answers every GET with one HTML page, counting the requests that got through the handshake.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "world/Tls.h"

namespace httplib {
class SSLServer;
}

namespace macgtk::test {

class TlsPageServer {
public:
    // The credential's files are written into folder (inside the test's platform root).
    TlsPageServer(const sim::tls::Credential& credential, const std::filesystem::path& folder, std::string page);
    ~TlsPageServer();
    TlsPageServer(const TlsPageServer&) = delete;
    TlsPageServer& operator=(const TlsPageServer&) = delete;

    bool valid() const { return port_ > 0; }
    // "127.0.0.1:<port>", the form the world state's "Endpoints" document records.
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::string page_;
    int port_ = -1;
    std::atomic<int> requests_{0};
};

} // namespace macgtk::test
