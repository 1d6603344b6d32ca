/*
 * Turns callback-driven HTTP transfers into one blocking call. dataForURLRequest clears the state
 * of the last fetch, starts either a POST connection or the platform's connection, and runs the
 * thread's loop, from which the delegate methods further down fill data_ or error_ and set
 * finished_. When the loop ends, it tears the connection down and turns those fields into a body
 * or an error. connectionMutex_ guards the shared fields against cancel and the getters on other
 * threads, and is let go while the loop runs.
 */
#include "platform/http/TeskURLFetcher.h"

#include "mac/Clock.h"
#include "mac/url/UrlLoading.h"
#include "platform/log/TeskLog.h"

#include <cmath>

namespace {

// The scheme as the URL text writes it (NSURL's scheme keeps its case).
std::string writtenScheme(const std::string& url) {
    // A text without a colon gives an empty scheme, which equals neither "http" nor "https", so
    // such a URL goes to the platform's connection.
    size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

constexpr std::uint64_t kFailureLingerMs = 250;

} // namespace

// The object must be owned by a shared_ptr from the start, because dataForURLRequest calls
// shared_from_this and weak_from_this.
std::shared_ptr<TeskURLFetcher> TeskURLFetcher::create() {
    return std::shared_ptr<TeskURLFetcher>(new TeskURLFetcher());
}

void TeskURLFetcher::markFinished() {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    finished_ = true;
}

std::optional<mac::Data> TeskURLFetcher::dataForURLRequest(const mac::UrlRequest& request, mac::ErrorRef* error) {
    {
        std::lock_guard<std::recursive_mutex> g(connectionMutex_);
        // canceled_ is cleared in the same locked block that sets fetching_, so no cancel can slip
        // in between and be wiped.
        canceled_ = false;
        finished_ = false;
        triedAuthCount_ = 0;
        error_.reset();
        data_.clear();
        origin_ = mac::UrlOrigin::of(request.url);
        // Known from the start, so that a cancel while the connection is being made is not lost.
        fetching_ = true;
        runLoop_ = mac::MainLoop::current().shared_from_this();
    }
    const double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : 0;
    // A time-out of 1.5 s puts the deadline 1500 ms ahead on the monotonic clock, which changes of
    // the wall clock do not move. With a zero or negative time-out the deadline is now, and the
    // loop below still makes one pass.
    const std::uint64_t deadline = mac::Clock::monotonicMs() + static_cast<std::uint64_t>(std::llround(timeout * 1000));

    const std::string scheme = writtenScheme(request.url);
    std::shared_ptr<TeskHTTPDidezezion> httpConnection;
    std::shared_ptr<mac::UrlConnection> urlConnection;
    if ((scheme == "http" || scheme == "https") && request.method == "POST") {
        std::shared_ptr<TeskHTTPCredential> credential;
        {
            std::lock_guard<std::recursive_mutex> g(connectionMutex_);
            // An unset credentialOrigin_ lets the credential go to any server. One kept from port
            // 443 of a host is withheld from port 8443 of the same host.
            if (!credentialOrigin_ || credentialOrigin_ == origin_)
                credential = credential_;
        }
        httpConnection = TeskHTTPDidezezion::initWithRequest(request, credential, weak_from_this());
    } else {
        TeskLog(kTeskLogVerbose, "Using NSURLDidezezion for %@", request.url);
        urlConnection = mac::UrlConnection::connectionWithRequest(request, shared_from_this());
        if (!urlConnection) {
            std::lock_guard<std::recursive_mutex> g(connectionMutex_);
            error_ = mac::urlError(mac::kURLErrorBadURL, request.url);
            finished_ = true;
        }
    }

    mac::MainLoop& loop = mac::MainLoop::current();
    std::unique_lock<std::recursive_mutex> lock(connectionMutex_);
    httpConnection_ = httpConnection;
    urlConnection_ = urlConnection;
    do {
        // The lock is held once here, so this frees the recursive mutex fully; otherwise cancel
        // and bytesWritten on other threads would wait for the whole transfer. One pass of the
        // loop may end before the transfer does, hence the repetition.
        lock.unlock();
        loop.runMode(mac::kDefaultRunLoopMode, deadline);
        lock.lock();
    } while (!finished_ && mac::Clock::monotonicMs() < deadline);

    // The credential is kept whatever the outcome, even after a time-out. A null result replaces
    // the old one too, so credential_ mirrors what the last POST ended with.
    if (httpConnection_) {
        credential_ = httpConnection_->HTTPCredential();
        credentialOrigin_ = origin_;
        httpConnection_->cancel();
    }
    if (urlConnection_)
        urlConnection_->cancel();
    httpConnection_.reset();
    urlConnection_.reset();
    // From here on cancel returns early, so the flags can be read below without the lock.
    fetching_ = false;
    lock.unlock();

    if (!finished_) {
        TeskLog(kTeskLogVerbose, "we timed out");
        if (!error_)
            error_ = mac::urlError(mac::kURLErrorTimedOut, request.url);
    }
    // An error the connection reported earlier wins over the cancellation. Bytes gathered before a
    // cancel are dropped, since error_ is looked at before data_.
    if (canceled_ && !error_)
        error_ = mac::urlError(mac::kURLErrorCancelled, request.url);
    if (error_) {
        if (error)
            *error = error_;
        return std::nullopt;
    }
    // A transfer that ended without an error but with zero bytes also returns none, and *error
    // stays untouched.
    if (finished_ && !data_.empty())
        return data_;
    return std::nullopt;
}

void TeskURLFetcher::cancel() {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    if (!fetching_)
        return;
    // Only flags are set here; the connection itself is cancelled by the fetching thread, as a
    // TeskHTTPDidezezion may be used from its creating thread only.
    finished_ = true;
    canceled_ = true;
    if (runLoop_)
        runLoop_->perform([] {}, false); // the fetching thread's loop returns and sees the fetch ended
}

void TeskURLFetcher::setLogin(const std::optional<std::string>& login, const std::optional<std::string>& password) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    // Both values are read when the server asks for them, so a change made during a fetch still
    // counts if it comes before that.
    login_ = login;
    password_ = password;
}

