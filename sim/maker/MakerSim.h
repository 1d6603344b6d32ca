#pragma once
// The maker's web services on loopback: one HTTP and one HTTPS server (cpp-httplib) on a 127.0.0.x
// address that answer for every host name of the world's "Maker" section (the Internet check,
// metrics, software and firmware update checks, downloads of the world's files, the firmware
// upgrade check, cloud registration, redirects and pages), inject faults per request, per call and
// per host, and journal every request. Tests start one in-process; maker-sim serves a world.
//
//   simmaker::MakerOptions o = simmaker::MakerOptions::fromSection(section);
//   o.worldState = true;                 // map the host names in "Endpoints" for the HTTP gate
//   simmaker::MakerSim maker(o);
//   maker.start();                       // binds free ports on 127.0.0.1
//   ... libcurl through mac::HttpGate to http(s)://redir.tarvolk.lan/... ...
//   maker.journal();                     // every request, in order of completion
//
// https needs the platform root's certificates (sim/world/Tls.h): lay the world out first.
// All public members are thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Config.h"
#include "Services.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace simserve {
class BoundedServer;
class BoundedTlsServer;
} // namespace simserve

struct ssl_st;
struct ssl_ctx_st;

namespace simmaker {

class MakerSim {
public:
    explicit MakerSim(MakerOptions options);
    ~MakerSim();
    MakerSim(const MakerSim&) = delete;
    MakerSim& operator=(const MakerSim&) = delete;

    // Binds and serves; throws std::runtime_error when the address is not loopback, a port cannot
    // be bound or the root's certificates cannot be read.
    void start();
    // Ends stalls, stops serving and removes the host names from "Endpoints". Idempotent.
    void stop();

    const std::string& loopback() const { return options_.loopback; }
    int httpPort() const { return httpPort_; }
    int httpsPort() const { return httpsPort_; }
    // The host name of a role (Redirect, Web, Update, Services, Download, Support, MainstreamSupport).
    std::string host(const std::string& role) const;
    std::vector<std::string> hostNames() const;

    // One dictionary per request, in order of completion: Scheme, Host, HTTPMethod, Path, Query and
    // Pairs (when there is a query), SOAPAction and ContentType (when sent), BodyBytes and BodyDigest
    // (POST), Method, Namespace and Members (a SOAP request, bounded), Service, Call, Outcome, Status,
    // and what the service adds (Location, Offered, Online, Router, File, Length, Application...). A
    // spoiled handshake has Service "TLS". The last 10000 entries are kept. README.md has the details.
    std::vector<mac::Value> journal() const;
    void clearJournal();
    std::vector<mac::Value> requests(const std::string& service) const;

    mac::Value section() const;
    // Changes the "Maker" section while serving (catalogue, Internet check, pages, hosts...).
    void updateSection(const std::function<void(mac::Value&)>& change);
    mac::Value registrations() const;

    void addFault(Fault fault);
    void clearFaults();

    // Waits (real time, at most limit) until count stalls have begun; for tests that move virtual
    // time while the simulator holds an answer back.
    bool waitForStalls(std::size_t count, std::chrono::milliseconds limit) const;
    // Waits (real time, at most limit) until the journal holds count entries.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve(const httplib::Request& request, const std::string& body, httplib::Response& response,
               const char* scheme);
    void record(mac::Value entry);
    bool stall(const httplib::Request& request, std::uint64_t ms, std::unique_lock<std::mutex>& lock);
    const Fault* requestFault(const std::string& service, const std::string& method, const std::string& host, int call,
                              int methodCall) const;
    bool knownHost(const std::string& host) const;
    void served(const std::string& host);
    bool refusing(const std::string& host) const;
    void publishEndpoints();
    void withdrawEndpoints();
    static int onServerName(ssl_st* ssl, int* alert, void* self);
    void startTls();

    MakerOptions options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    Services services_;
    std::vector<Fault> faults_;
    std::vector<mac::Value> journal_;
    std::map<std::string, int> calls_;             // by service, and by "service/method"
    std::map<std::string, int> served_;            // requests served, by host
    std::map<std::string, int> handshakes_;        // TLS handshakes, by host
    std::map<std::string, std::string> published_; // "Endpoints" keys this simulator wrote, and their targets
    std::size_t stalls_ = 0;
    std::unique_ptr<simserve::BoundedServer> http_;
    std::unique_ptr<simserve::BoundedTlsServer> https_;
    std::thread httpThread_;
    std::thread httpsThread_;
    ssl_ctx_st* wrongHost_ = nullptr;
    ssl_ctx_st* untrusted_ = nullptr;
    int refuser_ = -1; // a bound socket that never listens: connections to its port are refused
    int refuserPort_ = 0;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    bool stopping_ = false;
    bool started_ = false;
};

} // namespace simmaker
