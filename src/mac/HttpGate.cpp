#include "mac/HttpGate.h"

#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "mac/WorldState.h"
#include "text/AsciiCase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>
#include <string_view>

namespace mac {

namespace {

constexpr const char* kEndpointsDocument = "Endpoints";
constexpr const char* kAllowedProtocols = "http,https";

std::atomic<std::uint64_t> gRefusedSockets{0};
std::atomic<std::uint64_t> gRefusedLookups{0};

bool isLoopbackSocketAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        // Only the IPv4-mapped form of 127.0.0.0/8: the simulators listen on IPv4.
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        const unsigned char* b = in6->sin6_addr.s6_addr;
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        return std::memcmp(b, kMappedPrefix, sizeof kMappedPrefix) == 0 && b[12] == 127;
    }
    return false;
}

// The second line of defence: whatever the options say, libcurl gets no socket for anything but a
// loopback connection.
curl_socket_t openLoopbackSocket(void*, curlsocktype purpose, curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN || !isLoopbackSocketAddress(&address->addr)) {
        gRefusedSockets.fetch_add(1, std::memory_order_relaxed);
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Every address a gated handle connects to is in its lookup cache beforehand (CURLOPT_RESOLVE), so
// a lookup that starts is for a destination the gate never saw: none leaves the process.
int refuseLookup(void*, void*, void*) {
    gRefusedLookups.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

bool parsePort(const std::string& text, unsigned* port) {
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    *port = value;
    return true;
}

// The endpoint recorded for "host:port", checked to be on loopback. Empty when none is recorded;
// sets *bad when the record exists but points elsewhere or cannot be read.
std::string mappedEndpoint(const std::string& key, bool* bad) {
    Value endpoints;
    try {
        endpoints = WorldState::read(kEndpointsDocument);
    } catch (const std::exception&) {
        return {};
    }
    const Value* entry = endpoints.find(key);
    if (!entry)
        return {};
    const std::string& target = entry->string();
    size_t colon = target.rfind(':');
    unsigned port = 0;
    if (colon == std::string::npos || !HttpGate::isLoopbackAddress(target.substr(0, colon)) ||
        !parsePort(target.substr(colon + 1), &port)) {
        *bad = true;
        return {};
    }
    return target;
}

} // namespace

HttpGate::~HttpGate() {
    curl_slist_free_all(connectTo_);
    curl_slist_free_all(resolve_);
}

bool HttpGate::isLoopbackAddress(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::uint64_t HttpGate::refusedSocketCount() {
    return gRefusedSockets.load(std::memory_order_relaxed);
}

std::uint64_t HttpGate::refusedLookupCount() {
    return gRefusedLookups.load(std::memory_order_relaxed);
}

std::string HttpGate::loggableURL(const char* url) {
    if (!url)
        return {};
    std::string_view text(url);
    const size_t scheme = text.find("://");
    const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    // Everything up to the last '@' before the query: a password may hold a '/' that was never
    // escaped, and a mistyped scheme separator ("http//user:pass@host") leaves no authority to find.
    // An '@' in a path is masked with it, which costs a message nothing.
    const size_t end = text.find_first_of("?#", authority);
    const size_t at = text.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < authority)
        return std::string(text);
    return std::string(text.substr(0, authority)) + "***" + std::string(text.substr(at));
}

std::filesystem::path HttpGate::trustStore(const std::filesystem::path& stateFolder) {
    return stateFolder / "tls" / "ca.pem";
}

std::filesystem::path HttpGate::trustStore() {
    return trustStore(PlatformRoot::stateFolder());
}

HttpDestination HttpGate::resolve(const char* url) {
    HttpDestination destination;
    if (!url) {
        destination.reason = "no URL";
        return destination;
    }
    // libcurl's own parser, so the gate sees the host exactly as the transfer would (numeric IPv4
    // forms such as "127.1" or "3232235777" come out in dotted form).
    CURLU* parsed = curl_url();
    if (!parsed) {
        destination.reason = "out of memory";
        return destination;
    }
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url, 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        destination.reason = "malformed URL '" + loggableURL(url) + "'";
    } else if (destination.scheme = text::asciiLower(scheme);
               destination.scheme != "http" && destination.scheme != "https") {
        destination.reason = "scheme '" + destination.scheme + "' refused: only http and https are allowed";
    } else if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK ||
               curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK ||
               !parsePort(port, &destination.port)) {
        destination.reason = "malformed URL '" + loggableURL(url) + "'";
    } else {
        destination.host = host;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    if (!destination.reason.empty())
        return destination;

    std::string key = text::asciiLower(destination.host) + ":" + std::to_string(destination.port);
    bool bad = false;
    destination.connectTo = mappedEndpoint(key, &bad);
    if (bad) {
        destination.reason = key + " is mapped to an endpoint that is not on loopback; refused";
        return destination;
    }
    if (destination.connectTo.empty() && !isLoopbackAddress(destination.host)) {
        destination.reason = key + " is neither a simulated destination nor on loopback (127.0.0.0/8); refused";
        return destination;
    }
    destination.allowed = true;
    return destination;
}

