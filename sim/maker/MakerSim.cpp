/*
 * Runs the simulated maker's HTTP and HTTPS servers and takes each request from parsing to journal
 * entry. serve() turns a request into an Exchange, asks Services which service it belongs to,
 * applies the first matching fault, otherwise lets Services answer, and ends by recording the
 * outcome. Two kinds of fault act before any request exists: handshake faults swap the certificate
 * in onServerName(), and Refuse faults work by pointing a host's "Endpoints" entry at a port
 * nobody listens on. One mutex guards the section, faults, counters, journal and published
 * endpoints; the private helpers that touch them expect the caller to hold it.
 */
#include "MakerSim.h"

#include "Answers.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/url/LoopbackStall.h"
#include "serve/Connection.h"
#include "serve/JournalBounds.h"
#include "serve/ServerLimits.h"
#include "world/Tls.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace simmaker {

using simserve::clientGone;
using simserve::connectionSocket;
using simserve::dropConnection;
using simserve::isLoopbackAddress;

namespace {

// The world state document that maps "host:port" keys to the loopback address and port that really
// serve them.
constexpr const char* kEndpoints = "Endpoints";
// The ports clients ask for, used only in the "Endpoints" keys. The servers themselves listen on
// httpPort_ and httpsPort_.
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
// A stall polls in short real-time slices; the cap only keeps a forgotten stall from holding a
// server thread for ever when nothing moves the clock.
constexpr int kStallSliceMs = 20;
// 600000 ms, which stall() reaches after 30000 slices of 20 ms. Only slices are counted, not
// measured time.
constexpr int kStallRealCapMs = 10 * 60 * 1000;
// Method names whose calls are counted at most.
constexpr std::size_t kCountedNames = 1024;
// The name a WrongHost certificate is made out to.
constexpr const char* kWrongHostName = "wrong-host.invalid";

// The Host header without its port.
std::string hostOf(const std::string& header) {
    // "Web.LAN:8080" gives "web.lan". A bracketed IPv6 literal has colons of its own, so a header
    // with "]" keeps its whole text. Lower case matters because the result is compared exactly
    // with host names and used as a counter key.
    std::string host = header;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos)
        host.resize(colon);
    return lowerAscii(host);
}

// Loads a PEM certificate and key into the context and checks that the two belong together. The
// context takes its own references, so everything made here is freed on success and failure alike;
// the OpenSSL free functions accept null, which lets one exit path serve every partial failure.
bool useCredential(SSL_CTX* context, const sim::tls::Credential& credential) {
    BIO* certificate =
        BIO_new_mem_buf(credential.certificatePem.data(), static_cast<int>(credential.certificatePem.size()));
    BIO* key = BIO_new_mem_buf(credential.keyPem.data(), static_cast<int>(credential.keyPem.size()));
    X509* x509 = certificate ? PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY* pkey = key ? PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr) : nullptr;
    const bool ok = x509 && pkey && SSL_CTX_use_certificate(context, x509) == 1 &&
                    SSL_CTX_use_PrivateKey(context, pkey) == 1 && SSL_CTX_check_private_key(context) == 1;
    X509_free(x509);
    EVP_PKEY_free(pkey);
    BIO_free(certificate);
    BIO_free(key);
    return ok;
}

// Never returns null: a failure frees the half-built context and throws. The caller owns the
// result and must free it with SSL_CTX_free().
SSL_CTX* contextFor(const sim::tls::Credential& credential) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context && !useCredential(context, credential)) {
        SSL_CTX_free(context);
        context = nullptr;
    }
    if (!context)
        throw std::runtime_error("maker simulator: cannot set up a TLS context");
    return context;
}

// A bound socket that never listens: the system refuses every connection to its port.
int refusingSocket(const std::string& loopback, int* port) {
    // The port is left at zero so that the system picks a free one, and getsockname() then tells
    // which. The descriptor must stay open while endpoints point at the port, because the bind is
    // what keeps another process from taking it and answering there.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, loopback.c_str(), &address.sin_addr);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("maker simulator cannot reserve a refusing port on " + loopback);
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Calls are numbered from 1, and a fault with call 0 holds for every call. Otherwise it covers a
// run of times calls: call 2 with times 3 matches calls 2, 3 and 4. A caller that did not count
// passes 0, which matches only faults with call 0.
bool callMatches(const Fault& f, int call) {
    return f.call == 0 || (call >= f.call && call < f.call + f.times);
}

// A fault without a host applies to every host.
bool hostMatches(const Fault& f, const std::string& host) {
    return f.host.empty() || f.host == host;
}

// The journal keeps no client code of the registration service.
void hideClientCode(mac::Value& entry) {
    if (entry["Members"].contains("clientTypeCode")) {
        mac::Value members = entry["Members"];
        members.set("clientTypeCode", "(hidden)");
        entry.set("Members", members);
    }
}

} // namespace

