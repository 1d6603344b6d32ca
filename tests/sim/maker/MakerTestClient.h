#pragma once
// HTTP to the simulated maker's services as the system reaches them: libcurl through mac::HttpGate,
// with the simulated host names in the URLs and the root's trust store for https. Requests are built
// here by hand, so the tests lean on nothing of the system's clients.

#include "MakerSim.h"
#include "support/TempRoot.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace simmaker::test {

struct FetchRequest {
    std::string url = {};
    std::string method = "GET"; // "POST" sends body
    std::string body = {};
    std::vector<std::string> headers = {}; // "Name: value"; "Name:" removes one libcurl would add
    bool followRedirects = false;          // through the gate, keeping method and body
    std::chrono::milliseconds timeout{60000};
    // When set, the transfer gives up as soon as it turns true (a client that leaves).
    const std::atomic<bool>* abandon = nullptr;
};

struct FetchReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case, last value
    std::vector<std::string> visited;           // every URL requested, in order
    std::string error;

    bool ok() const { return code == CURLE_OK; }
    std::string header(const std::string& lowerName) const {
        auto found = headers.find(lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
};

FetchReply fetch(const FetchRequest& request);
inline FetchReply get(const std::string& url) {
    return fetch({url});
}
FetchReply post(const std::string& url, const std::string& body, std::vector<std::string> headers = {});

// The default host names (sim::makerHosts of an empty section).
inline constexpr const char* kRedirect = "redir.tarvolk.lan";
inline constexpr const char* kWeb = "www.tarvolk.lan";
inline constexpr const char* kUpdate = "update.tarvolk.lan";
inline constexpr const char* kServices = "services.tarvolk.lan";
inline constexpr const char* kDownload = "download.tarvolk.lan";
inline constexpr const char* kSupport = "support.tarvolk.lan";

// A small world with a "Maker" section (and its files), laid out; a started simulator mapped in
// "Endpoints". Each test gets its own root and simulator.
class MakerFixture {
public:
    explicit MakerFixture(const mac::Value& makerOverrides = {}, const mac::Value& files = {});
    ~MakerFixture();

    MakerSim& maker() { return *maker_; }
    testsupport::TempRoot& root() { return *root_; }

    // The section the fixture uses before overrides: hosts by default, a software and a firmware
    // catalogue entry with their files, a redirect.
    static mac::Value baseSection();
    static mac::Value baseFiles();

private:
    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<MakerSim> maker_;
};

// A SOAP 1.1 request, as a client of the maker's services would write it.
std::string soapEnvelope(const std::string& method, const std::string& ns, const std::string& members);
// The update-check request for a product type and version.
std::string softwareRequest(const std::string& type, const std::string& version);
// The firmware request for a model.
std::string firmwareRequest(const std::string& model, const std::string& hardware, const std::string& firmware,
                            const std::string& guid);

inline constexpr const char* kUpdateNamespace = "http://update.tarvolk.lan/schemas";
inline constexpr const char* kRegistrationNamespace = "http://services.tarvolk.lan/schemas";
inline constexpr const char* kUpdatePath = "/redir/update/fenro/lantrove/?bt=kqm";
inline constexpr const char* kRegistrationPath = "/client_service/services/registration";

} // namespace simmaker::test