CURLcode HttpGate::fail(CURLcode code, const char* option) {
    failedOption_ = option;
    error_ = std::string("setting ") + option + " failed: " + curl_easy_strerror(code);
    return code;
}

CURLcode HttpGate::fence(CURL* handle) {
    CURLcode code;
    if ((code = curl_easy_setopt(handle, CURLOPT_NOPROXY, "*")) != CURLE_OK)
        return fail(code, "CURLOPT_NOPROXY");
    if ((code = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols)) != CURLE_OK)
        return fail(code, "CURLOPT_PROTOCOLS_STR");
    if ((code = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols)) != CURLE_OK)
        return fail(code, "CURLOPT_REDIR_PROTOCOLS_STR");
    if ((code = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L)) != CURLE_OK)
        return fail(code, "CURLOPT_FOLLOWLOCATION");
    if ((code = curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openLoopbackSocket)) != CURLE_OK)
        return fail(code, "CURLOPT_OPENSOCKETFUNCTION");
    if ((code = curl_easy_setopt(handle, CURLOPT_RESOLVER_START_FUNCTION, &refuseLookup)) != CURLE_OK)
        return fail(code, "CURLOPT_RESOLVER_START_FUNCTION");
    // Calls run on worker threads; libcurl must not touch the process's signal handling.
    if ((code = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L)) != CURLE_OK)
        return fail(code, "CURLOPT_NOSIGNAL");
    // The root's authority and nothing else: no folder of host certificates, full verification.
    const std::string store = trustStore().string();
    if ((code = curl_easy_setopt(handle, CURLOPT_CAINFO, store.c_str())) != CURLE_OK)
        return fail(code, "CURLOPT_CAINFO");
    if ((code = curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr)) != CURLE_OK)
        return fail(code, "CURLOPT_CAPATH");
    if ((code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L)) != CURLE_OK)
        return fail(code, "CURLOPT_SSL_VERIFYPEER");
    if ((code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L)) != CURLE_OK)
        return fail(code, "CURLOPT_SSL_VERIFYHOST");
    return CURLE_OK;
}

CURLcode HttpGate::route(CURL* handle, const char* url, const HttpDestination& destination) {
    curl_slist* list = nullptr;
    if (!destination.connectTo.empty()) {
        // "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"
        std::string entry = destination.host + ":" + std::to_string(destination.port) + ":" + destination.connectTo;
        list = curl_slist_append(nullptr, entry.c_str());
        if (!list)
            return fail(CURLE_OUT_OF_MEMORY, "CURLOPT_CONNECT_TO");
    }
    CURLcode code = curl_easy_setopt(handle, CURLOPT_CONNECT_TO, list);
    if (code != CURLE_OK) {
        curl_slist_free_all(list);
        return fail(code, "CURLOPT_CONNECT_TO");
    }
    curl_slist_free_all(connectTo_);
    connectTo_ = list;
    // The loopback address the handle connects to, known without a lookup: "HOST:PORT:ADDRESS".
    const std::string target = destination.connectTo.empty() ? destination.host + ":" + std::to_string(destination.port)
                                                             : destination.connectTo;
    curl_slist* known = curl_slist_append(nullptr, (target + ":" + target.substr(0, target.rfind(':'))).c_str());
    if (!known)
        return fail(CURLE_OUT_OF_MEMORY, "CURLOPT_RESOLVE");
    if ((code = curl_easy_setopt(handle, CURLOPT_RESOLVE, known)) != CURLE_OK) {
        curl_slist_free_all(known);
        return fail(code, "CURLOPT_RESOLVE");
    }
    curl_slist_free_all(resolve_);
    resolve_ = known;
    if ((code = curl_easy_setopt(handle, CURLOPT_URL, url)) != CURLE_OK)
        return fail(code, "CURLOPT_URL");
    return CURLE_OK;
}

CURLcode HttpGate::configure(CURL* handle, const char* url) {
    error_.clear();
    failedOption_ = "";
    if (!handle)
        return fail(CURLE_BAD_FUNCTION_ARGUMENT, "CURLOPT_URL");
    CURLcode code = fence(handle);
    if (code != CURLE_OK)
        return code;
    HttpDestination destination = resolve(url);
    if (!destination.allowed) {
        error_ = "HTTP gate: " + destination.reason;
        return CURLE_COULDNT_CONNECT;
    }
    return route(handle, url, destination);
}

CURLcode HttpGate::followRedirect(CURL* handle) {
    char* target = nullptr;
    if (!handle || curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
        error_ = "HTTP gate: the last response carries no redirect";
        failedOption_ = "";
        return CURLE_COULDNT_CONNECT;
    }
    // The text belongs to the handle and changes with the next setting of the URL.
    std::string copy = target;
    return configure(handle, copy.c_str());
}

} // namespace mac
