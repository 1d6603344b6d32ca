#pragma once
// One HTTP request through an HTTP read stream scheduled on the run loop of the thread that creates
// the connection (common modes). The body is collected in memory; the delegate hears of the status
// and header fields, the finished body, a failure, or that credentials are wanted. A 401 answer leads
// to the request being sent again with the credentials the connection holds, that a credential
// brought along, or that the delegate gives.
//
// Used from the creating thread only (bytesWritten may be read from any thread). The connection holds
// its delegate weakly and has no time-out of its own: the caller decides how long to wait.

#include "mac/Error.h"
#include "mac/MainLoop.h"
#include "mac/url/HttpMessage.h"
#include "mac/url/HttpReadStream.h"
#include "mac/url/UrlRequest.h"
#include "platform/http/TeskHTTPCredential.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Stream errors of the HTTP domain with a positive code become errors of this domain.
inline constexpr const char* kTeskStreamErrorDomainHTTP = "kTeskStreamErrorDomainHTTP";

class TeskHTTPDidezezion;

// Every method is optional.
class TeskHTTPDidezezionDelegate {
public:
    virtual ~TeskHTTPDidezezionDelegate() = default;
    // Once per attempt, when its response header is first examined.
    virtual void TeskHTTPDidezezionReceivedResponseCode(TeskHTTPDidezezion&, int /*statusCode*/,
                                                        const mac::Value& /*allHeaderFields*/) {}
    // The whole body of a response other than 401; none when it was empty.
    virtual void TeskHTTPDidezezionDownloadedData(TeskHTTPDidezezion&, const std::optional<mac::Data>& /*data*/) {}
    virtual void TeskHTTPDidezezionDidFailWithError(TeskHTTPDidezezion&, const mac::ErrorRef& /*error*/) {}
    // The server wants a user name and password the connection does not have: set them and call
    // resumeWithCredentials before returning, or return without, which fails the request (-1012).
    virtual void TeskHTTPDidezezionRequiresAuthenticationForRealm(TeskHTTPDidezezion&,
                                                                  const std::optional<std::string>& /*realm*/,
                                                                  const std::string& /*url*/) {}
};

class TeskHTTPDidezezion : public std::enable_shared_from_this<TeskHTTPDidezezion> {
public:
    static constexpr std::size_t kReadBufferSize = 102400;

    // Both start the request at once. With a credential, its authentication and a copy of its
    // credentials go with the first attempt.
    static std::shared_ptr<TeskHTTPDidezezion> initWithRequest(const mac::UrlRequest& request,
                                                               std::weak_ptr<TeskHTTPDidezezionDelegate> delegate);
    static std::shared_ptr<TeskHTTPDidezezion> initWithRequest(const mac::UrlRequest& request,
                                                               const std::shared_ptr<TeskHTTPCredential>& credential,
                                                               std::weak_ptr<TeskHTTPDidezezionDelegate> delegate);
    ~TeskHTTPDidezezion();
    TeskHTTPDidezezion(const TeskHTTPDidezezion&) = delete;
    TeskHTTPDidezezion& operator=(const TeskHTTPDidezezion&) = delete;

    void cancel();
    // Sends the request again with the current authentication and credentials.
    void resumeWithCredentials();

    // None is stored as the empty string.
    void setUserName(const std::optional<std::string>& userName);
    void setPassword(const std::optional<std::string>& password);
    void setDomain(const std::optional<std::string>& domain);
    std::optional<std::string> userName() const;
    std::optional<std::string> password() const;
    std::optional<std::string> domain() const;

    // The current authentication with its credentials; null when no authentication is in force.
    std::shared_ptr<TeskHTTPCredential> HTTPCredential() const;
    // The body collected so far; none before the first bytes.
    const std::optional<mac::Data>& availableData() const { return readData_; }
    // Request bytes written by the current attempt (0 without a stream).
    std::uint32_t bytesWritten() const;

    // The error object for a stream error; none for code 0 or a domain the table does not know.
    static mac::ErrorRef errorFromStreamError(const mac::StreamError& error);

private:
    TeskHTTPDidezezion(const mac::UrlRequest& request, std::weak_ptr<TeskHTTPDidezezionDelegate> delegate);

    void readStreamNotifyingEvent(mac::HttpReadStream& stream, mac::HttpReadStream::Event event);
    void retryAfterAuthorizationFailure();
    bool isAuthorizationFailure() const;
    void handleStreamError();
    void streamDidEnd();
    void readBytesFromStream();
    bool checkAuthorizationRetry();
    void deliverErrorToDelegate(const mac::ErrorRef& error);
    void loadRequest();
    void startRequest(const mac::UrlRequest& request);
    mac::Value& credentialsDictionary();
    void setCredential(const char* key, const std::optional<std::string>& value);
    std::optional<std::string> credential(const char* key) const;

    std::shared_ptr<mac::HttpMessage> requestMessage_;
    std::shared_ptr<mac::InputStream> requestBodyStream_;
    std::shared_ptr<mac::HttpAuthentication> auth_;
    bool haveExaminedHeaders_ = false;
    mutable std::mutex streamLock_; // readStream_ is read by bytesWritten from other threads
    std::shared_ptr<mac::HttpReadStream> readStream_;
    std::shared_ptr<mac::MainLoop> readStreamRunLoop_;
    std::vector<std::uint8_t> readBuffer_;
    std::optional<mac::Data> readData_;
    std::optional<mac::Value> credentials_;
    std::weak_ptr<TeskHTTPDidezezionDelegate> delegate_;
    bool didResumeWithCredentials_ = false;
    // A fresh authentication was made after the server refused credentials; a second refusal fails.
    bool refusedOnce_ = false;
};
