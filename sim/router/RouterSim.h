#pragma once
// The simulated router on loopback: a real HTTP server (cpp-httplib) bound to a 127.0.0.x address
// that answers HNAP like the router its scenario describes, reboots, injects faults and journals every
// call. Tests start one in-process; router-sim serves every router of a world.
//
//   simrouter::RouterOptions o;
//   o.state = simrouter::loadScenario("factory-fresh.plist");
//   simrouter::RouterSim router(o);
//   router.start();                       // binds 127.0.0.1 on a free port
//   ... HTTP to router.url() ...
//   router.journal();                     // every call, in order
//
// All public members are thread-safe.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RouterModel.h"
#include "Scenario.h"

namespace httplib {
struct Request;
} // namespace httplib

namespace simserve {
class BoundedServer;
} // namespace simserve

namespace simrouter {

// What an injected fault does: see FaultKinds.def.
enum class FaultKind {
#define FAULT_KIND(kind, name) kind,
#include "FaultKinds.def"
};

// The kind's name: the scenario's "Kind" text and the journal's Outcome.
const char* faultKindName(FaultKind kind);

struct Fault {
    std::string method; // "GetWanInfo", "DSLRouter/GetWanInfo", or "*" for every method
    int call = 0;       // first affected call of the method, counted from 1; 0: every call
    int times = 1;      // how many calls from `call` on
    FaultKind kind = FaultKind::SoapFault;
    int status = 503;              // HttpStatus
    std::string result = "ERROR";  // Result
    std::uint64_t stallMs = 30000; // Stall

    // From a scenario's "Faults" entry: Method, Call, Times, Kind (a name or further spelling of
    // FaultKinds.def: "Unauthorized" or "401", "SoapFault", "Status", "MalformedXML", "Stall", "Drop",
    // "Result", "ResultError", "ResultReboot"), Status, Result, StallMs. Throws ScenarioError for an
    // unknown kind.
    static Fault fromValue(const mac::Value& entry);
};

struct RouterOptions {
    std::string name;                    // the router's name in the world; empty: its loopback endpoint
    std::string address = "192.168.0.1"; // the LAN address the system believes in
    int port = 80;
    std::string loopback = "127.0.0.1"; // must be inside 127.0.0.0/8
    int loopbackPort = 0;               // 0: a free port
    mac::Value state;                   // a resolved scenario (loadScenario)
    // Keep "Endpoints", "Internet", "Routers" and "LANs" in the world state, and the router's
    // networks in "WiFi" (when the world has that document).
    bool worldState = false;
    bool platformJournal = false; // also append every call to mac::Journal ("RouterCall")
    // Answer only a Mac attached to the router: an enabled service of the "Network" document has it
    // as router (joined to one of its networks, or cabled to it). Others see the connection close.
    bool requireAttachment = false;

    // From an entry of a world's "Routers" section: Name, Address, Port, Loopback, LoopbackPort,
    // RequireAttachment, Scenario (a file name or a dictionary) and Overrides (merged over the
    // scenario).
    static RouterOptions fromWorldEntry(const mac::Value& entry, const std::filesystem::path& scenarios = {});
};

class RouterSim {
public:
    explicit RouterSim(RouterOptions options);
    ~RouterSim();
    RouterSim(const RouterSim&) = delete;
    RouterSim& operator=(const RouterSim&) = delete;

    // Binds and serves; throws std::runtime_error when the address is not loopback or cannot be bound.
    void start();
    // Ends stalls, stops serving and removes the router's "Endpoints" entry. Idempotent.
    void stop();

    const std::string& loopback() const { return options_.loopback; }
    // The bound port; 0 before start().
    int loopbackPort() const;
    // "http://<loopback>:<port>/HNAP1/"
    std::string url() const;
    // The LAN address now (it moves with SetRouterLanSettings2 and RestoreFactoryDefaults).
    std::string address() const;
    // "<address>:<port>", the key of the router in "Endpoints" and "Internet".
    std::string endpointKey() const;
    // The router's name: its key in "LANs" and the LAN its networks name.
    std::string name() const;
    // True while a reboot keeps the router down (off the air, refusing connections).
    bool down() const;

    // One dictionary per call, in order: Method, Namespace, SOAPAction, HTTPMethod, User, Password
    // (absent without credentials), Members, Call (the method's call index), Outcome (the Result
    // sent, or "Refused", "NotAttached", "Unauthorized", "Unsupported", "BadRequest", or the fault's
    // kind).
    std::vector<mac::Value> journal() const;
    void clearJournal();
    // Calls of one method ("GetWanInfo" or "DSLRouter/GetWanInfo") the journal holds.
    std::vector<mac::Value> calls(const std::string& method) const;

    mac::Value state() const;
    void updateState(const std::function<void(mac::Value&)>& change);
    void addFault(Fault fault);
    void clearFaults();

private:
    struct Reply;
    struct Call;
    // A request goes through four steps; each of the last three may end the call with the outcome
    // it answers. parse reads it without touching the router; the others run under mutex_.
    static Call parse(const httplib::Request& req, const std::string& body);
    // Whether the router takes the call: refused while rebooting, unreadable, unauthorised or unknown.
    std::optional<std::string> authorise(const Call& call, Reply& reply);
    // Counts the call and applies a fault set for it (a stall releases the lock while it lasts).
    std::optional<std::string> inject(const httplib::Request& req, Call& call, Reply& reply,
                                      std::unique_lock<std::mutex>& lock);
    // Runs the method and writes its reply; publishes what the call changed in the world state.
    std::string invoke(const Call& call, Reply& reply);
    void handle(const httplib::Request& req, const std::string& body, Reply& reply);

    void record(mac::Value entry);
    void publishEndpoint(const std::string& previousAddress);
    void publishInternet(const std::string& previousKey);
    // The router's entry of the "Internet" document.
    mac::Value internetRecord() const;
    // Puts the router's LAN into "LANs" and its networks on the air, or takes them off while it is
    // down; writes only what changed since the last time.
    void publishAir();
    void withdrawAir();
    // Starts the clock part of a reboot that the last call began.
    void noteReboot();
    bool downLocked() const;
    bool attachedLocked() const;
    std::string nameLocked() const;
    // Brings the router back on the air when a reboot's time is up (runs while it serves in a world).
    void airLoop();
    std::string endpointTarget() const;
    bool stall(const httplib::Request& req, std::uint64_t ms, std::unique_lock<std::mutex>& lock);
    const Fault* findFault(const std::string& key, const std::string& method, int call) const;

    const RouterOptions options_;
    // Serialises start() and stop(); guards server_ and thread_. Taken before mutex_, never inside it.
    std::mutex lifecycle_;
    std::unique_ptr<simserve::BoundedServer> server_;
    std::thread thread_;
    std::thread airThread_;
    std::atomic<bool> listenEnded_{false};

    // Guards everything below.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable airWake_;
    RouterModel model_;
    std::vector<Fault> faults_;
    std::vector<mac::Value> journal_;
    int boundPort_ = 0;
    // The clock time (mac::Clock::monotonicMs) at which a running reboot ends; 0 when none runs.
    std::uint64_t upAtMs_ = 0;
    mac::Value publishedAir_; // what publishAir last wrote
    bool stopping_ = false;
    bool started_ = false; // written with lifecycle_ held too
};

} // namespace simrouter