// services_ is built from options_.section rather than from the moved parameter, which works
// because options_ is declared first in the class and so is initialised first.
MakerSim::MakerSim(MakerOptions options) : options_(std::move(options)), services_(options_.section) {
    for (const auto& entry : options_.section["Faults"].arrayValue())
        faults_.push_back(Fault::fromValue(entry));
}

// The servers must be down before the two contexts are freed, since onServerName() hands them to
// running handshakes.
MakerSim::~MakerSim() {
    stop();
    if (wrongHost_)
        SSL_CTX_free(wrongHost_);
    if (untrusted_)
        SSL_CTX_free(untrusted_);
}

std::string MakerSim::host(const std::string& role) const {
    std::lock_guard lock(mutex_);
    return services_.hosts()[role].asString();
}

std::vector<std::string> MakerSim::hostNames() const {
    std::lock_guard lock(mutex_);
    return services_.hostNames();
}

// Prepares the HTTPS server with the root's own certificate and two spare contexts for handshake
// faults. The spare contexts come first, so they exist before a handshake can call onServerName().
void MakerSim::startTls() {
    const auto files = sim::tls::rootFiles(mac::PlatformRoot::stateFolder());
    const auto server = sim::tls::readCredential(files.server, files.serverKey);
    const auto authority = sim::tls::readCredential(files.authority, files.authorityKey);
    // Issued by the root's own authority, so the chain verifies and only the host name is wrong.
    wrongHost_ = contextFor(sim::tls::issueServer(authority, {kWrongHostName}));
    const auto stranger = sim::tls::makeAuthority("Untrusted authority");
    // The opposite case: the names are the section's real hosts, but the issuing authority is made
    // up on the spot and no client knows it. Each fault thus breaks exactly one of the two
    // certificate checks.
    untrusted_ = contextFor(sim::tls::issueServer(stranger, services_.hostNames()));
    auto https = std::make_unique<simserve::BoundedTlsServer>([this, server](SSL_CTX& context) {
        if (!useCredential(&context, server))
            return false;
        // The callback is static because OpenSSL takes a plain function; the argument set next
        // brings it back to this object.
        SSL_CTX_set_tlsext_servername_callback(&context, &MakerSim::onServerName);
        SSL_CTX_set_tlsext_servername_arg(&context, this);
        return true;
    });
    if (!https->is_valid())
        throw std::runtime_error("maker simulator: the root's server certificate cannot be used");
    https_ = std::move(https);
}

// Order matters here: the refusing port is reserved and both servers are bound before any accept
// loop runs, and the endpoints are published last, when every port they name is known and
// answering. A second call while running does nothing.
void MakerSim::start() {
    if (started_)
        return;
    if (!isLoopbackAddress(options_.loopback.c_str()))
        throw std::runtime_error("maker simulator refuses to bind " + options_.loopback + ": not a loopback address");
    // Writing to a connection the client or the simulator closed must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    refuser_ = refusingSocket(options_.loopback, &refuserPort_);

    http_ = std::make_unique<simserve::BoundedServer>();
    if (options_.https)
        startTls();
    // One request per connection (so a dropped or refused connection is one request), bodies and slow or
    // silent clients bounded.
    auto serving = [this](const char* scheme) {
        // The scheme is bound into each handler because both servers share serve(), which could
        // not otherwise tell which of them took the request.
        return [this, scheme](const httplib::Request& req, const std::string& body, httplib::Response& res) {
            this->serve(req, body, res, scheme);
        };
    };
    // The handler pattern takes every path; telling paths and hosts apart is left to
    // Services::route(). The port stored is the one in use, which publishEndpoints() needs.
    httpPort_ = simserve::serveBounded(*http_, {"maker simulator (http)", options_.loopback, options_.httpPort}, {".*"},
                                       serving("http"));
    if (https_)
        httpsPort_ = simserve::serveBounded(*https_, {"maker simulator (https)", options_.loopback, options_.httpsPort},
                                            {".*"}, serving("https"));
    httpThread_ = std::thread([this] { http_->listen_after_bind(); });
    if (https_)
        httpsThread_ = std::thread([this] { https_->listen_after_bind(); });
    // stop() only ends a server that is already running its accept loop.
    while (!http_->is_running() || (https_ && !https_->is_running()))
        std::this_thread::yield();
    started_ = true;
    if (options_.worldState) {
        std::lock_guard lock(mutex_);
        publishEndpoints();
    }
}

