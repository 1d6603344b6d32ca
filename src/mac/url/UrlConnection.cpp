/*
 * Loads a URL request over HTTP, either with delegate calls on a run loop or by blocking the
 * calling thread. Each request sent is one attempt: startAttempt() gives a new HttpTransfer an
 * AttemptClient, whose callbacks post blocks to the loop, and those blocks call the deliver and
 * handle methods. A redirect or an answered challenge may lead back to startAttempt(), so one load
 * can span several transfers. lock_ guards the state that other threads may touch, and it is
 * released before the delegate is called. Once end() has set finished_, blocks that still arrive
 * find no delegate and do nothing.
 */
#include "mac/url/UrlConnection.h"

#include "mac/url/HttpMessage.h"
#include "mac/url/HttpTransfer.h"
#include "mac/url/UrlLoading.h"
#include "text/AsciiCase.h"

#include <condition_variable>

namespace mac {

namespace {

constexpr int kMaxConnectionRedirects = 16;

} // namespace

// One request of the load, on its transfer thread: a plain answer goes to the loop piece by piece; a
// redirect or a Basic challenge is kept whole until the loop has decided what follows.
struct UrlConnection::AttemptClient : HttpTransferClient {
    // Weak, because the connection holds this client through attempt_; a strong pointer back would
    // be a cycle. Blocks lock it on arrival and do nothing when the connection is gone.
    std::weak_ptr<UrlConnection> connection;
    RunLoopModes modes;
    bool keepWhole = false;
    HttpResponseHead head;
    std::optional<UrlProtectionSpace> space;
    Data body;

    // Decides from the head alone how the rest of the answer is treated, so keepWhole is settled
    // before body bytes come in. Returning no exchange leaves any next request to the loop, which
    // sends it as a new attempt.
    std::optional<HttpExchange> transferReceivedHead(HttpTransfer& transfer,
                                                     const HttpResponseHead& received) override {
        head = received;
        space = basicChallengeSpace(received);
        keepWhole = space.has_value() || redirectTarget(received).has_value();
        if (!keepWhole) {
            std::weak_ptr<UrlConnection> weak = connection;
            UrlResponse response = received.urlResponse();
            transfer.deliver(
                [weak, response] {
                    if (auto c = weak.lock())
                        c->deliverResponse(response);
                },
                modes);
        }
        return std::nullopt;
    }

    bool transferReceivedData(HttpTransfer& transfer, const char* bytes, std::size_t size) override {
        if (keepWhole) {
            body.insert(body.end(), bytes, bytes + size);
            return true;
        }
        std::weak_ptr<UrlConnection> weak = connection;
        // The block runs on the loop, apart from this call, so it carries its own copy of the
        // bytes.
        Data piece(bytes, bytes + size);
        transfer.deliver(
            [weak, piece = std::move(piece)] {
                if (auto c = weak.lock())
                    c->deliverData(piece);
            },
            modes);
        return true;
    }

