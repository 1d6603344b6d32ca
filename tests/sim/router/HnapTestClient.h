#pragma once
// Plain HTTP to a simulated router, written for the tests: requests are built here by hand and
// replies read with the simulator's member reader, so the tests do not lean on the HNAP kit.

#include "RouterSim.h"
#include "Soap.h"
#include "Template.h"

#include <chrono>
#include <optional>
#include <string>

namespace simrouter::test {

struct HnapReply {
    bool connected = false; // false: no HTTP status (refused, dropped, timed out)
    int status = 0;
    std::string body;
    mac::Value members; // the element inside Body; "!Name" and "!Namespace" hold its name and namespace
    std::string result() const {
        return members[members["!Name"].asString() == "Fault" ? "faultcode" : resultKey()].asString();
    }
    std::string resultKey() const {
        std::string name = members["!Name"].asString();
        const std::string suffix = "Response";
        if (name.size() > suffix.size())
            name.resize(name.size() - suffix.size());
        return name + "Result";
    }
};

class HnapTestClient {
public:
    HnapTestClient(std::string host, int port) : host_(std::move(host)), port_(port) {}
    explicit HnapTestClient(const RouterSim& router) : HnapTestClient(router.loopback(), router.loopbackPort()) {}

    std::string user = "admin";
    std::optional<std::string> password = std::string("tukel");
    std::chrono::milliseconds readTimeout{5000};

    HnapReply get() { return send("GET", {}, {}); }

    // members: the XML inside the request element.
    HnapReply call(const std::string& key, const std::string& method, const std::string& members = {},
                   bool alternate = false) {
        const std::string ns = Namespaces::uri(key, alternate);
        std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:soap=\"" +
                           std::string(Namespaces::kSoapEnvelope) + "\">\n<soap:Body>\n<" + method + " xmlns=\"" + ns +
                           "\">" + members + "</" + method + ">\n</soap:Body>\n</soap:Envelope>\n";
        return send("POST", "\"" + ns + method + "\"", body);
    }
    HnapReply core(const std::string& method, const std::string& members = {}) {
        return call("HNAP1", method, members);
    }

    HnapReply send(const std::string& verb, const std::string& action, const std::string& body);

private:
    std::string host_;
    int port_;
};

// A started router for a scenario file, with optional changes to its state.
inline std::unique_ptr<RouterSim> startRouter(const std::string& scenario, const mac::Value& overrides = {},
                                              bool worldState = false) {
    RouterOptions o;
    o.state = loadScenario(scenario);
    if (overrides.isDictionary())
        deepMerge(o.state, overrides);
    o.worldState = worldState;
    auto router = std::make_unique<RouterSim>(std::move(o));
    router->start();
    return router;
}

} // namespace simrouter::test