// Ends in a fixed order: release stalls, stop the servers, join their threads, withdraw the
// endpoints, close the refusing socket. The joins run without the mutex, because requests still
// finishing need it.
void MakerSim::stop() {
    if (!started_)
        return;
    {
        // stopping_ is set under the mutex so that a stall cannot check it, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (httplib::Server* server :
         {static_cast<httplib::Server*>(http_.get()), static_cast<httplib::Server*>(https_.get())})
        if (server)
            server->stop();
    for (auto* thread : {&httpThread_, &httpsThread_})
        if (thread->joinable())
            thread->join();
    started_ = false;
    // Only after the joins: a request that finishes later would call served(), which publishes the
    // endpoints again.
    if (options_.worldState) {
        std::lock_guard lock(mutex_);
        withdrawEndpoints();
    }
    // Kept until the endpoints are gone, so that no entry names a port the system may already have
    // given to someone else.
    if (refuser_ >= 0)
        ::close(refuser_);
    refuser_ = -1;
}

std::vector<mac::Value> MakerSim::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void MakerSim::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

// Takes either a service name or "service/method". It filters the copy journal() returns, and must
// not lock the mutex itself, since journal() does and the mutex is not recursive.
std::vector<mac::Value> MakerSim::requests(const std::string& service) const {
    std::vector<mac::Value> out;
    for (const auto& e : journal()) {
        const std::string s = e["Service"].asString();
        if (s == service || s + "/" + e["Method"].asString() == service)
            out.push_back(e);
    }
    return out;
}

mac::Value MakerSim::section() const {
    std::lock_guard lock(mutex_);
    return services_.section();
}

// The change runs on a copy with the mutex held. If it throws, the section in use stays as it was;
// it must not call this object's locking methods, which would deadlock. Endpoints are republished
// because host names may have come or gone.
void MakerSim::updateSection(const std::function<void(mac::Value&)>& change) {
    std::lock_guard lock(mutex_);
    mac::Value section = services_.section();
    change(section);
    services_.setSection(std::move(section));
    if (options_.worldState && started_)
        publishEndpoints();
}

mac::Value MakerSim::registrations() const {
    std::lock_guard lock(mutex_);
    return services_.registrations();
}

// Republishes because a Refuse fault acts through the endpoints and may hold from this moment.
// Other kinds leave the wanted map unchanged, and publishEndpoints() then writes nothing.
void MakerSim::addFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
    if (options_.worldState && started_)
        publishEndpoints();
}

void MakerSim::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    if (options_.worldState && started_)
        publishEndpoints();
}

// stalls_ counts stalls begun and never goes down, so count is a total since construction, not the
// number waiting now. The result is false when the limit passes first.
bool MakerSim::waitForStalls(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [&] { return stalls_ >= count; });
}

// Looks at the journal's present size: clearJournal() starts the count afresh, and entries for
// spoiled handshakes count as well.
bool MakerSim::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [&] { return journal_.size() >= count; });
}

// A refused connection never reaches serve(), so refusal is decided ahead from the requests
// already served. A fault with call 3 begins to hold once two requests for the host are done,
// making the third connection the first one refused. Since served_ only grows, it then holds until
// the faults are cleared.
bool MakerSim::refusing(const std::string& host) const {
    auto found = served_.find(host);
    const int served = found == served_.end() ? 0 : found->second;
    for (const auto& f : faults_)
        if (f.kind == FaultKind::Refuse && hostMatches(f, host) && (f.call <= 1 || served >= f.call - 1))
            return true;
    return false;
}

