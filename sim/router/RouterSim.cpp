/*
 * Serves a RouterModel over HTTP on a loopback port and shows the router to the rest of the
 * simulated world through mac::WorldState. handle takes a request through parse, authorise and
 * inject, each of which can settle how it ends, and otherwise through invoke, which runs the model
 * and builds the reply; the outcome is then journalled. mutex_ guards the model, the faults and
 * the journal, and handle gives it up only during a stall, while lifecycle_ keeps start and stop
 * apart. upAtMs_ is the end of a clocked reboot, when airLoop puts the router back on the air.
 */
#include "RouterSim.h"

#include "Air.h"
#include "Replies.h"
#include "Soap.h"
#include "Template.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/SecretDigest.h"
#include "mac/WorldState.h"
#include "mac/url/LoopbackStall.h"
#include "serve/Connection.h"
#include "serve/JournalBounds.h"
#include "serve/ServerLimits.h"
#include "world/Lan.h"

#include <httplib.h>

#include <signal.h>

#include <stdexcept>

namespace simrouter {

using simserve::clientGone;
using simserve::connectionSocket;
using simserve::dropConnection;

namespace {

// A SOAPAction header may come with quotes around it, and parse compares the bare text. Text with
// a quote at one end only, or a single quote character, is returned as it is.
std::string stripQuotes(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// One spelling of a fault kind in a scenario. Several spellings may lead to the same kind.
struct FaultKindText {
    const char* text;
    FaultKind kind;
    const char* result; // non-empty: the spelling also sets the fault's Result
};

// The order of FaultKinds.def counts: faultKindName returns the first entry of a kind, and that
// text goes into the journal as the outcome.
constexpr FaultKindText kFaultKindTexts[] = {
#define FAULT_KIND(kind, name) {name, FaultKind::kind, ""},
#define FAULT_SPELLING(text, kind, result) {text, FaultKind::kind, result},
#include "FaultKinds.def"
};

constexpr const char* kUnauthorizedBody = "<html><body>401 Unauthorized</body></html>";

// Request members whose text is a credential: the journal records their digest (mac::secretDigest).
constexpr const char* kSecretMembers[] = {"AdminPassword", "Password", "NewPassword",   "OldPassword",
                                          "GuestPassword", "Key",      "RadiusSecret1", "RadiusSecret2",
                                          "WPSPin",        "Answer"};

bool isSecretMember(const std::string& name) {
    // Names are compared exactly, so a new request member that carries a credential has to be
    // added to kSecretMembers in its wire spelling.
    for (const char* secret : kSecretMembers)
        if (name == secret)
            return true;
    return false;
}

// The members as the journal shows them: secrets as digests, long texts cut, containers bounded.
mac::Value journalMembers(const mac::Value& v) {
    return simserve::journalValue(v, isSecretMember);
}

// A real stall in the program may last long; this bound only keeps a forgotten stall from holding a
// server thread for ever when nothing moves the clock.
constexpr int kStallSliceMs = 20;
// 600000 ms in slices of 20 ms makes at most 30000 waits in stall.
constexpr int kStallRealCapMs = 10 * 60 * 1000;

} // namespace

// How the request is to be answered. drop wins over the rest: the connection is closed and neither
// status nor body is sent.
struct RouterSim::Reply {
    int status = 200;
    std::string body;
    bool drop = false;
    bool unauthorized = false;

