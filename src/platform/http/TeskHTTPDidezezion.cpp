/*
 * Runs one HTTP request over a read stream on the current run loop, collects the body in memory
 * and hands it to the delegate when the stream ends. The first event of each response leads to a
 * look at its headers: the delegate gets the status code, and a 401 turns into a retry instead of
 * data. The retry applies credentials to the same request message and opens a new stream, asking
 * the delegate when none are held. cancel() ends each attempt, and loadRequest() calls it before
 * opening the next stream.
 */
#include "platform/http/TeskHTTPDidezezion.h"

#include "platform/log/TeskLog.h"
#include "text/AsciiCase.h"

TeskHTTPDidezezion::TeskHTTPDidezezion(const mac::UrlRequest& request,
                                       std::weak_ptr<TeskHTTPDidezezionDelegate> delegate)
    : requestBodyStream_(request.bodyStream), readBuffer_(kReadBufferSize), delegate_(std::move(delegate)) {}

std::shared_ptr<TeskHTTPDidezezion>
TeskHTTPDidezezion::initWithRequest(const mac::UrlRequest& request,
                                    std::weak_ptr<TeskHTTPDidezezionDelegate> delegate) {
    return initWithRequest(request, nullptr, std::move(delegate));
}

std::shared_ptr<TeskHTTPDidezezion>
TeskHTTPDidezezion::initWithRequest(const mac::UrlRequest& request,
                                    const std::shared_ptr<TeskHTTPCredential>& credential,
                                    std::weak_ptr<TeskHTTPDidezezionDelegate> delegate) {
    // Starting is kept out of the constructor because loadRequest needs weak_from_this(), which
    // works only once a shared_ptr owns the object.
    std::shared_ptr<TeskHTTPDidezezion> connection(new TeskHTTPDidezezion(request, std::move(delegate)));
    if (credential) {
        connection->auth_ = credential->HTTPAuthentication();
        connection->credentials_ = credential->credentials();
    }
    // Opening the stream or applying credentials can fail at once, so the delegate may hear of an
    // error before this function has returned the connection.
    connection->startRequest(request);
    return connection;
}

TeskHTTPDidezezion::~TeskHTTPDidezezion() {
    cancel();
}

void TeskHTTPDidezezion::startRequest(const mac::UrlRequest& request) {
    requestMessage_ = mac::HttpMessage::createRequest(request.method, request.url, mac::kHTTPVersion1_1);
    // A data body is attached for POST alone, in any letter case, and a body stream takes
    // precedence over it.
    if (text::asciiLower(request.method) == "post" && !requestBodyStream_ && request.body)
        requestMessage_->setBody(*request.body);
    for (const auto& [name, value] : request.headers)
        requestMessage_->setHeaderFieldValue(name, value);
    // With a credential from an earlier connection, the first attempt already carries the
    // authorization and need not wait for a 401.
    if (auth_)
        resumeWithCredentials();
    else
        loadRequest();
}

// Each attempt gets a new stream made from requestMessage_, including what applyCredentials added
// to it. The old stream and the partial body are dropped first, so two responses cannot mix in
// readData_.
void TeskHTTPDidezezion::loadRequest() {
    cancel();
    std::shared_ptr<mac::HttpReadStream> stream;
    if (requestBodyStream_) {
        stream = mac::HttpReadStream::createForStreamedHTTPRequest(*requestMessage_, requestBodyStream_);
        // With redirects off, a 3xx answer to a streamed body is the final response: the delegate
        // gets its status code and body.
        stream->setAutoredirect(false);
    } else {
        stream = mac::HttpReadStream::createForHTTPRequest(*requestMessage_);
        stream->setAutoredirect(true);
    }
    // The handler holds a weak pointer, so the stream does not keep this connection alive and an
    // event after its destruction does nothing. The lock in the handler keeps the object alive
    // until the event has been handled.
    std::weak_ptr<TeskHTTPDidezezion> weak = weak_from_this();
    stream->setClient(mac::HttpReadStream::kEventHasBytesAvailable | mac::HttpReadStream::kEventErrorOccurred |
                          mac::HttpReadStream::kEventEndEncountered,
                      [weak](mac::HttpReadStream& s, mac::HttpReadStream::Event event) {
                          if (auto connection = weak.lock())
                              connection->readStreamNotifyingEvent(s, event);
                      });
    // The loop is remembered because cancel() must unschedule the stream from the same loop it was
    // scheduled on.
    readStreamRunLoop_ = mac::MainLoop::current().shared_from_this();
    stream->scheduleWithRunLoop(readStreamRunLoop_, mac::kCommonModes);
    {
        // Pairs with bytesWritten(), which reads the pointer under the same lock.
        std::lock_guard<std::mutex> g(streamLock_);
        readStream_ = stream;
    }
    if (!stream->open())
        if (mac::ErrorRef error = errorFromStreamError(stream->error()))
            deliverErrorToDelegate(error);
}