// Every host name of the section on both ports, pointed at the simulator, or at the refusing port
// while a Refuse fault holds for the host. Keys the simulator wrote before and no longer serves go.
void MakerSim::publishEndpoints() {
    std::map<std::string, std::string> wanted;
    const std::string refused = options_.loopback + ":" + std::to_string(refuserPort_);
    for (const auto& host : services_.hostNames()) {
        const bool refuse = refusing(host);
        wanted[host + ":" + std::to_string(kHttpPort)] =
            refuse ? refused : options_.loopback + ":" + std::to_string(httpPort_);
        if (https_)
            wanted[host + ":" + std::to_string(kHttpsPort)] =
                refuse ? refused : options_.loopback + ":" + std::to_string(httpsPort_);
    }
    // served() comes here after every request, so an unchanged map must not cost a world state
    // write.
    if (wanted == published_)
        return;
    mac::WorldState::update(kEndpoints, [&](mac::Value& doc) {
        if (!doc.isDictionary())
            doc = mac::Value(mac::Dictionary{});
        // An old key is erased only while it still holds the target written here. A value someone
        // else has put there since is left alone.
        for (const auto& [key, target] : published_)
            if (!wanted.count(key) && doc[key].asString() == target)
                doc.erase(key);
        for (const auto& [key, target] : wanted)
            doc.set(key, target);
    });
    published_ = std::move(wanted);
}

// Removes the same way as publishEndpoints(): only entries that still carry this simulator's
// target go.
void MakerSim::withdrawEndpoints() {
    mac::WorldState::update(kEndpoints, [&](mac::Value& doc) {
        for (const auto& [key, target] : published_)
            if (doc[key].asString() == target)
                doc.erase(key);
    });
    published_.clear();
}

bool MakerSim::knownHost(const std::string& host) const {
    const auto names = services_.hostNames();
    return std::find(names.begin(), names.end(), host) != names.end();
}

// Counting comes before publishing because this request may be the one that brings a Refuse fault
// into force; the client's next connection must then already find the refusing port.
void MakerSim::served(const std::string& host) {
    // Only the section's hosts are counted: any other Host header would be a new key.
    if (knownHost(host))
        ++served_[host];
    if (options_.worldState)
        publishEndpoints();
}

// The first match in the order the faults were added wins. A fault for "*" or a bare service is
// matched against the service's call number, one for "service/method" against the method's own.
// The pointer leads into faults_, so it is good only while the mutex stays held.
const Fault* MakerSim::requestFault(const std::string& service, const std::string& method, const std::string& host,
                                    int call, int methodCall) const {
    for (const auto& f : faults_) {
        if (f.kind == FaultKind::Refuse || f.atHandshake() || !hostMatches(f, host))
            continue;
        if (f.service == "*" || f.service == service) {
            if (callMatches(f, call))
                return &f;
        } else if (!method.empty() && f.service == service + "/" + method && callMatches(f, methodCall)) {
            return &f;
        }
    }
    return nullptr;
}

// Called by OpenSSL during the handshake, on the server's thread and without the mutex, which it
// takes itself. A client that sends no server name has an empty host, and only faults without a
// host can match it.
int MakerSim::onServerName(ssl_st* ssl, int*, void* self) {
    auto* sim = static_cast<MakerSim*>(self);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    const std::string host = lowerAscii(name ? name : "");
    std::lock_guard lock(sim->mutex_);
    // Handshakes of unknown hosts are not counted, which keeps made-up names from growing the map.
    // Their number is 0, so only faults for every call reach them.
    const int handshake = sim->knownHost(host) ? ++sim->handshakes_[host] : 0;
    for (const auto& f : sim->faults_) {
        if (!f.atHandshake() || !hostMatches(f, host) || !callMatches(f, handshake))
            continue;
        // Switches this one connection to the other context's certificate.
        SSL_set_SSL_CTX(ssl, f.kind == FaultKind::WrongHost ? sim->wrongHost_ : sim->untrusted_);
        sim->record(mac::Value::dictionary({{"Scheme", "https"},
                                            {"Host", host},
                                            {"Service", service::kTls},
                                            {"Call", handshake},
                                            {"Outcome", faultKindName(f.kind)}}));
        break;
    }
    // The handshake goes on even with a spoiled certificate: rejecting it is the client's part,
    // and that is what the fault puts to the test.
    return SSL_TLSEXT_ERR_OK;
}

// Needs the mutex held. The client code is hidden before either journal sees the entry, and the
// notification lets waitForRequests() check the new size.
void MakerSim::record(mac::Value entry) {
    hideClientCode(entry);
    if (options_.platformJournal)
        mac::Journal::record("MakerRequest", entry);
    simserve::appendCapped(journal_, std::move(entry));
    wake_.notify_all();
}

