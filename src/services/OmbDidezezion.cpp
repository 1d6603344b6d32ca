/*
 * Builds SOAP messages, posts them over the platform's URL connection and passes the connection's
 * events on to a delegate. A subclass writes its body with soapMessage, registrationRequest wraps
 * it in a POST, and started() opens the connection with the new object as its delegate. During the
 * load the object holds the connection and a copy of the request. At the end it lets both go, then
 * tells the delegate, and the subclass posts its notification last. Objects must be owned by a
 * shared_ptr, because starting and ending both call shared_from_this.
 */
#include "services/OmbDidezezion.h"

#include "mac/NotificationCenter.h"
#include "platform/log/TeskLog.h"
#include "services/ServiceSettings.h"
#include "text/XmlEscape.h"

#include <any>
#include <utility>
#include <vector>

namespace {

// Shared by the attributes message and loggedBody, so that the element written and the element
// blanked in the log stay the same.
constexpr const char* kClientTypeCodeElement = "clientTypeCode";

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string indent(int spaces) {
    return std::string(static_cast<std::size_t>(spaces), ' ');
}

// One line: the indentation, then <name>text</name> with &, < and > of the text written as entities.
std::string valueLine(int spaces, const std::string& name, const std::string& text) {
    // The element name goes in as it is; just the text is escaped, so names must be valid XML
    // names already.
    return indent(spaces) + "<" + name + ">" + text::escapeXml(text, text::XmlEscapes::Markup) + "</" + name + ">";
}

// The whole message around the method element and its child lines (each already indented); one line
// feed between lines, none after the last.
std::string soapMessage(const std::string& method, const std::vector<std::string>& children) {
    // Method and children are inserted without escaping, so the children must come from valueLine
    // or be finished markup.
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<soap:Envelope\n"
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"\n"
                       "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
                       "  <soap:Body>\n";
    // The default namespace declared on the method element covers its unprefixed children as well,
    // which is why they carry none of their own.
    body += "    <" + method + " xmlns=\"" + std::string(kRegistrationNamespaceSetting) + "\">\n";
    for (const std::string& line : children)
        body += line + "\n";
    body += "    </" + method +
            ">\n"
            "  </soap:Body>\n"
            "</soap:Envelope>";
    return body;
}

// On failure the notification's object is a std::any holding a mac::ErrorRef, and an observer has
// to cast to exactly that type. A null error means success and posts no object.
void postEnd(const char* name, const mac::ErrorRef& error) {
    if (error)
        mac::NotificationCenter::defaultCenter().post(name, std::any(error));
    else
        mac::NotificationCenter::defaultCenter().post(name);
}

// A request without a body gives an empty text.
std::string bodyText(const mac::UrlRequest& request) {
    return request.body ? std::string(request.body->begin(), request.body->end()) : std::string();
}

// The body passes through loggedBody first, which keeps the client type code's value out of the
// log.
void logSending(const mac::UrlRequest& request) {
    const mac::Value headers = mac::headerDictionary(request.headers);
    TeskLog(kTeskLogInfo, "Sending: %@ %@\n%@\n%s\n", request.method, request.url, headers,
            OmbDidezezion::loggedBody(bodyText(request)));
}

} // namespace

OmbDidezezion::OmbDidezezion(mac::UrlRequest request, std::shared_ptr<mac::UrlConnectionDelegate> delegate)
    : m_request(std::move(request)), m_delegate(std::move(delegate)) {}

// Covers an object dropped while it still holds a connection; after release() there is nothing
// left to cancel.
OmbDidezezion::~OmbDidezezion() {
    if (m_connection)
        m_connection->cancel();
}

// The constructor is protected, so the object is made with new instead of make_shared. It must be
// in its shared_ptr before started() runs, because start() calls shared_from_this.
std::shared_ptr<OmbDidezezion>
OmbDidezezion::connectionWithRequest(const mac::UrlRequest& request,
                                     std::shared_ptr<mac::UrlConnectionDelegate> delegate) {
    return started(std::shared_ptr<OmbDidezezion>(new OmbDidezezion(request, std::move(delegate))));
}

// The connection gets this object as its delegate. The request stays in m_request during the load
// because a redirect is rebuilt from it; when no connection is made it is dropped at once.
bool OmbDidezezion::start() {
    m_connection = mac::UrlConnection::connectionWithRequest(*m_request, shared_from_this());
    if (!m_connection)
        m_request.reset();
    return m_connection != nullptr;
}