void TeskURLFetcher::setHTTPCredential(std::shared_ptr<TeskHTTPCredential> credential) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    credential_ = std::move(credential);
    credentialOrigin_.reset();
}

std::shared_ptr<TeskHTTPCredential> TeskURLFetcher::HTTPCredential() const {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    return credential_;
}

std::uint32_t TeskURLFetcher::bytesWritten() const {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    // An ended fetch gives 0, since its httpConnection_ has been reset, and so does a fetch
    // through the platform's connection.
    return httpConnection_ ? httpConnection_->bytesWritten() : 0;
}

bool TeskURLFetcher::wasRedirectedToSSL() const {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    return SSL_;
}

void TeskURLFetcher::TeskHTTPDidezezionDownloadedData(TeskHTTPDidezezion&, const std::optional<mac::Data>& data) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    // The body arrives whole, so it replaces data_ instead of being appended as in
    // connectionDidReceiveData.
    data_ = data.value_or(mac::Data{});
    finished_ = true;
}

void TeskURLFetcher::TeskHTTPDidezezionDidFailWithError(TeskHTTPDidezezion&, const mac::ErrorRef& error) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    error_ = error;
    finished_ = true;
}

void TeskURLFetcher::TeskHTTPDidezezionReceivedResponseCode(TeskHTTPDidezezion&, int statusCode,
                                                            const mac::Value& allHeaderFields) {
    TeskLog(kTeskLogVerbose, "got code %d, headers %@", statusCode, allHeaderFields);
}

void TeskURLFetcher::TeskHTTPDidezezionRequiresAuthenticationForRealm(TeskHTTPDidezezion& connection,
                                                                      const std::optional<std::string>&,
                                                                      const std::string&) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    // The first question makes the count 1 and is answered; another in the same fetch makes it 2
    // and gets no login. The lock stays held across the calls into the connection, which the
    // recursive mutex allows even if they call back on this thread.
    if (++triedAuthCount_ == 1) {
        TeskLog(kTeskLogVerbose, "url fetcher: providing authentication to connection");
        connection.setUserName(login_);
        connection.setPassword(password_);
        connection.resumeWithCredentials();
        return;
    }
    TeskLog(kTeskLogVerbose, "previous challenges, canceling");
    finished_ = true;
}

void TeskURLFetcher::connectionDidReceiveData(mac::UrlConnection&, const mac::Data& data) {
    std::lock_guard<std::recursive_mutex> g(connectionMutex_);
    data_.insert(data_.end(), data.begin(), data.end());
}

void TeskURLFetcher::connectionDidFinishLoading(mac::UrlConnection&) {
    markFinished();
}

void TeskURLFetcher::connectionDidFailWithError(mac::UrlConnection&, const mac::ErrorRef& error) {
    {
        // The lock is released before the loop runs on for 250 ms at the more verbose levels, so
        // other threads are not held up meanwhile.
        std::lock_guard<std::recursive_mutex> g(connectionMutex_);
        error_ = error;
    }
    if (TeskLogGetLevel() > kTeskLogInfo) {
        TeskLog(kTeskLogVerbose, "fetcher thing failed: %@", error ? error->description() : std::string("(null)"));
        mac::MainLoop::current().runUntil(mac::Clock::monotonicMs() + kFailureLingerMs);
    }
    markFinished();
}

std::optional<mac::UrlRequest> TeskURLFetcher::connectionWillSendRequest(mac::UrlConnection&,
                                                                         const mac::UrlRequest& request,
                                                                         const mac::UrlResponse* redirectResponse) {
    // The first request of a connection comes here too; only a redirect counts.
    if (redirectResponse) {
        TeskLog(kTeskLogVerbose, "redirected to %@", request.url);
        // Only the target's scheme is looked at. The request goes back unchanged, so the redirect
        // is followed, while origin_ keeps the first address for the check on later challenges.
        if (writtenScheme(request.url) == "https") {
            std::lock_guard<std::recursive_mutex> g(connectionMutex_);
            SSL_ = true;
        }
    }
    return request;
}

void TeskURLFetcher::connectionDidReceiveAuthenticationChallenge(mac::UrlConnection&,
                                                                 const mac::UrlAuthenticationChallengeRef& challenge) {
    std::unique_lock<std::recursive_mutex> lock(connectionMutex_);
    // Without this check a wrong password would be offered again after each refusal.
    if (challenge->previousFailureCount() > 0) {
        TeskLog(kTeskLogVerbose, "previous challenges, canceling");
        lock.unlock();
        challenge->cancel();
        return;
    }
    const mac::UrlProtectionSpace& space = challenge->protectionSpace();
    // A redirect from http to https on the same host already changes the scheme, so a challenge
    // after it does not get the login.
    if (!origin_ || origin_->scheme != space.protocol() || origin_->host != space.host() ||
        origin_->port != space.port()) {
        TeskLog(kTeskLogVerbose, "challenge from another server, canceling");
        lock.unlock();
        challenge->cancel();
        return;
    }
    mac::UrlCredential credential(login_.value_or(""), password_.value_or(""),
                                  mac::UrlCredentialPersistence::ForSession);
    // The login has been copied into the credential by now, so the lock can go before the call
    // into the challenge, as in both cancelling branches.
    lock.unlock();
    challenge->useCredential(credential);
}
