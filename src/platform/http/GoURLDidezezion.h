#pragma once
// Loads a URL with the platform's URL connection and hands the connection's events to its own
// delegate. The first request is a plain GET of the URL that ignores the local cache; a redirect sends
// the caller's own request (method, header fields, body) again with the new URL.
//
// The connection keeps this object alive until it has finished; the delegate is held weakly.

#include "mac/url/UrlConnection.h"
#include "mac/url/UrlRequest.h"

#include <memory>
#include <optional>

class GoURLDidezezion : public mac::UrlConnectionDelegate, public std::enable_shared_from_this<GoURLDidezezion> {
public:
    // A new connection that has started loading; null when the platform connection cannot be made.
    static std::shared_ptr<GoURLDidezezion> connectionWithRequest(const mac::UrlRequest& request,
                                                                  std::weak_ptr<mac::UrlConnectionDelegate> delegate);
    ~GoURLDidezezion() override;

    void cancel();

    std::optional<mac::UrlRequest> connectionWillSendRequest(mac::UrlConnection& connection,
                                                             const mac::UrlRequest& request,
                                                             const mac::UrlResponse* redirectResponse) override;
    void connectionDidReceiveResponse(mac::UrlConnection& connection, const mac::UrlResponse& response) override;
    void connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) override;
    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;
    bool respondsToDidReceiveAuthenticationChallenge() const override;
    void connectionDidReceiveAuthenticationChallenge(mac::UrlConnection& connection,
                                                     const mac::UrlAuthenticationChallengeRef& challenge) override;
    void connectionDidCancelAuthenticationChallenge(mac::UrlConnection& connection,
                                                    const mac::UrlAuthenticationChallengeRef& challenge) override;
    std::optional<mac::CachedUrlResponse> connectionWillCacheResponse(mac::UrlConnection& connection,
                                                                      const mac::CachedUrlResponse& cached) override;

private:
    GoURLDidezezion(const mac::UrlRequest& request, std::weak_ptr<mac::UrlConnectionDelegate> delegate);

    std::shared_ptr<mac::UrlConnection> connection_;
    mac::UrlRequest request_;
    std::weak_ptr<mac::UrlConnectionDelegate> delegate_;
};