// The delegate is deliberately not reset here: both ending callbacks release first and call it
// afterwards.
void OmbDidezezion::release() {
    m_connection.reset();
    m_request.reset();
}

// The connection is cancelled before the reference to it is dropped. With no connection held, as
// on a second call, nothing is cancelled.
void OmbDidezezion::cancel() {
    if (m_connection)
        m_connection->cancel();
    release();
}

// The double quotes are part of the header value: for namespace N and method createStubUser the
// field reads "N/createStubUser", quotes included. The method given here must be the one named in
// the body.
mac::UrlRequest OmbDidezezion::registrationRequest(const std::string& url, const std::string& method,
                                                   const std::string& body) {
    mac::UrlRequest request = mac::UrlRequest::requestWithURL(url, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData);
    request.method = "POST";
    request.setValueForHTTPHeaderField("\"" + std::string(kRegistrationNamespaceSetting) + "/" + method + "\"",
                                       "SOAPAction");
    request.body = mac::Data(body.begin(), body.end());
    return request;
}

// Works on a copy, so the request that is sent keeps its value.
// "<clientTypeCode>abc</clientTypeCode>" is shown as "<clientTypeCode></clientTypeCode>".
std::string OmbDidezezion::loggedBody(const std::string& body) {
    const std::string open = std::string("<") + kClientTypeCodeElement + ">";
    const std::string close = std::string("</") + kClientTypeCodeElement + ">";
    std::string out = body;
    // The search resumes at the position of the last cut, where the closing tag now stands, so the
    // loop moves forward and handles repeated elements too.
    for (std::size_t at = out.find(open); at != std::string::npos; at = out.find(open, at)) {
        at += open.size();
        const std::size_t end = out.find(close, at);
        if (end == std::string::npos) {
            out.erase(at); // an element that never ends: nothing after its start is shown
            break;
        }
        out.erase(at, end - at);
    }
    return out;
}

// Runs before the first send, with no redirect response, and again for a redirect. The first
// request passes through unchanged.
std::optional<mac::UrlRequest> OmbDidezezion::connectionWillSendRequest(mac::UrlConnection& connection,
                                                                        const mac::UrlRequest& request,
                                                                        const mac::UrlResponse* redirectResponse) {
    mac::UrlRequest next = request;
    if (redirectResponse && m_request) {
        // The redirected request is the first one again (method, header fields and body) at the new URL.
        next = *m_request;
        // Just the URL is taken from the platform's proposal. Without this copy the redirect could
        // go out as the platform rewrote it, for instance as a GET without the SOAP body.
        next.url = request.url;
    }
    // Logged before the delegate is asked, so a change the delegate makes to the request does not
    // show in the log.
    logSending(next);
    if (m_delegate)
        return m_delegate->connectionWillSendRequest(connection, next, redirectResponse);
    return next;
}

void OmbDidezezion::connectionDidReceiveResponse(mac::UrlConnection& connection, const mac::UrlResponse& response) {
    // A response whose status is 0 is not logged, but the delegate still gets it.
    if (response.statusCode != 0)
        TeskLog(kTeskLogInfo, "Recieved: %@ - status: %d", response.url, response.statusCode);
    if (m_delegate)
        m_delegate->connectionDidReceiveResponse(connection, response);
}

void OmbDidezezion::connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) {
    // Logged piece by piece as data arrives, so one answer may be spread over several log entries.
    // Nothing is collected here; a delegate that needs the whole answer has to join the pieces.
    TeskLog(kTeskLogInfo, "%s\n", std::string(data.begin(), data.end()));
    if (m_delegate)
        m_delegate->connectionDidReceiveData(connection, data);
}

// The answer is the delegate's own. Without a delegate it is no, as nobody could answer a
// challenge.
bool OmbDidezezion::respondsToDidReceiveAuthenticationChallenge() const {
    return m_delegate && m_delegate->respondsToDidReceiveAuthenticationChallenge();
}

void OmbDidezezion::connectionDidReceiveAuthenticationChallenge(mac::UrlConnection& connection,
                                                                const mac::UrlAuthenticationChallengeRef& challenge) {
    if (m_delegate)
        m_delegate->connectionDidReceiveAuthenticationChallenge(connection, challenge);
}

void OmbDidezezion::connectionDidCancelAuthenticationChallenge(mac::UrlConnection& connection,
                                                               const mac::UrlAuthenticationChallengeRef& challenge) {
    if (m_delegate)
        m_delegate->connectionDidCancelAuthenticationChallenge(connection, challenge);
}

