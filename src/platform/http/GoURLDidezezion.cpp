/*
 * Stands between a platform URL connection and the caller's delegate. The factory starts the load
 * with a request made from the URL alone and keeps the caller's full request for redirects. Later
 * events are passed on with the platform connection as their sender, not this object. Each event
 * locks the weak delegate first, so events that come after the delegate has gone are dropped.
 */
#include "platform/http/GoURLDidezezion.h"

GoURLDidezezion::GoURLDidezezion(const mac::UrlRequest& request, std::weak_ptr<mac::UrlConnectionDelegate> delegate)
    : request_(request), delegate_(std::move(delegate)) {}

std::shared_ptr<GoURLDidezezion>
GoURLDidezezion::connectionWithRequest(const mac::UrlRequest& request,
                                       std::weak_ptr<mac::UrlConnectionDelegate> delegate) {
    // The object must be owned by a shared_ptr before the platform connection is made, since it is
    // handed over as that connection's delegate.
    std::shared_ptr<GoURLDidezezion> connection(new GoURLDidezezion(request, std::move(delegate)));
    mac::UrlRequest first =
        mac::UrlRequest::requestWithURL(request.url, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData);
    connection->connection_ = mac::UrlConnection::connectionWithRequest(first, connection);
    if (!connection->connection_)
        return nullptr;
    return connection;
}

GoURLDidezezion::~GoURLDidezezion() {
    cancel();
}

void GoURLDidezezion::cancel() {
    // Moving the pointer out first leaves connection_ null, so a second call, or the destructor
    // after an explicit cancel, does nothing. The local pointer holds the connection while it is
    // being cancelled.
    if (std::shared_ptr<mac::UrlConnection> connection = std::move(connection_))
        connection->cancel();
}

std::optional<mac::UrlRequest> GoURLDidezezion::connectionWillSendRequest(mac::UrlConnection&,
                                                                          const mac::UrlRequest& request,
                                                                          const mac::UrlResponse* redirectResponse) {
    // Without a redirect response this is the initial request, which goes out unchanged.
    if (!redirectResponse)
        return request;
    // Each redirect starts again from the caller's request and takes just the new URL. A POST to
    // /a that is redirected to /b is therefore sent as GET /a, then as POST /b with the caller's
    // headers and body.
    mac::UrlRequest next = request_;
    next.url = request.url;
    return next;
}

void GoURLDidezezion::connectionDidReceiveResponse(mac::UrlConnection& connection, const mac::UrlResponse& response) {
    if (auto delegate = delegate_.lock())
        delegate->connectionDidReceiveResponse(connection, response);
}

void GoURLDidezezion::connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) {
    if (auto delegate = delegate_.lock())
        delegate->connectionDidReceiveData(connection, data);
}

void GoURLDidezezion::connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) {
    if (auto delegate = delegate_.lock())
        delegate->connectionDidFailWithError(connection, error);
}

void GoURLDidezezion::connectionDidFinishLoading(mac::UrlConnection& connection) {
    if (auto delegate = delegate_.lock())
        delegate->connectionDidFinishLoading(connection);
}

bool GoURLDidezezion::respondsToDidReceiveAuthenticationChallenge() const {
    auto delegate = delegate_.lock();
    return delegate && delegate->respondsToDidReceiveAuthenticationChallenge();
}

void GoURLDidezezion::connectionDidReceiveAuthenticationChallenge(mac::UrlConnection& connection,
                                                                  const mac::UrlAuthenticationChallengeRef& challenge) {
    // One lock covers both the question and the call, so the delegate cannot go away between them.
    if (auto delegate = delegate_.lock(); delegate && delegate->respondsToDidReceiveAuthenticationChallenge())
        delegate->connectionDidReceiveAuthenticationChallenge(connection, challenge);
}

void GoURLDidezezion::connectionDidCancelAuthenticationChallenge(mac::UrlConnection& connection,
                                                                 const mac::UrlAuthenticationChallengeRef& challenge) {
    if (auto delegate = delegate_.lock())
        delegate->connectionDidCancelAuthenticationChallenge(connection, challenge);
}

std::optional<mac::CachedUrlResponse>
GoURLDidezezion::connectionWillCacheResponse(mac::UrlConnection& connection, const mac::CachedUrlResponse& cached) {
    if (auto delegate = delegate_.lock())
        return delegate->connectionWillCacheResponse(connection, cached);
    // With no delegate left to ask, the response is handed back unchanged.
    return cached;
}