void TeskHTTPDidezezion::readStreamNotifyingEvent(mac::HttpReadStream& stream, mac::HttpReadStream::Event event) {
    if (&stream != readStream_.get())
        return; // a stream this connection has let go
    switch (event) {
    case mac::HttpReadStream::kEventEndEncountered:
        streamDidEnd();
        break;
    case mac::HttpReadStream::kEventErrorOccurred:
        handleStreamError();
        break;
    case mac::HttpReadStream::kEventHasBytesAvailable:
        readBytesFromStream();
        break;
    default:
        TeskLog(kTeskLogError, "not handling stream event: %d", static_cast<int>(event));
        break;
    }
}

void TeskHTTPDidezezion::readBytesFromStream() {
    // On a 401 the stream has been cancelled or replaced by now, so nothing may be read from it.
    // The body of the 401 is thus never collected.
    if (checkAuthorizationRetry())
        return;
    long count = readStream_->read(readBuffer_.data(), readBuffer_.size());
    // Zero or a negative count adds nothing; the end of the stream and errors arrive as events of
    // their own.
    if (count > 0) {
        if (!readData_)
            readData_ = mac::Data{};
        TeskLog(kTeskLogVerbose, "=> read %d bytes from HTTP request", static_cast<int>(count));
        readData_->insert(readData_->end(), readBuffer_.begin(), readBuffer_.begin() + count);
    }
}

// Returns true when the response was a 401 and has been dealt with, so the caller must leave the
// stream alone. The flag makes this run once per response, however many chunks arrive;
// resumeWithCredentials clears it for the next attempt.
bool TeskHTTPDidezezion::checkAuthorizationRetry() {
    if (haveExaminedHeaders_)
        return false;
    haveExaminedHeaders_ = true;
    std::shared_ptr<mac::HttpMessage> response = readStream_ ? readStream_->responseHeader() : nullptr;
    if (response)
        if (std::shared_ptr<TeskHTTPDidezezionDelegate> delegate = delegate_.lock())
            delegate->TeskHTTPDidezezionReceivedResponseCode(*this, response->responseStatusCode(),
                                                             response->allHeaderFields());
    if (isAuthorizationFailure()) {
        retryAfterAuthorizationFailure();
        return true;
    }
    return false;
}

bool TeskHTTPDidezezion::isAuthorizationFailure() const {
    std::shared_ptr<mac::HttpMessage> response = readStream_ ? readStream_->responseHeader() : nullptr;
    return response && response->responseStatusCode() == 401;
}

// Applies the held credentials to the request message and sends it again. The delegate calls this
// from its authentication callback, after setting a user name and password; startRequest and the
// retry call it too.
void TeskHTTPDidezezion::resumeWithCredentials() {
    if (!auth_) {
        TeskLog(kTeskLogVerbose, "Asked to resume with credentials when no auth message?");
        return;
    }
    // Set before anything can fail. If applying the credentials fails, that error is reported
    // below, and retryAfterAuthorizationFailure does not add a cancelled error to it.
    didResumeWithCredentials_ = true;
    haveExaminedHeaders_ = false;
    // Resuming without having set credentials means empty ones, with a domain entry just when the
    // scheme asks for it.
    if (!credentials_) {
        credentials_ = mac::Value(mac::Dictionary{});
        if (auth_->requiresUserNameAndPassword()) {
            credentials_->set(mac::kHTTPAuthenticationUsername, "");
            credentials_->set(mac::kHTTPAuthenticationPassword, "");
            if (auth_->requiresAccountDomain())
                credentials_->set(mac::kHTTPAuthenticationAccountDomain, "");
        }
    }
    mac::StreamError failure;
    if (mac::HttpAuthentication::applyCredentials(*requestMessage_, auth_, *credentials_, &failure))
        loadRequest();
    else if (mac::ErrorRef error = errorFromStreamError(failure))
        deliverErrorToDelegate(error);
}

