/*
 * Runs an httplib TLS server on a background thread. The constructor writes the credential's two
 * PEM files, loads them, binds a free loopback port and starts the accept loop; the destructor
 * stops that loop and joins the thread. Each early return leaves no positive port and no thread,
 * which is what valid() and the destructor go by.
 */
#include "macgtk/TlsPageServer.h"

#include <httplib.h>

#include <fstream>

namespace macgtk::test {

namespace {

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& contents) {
    // The temporary stream closes at the end of this statement, so the contents are on file before
    // the path is handed on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path;
}

} // namespace

TlsPageServer::TlsPageServer(const sim::tls::Credential& credential, const std::filesystem::path& folder,
                             std::string page)
    : page_(std::move(page)) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path certificate = writeFile(folder / "server.pem", credential.certificatePem);
    const std::filesystem::path key = writeFile(folder / "server.key", credential.keyPem);
    server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    if (!server_->is_valid())
        return;
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
        ++requests_;
        response.set_content(page_, "text/html");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a server that is already running its accept loop.
    while (!server_->is_running())
        std::this_thread::yield();
}

TlsPageServer::~TlsPageServer() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

} // namespace macgtk::test
