#pragma once
// How a maker's services simulator is set up: where it listens, the world's "Maker" section it
// answers from, and the faults it injects. README.md lists the section's keys.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "mac/Value.h"

namespace simmaker {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The services, as the journal names them and faults select them.
namespace service {
inline constexpr const char* kInternetCheck = "InternetCheck"; // the Internet-check page
inline constexpr const char* kCaptive = "Captive";             // the captive page an offline check is sent to
inline constexpr const char* kMetrics = "Metrics";             // GET /redir/metrics/...
inline constexpr const char* kSoftwareUpdate = "SoftwareUpdate";
inline constexpr const char* kFirmwareUpdate = "FirmwareUpdate";
inline constexpr const char* kUpdateRedirect = "UpdateRedirect"; // the redirect host sending the POST to https
inline constexpr const char* kUpgradeCheck = "UpgradeCheck";     // GET /redir/update/dunmar/upgradecheck
inline constexpr const char* kRegistration = "Registration";     // cloud registration, "Registration/<method>"
inline constexpr const char* kDownload = "Download";             // the world's files
inline constexpr const char* kRedirect = "Redirect";             // any other /redir/ link
inline constexpr const char* kPage = "Page";                     // web, support and redirect-target pages
inline constexpr const char* kTls = "TLS";                       // a handshake the simulator spoiled
} // namespace service

enum class FaultKind {
    Refuse,               // the host's endpoints point at a closed port: connections are refused
    Drop,                 // the connection is closed without a reply
    Stall,                // no answer for stallMs of clock time (or until the client gives up), then the usual one
    Truncate,             // the usual answer, cut off halfway through its announced Content-Length
    NotFound,             // HTTP 404 with a page
    ServerError,          // HTTP 500 (or `status`) with a body: a SOAP Fault for SOAP services, else a page
    Malformed,            // HTTP 200 with a body that is not well-formed
    WrongHost,            // https: a certificate of the root's authority for another host name
    UntrustedCertificate, // https: a certificate for the right names from an authority nobody trusts
};

struct Fault {
    // "*", a service ("Metrics") or a service and SOAP method ("Registration/setAttributes").
    std::string service = "*";
    // Empty: any host; else only requests (or handshakes, or connections) for this host name.
    std::string host = {};
    // First affected call, counted from 1: the service's (or service and method's) requests for the
    // request faults; the host's TLS handshakes for WrongHost and UntrustedCertificate; the host's
    // served requests for Refuse (refusal starts after call - 1 of them). 0: every call.
    int call = 0;
    // How many calls from `call` on. Refused connections never reach the simulator, so Refuse holds
    // until the fault is removed.
    int times = 1;
    FaultKind kind = FaultKind::ServerError;
    int status = 500;              // ServerError
    std::string body = {};         // ServerError, NotFound: replaces the simulator's body
    std::uint64_t stallMs = 30000; // Stall

    bool atHandshake() const { return kind == FaultKind::WrongHost || kind == FaultKind::UntrustedCertificate; }

    // From a "Faults" entry: Service, Host, Call, Times, Kind ("Refuse", "Drop", "Stall", "Truncate",
    // "NotFound" or "404", "ServerError" or "500", "Malformed", "WrongHost", "UntrustedCertificate"),
    // Status, Body, StallMs. Throws ConfigError for an unknown kind.
    static Fault fromValue(const mac::Value& entry);
};

const char* faultKindName(FaultKind kind);

// The text with A-Z lowered (host names compare without case).
std::string lowerAscii(std::string text);

struct MakerOptions {
    std::string loopback = "127.0.0.1"; // must be inside 127.0.0.0/8
    int httpPort = 0;                   // 0: a free port
    int httpsPort = 0;
    bool https = true; // serve https too (needs the root's certificates: lay the world out first)
    // The world's "Maker" section (hosts, Internet check, catalogue, pages, faults).
    mac::Value section = mac::Value(mac::Dictionary{});
    bool worldState = false;      // record the hosts in "Endpoints" (needs a platform root)
    bool platformJournal = false; // also append every request to mac::Journal ("MakerRequest")

    // From a "Maker" section: Loopback, HttpPort, HttpsPort, Https, and the section itself.
    static MakerOptions fromSection(const mac::Value& section);
};

} // namespace simmaker
