/*
 * Builds HTTP request and response messages and turns a server's authentication challenge into an
 * "Authorization" field. A response's "WWW-Authenticate" values are parsed into challenges, one is
 * chosen for the HttpAuthentication, and applyCredentials() writes the field into a request while
 * leaving a weak link from the request back to the authentication. That link lets a later 401
 * reach noteRefused(), after which isValid() fails and credentials can no longer be applied. The
 * refusal state is atomic because the report comes from a transfer's thread while the owner may be
 * asking on another.
 */
#include "mac/url/HttpMessage.h"

#include "text/Base64.h"

#include <cstdio>
#include <strings.h>
#include <vector>

namespace mac {

namespace {

void appendText(void* stream, const char* data, size_t length) {
    static_cast<std::string*>(stream)->append(data, length);
}

// The same phase and carry go to both calls, so the finishing call continues from the state the
// first one left. The context points at the local string, so both calls must be over before it is
// returned.
std::string base64(const std::string& bytes) {
    std::string out;
    text::EmitContext context{&out, false};
    int phase = 0;
    int carry = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    text::base64Encode(&text::emitToStream, &context, &appendText, data, bytes.size(), &phase, &carry);
    text::base64EncodeFinish(&text::emitToStream, &context, &appendText, &phase, &carry);
    return out;
}

// Ends a token at blanks, control characters, commas, "=" and quotes. Bytes from 0x80 up end it
// too, whether char is signed (they are negative) or unsigned (they are above 0x7F).
bool isTokenChar(char c) {
    return c > ' ' && c < 0x7F && c != ',' && c != '=' && c != '"';
}

struct Challenge {
    std::string scheme;
    std::optional<std::string> realm;
};

// One "WWW-Authenticate" value: a scheme token, then its "name=value" parameters (only the realm
// matters here). A value may hold several challenges: a token without "=" starts the next one.
std::vector<Challenge> parseChallenges(const std::string& value) {
    std::vector<Challenge> challenges;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ','))
            ++i;
    };
    // For Digest realm="x", Basic realm="y" the first turn stores Digest, the second sees "="
    // after realm and gives "x" to Digest, the third stores Basic and the fourth gives it "y".
    // Each turn moves i forward, which is what ends the loop.
    while (true) {
        skipSpace();
        if (i >= value.size())
            break;
        size_t start = i;
        while (i < value.size() && isTokenChar(value[i]))
            ++i;
        std::string token = value.substr(start, i - start);
        size_t afterToken = i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        if (i < value.size() && value[i] == '=' && !challenges.empty()) {
            // A parameter of the current challenge.
            ++i;
            while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            std::string parameter;
            if (i < value.size() && value[i] == '"') {
                ++i;
                while (i < value.size() && value[i] != '"') {
                    // A backslash is dropped and the character after it is kept, so an escaped
                    // quote does not end the string.
                    if (value[i] == '\\' && i + 1 < value.size())
                        ++i;
                    parameter += value[i++];
                }
                if (i < value.size())
                    ++i;
            } else {
                size_t valueStart = i;
                while (i < value.size() && isTokenChar(value[i]))
                    ++i;
                parameter = value.substr(valueStart, i - valueStart);
            }
            if (strcasecmp(token.c_str(), "realm") == 0)
                challenges.back().realm = parameter;
            continue;
        }
        // Without this step a character that can neither start a token nor a parameter, such as a
        // lone quote, would hold the loop in place.
        if (token.empty()) {
            ++i; // a stray character
            continue;
        }
        i = afterToken;
        challenges.push_back(Challenge{token, std::nullopt});
    }
    return challenges;
}

} // namespace

// User "a" with password "b" encodes "a:b" and gives "Basic YTpi".
std::string basicAuthorizationValue(const std::string& user, const std::string& password) {
    return "Basic " + base64(user + ":" + password);
}

std::shared_ptr<HttpMessage> HttpMessage::createRequest(std::string method, std::string url, std::string version) {
    // The constructor is private, so std::make_shared could not reach it; the same holds for the
    // other factories here.
    std::shared_ptr<HttpMessage> message(new HttpMessage);
    message->isRequest_ = true;
    message->method_ = std::move(method);
    message->url_ = std::move(url);
    message->version_ = std::move(version);
    return message;
}