    // Ends the attempt in one of three ways. An error comes first: when a kept redirect or
    // challenge breaks off midway, only the failure is delivered and the kept part is dropped.
    void transferFinished(HttpTransfer& transfer, const HttpTransferError* error) override {
        std::weak_ptr<UrlConnection> weak = connection;
        if (error) {
            ErrorRef failure = urlError(*error, transfer.currentExchange().url);
            transfer.deliver(
                [weak, failure] {
                    if (auto c = weak.lock())
                        c->deliverFailure(failure);
                },
                modes);
        } else if (keepWhole) {
            // Head, body and space are copied into the block, so it does not depend on this client
            // living until the loop runs it.
            transfer.deliver(
                [weak, head = head, body = body, space = space] {
                    auto c = weak.lock();
                    if (!c)
                        return;
                    if (space)
                        c->handleChallenge(head, body, *space);
                    else
                        c->handleRedirect(head, body);
                },
                modes);
        } else {
            transfer.deliver(
                [weak] {
                    if (auto c = weak.lock())
                        c->deliverFinish();
                },
                modes);
        }
    }
};

UrlAuthenticationChallenge::UrlAuthenticationChallenge(UrlProtectionSpace space,
                                                       std::optional<UrlCredential> proposedCredential,
                                                       int previousFailureCount, UrlResponse failureResponse,
                                                       std::weak_ptr<UrlConnection> sender)
    : space_(std::move(space)), proposed_(std::move(proposedCredential)), previousFailureCount_(previousFailureCount),
      failureResponse_(std::move(failureResponse)), sender_(std::move(sender)) {}

// The three answers go to answerChallenge() with this object's address, which shows whether it is
// still the pending challenge. If the connection no longer exists, the answer is dropped.
void UrlAuthenticationChallenge::useCredential(const UrlCredential& credential) {
    if (auto connection = sender_.lock())
        connection->answerChallenge(this, UrlConnection::Answer::Use, credential);
}

void UrlAuthenticationChallenge::continueWithoutCredential() {
    if (auto connection = sender_.lock())
        connection->answerChallenge(this, UrlConnection::Answer::Continue, std::nullopt);
}

void UrlAuthenticationChallenge::cancel() {
    if (auto connection = sender_.lock())
        connection->answerChallenge(this, UrlConnection::Answer::Cancel, std::nullopt);
}

UrlConnection::UrlConnection(const UrlRequest& request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : original_(request), current_(request), delegate_(std::move(delegate)) {}

std::shared_ptr<UrlConnection> UrlConnection::create(const UrlRequest& request,
                                                     std::shared_ptr<UrlConnectionDelegate> delegate,
                                                     bool startImmediately) {
    if (request.url.empty())
        return nullptr;
    // The constructor is private, so make_shared cannot reach it. start() has to wait until this
    // shared pointer exists, since it calls shared_from_this().
    std::shared_ptr<UrlConnection> connection(new UrlConnection(request, std::move(delegate)));
    if (startImmediately)
        connection->start();
    return connection;
}

std::shared_ptr<UrlConnection> UrlConnection::connectionWithRequest(const UrlRequest& request,
                                                                    std::shared_ptr<UrlConnectionDelegate> delegate) {
    return create(request, std::move(delegate), true);
}

// A started connection holds itself through self_, so this runs only after end() has let go of it.
// The transfer is moved out first and cancelled without lock_ held.
UrlConnection::~UrlConnection() {
    std::shared_ptr<HttpTransfer> transfer;
    {
        std::lock_guard<std::mutex> g(lock_);
        transfer = std::move(transfer_);
    }
    if (transfer)
        transfer->cancel();
}

// The first call fixes the loop; later calls may add modes for that same loop, while a different
// loop is ignored. After start() nothing changes any more.
void UrlConnection::scheduleInRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode) {
    std::lock_guard<std::mutex> g(lock_);
    if (started_ || (loop_ && loop_ != loop))
        return;
    loop_ = loop;
    modes_.push_back(mode);
}

UrlRequest UrlConnection::currentRequest() const {
    std::lock_guard<std::mutex> g(lock_);
    return current_;
}

// Gives null once the load is over, which is how the deliver and handle methods drop late blocks.
// The returned copy keeps the delegate alive during a call, even if end() clears delegate_
// meanwhile.
std::shared_ptr<UrlConnectionDelegate> UrlConnection::delegate() const {
    std::lock_guard<std::mutex> g(lock_);
    return finished_ ? nullptr : delegate_;
}

bool UrlConnection::isFinished() const {
    std::lock_guard<std::mutex> g(lock_);
    return finished_;
}

// Takes effect once; a second call, or a call after cancel(), returns at once. The delegate is
// asked with lock_ released because it may call back into methods such as currentRequest(), and
// the mutex is not recursive.
void UrlConnection::start() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (started_ || finished_)
            return;
        started_ = true;
        if (!loop_) {
            loop_ = MainLoop::current().shared_from_this();
            modes_ = {kDefaultRunLoopMode};
        }
        // This self reference keeps the connection alive while it loads, even if the caller drops
        // its own pointer. end() clears it.
        self_ = shared_from_this();
    }
    if (std::shared_ptr<UrlConnectionDelegate> d = delegate()) {
        std::optional<UrlRequest> first = d->connectionWillSendRequest(*this, original_, nullptr);
        if (!first) {
            end();
            return;
        }
        std::lock_guard<std::mutex> g(lock_);
        current_ = *first;
    }
    // The delegate may have cancelled from inside connectionWillSendRequest.
    if (!isFinished())
        startAttempt();
}