// Holds an answer back for ms on the simulated clock. True means the full time passed and the
// request should now be answered; false means the client left, the cap was reached or the
// simulator is stopping. The mutex is released while waiting, so callers must not keep pointers
// into guarded state across the call.
bool MakerSim::stall(const httplib::Request& request, std::uint64_t ms, std::unique_lock<std::mutex>& lock) {
    const int socket = connectionSocket(request);
    const std::uint64_t deadline = mac::Clock::monotonicMs() + ms;
    // A client in virtual time lets its own deadline pass instead of holding the clock for an answer.
    mac::LoopbackStall::Scope announced(request.remote_addr + ":" + std::to_string(request.remote_port), deadline);
    // Counted after the deadline has been announced, so a test released by waitForStalls() can
    // move the clock knowing the announcement stands.
    ++stalls_;
    wake_.notify_all();
    int waited = 0;
    bool finished = false;
    while (!stopping_) {
        if (mac::Clock::monotonicMs() >= deadline) {
            finished = true;
            break;
        }
        // Looking at the socket needs no guarded state, so other requests and the public methods
        // get their turn here.
        lock.unlock();
        const bool gone = clientGone(socket);
        lock.lock();
        if (gone || waited >= kStallRealCapMs)
            break;
        // Notifications for other events do not cut the slice short, since the predicate looks
        // only at stopping_. The slice bounds how late a moved clock or a departed client is
        // noticed.
        wake_.wait_for(lock, std::chrono::milliseconds(kStallSliceMs), [this] { return stopping_; });
        waited += kStallSliceMs;
    }
    return finished && !stopping_;
}