    // unauthorized is what adds the WWW-Authenticate header. An injected HttpStatus fault of 401
    // does not set it and so goes out without the challenge.
    void refuseCredentials() {
        status = 401;
        unauthorized = true;
        body = kUnauthorizedBody;
    }
    // Sends status 500 for whatever fault code it is given, soap:Client included.
    void fault(const std::string& code, const std::string& text) {
        status = 500;
        body = soapFault(code, text);
    }
};

// One request on its way through the router: what parse() read, and the journal entry it grows.
struct RouterSim::Call {
    // Filled step by step from parse to handle, then moved into the journal, so the call must not
    // use it afterwards.
    mac::Value entry;
    std::optional<std::pair<std::string, std::string>> credentials;
    std::string key = "HNAP1"; // a GET asks GetDeviceSettings
    std::string method = "GetDeviceSettings";
    bool alternate = false;
    mac::Value members = mac::Value(mac::Dictionary{});
    std::string error;        // why the request is not one the router can read
    int number = 0;           // the method's call index, from 1, once counted
    bool forceReboot = false; // an injected REBOOT Result: the method runs and the router reboots
};

const char* faultKindName(FaultKind kind) {
    for (const auto& entry : kFaultKindTexts)
        if (entry.kind == kind)
            return entry.text;
    return "?";
}

// The defaults make a fault that names only its Kind apply to every method and every call. Call 0
// means every call, and Times then plays no part.
Fault Fault::fromValue(const mac::Value& e) {
    Fault f;
    f.method = e["Method"].asString("*");
    f.call = static_cast<int>(e["Call"].asInteger(0));
    f.times = static_cast<int>(e["Times"].asInteger(1));
    f.status = static_cast<int>(e["Status"].asInteger(503));
    f.result = e["Result"].asString("ERROR");
    f.stallMs = static_cast<std::uint64_t>(e["StallMs"].asInteger(30000));
    const std::string kind = e["Kind"].asString();
    for (const auto& entry : kFaultKindTexts) {
        if (kind != entry.text)
            continue;
        f.kind = entry.kind;
        // A spelling with a Result of its own replaces the one read from the entry above.
        if (*entry.result)
            f.result = entry.result;
        return f;
    }
    // A misspelt kind stops the scenario from loading instead of leaving a fault that never fires.
    throw ScenarioError("unknown fault kind: " + kind);
}

// "Scenario" is either a dictionary written in place or a file name, with factory-fresh.plist when
// there is none. Absent numbers and addresses keep the defaults of RouterOptions.
RouterOptions RouterOptions::fromWorldEntry(const mac::Value& entry, const std::filesystem::path& scenarios) {
    RouterOptions o;
    o.name = entry["Name"].asString();
    o.requireAttachment = entry["RequireAttachment"].asBool(false);
    o.address = entry["Address"].asString(o.address);
    o.port = static_cast<int>(entry["Port"].asInteger(o.port));
    o.loopback = entry["Loopback"].asString(o.loopback);
    o.loopbackPort = static_cast<int>(entry["LoopbackPort"].asInteger(0));
    const mac::Value& scenario = entry["Scenario"];
    if (scenario.isDictionary())
        o.state = resolveScenario(scenario, scenarios);
    else
        o.state = loadScenario(scenario.asString("factory-fresh.plist"), scenarios);
    // Merged after the scenario is resolved, so the world's overrides win.
    if (entry["Overrides"].isDictionary())
        deepMerge(o.state, entry["Overrides"]);
    return o;
}

RouterSim::RouterSim(RouterOptions options) : options_(std::move(options)), model_(options_.state) {
    // The world's address wins over the scenario's, so a scenario serves any LAN.
    model_.placeAt(options_.address);
    // Read once, here. A later updateState that edits "Faults" in the state does not reach
    // faults_; addFault and clearFaults do.
    for (const auto& f : model_.state()["Faults"].arrayValue())
        faults_.push_back(Fault::fromValue(f));
}

RouterSim::~RouterSim() {
    stop();
}

int RouterSim::loopbackPort() const {
    std::lock_guard lock(mutex_);
    return boundPort_;
}

// The address a client can really connect to, not the LAN address that the router claims to have.
std::string RouterSim::url() const {
    return "http://" + options_.loopback + ":" + std::to_string(loopbackPort()) + "/HNAP1/";
}

std::string RouterSim::address() const {
    std::lock_guard lock(mutex_);
    return model_.lanAddress();
}

// The router's simulated address and port, the key under which "Endpoints" leads to
// endpointTarget. It changes when the router moves its LAN.
std::string RouterSim::endpointKey() const {
    return address() + ":" + std::to_string(options_.port);
}

// Takes no lock: nameLocked, publishAir and others call it with mutex_ held, and a std::mutex
// cannot be locked twice by one thread.
std::string RouterSim::endpointTarget() const {
    return options_.loopback + ":" + std::to_string(boundPort_);
}

std::string RouterSim::name() const {
    std::lock_guard lock(mutex_);
    return nameLocked();
}

// Needs mutex_ held. An unnamed router goes by its loopback address and port, so its name is
// settled only once the port is bound.
std::string RouterSim::nameLocked() const {
    return options_.name.empty() ? endpointTarget() : options_.name;
}

bool RouterSim::down() const {
    std::lock_guard lock(mutex_);
    return downLocked();
}

// Down either by the clock, until upAtMs_, or by the count of calls still to be refused. An
// upAtMs_ of 0 means that no clocked reboot is running.
bool RouterSim::downLocked() const {
    return (upAtMs_ != 0 && mac::Clock::monotonicMs() < upAtMs_) || model_.refusing();
}

bool RouterSim::attachedLocked() const {
    return sim::lan::attached(mac::WorldState::read("Network"), model_.lanAddress(), model_.lanMacAddress());
}

// A second start does nothing while the server runs. The checks for the loopback address and the
// templates come before anything is bound, so a failure there leaves no server or thread behind.
void RouterSim::start() {
    std::lock_guard life(lifecycle_);
    if (started_)
        return;
    if (!simserve::isLoopbackAddress(options_.loopback.c_str()))
        throw std::runtime_error("router simulator refuses to bind " + options_.loopback + ": not a loopback address");
    replyTemplates(); // a router without its reply templates must not serve
    // Writing to a connection the client or the simulator closed must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<simserve::BoundedServer>();
    auto handler = [this](const httplib::Request& req, const std::string& body, httplib::Response& res) {
        Reply reply;
        handle(req, body, reply);
        if (reply.drop) {
            dropConnection(req);
            return;
        }
        res.status = reply.status;
        if (reply.unauthorized)
            res.set_header("WWW-Authenticate", "Basic realm=\"HNAP\"");
        // A reply without a body, such as an injected HTTP status, goes out with no content type
        // set here.
        if (!reply.body.empty())
            res.set_content(reply.body, reply.status == 401 ? "text/html" : "text/xml; charset=utf-8");
    };
    // The port that is returned, not the one asked for, is what url and endpointTarget give out.
    const int port = simserve::serveBounded(*server_, {"router simulator", options_.loopback, options_.loopbackPort},
                                            {"/HNAP1/", "/HNAP1"}, handler);
    {
        std::lock_guard lock(mutex_);
        boundPort_ = port;
        stopping_ = false;
    }
    // Cleared before the thread exists, because the thread sets it. The wait below ends either
    // when the server runs or when listening has already failed.
    listenEnded_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // stop() only ends a server that is already running its accept loop.
    while (!server_->is_running() && !listenEnded_)
        std::this_thread::yield();
    {
        std::lock_guard lock(mutex_);
        // Must be set before publishAir, which returns at once while the router is not started.
        started_ = true;
        if (options_.worldState) {
            // The endpoint goes first, since publishInternet reads "Endpoints" to see who speaks
            // for the address. The change flag is taken in between because the record is published
            // here anyway; left up, it would make the first call publish it again.
            publishEndpoint({});
            model_.takeInternetChange();
            publishInternet({});
            // Forgets the last published air, so that the comparison in publishAir cannot skip
            // this first one.
            publishedAir_ = mac::Value();
            publishAir();
        }
    }
    if (options_.worldState)
        airThread_ = std::thread([this] { airLoop(); });
}

void RouterSim::stop() {
    // Held to the end, so a start on another thread waits until the threads are joined and the
    // world entries are gone.
    std::lock_guard life(lifecycle_);
    if (!started_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_, so a waiter that has just tested it cannot go to sleep and miss the
        // notify that follows.
        stopping_ = true;
    }
    wake_.notify_all();
    airWake_.notify_all();
    // The stalls are woken first so that their requests can end. Stopping and joining happen
    // without mutex_, which the request handlers and airLoop need in order to finish.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    if (airThread_.joinable())
        airThread_.join();
    std::string key, target;
    {
        std::lock_guard lock(mutex_);
        // Done after airLoop has been joined, so that thread cannot put the networks back.
        if (options_.worldState)
            withdrawAir();
        started_ = false;
        // Both are copied under the lock for the update below, which runs without it.
        key = model_.lanAddress() + ":" + std::to_string(options_.port);
        target = endpointTarget();
    }
    if (options_.worldState) {
        mac::WorldState::update("Endpoints", [&](mac::Value& doc) {
            // Another router may have taken over the address since; its entry must stay.
            if (doc[key].asString() == target)
                doc.erase(key);
        });
    }
}

std::vector<mac::Value> RouterSim::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void RouterSim::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

std::vector<mac::Value> RouterSim::calls(const std::string& method) const {
    std::vector<mac::Value> out;
    // Works on the copy that journal() returns, so the lock is not held while comparing.
    // "GetWanInfo" finds the calls of both HNAP1 and DSLRouter, "DSLRouter/GetWanInfo" only the
    // latter.
    for (const auto& e : journal()) {
        const std::string m = e["Method"].asString();
        if (method == m || method == e["Namespace"].asString() + "/" + m)
            out.push_back(e);
    }
    return out;
}

mac::Value RouterSim::state() const {
    std::lock_guard lock(mutex_);
    return model_.state();
}

// change runs with mutex_ held, so it must not call methods of this object that lock it, such as
// state() or address(): that would deadlock.
void RouterSim::updateState(const std::function<void(mac::Value&)>& change) {
    std::lock_guard lock(mutex_);
    const std::string previous = model_.lanAddress();
    change(model_.mutableState());
    model_.refreshWan();
    if (options_.worldState && started_) {
        if (model_.lanAddress() != previous)
            publishEndpoint(previous);
        // The flag is taken first in the condition, so it is cleared even when the address has
        // moved as well and one publication covers both.
        if (model_.takeInternetChange() || model_.lanAddress() != previous)
            publishInternet(previous + ":" + std::to_string(options_.port));
        publishAir();
    }
}

void RouterSim::addFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void RouterSim::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// The first fault that matches wins, in the order they were added. Call 3 with Times 2 hits calls
// 3 and 4. The pointer leads into faults_ and is good only while mutex_ is held and the list does
// not change.
const Fault* RouterSim::findFault(const std::string& key, const std::string& method, int call) const {
    for (const auto& f : faults_) {
        if (f.method != "*" && f.method != method && f.method != key + "/" + method)
            continue;
        if (f.call == 0 || (call >= f.call && call < f.call + f.times))
            return &f;
    }
    return nullptr;
}

void RouterSim::record(mac::Value entry) {
    // Taken when the call is over: a call that moved the LAN is recorded under the new address.
    entry.set("Router", model_.lanAddress());
    if (options_.platformJournal)
        mac::Journal::record("RouterCall", entry);
    simserve::appendCapped(journal_, std::move(entry));
}

// An empty previousAddress means that there is no old entry to clear, as on start.
void RouterSim::publishEndpoint(const std::string& previousAddress) {
    const std::string port = std::to_string(options_.port);
    const std::string key = model_.lanAddress() + ":" + port;
    const std::string target = endpointTarget();
    mac::WorldState::update("Endpoints", [&](mac::Value& doc) {
        if (!doc.isDictionary())
            doc = mac::Value(mac::Dictionary{});
        // The old key is erased only if it still leads to this router; another one may have
        // claimed that address.
        if (!previousAddress.empty() && doc[previousAddress + ":" + port].asString() == target)
            doc.erase(previousAddress + ":" + port);
        doc.set(key, target);
    });
    if (previousAddress.empty())
        return;
    // The world's own list of routers follows the move, so an entry that matches both the old
    // address and the loopback address gets the new one.
    mac::WorldState::update("Routers", [&](mac::Value& doc) {
        if (!doc.isArray())
            return;
        for (auto& entry : doc.mutableArray())
            if (entry["Address"].asString() == previousAddress && entry["Loopback"].asString() == options_.loopback)
                entry.set("Address", model_.lanAddress());
    });
}

// "Endpoint" marks whose record it is; publishInternet looks at it before it removes the one under
// the old key.
mac::Value RouterSim::internetRecord() const {
    const mac::Value& view = model_.wanView();
    return mac::Value::dictionary({{"Connected", view["Connected"]},
                                   {"Internet", view["Internet"]},
                                   {"WANStatus", view["Status"]},
                                   {"WANIPAddress", view["IPAddress"]},
                                   {"Endpoint", endpointTarget()}});
}

void RouterSim::publishInternet(const std::string& previousKey) {
    const std::string key = model_.lanAddress() + ":" + std::to_string(options_.port);
    const std::string target = endpointTarget();
    // Of two routers at one address, the one "Endpoints" leads to speaks for the address.
    const std::string owner = mac::WorldState::read("Endpoints")[key].asString();
    const mac::Value record = internetRecord();
    mac::WorldState::update("Internet", [&](mac::Value& doc) {
        if (!doc.isDictionary())
            doc = mac::Value(mac::Dictionary{});
        mac::Value& routers = doc.mutableDictionary()["Routers"];
        // Only a record of this router under a key it has left is erased. If the address did not
        // change, the record is overwritten below instead.
        if (!previousKey.empty() && previousKey != key && routers[previousKey]["Endpoint"].asString() == target)
            routers.erase(previousKey);
        // With no entry in "Endpoints" nobody else claims the address, so this router may write
        // its record.
        if (owner.empty() || owner == target)
            routers.set(key, record);
    });
}

// Expects lock to be held, releases it while waiting and holds it again on return. True means that
// the simulated clock reached the deadline and the request may go on; false means that the client
// left, the real-time cap was reached or the router is stopping.
bool RouterSim::stall(const httplib::Request& req, std::uint64_t ms, std::unique_lock<std::mutex>& lock) {
    const int fd = connectionSocket(req);
    const std::uint64_t deadline = mac::Clock::monotonicMs() + ms;
    // A client in virtual time stops the clock where the stall ends instead of holding it for an
    // answer or running it on to its own deadline.
    mac::LoopbackStall::Scope announced(req.remote_addr + ":" + std::to_string(req.remote_port), deadline);
    // Counts real milliseconds, slice by slice, because the simulated clock may stand still.
    int realWaited = 0;
    // Without this, a stalled request would block the router's other requests, its journal and
    // stop().
    lock.unlock();
    bool finished = false;
    while (true) {
        if (mac::Clock::monotonicMs() >= deadline) {
            finished = true;
            break;
        }
        if (clientGone(fd) || realWaited >= kStallRealCapMs)
            break;
        {
            std::unique_lock inner(mutex_);
            // stop() notifies wake_ and ends the wait early; the clock and the client are looked
            // at again after each slice.
            if (wake_.wait_for(inner, std::chrono::milliseconds(kStallSliceMs), [this] { return stopping_; }))
                break;
        }
        realWaited += kStallSliceMs;
    }
    lock.lock();
    // Read after the lock is back, since the router may have begun to stop just as the deadline
    // passed.
    return finished && !stopping_;
}

// Runs before handle takes mutex_, so it must not touch the model. It refuses nothing itself: a
// problem goes into call.error, and authorise answers it.
RouterSim::Call RouterSim::parse(const httplib::Request& req, const std::string& body) {
    Call call;
    call.entry = mac::Value::dictionary({{"HTTPMethod", req.method}});
    // The credentials are read first, so that even refused calls show which ones were tried.
    if (req.has_header("Authorization"))
        call.credentials = parseBasicAuthorization(req.get_header_value("Authorization"));
    if (call.credentials) {
        call.entry.set("User", journalMembers(mac::Value(call.credentials->first)));
        call.entry.set("Password", mac::secretDigest(call.credentials->second));
    }
    // Another HTTP method skips this and keeps the defaults of Call, so it asks for
    // GetDeviceSettings of HNAP1.
    if (req.method == "POST") {
        auto request = parseSoapRequest(body, &call.error);
        std::optional<std::pair<std::string, bool>> ns;
        if (request) {
            call.method = request->method;
            call.members = request->members;
            ns = Namespaces::keyOf(request->namespaceUri);
            // Recorded before the namespace and the SOAPAction are checked, so that a refused
            // request still shows what it asked for.
            call.entry.set("Method", journalMembers(mac::Value(call.method)));
            call.entry.set("Members", journalMembers(call.members));
            if (!ns)
                call.error = "unknown namespace " + request->namespaceUri;
        }
        if (ns) {
            call.key = ns->first;
            call.alternate = ns->second;
            const std::string action = stripQuotes(req.get_header_value("SOAPAction"));
            call.entry.set("SOAPAction", journalMembers(mac::Value(action)));
            // The header must be the namespace URI followed directly by the method name, after the
            // quotes are stripped. An absent header counts as a mismatch.
            if (action != request->namespaceUri + call.method)
                call.error = "SOAPAction does not match the request";
        }
    }
    if (call.error.empty()) {
        call.entry.set("Method", journalMembers(mac::Value(call.method)));
        // Only a readable request gets a Namespace. A Reboot with a wrong SOAPAction is therefore
        // found by calls("Reboot") but not by calls("HNAP1/Reboot").
        call.entry.set("Namespace", call.key);
        if (!call.entry.contains("Members"))
            call.entry.set("Members", journalMembers(call.members));
    }
    return call;
}

// Needs mutex_ held. The first check that fails names the outcome and fills the reply; an empty
// result lets the call go on. A call that arrives during a clocked reboot is dropped before
// refuseWhileRebooting is asked, so it uses up none of the counted refusals.
std::optional<std::string> RouterSim::authorise(const Call& call, Reply& reply) {
    // A router that is down refuses the connection; one the Mac is not attached to never sees it.
    if ((upAtMs_ != 0 && mac::Clock::monotonicMs() < upAtMs_) || model_.refuseWhileRebooting()) {
        reply.drop = true;
        return "Refused";
    }
    if (options_.requireAttachment && !attachedLocked()) {
        reply.drop = true;
        return "NotAttached";
    }
    if (!call.error.empty()) {
        reply.fault("soap:Client", call.error);
        return "BadRequest";
    }
    // This one method is answered without credentials and even if no profile lists it, so a client
    // can find out what the router is before logging in.
    const bool open = call.key == "HNAP1" && call.method == "GetDeviceSettings";
    const bool authorized = call.credentials && call.credentials->second == model_.adminPassword() &&
                            (model_.adminUser().empty() || call.credentials->first == model_.adminUser());
    if (!open && !authorized) {
        reply.refuseCredentials();
        return "Unauthorized";
    }
    // A router knows only its own domain's extension names and the actions its profiles list.
    const bool known = open || ((call.key == "HNAP1" || call.alternate == model_.alternateDomain()) &&
                                model_.lists(call.key, call.method));
    // The template is looked for here because invoke dereferences the pointer without a test.
    if (!known || !replyTemplate(call.key, call.method)) {
        reply.fault("soap:Client", "Unsupported method " + call.method);
        return "Unsupported";
    }
    return std::nullopt;
}

// Returns the outcome when the fault is the answer. An empty result lets the method run, with or
// without a fault: after a finished stall or for an injected REBOOT.
std::optional<std::string> RouterSim::inject(const httplib::Request& req, Call& call, Reply& reply,
                                             std::unique_lock<std::mutex>& lock) {
    // Calls that authorise ended are not counted. Calls answered by a fault are, so they also use
    // up a step of the method's scripted sequence.
    call.number = model_.countCall(call.key, call.method);
    call.entry.set("Call", call.number);
    const Fault* found = findFault(call.key, call.method, call.number);
    if (!found)
        return std::nullopt;
    const Fault fault = *found; // the list may change while a stall has the lock released
    const std::string name = faultKindName(fault.kind);
    switch (fault.kind) {
    case FaultKind::Unauthorized:
        reply.refuseCredentials();
        return name;
    case FaultKind::SoapFault:
        reply.fault("soap:Server", "Internal error");
        return name;
    case FaultKind::HttpStatus:
        reply.status = fault.status;
        return name;
    case FaultKind::MalformedXml:
        // The XML stops with Envelope, Body and the response element still open, and goes out with
        // status 200.
        reply.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:soap=\"" +
                     std::string(Namespaces::kSoapEnvelope) + "\"><soap:Body><" + call.method + "Response>";
        return name;
    case FaultKind::Drop:
        reply.drop = true;
        return name;
    case FaultKind::Stall:
        // A stall that was cut short has nobody to answer or no time left, so the connection is
        // dropped and the method does not run.
        if (!stall(req, fault.stallMs, lock)) {
            reply.drop = true;
            return name;
        }
        call.entry.set("Stalled", true);
        return std::nullopt;
    case FaultKind::Result:
        if (fault.result == "REBOOT") {
            // The method still has to take effect, so the reboot is left to invoke instead of
            // being answered here.
            call.forceReboot = true;
            return std::nullopt;
        }
        // A complete response with only the Result in it. The method does not run, so the router's
        // state stays as it was.
        reply.body = soapEnvelope("<" + call.method + "Response xmlns=\"" + Namespaces::uri(call.key, call.alternate) +
                                  "\"><" + call.method + "Result>" + xmlEscape(fault.result) + "</" + call.method +
                                  "Result></" + call.method + "Response>");
        return fault.result;
    }
    return std::nullopt;
}

std::string RouterSim::invoke(const Call& call, Reply& reply) {
    const std::string& method = call.method;
    // Read before the model runs, because the call may move the LAN and publishInternet needs the
    // old key.
    const std::string previousAddress = model_.lanAddress();
    MethodOutcome outcome = model_.invoke(call.key, method, call.members);
    // A method that answered REBOOT by itself has begun the reboot inside the model, so it is not
    // begun a second time.
    if (call.forceReboot) {
        if (outcome.result != "REBOOT")
            model_.beginReboot();
        outcome.result = "REBOOT";
    }
    // Follows both ways a reboot can begin, the model's own and the forced one, and puts its end
    // on the clock.
    noteReboot();

    std::string inner = "<" + method + "Result>" + xmlEscape(outcome.result) + "</" + method + "Result>";
    // With another Result, the response holds that Result alone and the template is not rendered.
    if (outcome.result == "OK" || outcome.result == "REBOOT")
        inner += renderTemplate(*replyTemplate(call.key, method), {&model_.state(), &outcome.reply});
    reply.body = soapEnvelope("<" + method + "Response xmlns=\"" + Namespaces::uri(call.key, call.alternate) + "\">" +
                              inner + "</" + method + "Response>");

    // Taken even when no world state is kept, so an old move does not linger in the model.
    const auto moved = model_.takeAddressChange();
    if (options_.worldState) {
        if (moved)
            publishEndpoint(*moved);
        // Comes after publishEndpoint, whose entry decides whether this router may write the
        // record. The flag is read first, so it is cleared even when the address moved.
        if (model_.takeInternetChange() || moved)
            publishInternet(previousAddress + ":" + std::to_string(options_.port));
    }
    return outcome.result;
}

// The lock covers everything from authorise to the journal entry, so calls reach the model one at
// a time; only a stall lets others in between. Refused and dropped calls are recorded as well, and
// the air is published last because a call may change the networks or start a reboot.
void RouterSim::handle(const httplib::Request& req, const std::string& body, Reply& reply) {
    Call call = parse(req, body);
    std::unique_lock lock(mutex_);
    std::optional<std::string> ended = authorise(call, reply);
    if (!ended)
        ended = inject(req, call, reply, lock);
    const std::string outcome = ended ? *ended : invoke(call, reply);
    call.entry.set("Outcome", outcome);
    record(std::move(call.entry));
    publishAir();
}

// Turns a reboot that has just begun into a moment on the clock: 30 seconds set upAtMs_ to now
// plus 30000 ms. Without seconds, the model counts refused calls instead and upAtMs_ is left
// alone. The notify makes airLoop wait for the new moment.
void RouterSim::noteReboot() {
    if (!model_.takeRebootStart())
        return;
    const int seconds = model_.rebootSeconds();
    if (seconds <= 0)
        return;
    upAtMs_ = mac::Clock::monotonicMs() + static_cast<std::uint64_t>(seconds) * 1000;
    airWake_.notify_all();
}

// Needs mutex_ held. It is called after each request, so it compares with what it published last
// and writes to the world state only when something differs.
void RouterSim::publishAir() {
    if (!options_.worldState || !started_)
        return;
    const mac::Value& state = model_.state();
    sim::lan::Lan lan;
    lan.name = nameLocked();
    lan.address = model_.lanAddress();
    lan.port = options_.port;
    lan.subnetMask = state["LAN"]["RouterSubnetMask"].asString(lan.subnetMask);
    lan.macAddress = model_.lanMacAddress();
    lan.dhcp = state["LAN"]["DHCPServerEnabled"].asBool(true);
    lan.endpoint = endpointTarget();
    lan.onAir = !downLocked();
    lan.internet = internetRecord();
    // A router that is down has no networks, so the update below takes its old ones out and adds
    // none.
    const mac::Value networks =
        lan.onAir ? airNetworks(state, lan.name, model_.lists("HotSpot", "GetGuestNetwork")) : mac::Value(mac::Array{});
    mac::Value air = mac::Value::dictionary({{"LAN", lan.toValue()}, {"Networks", networks}});
    if (air == publishedAir_)
        return;
    publishedAir_ = std::move(air);
    sim::lan::publish(lan);
    // A world without a "WiFi" dictionary is left without one.
    if (!mac::WorldState::read("WiFi").isDictionary())
        return;
    mac::WorldState::update("WiFi", [&](mac::Value& wifi) {
        // The router's own networks are replaced, whether it put them there or the world listed them.
        auto mine = [&](const mac::Value& n) {
            // Matching by LAN name finds what this router put there before, even under a BSSID it
            // no longer uses; matching by BSSID below finds entries that carry no LAN name of this
            // router.
            if (n["LAN"].asString() == lan.name)
                return true;
            for (const auto& own : networks.arrayValue())
                if (own["BSSID"] == n["BSSID"])
                    return true;
            return false;
        };
        mac::Array kept;
        for (const auto& n : wifi["Networks"].arrayValue())
            if (!mine(n))
                kept.push_back(n);
        for (const auto& n : networks.arrayValue())
            kept.push_back(n);
        wifi.set("Networks", mac::Value(std::move(kept)));
    });
}

// Forgetting publishedAir_ lets the next publishAir write again even if nothing has changed by
// then.
void RouterSim::withdrawAir() {
    const std::string name = nameLocked();
    publishedAir_ = mac::Value();
    sim::lan::withdraw(name);
    if (!mac::WorldState::read("WiFi").isDictionary())
        return;
    mac::WorldState::update("WiFi", [&](mac::Value& wifi) {
        mac::Array kept;
        for (const auto& n : wifi["Networks"].arrayValue())
            if (n["LAN"].asString() != name)
                kept.push_back(n);
        wifi.set("Networks", mac::Value(std::move(kept)));
    });
}

// Sleeps without a deadline while upAtMs_ is 0 and otherwise until the reboot ends. The waits are
// given the lock, and stopping_ and upAtMs_ are read under it.
void RouterSim::airLoop() {
    // The alarm holds virtual time at the end of a reboot until the router is back on the air, so
    // whoever sleeps past that moment finds its networks there.
    mac::ClockAlarm alarm(airWake_);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::uint64_t up = upAtMs_;
        // Compares with the value read at the top of the loop, so a new reboot that moves the end
        // wakes the wait as well.
        const auto changed = [&] { return stopping_ || upAtMs_ != up; };
        if (up == 0) {
            alarm.disarm();
            mac::Clock::waitUntilDeadline(lock, airWake_, mac::Clock::kForever, changed);
            continue;
        }
        mac::Clock::waitUntilDeadline(lock, airWake_, up, changed, mac::ClockWait::Passive, &alarm);
        // Starts over when the router is stopping, when a new reboot has set another end, or when
        // the wait came back early.
        if (changed() || mac::Clock::monotonicMs() < up)
            continue;
        // Set to 0 so that the loop goes back to its idle wait, where it disarms the alarm,
        // instead of finding the same past moment again.
        upAtMs_ = 0;
        publishAir();
    }
}

} // namespace simrouter