std::shared_ptr<HttpMessage> HttpMessage::createResponse(int statusCode, std::string statusLine, std::string version,
                                                         std::string url, HttpHeaderList headers) {
    std::shared_ptr<HttpMessage> message(new HttpMessage);
    message->isRequest_ = false;
    message->statusCode_ = statusCode;
    message->statusLine_ = std::move(statusLine);
    message->version_ = std::move(version);
    message->url_ = std::move(url);
    message->headers_ = std::move(headers);
    return message;
}

std::shared_ptr<HttpAuthentication> HttpAuthentication::createFromResponse(const HttpMessage& response) {
    if (response.isRequest())
        return nullptr;
    std::vector<Challenge> challenges;
    for (const auto& [name, value] : response.headerFields())
        if (strcasecmp(name.c_str(), "WWW-Authenticate") == 0)
            for (Challenge& challenge : parseChallenges(value))
                challenges.push_back(std::move(challenge));
    if (challenges.empty())
        return nullptr;
    // The first Basic challenge in any of the fields wins, even behind others; without one the
    // first challenge is kept so that its scheme can be named, but as unsupported. The pointer
    // goes into the vector, which must not change from here on.
    const Challenge* chosen = &challenges.front();
    for (const Challenge& challenge : challenges)
        if (strcasecmp(challenge.scheme.c_str(), "Basic") == 0) {
            chosen = &challenge;
            break;
        }
    std::shared_ptr<HttpAuthentication> authentication(new HttpAuthentication);
    authentication->method_ = chosen->scheme;
    authentication->realm_ = chosen->realm;
    authentication->supported_ = strcasecmp(chosen->scheme.c_str(), "Basic") == 0;
    return authentication;
}

bool HttpAuthentication::isValid(StreamError* error) const {
    // A domain of 0 means no error. An unsupported scheme is reported ahead of a refusal, and the
    // refusal is loaded once so that the value tested is the value reported.
    StreamError why;
    if (!supported_)
        why = StreamError{kStreamErrorDomainHTTP, kStreamErrorHTTPAuthenticationTypeUnsupported};
    else if (int refusal = refusal_.load(); refusal != 0)
        why = StreamError{kStreamErrorDomainHTTP, refusal};
    if (error)
        *error = why;
    return why.domain == 0;
}

std::string HttpAuthentication::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<HttpAuthentication ") + address + ">{scheme = " + method_ +
           ", realm = " + (realm_ ? "\"" + *realm_ + "\"" : std::string("(none)")) + "}";
}

bool HttpAuthentication::applyCredentials(HttpMessage& request,
                                          const std::shared_ptr<HttpAuthentication>& authentication,
                                          const Value& credentials, StreamError* error) {
    StreamError why;
    // isValid() runs last and fills the reason itself; when one of the earlier tests fails, the
    // domain is still 0 and the general error below stands in. The request is left untouched on
    // each of these paths.
    if (!authentication || !request.isRequest() || !authentication->isValid(&why)) {
        if (why.domain == 0)
            why = StreamError{kStreamErrorDomainHTTP, kStreamErrorHTTPAuthenticationTypeUnsupported};
        if (error)
            *error = why;
        return false;
    }
    const std::string user = credentials[kHTTPAuthenticationUsername].asString();
    const std::string password = credentials[kHTTPAuthenticationPassword].asString();
    request.setHeaderFieldValue("Authorization", basicAuthorizationValue(user, password));
    // Kept on the authentication, not on the request: if it is applied to several requests, the
    // latest user name decides which error a refusal gives.
    authentication->appliedEmptyUserName_ = user.empty();
    request.applied_ = authentication;
    if (error)
        *error = StreamError{};
    return true;
}

// Nothing sets the refusal back to 0, so one refusal ends this object's use; a new attempt needs
// an authentication made from a new response.
void HttpAuthentication::noteRefused() {
    refusal_ = appliedEmptyUserName_.load() ? kStreamErrorHTTPAuthenticationBadUserName
                                            : kStreamErrorHTTPAuthenticationBadPassword;
}

} // namespace mac