// Everything up to the lock works on this request alone. From there on the mutex is held to the
// end, except while stall() waits, so counting, answering and recording one request do not mix
// with another.
void MakerSim::serve(const httplib::Request& req, const std::string& body, httplib::Response& res, const char* scheme) {
    Exchange ex;
    ex.scheme = scheme;
    ex.host = hostOf(req.get_header_value("Host"));
    ex.method = req.method;
    ex.path = req.path;
    // The query is cut from the raw target, which keeps its exact text for redirects and the
    // journal; parseQuery() then keeps order and duplicates.
    if (const std::size_t mark = req.target.find('?'); mark != std::string::npos)
        ex.query = req.target.substr(mark + 1);
    ex.pairs = parseQuery(ex.query);
    ex.body = body;
    if (req.has_header("SOAPAction"))
        ex.soapAction = req.get_header_value("SOAPAction");
    // Only a POST is read as SOAP. For other methods ex.soap stays empty and the SOAP services
    // refuse the request.
    if (req.method == "POST")
        ex.soap = readSoap(body, &ex.soapError);

    mac::Value entry = mac::Value::dictionary(
        {{"Scheme", ex.scheme}, {"Host", ex.host}, {"HTTPMethod", ex.method}, {"Path", ex.path}});
    if (!ex.query.empty()) {
        entry.set("Query", ex.query);
        mac::Array pairs;
        for (const auto& [key, value] : ex.pairs)
            pairs.push_back(mac::Value::dictionary({{"Key", key}, {"Value", value}}));
        entry.set("Pairs", mac::Value(std::move(pairs)));
    }
    if (ex.soapAction)
        entry.set("SOAPAction", *ex.soapAction);
    if (req.has_header("Content-Type"))
        entry.set("ContentType", req.get_header_value("Content-Type"));
    if (req.method == "POST")
        simserve::journalBody(entry, ex.body);
    if (ex.soap) {
        entry.set("Method", simserve::journalValue(mac::Value(ex.soap->method)));
        entry.set("Namespace", simserve::journalValue(mac::Value(ex.soap->namespaceUri)));
        entry.set("Members", simserve::journalValue(ex.soap->members));
    }

    std::unique_lock lock(mutex_);
    const std::string service = services_.route(ex);
    // Moves the entry away, so it must run once and last on each path. Status 0 means no response
    // was sent and leaves "Status" out. A waiter woken by record() gets the mutex only after
    // serve() lets go of it, when the endpoints are up to date too.
    auto finish = [&](const std::string& outcome, int status) {
        entry.set("Outcome", outcome);
        if (status)
            entry.set("Status", status);
        record(std::move(entry));
        served(ex.host);
    };
    // Such a request takes no part in call counting and no fault can match it. The outcome tells a
    // known host with an unknown path from a host the section does not name.
    if (service.empty()) {
        res.status = 404;
        res.set_content(answers::notFound(ex.path), "text/html; charset=utf-8");
        return finish(knownHost(ex.host) ? "NotFound" : "UnknownHost", 404);
    }
    entry.set("Service", service);
    const std::string method = ex.soap ? ex.soap->method : "";
    const int call = ++calls_[service];
    // A method's calls are counted by name; names a client makes up do not grow the count without bound.
    const std::string methodKey = service + "/" + method;
    // The limit covers the whole map, services included. With 1024 entries a new method name gets
    // number 0, which only faults for every call match, while names already counted go on
    // counting.
    const bool countMethod = !method.empty() && method.size() <= simserve::kJournalTextBytes &&
                             (calls_.size() < kCountedNames || calls_.count(methodKey));
    const int methodCall = countMethod ? ++calls_[methodKey] : 0;
    entry.set("Call", call);

    // Copied because stall() releases the mutex, and addFault() or clearFaults() could then move
    // or destroy the original.
    std::optional<Fault> fault;
    if (const Fault* found = requestFault(service, method, ex.host, call, methodCall))
        fault = *found;
    std::optional<Answer> answer;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::Drop:
            dropConnection(req);
            return finish("Drop", 0);
        case FaultKind::Stall:
            // A stall that runs its full time is not an error: the code goes on and gives the
            // normal answer, marked "Stalled" in the journal. One cut short drops the connection
            // instead.
            if (!stall(req, fault->stallMs, lock)) {
                dropConnection(req);
                return finish("Stall", 0);
            }
            entry.set("Stalled", true);
            break;
        case FaultKind::NotFound:
            answer = Answer{};
            answer->status = 404;
            answer->body = fault->body.empty() ? answers::notFound(ex.path) : fault->body;
            break;
        // The fault takes the form the client's parser expects: a SOAP fault for SOAP services, a
        // page for the others. A body given in the fault replaces either, but the content type
        // stays.
        case FaultKind::ServerError: {
            answer = Answer{};
            answer->status = fault->status;
            if (Services::speaksSoap(service)) {
                answer->contentType = "text/xml; charset=utf-8";
                answer->body = answers::soapFault("soapenv:Server", "Internal error");
            } else {
                answer->body = answers::serverError();
            }
            if (!fault->body.empty())
                answer->body = fault->body;
            break;
        }
        case FaultKind::Malformed:
            answer = Answer{};
            answer->contentType = "text/xml; charset=utf-8";
            answer->body = answers::malformedSoap(method.empty() ? "Page" : method);
            break;
        // Truncate needs the real answer first and is applied to it below.
        default:
            break;
        }
    }
    // Taken before the normal answer is filled in, because it decides whose outcome is journalled.
    // A finished stall is not injected and keeps the service's own outcome.
    const bool injected = answer.has_value();
    if (!answer)
        answer = services_.answer(service, ex);
    for (const auto& [key, value] : answer->details.dictionaryValue())
        entry.set(key, value);
    if (answer->drop) {
        dropConnection(req);
        return finish(answer->outcome, 0);
    }

    res.status = answer->status;
    for (const auto& [name, value] : answer->headers)
        res.set_header(name, value);
    const bool truncate = fault && fault->kind == FaultKind::Truncate;
    if (truncate) {
        // Announces the whole length and sends half of it, then gives up on the connection.
        auto body = std::make_shared<std::string>(std::move(answer->body));
        // A body of 101 bytes is announced as 101 and breaks off after 50. An empty one is
        // announced as 1 byte with none sent, so that even then the length is not met.
        const std::size_t sent = body->size() / 2;
        // The library calls the provider after serve() has returned, so the body lives in a shared
        // pointer the lambda holds. Returning false is what makes it give up the connection.
        res.set_content_provider(std::max<std::size_t>(body->size(), 1), answer->contentType,
                                 [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= sent)
                                         return false;
                                     sink.write(body->data() + offset, sent - offset);
                                     return true;
                                 });
        entry.set("Truncated", true);
    } else {
        res.set_content(answer->body, answer->contentType);
    }
    finish(injected || truncate ? faultKindName(fault->kind) : answer->outcome, answer->status);
}

} // namespace simmaker
