#pragma once
// The simulator's answer texts: SOAP envelopes of the update and registration services, and the
// pages of the web, support and captive hosts. Written here from the simulator's own templates.

#include <optional>
#include <string>

namespace simmaker::answers {

// The update service's answers, with the prefixes clients look for ("soapenv", "ns").
std::string softwareUpdate(const std::string& ns, const std::string& uri, const std::string& checksum);
std::string noSoftwareUpdate(const std::string& ns);
struct FirmwareOffer {
    std::string version;
    std::string uri;
    std::string checksum;
};
std::string firmwareUpdate(const std::string& ns, const std::string& guid, const std::optional<FirmwareOffer>& offer);

// A registration method's answer ("<method>Response").
std::string registration(const std::string& ns, const std::string& method);

std::string soapFault(const std::string& code, const std::string& text);

// A SOAP answer cut off in the middle of its body.
std::string malformedSoap(const std::string& method);

// HTML pages.
std::string page(const std::string& title, const std::string& text);
std::string internetCheck(const std::string& marker);
std::string captive();
std::string notFound(const std::string& path);
std::string serverError();

} // namespace simmaker::answers
