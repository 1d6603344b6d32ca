#pragma once
// The HTTP gate: the one place where a libcurl handle learns where it may go. The system believes in
// the router's LAN address and the maker's host names; the simulators listen on loopback. The gate
// points a handle at its URL and routes it to the loopback endpoint recorded for that destination in
// the world state document "Endpoints" ("<address or host>:<port>" -> "<loopback ip>:<port>") with
// CURLOPT_CONNECT_TO, so the URL, the Host header and every log line keep the simulated address.
//
// Traffic leaves the process for loopback only. A destination that is neither mapped nor on
// 127.0.0.0/8 is refused before any socket exists, and every socket libcurl would open is checked
// once more against loopback, so a handle whose options were changed behind the gate's back still
// cannot reach another host. No name lookup leaves the process either: the one address a handle
// connects to is given to libcurl beforehand, and any other lookup is refused before it starts.
// Redirects are never followed by libcurl itself: a caller that wants to follow one asks the gate,
// which checks the new destination like the first. No message of the gate repeats the credentials
// a URL may carry.
//
// https is verified against the simulated Mac's trust store only: the certificate authority of the
// platform root (laid out with the world, see sim/world/Tls.h), never the host's own authorities, so
// a server whose certificate another authority signed, or that names another host, is refused.
// Verification is never turned off here.
//
// Every option the gate sets (URL, connect-to list, proxy bypass, protocols, redirect policy,
// socket guard, signals, trust store and verification) is set here and nowhere else; callers set
// only what their transfer needs (method, body, headers, time-out, callbacks).

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mac {

// Where a URL may go, as the gate decides it.
struct HttpDestination {
    bool allowed = false;
    std::string scheme;    // lower case
    std::string host;      // as in the URL (an IPv4 address in dotted form, or a host name)
    unsigned port = 0;     // the URL's port, or the scheme's default
    std::string connectTo; // "<loopback ip>:<port>" for a mapped destination, empty for plain loopback
    std::string reason;    // why it was refused
};

class HttpGate {
public:
    HttpGate() = default;
    ~HttpGate();
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    // Fences the handle (proxy bypass, http and https only, no automatic redirects, loopback-only
    // sockets, no signals) and points it at url through its loopback route. CURLE_OK on success. A
    // refused destination gives CURLE_COULDNT_CONNECT and leaves the handle's URL as it was; a
    // failing option gives libcurl's code. error() says what went wrong either way. The gate must
    // outlive every transfer of the handle (it owns the connect-to list).
    CURLcode configure(CURL* handle, const char* url);

    // Follows the redirect of the handle's last response by hand: its target goes through the same
    // check as a first URL. CURLE_COULDNT_CONNECT when there is no redirect or its target is refused.
    CURLcode followRedirect(CURL* handle);

    // Empty after success; the reason of the last refusal or failing option otherwise.
    const std::string& error() const { return error_; }
    // The option whose setting failed, for log lines ("CURLOPT_URL", ...), or empty.
    const char* failedOption() const { return failedOption_; }

    // The decision alone, reading the "Endpoints" document.
    static HttpDestination resolve(const char* url);
    // True for an IPv4 address in 127.0.0.0/8 in dotted form.
    static bool isLoopbackAddress(const std::string& host);
    // How many sockets the guard has refused in this process (diagnostics and tests).
    static std::uint64_t refusedSocketCount();
    // How many name lookups the gate has refused in this process (diagnostics and tests).
    static std::uint64_t refusedLookupCount();
    // The URL as a message may show it: credentials written into it ("http://user:pass@host/") are
    // replaced by "***", also in a URL too malformed to parse: all before the last '@' that comes
    // before a query or fragment.
    static std::string loggableURL(const char* url);
    // The trust store (PEM) of the root whose state folder is given, and of the current root.
    static std::filesystem::path trustStore(const std::filesystem::path& stateFolder);
    static std::filesystem::path trustStore();

private:
    CURLcode fence(CURL* handle);
    CURLcode route(CURL* handle, const char* url, const HttpDestination& destination);
    CURLcode fail(CURLcode code, const char* option);

    curl_slist* connectTo_ = nullptr;
    curl_slist* resolve_ = nullptr;
    std::string error_;
    const char* failedOption_ = "";
};

} // namespace mac