// Sends current_ as a new transfer. It works in two locked sections with HttpTransfer::start()
// between them, so finished_ has to be checked in both.
void UrlConnection::startAttempt() {
    auto client = std::make_shared<AttemptClient>();
    client->connection = weak_from_this();
    std::shared_ptr<MainLoop> loop;
    HttpExchange exchange;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_)
            return;
        client->modes = modes_;
        loop = loop_;
        exchange = HttpExchange::fromRequest(current_);
        // The match is tested for each attempt, so a redirect outside the credential's space goes
        // out without this header. The flag tells handleChallenge() whether a 401 rejects a
        // credential or is merely the first request for one; an Authorization header the request
        // brought itself does not set it.
        attemptCarriedCredential_ = credential_ && spaceServesURL(credential_->first, current_.url);
        if (attemptCarriedCredential_)
            setHeaderValue(exchange.headers, "Authorization",
                           basicAuthorizationValue(credential_->second.user(), credential_->second.password()));
    }
    std::shared_ptr<HttpTransfer> transfer = HttpTransfer::start(std::move(exchange), client, loop);
    std::shared_ptr<HttpTransfer> previous;
    {
        std::lock_guard<std::mutex> g(lock_);
        previous = std::move(transfer_);
        transfer_ = transfer;
        attempt_ = client;
        // A cancel() on another thread can fall between the two locked sections, where it sees
        // only the earlier transfer. The new one is then taken out again and cancelled below.
        if (finished_) {
            previous = transfer_;
            transfer_.reset();
        }
    }
    if (previous && previous != transfer)
        previous->cancel();
    if (previous == transfer)
        transfer->cancel();
}

// The pending challenge is moved out under the lock, so a nested cancel() from the delegate's
// callback does not report it twice. The delegate is told before end(), through the local copy d.
void UrlConnection::cancel() {
    std::shared_ptr<HttpTransfer> transfer;
    UrlAuthenticationChallengeRef challenge;
    std::shared_ptr<UrlConnectionDelegate> d;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_)
            return;
        transfer = transfer_;
        challenge = std::move(pendingChallenge_);
        d = delegate_;
    }
    if (transfer)
        transfer->cancel();
    if (challenge && d)
        d->connectionDidCancelAuthenticationChallenge(*this, challenge);
    end();
}

// Forgets the delegate and lets the connection go; no delegate call follows.
void UrlConnection::end() {
    std::shared_ptr<UrlConnectionDelegate> d;
    std::shared_ptr<UrlConnection> self;
    {
        std::lock_guard<std::mutex> g(lock_);
        finished_ = true;
        // Delegate and self reference move into locals declared outside the locked block, so they
        // are released without lock_. Dropping the last self reference under the lock would run
        // the destructor, which takes lock_ as well.
        d = std::move(delegate_);
        self = std::move(self_);
        pendingChallenge_.reset();
        attempt_.reset();
    }
    // Empty when the connection was never started or has already ended. Otherwise the reference is
    // handed over instead of dropped here, as deliverFinish() and deliverFailure() still pass
    // *this to the delegate after end().
    if (self)
        MainLoop::deferRelease(std::move(self));
}

void UrlConnection::deliverResponse(const UrlResponse& response) {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    response_ = response;
    cacheable_.clear();
    d->connectionDidReceiveResponse(*this, response);
}

void UrlConnection::deliverData(const Data& data) {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    // Keeps a second copy of the body only for what connectionWillCacheResponse may be offered.
    // The division picks the class: 204 / 100 is 2 and counts, 304 / 100 is 3 and does not. A
    // method written "get" counts too.
    if (response_ && response_->statusCode / 100 == 2 && text::asciiUpper(currentRequest().method) == "GET")
        cacheable_.insert(cacheable_.end(), data.begin(), data.end());
    d->connectionDidReceiveData(*this, data);
}

void UrlConnection::deliverFinish() {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    if (response_ && response_->statusCode / 100 == 2 && text::asciiUpper(currentRequest().method) == "GET") {
        CachedUrlResponse proposed{*response_, std::move(cacheable_)};
        d->connectionWillCacheResponse(*this, proposed);
        // The delegate may have cancelled during the cache question; the finish call must then not
        // follow.
        if (isFinished())
            return;
    }
    // Ending first means that a cancel() inside the last call finds finished_ set and does
    // nothing. The call itself goes through d, since delegate_ is already cleared.
    end();
    d->connectionDidFinishLoading(*this);
}

