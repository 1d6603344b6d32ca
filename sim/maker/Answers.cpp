/*
 * Builds the simulator's reply bodies from fixed text templates. A SOAP answer is usually a
 * template whose placeholders fill() replaces with escaped values, and envelope() then puts the
 * SOAP head and tail around it. The HTML answers share one page template through page(). The
 * deliberately broken SOAP answer goes around both helpers, since it must stay unfinished. Nothing
 * here keeps state, so each answer depends only on its arguments.
 */
#include "Answers.h"

#include "serve/XmlText.h"

#include <initializer_list>
#include <utility>

namespace simmaker::answers {

namespace {

// Replaces each "{{name}}" by its value, XML-escaped. Names without a value stay as they are.
std::string fill(std::string text, std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string placeholder = std::string("{{") + name + "}}";
        const std::string escaped = simserve::xmlEscape(value);
        // The search goes on behind the inserted value: a 5-character value put in at position 10
        // makes it resume at 15. Otherwise a value containing its own placeholder would be
        // replaced without end.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + escaped.size()))
            text.replace(at, placeholder.size(), escaped);
    }
    return text;
}

// The XML declaration has to be the very first characters of the document, so the raw string must
// not begin with a line break.
constexpr const char* kEnvelopeOpen =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<soapenv:Body>
)";
constexpr const char* kEnvelopeClose = R"(
</soapenv:Body>
</soapenv:Envelope>
)";

// The inner text goes in unchanged, so it must already be well-formed and escaped.
std::string envelope(const std::string& inner) {
    return kEnvelopeOpen + inner + kEnvelopeClose;
}

constexpr const char* kSoftwareUpdate = R"(<ns:GetSoftwareByTypeResponse xmlns:ns="{{ns}}">
<ns:DownloadURI>{{uri}}</ns:DownloadURI>
<ns:Checksum>{{checksum}}</ns:Checksum>
</ns:GetSoftwareByTypeResponse>)";

// The response element is present but empty: without a DownloadURI the client has nothing to
// fetch.
constexpr const char* kNoSoftwareUpdate = R"(<ns:GetSoftwareByTypeResponse xmlns:ns="{{ns}}"/>)";

// The firmware answer is kept in three pieces so that the Firmware element in the middle can be
// left out.
constexpr const char* kFirmwareOpen = R"(<ns:GetFirmwareResponse xmlns:ns="{{ns}}">
<ns:DeviceList>
<ns:Device>
<ns:GUID>{{guid}}</ns:GUID>
<ns:FirmwareList>
)";
constexpr const char* kFirmware = R"(<ns:Firmware>
<ns:Version>{{version}}</ns:Version>
<ns:DownloadURI>{{uri}}</ns:DownloadURI>
<ns:Checksum>{{checksum}}</ns:Checksum>
</ns:Firmware>
)";
constexpr const char* kFirmwareClose = R"(</ns:FirmwareList>
</ns:Device>
</ns:DeviceList>
</ns:GetFirmwareResponse>)";

// The method stands in the opening and the closing tag; fill() replaces every occurrence, so the
// two stay equal.
constexpr const char* kRegistration = R"(<ns:{{method}}Response xmlns:ns="{{ns}}">
<ns:status>SUCCESS</ns:status>
</ns:{{method}}Response>)";

constexpr const char* kFault = R"(<soapenv:Fault>
<faultcode>{{code}}</faultcode>
<faultstring>{{text}}</faultstring>
</soapenv:Fault>)";

constexpr const char* kPage = R"(<!DOCTYPE html>
<html>
<head><title>{{title}}</title></head>
<body>
<h1>{{title}}</h1>
<p>{{text}}</p>
</body>
</html>
)";

} // namespace

std::string softwareUpdate(const std::string& ns, const std::string& uri, const std::string& checksum) {
    return envelope(fill(kSoftwareUpdate, {{"ns", ns}, {"uri", uri}, {"checksum", checksum}}));
}

std::string noSoftwareUpdate(const std::string& ns) {
    return envelope(fill(kNoSoftwareUpdate, {{"ns", ns}}));
}

// Without an offer the device and its GUID are still answered, with an empty FirmwareList. The
// closing piece has no placeholders and is added without fill().
std::string firmwareUpdate(const std::string& ns, const std::string& guid, const std::optional<FirmwareOffer>& offer) {
    std::string inner = fill(kFirmwareOpen, {{"ns", ns}, {"guid", guid}});
    if (offer)
        inner += fill(kFirmware, {{"version", offer->version}, {"uri", offer->uri}, {"checksum", offer->checksum}});
    return envelope(inner + kFirmwareClose);
}

std::string registration(const std::string& ns, const std::string& method) {
    return envelope(fill(kRegistration, {{"ns", ns}, {"method", method}}));
}

std::string soapFault(const std::string& code, const std::string& text) {
    return envelope(fill(kFault, {{"code", code}, {"text", text}}));
}

// Only the opening half of the envelope is used, and the text stops inside the tag "<ns:Download",
// so no XML parser can accept it. As fill() is not involved, the method is escaped here.
std::string malformedSoap(const std::string& method) {
    return std::string(kEnvelopeOpen) + "<ns:" + simserve::xmlEscape(method) +
           "Response xmlns:ns=\"urn:x\"><ns:Download";
}

// Both values are escaped, so markup in them is shown as text. The title is used twice, for the
// head and the heading.
std::string page(const std::string& title, const std::string& text) {
    return fill(kPage, {{"title", title}, {"text", text}});
}

std::string internetCheck(const std::string& marker) {
    return page("Tarvolk", marker);
}

std::string captive() {
    return page("Sign in to the network", "Please sign in before you use this network.");
}

// The path comes from the request and is passed on raw, because page() escapes it; escaping it
// here too would do so twice.
std::string notFound(const std::string& path) {
    return page("404 Not Found", "The requested URL " + path + " was not found on this server.");
}

std::string serverError() {
    return page("500 Internal Server Error", "The server could not complete your request.");
}

} // namespace simmaker::answers