// Decides what follows a 401: resume with held credentials, ask the delegate, or fail. The loop
// runs a second time at most, after a first refusal of the user name or password.
void TeskHTTPDidezezion::retryAfterAuthorizationFailure() {
    for (;;) {
        if (!auth_) {
            // The authentication is made from the response header, which is reachable only through
            // readStream_, so this has to come before cancel().
            std::shared_ptr<mac::HttpMessage> response = readStream_ ? readStream_->responseHeader() : nullptr;
            if (response)
                auth_ = mac::HttpAuthentication::createFromResponse(*response);
        }
        if (!auth_) {
            // The server asks for authentication but offers none that can be made.
            deliverErrorToDelegate(mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorUserAuthenticationRequired));
            cancel();
            return;
        }
        mac::StreamError validity;
        if (auth_->isValid(&validity)) {
            cancel();
            // Credentials already set, or a scheme that needs no user name and password, lead to a
            // retry without asking the delegate.
            if (credentials_ || !auth_->requiresUserNameAndPassword()) {
                resumeWithCredentials();
                return;
            }
            const std::string url = requestMessage_->url();
            std::optional<std::string> realm;
            // For a scheme with an account domain the delegate gets no realm.
            if (!auth_->requiresAccountDomain())
                realm = auth_->realm();
            // The delegate must resume inside the callback. The flag is cleared before the call
            // and read right after it; if it is still false, the request is reported as cancelled
            // by the user.
            didResumeWithCredentials_ = false;
            std::shared_ptr<TeskHTTPDidezezionDelegate> delegate = delegate_.lock();
            if (delegate) {
                delegate->TeskHTTPDidezezionRequiresAuthenticationForRealm(*this, realm, url);
                if (!didResumeWithCredentials_)
                    deliverErrorToDelegate(
                        mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorUserCancelledAuthentication));
            }
            return;
        }
        // Both go together: with the old credentials still set, the next pass would send them
        // again instead of asking the delegate.
        credentials_.reset();
        auth_.reset();
        const bool refused = validity.domain == mac::kStreamErrorDomainHTTP &&
                             (validity.error == mac::kStreamErrorHTTPAuthenticationBadUserName ||
                              validity.error == mac::kStreamErrorHTTPAuthenticationBadPassword);
        if (refused && !refusedOnce_) {
            // Once: a fresh authentication from the same response, and the delegate asked again. A
            // server that refuses that one too ends the request.
            refusedOnce_ = true;
            // The stream has not been cancelled on this path, so the next pass can still read the
            // response header and make a new authentication from it.
            continue;
        }
        if (mac::ErrorRef error = errorFromStreamError(validity))
            deliverErrorToDelegate(error);
        cancel();
        return;
    }
}

// Errors of the URL domain are rebuilt with the failing URL added to their user info; those of
// other domains pass unchanged. A null error or a delegate that has gone makes this do nothing.
void TeskHTTPDidezezion::deliverErrorToDelegate(const mac::ErrorRef& error) {
    std::shared_ptr<TeskHTTPDidezezionDelegate> delegate = delegate_.lock();
    if (!delegate || !error)
        return;
    if (error->domain() == mac::kURLErrorDomain) {
        mac::Value userInfo = error->userInfo();
        userInfo.set(mac::kURLErrorFailingURLErrorKey, requestMessage_->url());
        delegate->TeskHTTPDidezezionDidFailWithError(*this,
                                                     mac::Error::make(mac::kURLErrorDomain, error->code(), userInfo));
        return;
    }
    delegate->TeskHTTPDidezezionDidFailWithError(*this, error);
}

// Translates a stream error into an error object. Null means that there is nothing to report:
// either the code is 0 or the domain is not one of the three handled here, so callers test the
// result.
mac::ErrorRef TeskHTTPDidezezion::errorFromStreamError(const mac::StreamError& error) {
    if (error.error == 0)
        return nullptr;
    switch (error.domain) {
    case mac::kStreamErrorDomainPOSIX:
        return mac::Error::make(mac::kPOSIXErrorDomain, error.error);
    case mac::kStreamErrorDomainMacOSStatus:
        return mac::Error::make(mac::kOSStatusErrorDomain, error.error);
    case mac::kStreamErrorDomainHTTP:
        // In the HTTP domain the sign decides: positive codes keep their number under this
        // library's own domain, negative ones become URL errors. A negative code without a case of
        // its own keeps its number in the URL domain.
        if (error.error > 0)
            return mac::Error::make(kTeskStreamErrorDomainHTTP, error.error);
        switch (error.error) {
        case mac::kStreamErrorHTTPParseFailure:
            return mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorBadServerResponse);
        case mac::kStreamErrorHTTPRedirectionLoop:
            return mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorHTTPTooManyRedirects);
        case mac::kStreamErrorHTTPBadURL:
            return mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorBadURL);
        case mac::kStreamErrorHTTPConnectionLost:
            return mac::Error::make(mac::kURLErrorDomain, mac::kURLErrorNetworkConnectionLost);
        default:
            return mac::Error::make(mac::kURLErrorDomain, error.error);
        }
    default:
        return nullptr;
    }
}