void UrlConnection::deliverFailure(const ErrorRef& error) {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    end();
    d->connectionDidFailWithError(*this, error);
}

void UrlConnection::handleRedirect(const HttpResponseHead& head, const Data& body) {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    const UrlResponse redirectResponse = head.urlResponse();
    // Counts over the whole load and is not reset between attempts. The 16th redirect is still
    // followed; the 17th raises the count to 17 and fails the load.
    if (++redirects_ > kMaxConnectionRedirects) {
        deliverFailure(urlError(kURLErrorHTTPTooManyRedirects, head.url, failureText(HttpFailure::TooManyRedirects)));
        return;
    }
    // Built from the request last sent, so it starts from any changes the delegate made earlier.
    // The target is present here: transferFinished() comes this way only for a kept answer without
    // a challenge space, which means redirectTarget() found one.
    const UrlRequest proposed = redirectedRequest(currentRequest(), head.statusCode, *redirectTarget(head));
    std::optional<UrlRequest> next = d->connectionWillSendRequest(*this, proposed, &redirectResponse);
    if (isFinished())
        return;
    if (next) {
        {
            std::lock_guard<std::mutex> g(lock_);
            current_ = *next;
        }
        startAttempt();
        return;
    }
    // Refused: the redirect response is the answer.
    deliverResponse(redirectResponse);
    // Each deliver call asks for the delegate again, so a cancel() in one of them silences the
    // rest. With a 3xx status deliverFinish() skips the cache question.
    if (!body.empty())
        deliverData(body);
    deliverFinish();
}

void UrlConnection::handleChallenge(const HttpResponseHead& head, const Data& body, const UrlProtectionSpace& space) {
    std::shared_ptr<UrlConnectionDelegate> d = delegate();
    if (!d)
        return;
    // Only a 401 to an attempt that carried credential_ counts as a failure; the first, bare
    // request leaves the count at 0.
    if (attemptCarriedCredential_)
        ++authFailures_;
    std::optional<UrlCredential> proposed =
        UrlCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(space);
    // The challenge refers to the connection weakly, so a delegate that stores it does not prolong
    // the connection's life.
    auto challenge = std::make_shared<UrlAuthenticationChallenge>(space, proposed, authFailures_, head.urlResponse(),
                                                                  weak_from_this());
    {
        std::lock_guard<std::mutex> g(lock_);
        pendingChallenge_ = challenge;
    }
    // Challenge and kept answer are both stored before the delegate is called, because it may
    // answer from inside that call.
    challengedAnswer_ = std::make_pair(head.urlResponse(), body);
    if (d->respondsToDidReceiveAuthenticationChallenge()) {
        d->connectionDidReceiveAuthenticationChallenge(*this, challenge);
        return;
    }
    // The stored default is tried once. First 401: the count is 0, so it is sent. If that attempt
    // also gets a 401, the count is 1 and the 401 response becomes the answer.
    if (proposed && authFailures_ == 0)
        challenge->useCredential(*proposed);
    else
        challenge->continueWithoutCredential();
}

// Accepts an answer only from the challenge now pending and clears it first, so a second answer,
// or one to an older challenge, is ignored. Only Use reads the credential; the other two answers
// pass none.
void UrlConnection::answerChallenge(const UrlAuthenticationChallenge* challenge, Answer answer,
                                    const std::optional<UrlCredential>& credential) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_ || !pendingChallenge_ || pendingChallenge_.get() != challenge)
            return;
        pendingChallenge_.reset();
    }
    std::optional<std::pair<UrlResponse, Data>> answerOf401 = std::move(challengedAnswer_);
    // Moving from an optional leaves it engaged, so it needs an explicit reset.
    challengedAnswer_.reset();
    switch (answer) {
    case Answer::Use:
        // The storage skips a credential with persistence None. credential_ holds it all the same,
        // so it serves the rest of this load.
        UrlCredentialStorage::sharedCredentialStorage().setCredential(*credential, challenge->protectionSpace());
        {
            std::lock_guard<std::mutex> g(lock_);
            credential_ = std::make_pair(challenge->protectionSpace(), *credential);
        }
        startAttempt();
        break;
    case Answer::Continue:
        if (answerOf401) {
            deliverResponse(answerOf401->first);
            if (!answerOf401->second.empty())
                deliverData(answerOf401->second);
        }
        deliverFinish();
        break;
    case Answer::Cancel:
        deliverFailure(urlError(kURLErrorUserCancelledAuthentication, currentRequest().url));
        break;
    }
}

