#pragma once
// The maker's web services as the simulator answers them: routing by host and path, and one
// handler per service. The simulator (MakerSim) reads the request, injects faults and journals;
// everything here runs under its lock.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Xml.h"
#include "mac/Value.h"

namespace simmaker {

// One request as the simulator read it.
struct Exchange {
    std::string scheme;                                     // "http" or "https"
    std::string host;                                       // lower case, without a port
    std::string method;                                     // HTTP method
    std::string path;                                       // percent-decoded
    std::string query;                                      // as sent, without "?"
    std::vector<std::pair<std::string, std::string>> pairs; // the query, decoded, in order
    std::string body;
    std::optional<std::string> soapAction; // the header as sent
    std::optional<SoapMessage> soap;       // a POST body that is a SOAP envelope
    std::string soapError;                 // why a POST body is not one
};

struct Answer {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string outcome = "OK";
    bool drop = false;                                  // close the connection instead of answering
    mac::Value details = mac::Value(mac::Dictionary{}); // added to the journal entry
};

// Query text ("a=1&b=x%20y") into decoded pairs, in order; a pair without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query);
// %XX sequences decoded ("+" stays "+"); a broken sequence stays as it is.
std::string percentDecode(const std::string& text);

class Services {
public:
    explicit Services(mac::Value section);

    const mac::Value& section() const { return section_; }
    void setSection(mac::Value section);
    // Host names by role (Redirect, Web, Update, Services, Download, Support, MainstreamSupport).
    const mac::Value& hosts() const { return hosts_; }
    std::vector<std::string> hostNames() const;

    // The service a request is for (a name of Config.h's service namespace), or empty when no
    // service of that host has that path (or the host is none of the maker's).
    std::string route(const Exchange& exchange) const;
    // Whether the service speaks SOAP (its errors are SOAP Faults).
    static bool speaksSoap(const std::string& service);

    Answer answer(const std::string& service, const Exchange& exchange);

    // Everyone registered so far: e-mail -> { Attributes = { string|number|date = { name = value } };
    // Notifications = { topic = bool } }.
    const mac::Value& registrations() const { return registrations_; }

private:
    bool serves(const std::string& host, const char* role) const;
    Answer internetCheck(const Exchange& exchange);
    Answer captive(const Exchange& exchange);
    Answer metrics(const Exchange& exchange);
    Answer softwareUpdate(const Exchange& exchange);
    Answer firmwareUpdate(const Exchange& exchange);
    Answer updateRedirect(const Exchange& exchange);
    Answer upgradeCheck(const Exchange& exchange);
    Answer registration(const Exchange& exchange);
    Answer download(const Exchange& exchange);
    Answer redirect(const Exchange& exchange);
    Answer page(const Exchange& exchange);
    std::optional<Answer> refuseSoap(const Exchange& exchange, const std::string& ns);

    mac::Value section_;
    mac::Value hosts_;
    mac::Value registrations_ = mac::Value(mac::Dictionary{});
};

// The registration service's code for this client software, which its requests must carry.
inline constexpr const char* kClientTypeCode = "7D90F3A6B2C1E8D5";

} // namespace simmaker