// Can be called repeatedly: the first call takes the stream, later ones find none. It tells the
// delegate nothing, so callers that have an error to report deliver it themselves.
void TeskHTTPDidezezion::cancel() {
    std::shared_ptr<mac::HttpReadStream> stream;
    {
        std::lock_guard<std::mutex> g(streamLock_);
        // Taken out under the lock but closed outside it, so bytesWritten() on another thread
        // waits only for the move. Once readStream_ is null, readStreamNotifyingEvent ignores
        // events still coming from the old stream.
        stream = std::move(readStream_);
    }
    if (stream) {
        stream->close();
        stream->setClient(0, nullptr);
        stream->unscheduleFromRunLoop(readStreamRunLoop_, mac::kCommonModes);
        stream.reset();
        if (readStreamRunLoop_)
            readStreamRunLoop_->perform([] {}, false); // wakes the loop, so its runner looks again
        readStreamRunLoop_.reset();
    }
    if (readData_) {
        readData_.reset();
        haveExaminedHeaders_ = false;
    }
}

void TeskHTTPDidezezion::streamDidEnd() {
    TeskLog(kTeskLogVerbose, "did end");
    // A response without a body brings no bytes event, so its headers, and a possible 401, are
    // first looked at here.
    if (checkAuthorizationRetry())
        return;
    // A copy, so that the delegate's data survives if it cancels the connection during the
    // callback, since cancel() clears readData_. It is none, not empty data, when no byte was
    // read.
    const std::optional<mac::Data> body = readData_;
    if (std::shared_ptr<TeskHTTPDidezezionDelegate> delegate = delegate_.lock())
        delegate->TeskHTTPDidezezionDownloadedData(*this, body);
    cancel();
}

void TeskHTTPDidezezion::handleStreamError() {
    mac::ErrorRef error = errorFromStreamError(readStream_->error());
    if (error)
        TeskLog(kTeskLogError, "got error %@ from stream", error->description());
    else
        TeskLog(kTeskLogError, "got error %@ from stream", static_cast<const mac::Value*>(nullptr));
    if (error) {
        deliverErrorToDelegate(error);
        cancel();
    }
}

// Creates the dictionary on first use. From then on credentials_ counts as set, even with a single
// entry, and a 401 is answered with it without asking the delegate.
mac::Value& TeskHTTPDidezezion::credentialsDictionary() {
    if (!credentials_)
        credentials_ = mac::Value(mac::Dictionary{});
    return *credentials_;
}

void TeskHTTPDidezezion::setCredential(const char* key, const std::optional<std::string>& value) {
    // None is stored as an empty string, not removed, so the matching getter then returns "" and
    // not none.
    credentialsDictionary().set(key, value.value_or(""));
}

std::optional<std::string> TeskHTTPDidezezion::credential(const char* key) const {
    if (!credentials_)
        return std::nullopt;
    const mac::Value* value = credentials_->find(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->string();
}

void TeskHTTPDidezezion::setUserName(const std::optional<std::string>& userName) {
    setCredential(mac::kHTTPAuthenticationUsername, userName);
}

void TeskHTTPDidezezion::setPassword(const std::optional<std::string>& password) {
    setCredential(mac::kHTTPAuthenticationPassword, password);
}

void TeskHTTPDidezezion::setDomain(const std::optional<std::string>& domain) {
    setCredential(mac::kHTTPAuthenticationAccountDomain, domain);
}

std::optional<std::string> TeskHTTPDidezezion::userName() const {
    return credential(mac::kHTTPAuthenticationUsername);
}

std::optional<std::string> TeskHTTPDidezezion::password() const {
    return credential(mac::kHTTPAuthenticationPassword);
}

std::optional<std::string> TeskHTTPDidezezion::domain() const {
    return credential(mac::kHTTPAuthenticationAccountDomain);
}

// Null until an authentication exists, that is before a 401 has been handled or a credential
// passed in. The result can start a later connection with its authorization in place.
std::shared_ptr<TeskHTTPCredential> TeskHTTPDidezezion::HTTPCredential() const {
    if (!auth_)
        return nullptr;
    return std::make_shared<TeskHTTPCredential>(auth_, credentials_.value_or(mac::Value(mac::Dictionary{})));
}

std::uint32_t TeskHTTPDidezezion::bytesWritten() const {
    std::lock_guard<std::mutex> g(streamLock_);
    // Before the stream is made and after cancel() the count is 0, and a retry counts from its own
    // new stream.
    if (!readStream_)
        return 0;
    return static_cast<std::uint32_t>(readStream_->requestBytesWrittenCount().value_or(0));
}