std::optional<mac::CachedUrlResponse>
OmbDidezezion::connectionWillCacheResponse(mac::UrlConnection& connection,
                                           const mac::CachedUrlResponse& cachedResponse) {
    if (m_delegate)
        return m_delegate->connectionWillCacheResponse(connection, cachedResponse);
    // Without a delegate the response is handed back unchanged, which leaves caching to the
    // platform.
    return cachedResponse;
}

void OmbDidezezion::connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) {
    TeskLog(kTeskLogError, "OmbDidezezion didFailWithError! Error: %@",
            error ? error->localizedDescription() : std::string("(null)"));
    // The object may go with the connection: keep it until the delegate has heard.
    auto keep = shared_from_this();
    // Released before the delegate is called, so isLoading() is already false when the delegate
    // hears of the failure.
    release();
    if (m_delegate)
        m_delegate->connectionDidFailWithError(connection, error);
}

void OmbDidezezion::connectionDidFinishLoading(mac::UrlConnection& connection) {
    // Letting the connection go may drop the last outside reference to this object; the local one
    // keeps m_delegate valid for the call below.
    auto keep = shared_from_this();
    release();
    if (m_delegate)
        m_delegate->connectionDidFinishLoading(connection);
}

// --- the three requests

std::string Omb_CreateZorvaStubUserDidezezion::CreateZorvaStubUserRequest(const std::string& email) {
    return soapMessage("createStubUser", {valueLine(6, "username", email)});
}

// The method name appears twice, here for the SOAPAction header and in the request text for the
// body element; a change must reach both.
std::shared_ptr<Omb_CreateZorvaStubUserDidezezion>
Omb_CreateZorvaStubUserDidezezion::connectionWithURL(const std::string& url, const std::string& email,
                                                     std::shared_ptr<mac::UrlConnectionDelegate> delegate) {
    return started(std::shared_ptr<Omb_CreateZorvaStubUserDidezezion>(new Omb_CreateZorvaStubUserDidezezion(
        registrationRequest(url, "createStubUser", CreateZorvaStubUserRequest(email)), std::move(delegate))));
}

void Omb_CreateZorvaStubUserDidezezion::connectionDidFailWithError(mac::UrlConnection& connection,
                                                                   const mac::ErrorRef& error) {
    // The base method's own hold ends when it returns, so this one keeps the object alive until
    // the notification is out.
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFailWithError(connection, error);
    // Posted after the base method, so the delegate has heard before the observers do.
    postEnd(kCreateZorvaStubUserNotification, error);
}

void Omb_CreateZorvaStubUserDidezezion::connectionDidFinishLoading(mac::UrlConnection& connection) {
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFinishLoading(connection);
    // A null error selects the form without an object, which observers read as success.
    postEnd(kCreateZorvaStubUserNotification, nullptr);
}

// The numbers are turned into decimal text, since SetZorvaAttributesRequest reads values with
// asString: an offset of -300 becomes "-300". The creation time is passed on as given, in whatever
// form the caller wrote it.
mac::Value Omb_SetZorvaAttributesDidezezion::attributesFor(int locale, const std::string& serial,
                                                           const std::string& userCreatedTime, int timezoneOffset) {
    return mac::Value::dictionary(
        {{"string", mac::Value::dictionary({{"HS_SERIAL_NUMBER", serial}})},
         {"number", mac::Value::dictionary({{"HS_LOCALE_ID", mac::format("%d", locale)},
                                            {"TIME_ZONE_OFFSET_IN_MINUTES", mac::format("%d", timezoneOffset)}})},
         {"date", mac::Value::dictionary({{"USER_CREATED_DATE", userCreatedTime}})}});
}