namespace {

// The synchronous send's client: the platform's own answers, the last response kept whole.
struct SynchronousClient : HttpTransferClient {
    std::mutex lock;
    std::condition_variable finished;
    // Stands for the caller's wait in virtual time; brought to "now" when the transfer ends, so the
    // clock waits until the caller has woken.
    ClockAlarm wake{finished};
    // Set where the client is built, which is the thread that will wait. transferFinished() needs
    // it to arm the alarm for that thread and not for its own.
    std::thread::id caller = std::this_thread::get_id();
    AutomaticLoadPolicy policy;
    bool done = false;
    HttpResponseHead head;
    Data body;
    std::optional<HttpTransferError> error;

    std::optional<HttpExchange> transferReceivedHead(HttpTransfer& transfer,
                                                     const HttpResponseHead& received) override {
        // A follow-up exchange makes the transfer go on by itself; head is filled in only when the
        // policy has none.
        if (std::optional<HttpExchange> next = policy.followUp(transfer, received))
            return next;
        std::lock_guard<std::mutex> g(lock);
        head = received;
        return std::nullopt;
    }
    bool transferReceivedData(HttpTransfer&, const char* bytes, std::size_t size) override {
        std::lock_guard<std::mutex> g(lock);
        body.insert(body.end(), bytes, bytes + size);
        return true;
    }
    void transferFinished(HttpTransfer&, const HttpTransferError* failure) override {
        std::lock_guard<std::mutex> g(lock);
        if (failure)
            error = *failure;
        // Set under the same lock that the waiting caller holds when it tests done, so the wake-up
        // cannot be missed.
        done = true;
        if (Clock::mode() == ClockMode::Virtual)
            wake.armFor(caller, Clock::monotonicMs());
        finished.notify_all();
    }
};

} // namespace

// Blocks until the transfer reports its end. No loop is passed, since the client's callbacks fill
// its fields directly under its lock.
std::optional<Data> UrlConnection::sendSynchronousRequest(const UrlRequest& request, UrlResponse* response,
                                                          ErrorRef* error) {
    const HttpExchange exchange = HttpExchange::fromRequest(request);
    auto client = std::make_shared<SynchronousClient>();
    std::shared_ptr<HttpTransfer> transfer = HttpTransfer::start(exchange, client, nullptr);
    {
        // The caller sleeps towards the idle time-out: the clock stays where it is while the server
        // answers, and runs to the time-out when it stalls.
        std::unique_lock<std::mutex> lk(client->lock);
        // Only done ends the wait; passing the deadline just starts another round with a new one.
        // With an idle time-out of 60000 ms and the clock at 5000, the deadline is 65000; a
        // time-out of 0 waits passively without a deadline.
        while (!client->done) {
            const std::uint64_t deadline =
                exchange.idleTimeoutMs > 0 ? Clock::monotonicMs() + exchange.idleTimeoutMs : Clock::kForever;
            Clock::waitUntilDeadline(
                lk, client->finished, deadline, [&] { return client->done; },
                deadline == Clock::kForever ? ClockWait::Passive : ClockWait::Sleep, &client->wake);
        }
    }
    transfer->cancel();
    // The caller is awake now, so the alarm that held the virtual clock for it is taken back.
    client->wake.disarm();
    std::lock_guard<std::mutex> g(client->lock);
    // Only a transfer error counts as failure, and it discards any body received so far. A status
    // such as 404 still returns its body, with the status in the response. Both out pointers may
    // be null.
    if (client->error) {
        if (error)
            *error = urlError(*client->error, transfer->currentExchange().url);
        return std::nullopt;
    }
    if (response)
        *response = client->head.urlResponse();
    return std::move(client->body);
}

} // namespace mac
