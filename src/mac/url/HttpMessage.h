#pragma once
// HTTP messages and HTTP authentication (CFHTTPMessage and CFHTTPAuthentication stand-ins).
//
// An authentication is made from a 401 response's "WWW-Authenticate" fields. Basic is the one scheme
// this platform speaks; any other scheme gives an authentication that is not valid, with the stream
// error "authentication type unsupported". Credentials applied to a request remember the
// authentication they came from: when the server answers that request with 401 again, the read
// stream marks the authentication refused, and it is no longer valid (bad user name for an empty
// name, bad password otherwise), as the platform's is after a failed attempt.

#include "mac/Value.h"
#include "mac/url/StreamError.h"
#include "mac/url/UrlRequest.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace mac {

// Keys of a credentials dictionary.
inline constexpr const char* kHTTPAuthenticationUsername = "kCFHTTPAuthenticationUsername";
inline constexpr const char* kHTTPAuthenticationPassword = "kCFHTTPAuthenticationPassword";
inline constexpr const char* kHTTPAuthenticationAccountDomain = "kCFHTTPAuthenticationAccountDomain";

inline constexpr const char* kHTTPVersion1_1 = "HTTP/1.1";

class HttpAuthentication;

// "Basic " and the base64 of "<user>:<password>" in UTF-8: the value of an "Authorization" field.
std::string basicAuthorizationValue(const std::string& user, const std::string& password);

class HttpMessage {
public:
    static std::shared_ptr<HttpMessage> createRequest(std::string method, std::string url,
                                                      std::string version = kHTTPVersion1_1);
    // A response as a read stream received it; url is the URL that answered.
    static std::shared_ptr<HttpMessage> createResponse(int statusCode, std::string statusLine, std::string version,
                                                       std::string url, HttpHeaderList headers);

    bool isRequest() const { return isRequest_; }
    const std::string& requestMethod() const { return method_; }
    // The request's URL, or for a response the URL that answered.
    const std::string& url() const { return url_; }
    const std::string& version() const { return version_; }
    int responseStatusCode() const { return statusCode_; }
    const std::string& responseStatusLine() const { return statusLine_; }

    std::optional<std::string> headerFieldValue(std::string_view name) const { return headerValue(headers_, name); }
    void setHeaderFieldValue(std::string_view name, const std::optional<std::string>& value) {
        setHeaderValue(headers_, name, value);
    }
    const HttpHeaderList& headerFields() const { return headers_; }
    Value allHeaderFields() const { return headerDictionary(headers_); }

    const Data& body() const { return body_; }
    void setBody(Data body) { body_ = std::move(body); }

    // The authentication whose credentials were last applied to this request, while it lives.
    std::shared_ptr<HttpAuthentication> appliedAuthentication() const { return applied_.lock(); }

private:
    friend class HttpAuthentication;
    HttpMessage() = default;

    bool isRequest_ = true;
    std::string method_;
    std::string url_;
    std::string version_ = kHTTPVersion1_1;
    int statusCode_ = 0;
    std::string statusLine_;
    HttpHeaderList headers_;
    Data body_;
    std::weak_ptr<HttpAuthentication> applied_;
};

class HttpAuthentication : public std::enable_shared_from_this<HttpAuthentication> {
public:
    // None when the response asks for no authentication (no "WWW-Authenticate" field).
    static std::shared_ptr<HttpAuthentication> createFromResponse(const HttpMessage& response);

    // Valid unless its scheme is unsupported or a server refused its credentials; error says why.
    bool isValid(StreamError* error = nullptr) const;
    bool requiresUserNameAndPassword() const { return supported_; }
    bool requiresAccountDomain() const { return false; }
    std::optional<std::string> realm() const { return realm_; }
    // The scheme as the server named it ("Basic").
    const std::string& method() const { return method_; }
    std::string description() const;

    // Sets the request's "Authorization" field from credentials (a dictionary with the keys above);
    // false with the error when the authentication cannot be applied.
    static bool applyCredentials(HttpMessage& request, const std::shared_ptr<HttpAuthentication>& authentication,
                                 const Value& credentials, StreamError* error = nullptr);

    // The read stream's report: the server answered a request carrying these credentials with 401.
    void noteRefused();

private:
    HttpAuthentication() = default;

    std::string method_;
    std::optional<std::string> realm_;
    bool supported_ = false;
    std::atomic<bool> appliedEmptyUserName_{false};
    std::atomic<int> refusal_{0};
};

} // namespace mac
