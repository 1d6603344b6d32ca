/*
 * Turns values into SOAP request text, posts it to the update service and looks values up in an
 * answer. UpdateXmlElement escapes the text it is given, UpdateSoapMessage wraps a finished
 * element without escaping it again, and SendUpdateMessage posts the result. SendUpdateMessage
 * returns raw text while the look-ups take an XmlElement, so the answer has to be parsed in
 * between.
 */
#include "setup/update/UpdateSoap.h"

#include "services/HTTPRequest.h"
#include "services/RedirectURLs.h"
#include "text/XmlEscape.h"

#include <memory>

std::string GetSoftwareUpdateURL() {
    return ExpandRedirectURL(kUpdateServiceURLTemplate, 0);
}

std::string UpdateXmlText(const std::string& text) {
    return text::escapeXml(text, text::XmlEscapes::Markup);
}

std::string UpdateXmlElement(const std::string& name, const std::string& text) {
    // Only the text is escaped. The name goes into both tags as it is, and nested markup passed as
    // text would come out as entities.
    return "<" + name + ">" + UpdateXmlText(text) + "</" + name + ">";
}

std::string UpdateSoapMessage(const std::string& requestElement) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") +
           "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<soap:Body>" +
           requestElement + "</soap:Body></soap:Envelope>";
}

const XmlElement* FindChildElementNamed(const XmlElement* element, const std::string& name) {
    // A null parent gives null, so look-ups can be nested without a check at each level.
    if (!element)
        return nullptr;
    for (const auto& child : element->children)
        if (child->name == name)
            return child.get();
    return nullptr;
}

bool GetChildElementStringValue(const XmlElement* element, const std::string& name, std::string* out) {
    const XmlElement* child = FindChildElementNamed(element, name);
    // On false, out keeps its old value; a child that exists but is empty gives true and an empty
    // string.
    if (!child)
        return false;
    *out = child->text;
    return true;
}

std::optional<std::uint32_t> ParseLeadingUnsigned(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::nullopt;
    std::uint32_t value = 0;
    // Reading stops at the first non-digit, so "12ab" gives 12, and larger numbers wrap modulo
    // 2^32: "4294967297" gives 1.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return value;
}

namespace {

// Asks the caller's question; an HTTPRequest cancel source is an object with cancel().
struct CancelQuestion {
    std::function<bool()> question;
    bool cancel() const { return question(); }
};

} // namespace

std::optional<std::string> SendUpdateMessage(const std::string& message, double timeoutSeconds,
                                             std::function<bool()> cancelQuestion) {
    auto request = HTTPRequest::request();
    request->setURL(GetSoftwareUpdateURL());
    if (timeoutSeconds > 0)
        request->setTimeout(timeoutSeconds);
    request->setPost(true);
    request->setRequestData(mac::Data(message.begin(), message.end()));
    // Calling an empty std::function throws, so a cancel source is set only when there is a
    // question.
    if (cancelQuestion)
        request->setCancelSource(std::make_shared<CancelQuestion>(CancelQuestion{std::move(cancelQuestion)}));
    if (!request->send())
        return std::nullopt;
    const auto& bytes = request->response();
    // A successful send without a body gives an empty string, which callers can tell from the none
    // of a failed send.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}
