#pragma once
// Fetches the body of one URL request synchronously: the calling thread runs its own run loop until
// the transfer has finished, failed, been cancelled or run out of time. POST requests over http and
// https go through TeskHTTPDidezezion, everything else through the platform's URL connection. At most
// one request for credentials per fetch is answered, with the user name and password given
// beforehand, and only for the scheme, host and port the request was sent to; the credential kept
// from a POST goes with a later POST to that same scheme, host and port only.
//
// One fetch at a time per fetcher; cancel and bytesWritten may be called from any thread.

#include "mac/Error.h"
#include "mac/MainLoop.h"
#include "mac/url/UrlConnection.h"
#include "mac/url/UrlRequest.h"
#include "platform/http/TeskHTTPCredential.h"
#include "platform/http/TeskHTTPDidezezion.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TeskURLFetcher : public mac::UrlConnectionDelegate,
                       public TeskHTTPDidezezionDelegate,
                       public std::enable_shared_from_this<TeskURLFetcher> {
public:
    static std::shared_ptr<TeskURLFetcher> create();

    // The body (at least one byte), or none. On a failure the error goes to *error when given; on
    // success *error is left as it was.
    std::optional<mac::Data> dataForURLRequest(const mac::UrlRequest& request, mac::ErrorRef* error);
    void cancel();

    void setLogin(const std::optional<std::string>& login, const std::optional<std::string>& password);
    void setHTTPCredential(std::shared_ptr<TeskHTTPCredential> credential);
    std::shared_ptr<TeskHTTPCredential> HTTPCredential() const;
    std::uint32_t bytesWritten() const;
    bool wasRedirectedToSSL() const;

    // As the delegate of a TeskHTTPDidezezion.
    void TeskHTTPDidezezionDownloadedData(TeskHTTPDidezezion& connection,
                                          const std::optional<mac::Data>& data) override;
    void TeskHTTPDidezezionDidFailWithError(TeskHTTPDidezezion& connection, const mac::ErrorRef& error) override;
    void TeskHTTPDidezezionReceivedResponseCode(TeskHTTPDidezezion& connection, int statusCode,
                                                const mac::Value& allHeaderFields) override;
    void TeskHTTPDidezezionRequiresAuthenticationForRealm(TeskHTTPDidezezion& connection,
                                                          const std::optional<std::string>& realm,
                                                          const std::string& url) override;

    // As the delegate of the platform's URL connection.
    void connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;
    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    std::optional<mac::UrlRequest> connectionWillSendRequest(mac::UrlConnection& connection,
                                                             const mac::UrlRequest& request,
                                                             const mac::UrlResponse* redirectResponse) override;
    bool respondsToDidReceiveAuthenticationChallenge() const override { return true; }
    void connectionDidReceiveAuthenticationChallenge(mac::UrlConnection& connection,
                                                     const mac::UrlAuthenticationChallengeRef& challenge) override;

private:
    TeskURLFetcher() = default;
    void markFinished();

    mac::Data data_;
    mac::ErrorRef error_;
    bool finished_ = false;
    bool canceled_ = false;
    bool fetching_ = false;
    mutable std::recursive_mutex connectionMutex_;
    std::shared_ptr<TeskHTTPDidezezion> httpConnection_;
    std::shared_ptr<mac::UrlConnection> urlConnection_;
    std::shared_ptr<mac::MainLoop> runLoop_;
    std::shared_ptr<TeskHTTPCredential> credential_;
    // Where a kept credential came from; it goes only there again (none: set by the caller, for any).
    std::optional<mac::UrlOrigin> credentialOrigin_;
    std::optional<std::string> login_;
    std::optional<std::string> password_;
    std::int32_t triedAuthCount_ = 0;
    bool SSL_ = false;
    // Where the current fetch was sent: only that scheme, host and port get the credentials.
    std::optional<mac::UrlOrigin> origin_;
};