// Writes the user name, the client type code and then the three attribute groups. Names and values
// go through valueLine and are escaped; the group and entry tags come from the fixed table below.
std::string Omb_SetZorvaAttributesDidezezion::SetZorvaAttributesRequest(const std::string& email,
                                                                        const mac::Value& attributes) {
    struct Group {
        const char* key;
        const char* element;
        const char* entry;
    };
    // The table fixes the order of the groups in the message and pairs each dictionary key with
    // its elements. Entries under other keys are not sent.
    static constexpr Group kGroups[] = {{"string", "stringAttributes", "StringAttribute"},
                                        {"number", "numberAttributes", "NumberAttribute"},
                                        {"date", "dateAttributes", "DateAttribute"}};
    std::vector<std::string> lines = {valueLine(6, "username", email),
                                      valueLine(6, kClientTypeCodeElement, kRegistrationClientTypeCodeSetting),
                                      indent(6) + "<attributes>"};
    for (const Group& group : kGroups) {
        lines.push_back(indent(8) + "<" + group.element + ">");
        // Attributes that are no dictionary give null for each group, so the message still carries
        // three empty group elements.
        const mac::Value* entries = attributes.isDictionary() ? attributes.find(group.key) : nullptr;
        if (entries && entries->isDictionary()) {
            // One attribute becomes four lines: the opening entry tag, its name, its value and the
            // closing tag.
            for (const auto& [name, value] : entries->dictionaryValue()) {
                lines.push_back(indent(10) + "<" + group.entry + ">");
                lines.push_back(valueLine(12, "name", name));
                lines.push_back(valueLine(12, "value", value.asString()));
                lines.push_back(indent(10) + "</" + group.entry + ">");
            }
        }
        lines.push_back(indent(8) + "</" + group.element + ">");
    }
    lines.push_back(indent(6) + "</attributes>");
    return soapMessage("setAttributes", lines);
}

std::shared_ptr<Omb_SetZorvaAttributesDidezezion>
Omb_SetZorvaAttributesDidezezion::connectionWithURL(const std::string& url, const std::string& email,
                                                    const mac::Value& attributes,
                                                    std::shared_ptr<mac::UrlConnectionDelegate> delegate) {
    return started(std::shared_ptr<Omb_SetZorvaAttributesDidezezion>(new Omb_SetZorvaAttributesDidezezion(
        registrationRequest(url, "setAttributes", SetZorvaAttributesRequest(email, attributes)), std::move(delegate))));
}

// Packs the separate values with attributesFor and hands over to the overload above, so both forms
// send the same message layout.
std::shared_ptr<Omb_SetZorvaAttributesDidezezion> Omb_SetZorvaAttributesDidezezion::connectionWithURL(
    const std::string& url, const std::string& email, int locale, const std::string& serial,
    const std::string& userCreatedTime, int timezoneOffset, std::shared_ptr<mac::UrlConnectionDelegate> delegate) {
    return connectionWithURL(url, email, attributesFor(locale, serial, userCreatedTime, timezoneOffset),
                             std::move(delegate));
}

void Omb_SetZorvaAttributesDidezezion::connectionDidFailWithError(mac::UrlConnection& connection,
                                                                  const mac::ErrorRef& error) {
    // Held across the base call and the post, as in the stub user request.
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFailWithError(connection, error);
    postEnd(kSetZorvaAttributesNotification, error);
}

void Omb_SetZorvaAttributesDidezezion::connectionDidFinishLoading(mac::UrlConnection& connection) {
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFinishLoading(connection);
    postEnd(kSetZorvaAttributesNotification, nullptr);
}

// Topic and state are fixed, so this request can switch the notification on but not off.
std::string Omb_SetZorvaEmailDidezezion::SetZorvaEmailRequest(const std::string& email) {
    return soapMessage("setEmailNotification",
                       {valueLine(6, "username", email), valueLine(6, "notificationTopic", "MARKETING"),
                        valueLine(6, "enabled", "true")});
}

std::shared_ptr<Omb_SetZorvaEmailDidezezion>
Omb_SetZorvaEmailDidezezion::connectionWithURL(const std::string& url, const std::string& email,
                                               std::shared_ptr<mac::UrlConnectionDelegate> delegate) {
    return started(std::shared_ptr<Omb_SetZorvaEmailDidezezion>(new Omb_SetZorvaEmailDidezezion(
        registrationRequest(url, "setEmailNotification", SetZorvaEmailRequest(email)), std::move(delegate))));
}

// Follows the same order as the other two requests: release and delegate first, notification last.
void Omb_SetZorvaEmailDidezezion::connectionDidFailWithError(mac::UrlConnection& connection,
                                                             const mac::ErrorRef& error) {
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFailWithError(connection, error);
    postEnd(kSetZorvaEmailNotification, error);
}

void Omb_SetZorvaEmailDidezezion::connectionDidFinishLoading(mac::UrlConnection& connection) {
    auto keep = shared_from_this();
    OmbDidezezion::connectionDidFinishLoading(connection);
    // Success means that the load finished. The HTTP status is not looked at here, so an observer
    // that needs it must get it through the delegate.
    postEnd(kSetZorvaEmailNotification, nullptr);
}
