#pragma once
// The platform's URL connection (NSURLConnection stand-in), over HTTP and HTTPS through the HTTP gate.
//
// Asynchronous: the connection starts on the calling thread's run loop (default mode unless scheduled
// otherwise), and every delegate call arrives there. It asks its delegate before each request it
// sends (the first, then every redirect: a refused redirect ends the load with the redirect response
// as its answer), hands over the response, the body in pieces and the end or the failure. A Basic
// challenge goes to the delegate when it takes challenges; otherwise the credential storage's default
// credential for the space answers it once, or the 401 response is the answer. Credentials go only to
// the scheme, host and port that asked for them, never along a redirect to another.
//
// The connection keeps itself and its delegate alive until it has finished, failed or been cancelled.
// The request's time-out interval is an idle time-out: the load fails with URL error -1001 when the
// server sends nothing for that long.

#include "mac/Error.h"
#include "mac/MainLoop.h"
#include "mac/url/UrlCredential.h"
#include "mac/url/UrlRequest.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mac {

class UrlConnection;
class HttpTransfer;
struct HttpResponseHead;

// A challenge and its sender's answers; each challenge takes one answer, on the connection's thread.
class UrlAuthenticationChallenge {
public:
    UrlAuthenticationChallenge(UrlProtectionSpace space, std::optional<UrlCredential> proposedCredential,
                               int previousFailureCount, UrlResponse failureResponse,
                               std::weak_ptr<UrlConnection> sender);

    const UrlProtectionSpace& protectionSpace() const { return space_; }
    const std::optional<UrlCredential>& proposedCredential() const { return proposed_; }
    int previousFailureCount() const { return previousFailureCount_; }
    const UrlResponse& failureResponse() const { return failureResponse_; }

    // Sends the request again with the credential (kept in the credential storage unless its
    // persistence is None).
    void useCredential(const UrlCredential& credential);
    // The 401 response becomes the answer of the load.
    void continueWithoutCredential();
    // The load fails with URL error -1012.
    void cancel();

private:
    UrlProtectionSpace space_;
    std::optional<UrlCredential> proposed_;
    int previousFailureCount_;
    UrlResponse failureResponse_;
    std::weak_ptr<UrlConnection> sender_;
};

using UrlAuthenticationChallengeRef = std::shared_ptr<UrlAuthenticationChallenge>;

// Every method is optional; the defaults do what the platform does for a delegate without it.
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    // The request to send: the proposed one by default. redirectResponse is null for the first request.
    // None refuses: the first request is then not sent at all, and a refused redirect ends the load with
    // the redirect response (and its body) as the answer.
    virtual std::optional<UrlRequest> connectionWillSendRequest(UrlConnection&, const UrlRequest& request,
                                                                const UrlResponse* redirectResponse) {
        (void)redirectResponse;
        return request;
    }
    virtual void connectionDidReceiveResponse(UrlConnection&, const UrlResponse&) {}
    virtual void connectionDidReceiveData(UrlConnection&, const Data&) {}
    virtual void connectionDidFailWithError(UrlConnection&, const ErrorRef&) {}
    virtual void connectionDidFinishLoading(UrlConnection&) {}
    // Whether the delegate takes challenges; without it the platform answers them itself.
    virtual bool respondsToDidReceiveAuthenticationChallenge() const { return false; }
    virtual void connectionDidReceiveAuthenticationChallenge(UrlConnection&, const UrlAuthenticationChallengeRef&) {}
    // The load was cancelled while a challenge waited for its answer.
    virtual void connectionDidCancelAuthenticationChallenge(UrlConnection&, const UrlAuthenticationChallengeRef&) {}
    // A complete 2xx answer of a GET before it would be cached: the response to keep, none for none.
    // This platform keeps no cache; the answer only decides what the delegate lets through.
    virtual std::optional<CachedUrlResponse> connectionWillCacheResponse(UrlConnection&,
                                                                         const CachedUrlResponse& cachedResponse) {
        return cachedResponse;
    }
};

class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
public:
    // Starts at once on the calling thread's run loop. Null when the request has no URL.
    static std::shared_ptr<UrlConnection> connectionWithRequest(const UrlRequest& request,
                                                                std::shared_ptr<UrlConnectionDelegate> delegate);
    static std::shared_ptr<UrlConnection>
    create(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate, bool startImmediately);
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Before start(): the loop and mode the delegate calls arrive in (more modes may be added).
    void scheduleInRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode);
    void start();
    // No delegate call follows (on the connection's thread; from another thread, at most one that
    // already runs).
    void cancel();

    const UrlRequest& originalRequest() const { return original_; }
    UrlRequest currentRequest() const;

    // Loads the request on the calling thread without a run loop: redirects are followed, a Basic
    // challenge is answered once from the credential storage. The body (empty when there was none),
    // or none with the error.
    static std::optional<Data> sendSynchronousRequest(const UrlRequest& request, UrlResponse* response,
                                                      ErrorRef* error);

    struct AttemptClient;

private:
    UrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate);
    std::shared_ptr<UrlConnectionDelegate> delegate() const;
    bool isFinished() const;
    void startAttempt();
    void deliverResponse(const UrlResponse& response);
    void deliverData(const Data& data);
    void deliverFinish();
    void deliverFailure(const ErrorRef& error);
    void handleRedirect(const HttpResponseHead& head, const Data& body);
    void handleChallenge(const HttpResponseHead& head, const Data& body, const UrlProtectionSpace& space);
    enum class Answer { Use, Continue, Cancel };
    void answerChallenge(const UrlAuthenticationChallenge* challenge, Answer answer,
                         const std::optional<UrlCredential>& credential);
    void end();

    friend class UrlAuthenticationChallenge;

    const UrlRequest original_;
    mutable std::mutex lock_;
    UrlRequest current_;
    std::shared_ptr<UrlConnectionDelegate> delegate_;
    std::shared_ptr<UrlConnection> self_;
    std::shared_ptr<MainLoop> loop_;
    RunLoopModes modes_;
    std::shared_ptr<HttpTransfer> transfer_;
    std::shared_ptr<AttemptClient> attempt_;
    bool started_ = false;
    bool finished_ = false;

    // Loop-thread state of the load.
    std::optional<UrlResponse> response_;
    Data cacheable_;
    int redirects_ = 0;
    int authFailures_ = 0;
    bool attemptCarriedCredential_ = false;
    std::optional<std::pair<UrlProtectionSpace, UrlCredential>> credential_;
    UrlAuthenticationChallengeRef pendingChallenge_;
    std::optional<std::pair<UrlResponse, Data>> challengedAnswer_;
};

} // namespace mac
