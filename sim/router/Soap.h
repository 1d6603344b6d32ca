#pragma once
// The simulator's own reading and writing of HNAP messages. Requests are read here on expat and
// replies written from the simulator's templates, never through the kit, so a fault shared by the
// kit's writer and reader shows up as a failed exchange instead of hiding.

#include <optional>
#include <string>
#include <string_view>

#include "mac/Value.h"
#include "serve/XmlText.h"

namespace simrouter {

// Namespace URIs of the HNAP vocabulary as routers speak it. The three extensions exist under the
// maker's primary and alternate domain; the core namespace is never switched.
struct Namespaces {
    static constexpr const char* kCore = "http://kelmarstrand.lan/HNAP1/";
    static constexpr const char* kPrimaryHost = "zorva.lan";
    static constexpr const char* kAlternateHost = "tarvolk.lan";
    static constexpr const char* kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
    // "DSLRouter", "Vadrel", "HotSpot" or "HNAP1" -> the URI a router of that domain uses.
    static std::string uri(const std::string& key, bool alternateDomain);
    // The key of a namespace URI and whether it is an alternate-domain one; nullopt when unknown.
    static std::optional<std::pair<std::string, bool>> keyOf(const std::string& uri);
    // The SOAPAction of a method: the namespace URI followed by the method name.
    static std::string action(const std::string& key, const std::string& method, bool alternateDomain);
};

// One request as the router understood it.
struct SoapRequest {
    std::string namespaceUri;
    std::string method; // local name of the element inside Body
    mac::Value members; // leaves as strings, structures as dictionaries, arrays as arrays
};

// Reads a SOAP request body. On failure returns nullopt with a short reason.
std::optional<SoapRequest> parseSoapRequest(std::string_view body, std::string* error);

// Reads any XML document into the same member form (used by tests to read replies): the document
// element's members, keyed by local name, with "!Namespace" holding its namespace URI. A SOAP
// envelope is unwrapped to the element inside Body, whose name is kept under "!Name".
std::optional<mac::Value> parseXmlMembers(std::string_view xml, std::string* error);

using simserve::xmlEscape;

// The envelope around a reply element.
std::string soapEnvelope(const std::string& inner);
std::string soapFault(const std::string& code, const std::string& text);

// "Basic dXNlcjpwYXNz" -> user and password; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> parseBasicAuthorization(const std::string& header);

} // namespace simrouter
