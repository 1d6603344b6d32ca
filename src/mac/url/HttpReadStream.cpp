/*
 * Presents an HTTP transfer as a read stream with events. The transfer's thread writes the
 * response head, body bytes and outcome into the shared State under its lock, then has pump()
 * queued on the stream's run loop. pump() turns that state into one event per pass, and the client
 * takes the bytes with read(). The client and loop are to be set before open(), which works once
 * per stream; close() or the destructor cancels the transfer.
 */
#include "mac/url/HttpReadStream.h"

#include "mac/url/HttpTransfer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace mac {

// What the transfer thread and the stream's thread share.
struct HttpReadStream::State : HttpTransferClient {
    // Weak, since the stream owns this state and a strong pointer back would keep both alive for
    // good. The factories set it, because a constructor has no shared pointer to its own object
    // yet.
    std::weak_ptr<HttpReadStream> stream;
    HttpExchange exchange;
    std::weak_ptr<HttpAuthentication> applied;
    // Copied from the stream in open() before the transfer starts, so the transfer thread can read
    // it without the lock.
    bool autoredirect = false;

    // Guards the members below it. It is not recursive, so neither the client's callback nor a
    // transfer's cancel() may be called while it is held.
    mutable std::mutex lock;
    std::shared_ptr<HttpTransfer> transfer;
    std::shared_ptr<MainLoop> loop;
    RunLoopModes modes;
    unsigned events = 0;
    Callback callback;
    Status status = Status::NotOpen;
    std::string buffer;
    // Start of the unread part of the buffer: after 4 of 10 bytes are read it is 4, and 6 are
    // available.
    std::size_t readOffset = 0;
    std::uint64_t totalRead = 0;
    bool ended = false;
    std::optional<StreamError> failure;
    bool openPending = false;
    bool endReported = false;
    bool errorReported = false;
    // True while a pump() is queued, so that many small pieces of data lead to one pass and not
    // one each.
    bool signalled = false;
    std::shared_ptr<HttpMessage> response;

    std::size_t availableLocked() const { return buffer.size() - readOffset; }

    // Asks the stream's loop to report what is new, once until it has done so.
    void signalLocked() {
        // Before open() has stored the transfer there is nothing to deliver through; open() asks
        // again once it has.
        if (signalled || !transfer || status == Status::Closed)
            return;
        signalled = true;
        // The queued work holds the stream weakly, so a stream dropped in the meantime is not
        // revived and the work does nothing.
        std::weak_ptr<HttpReadStream> weak = stream;
        transfer->deliver(
            [weak] {
                if (auto s = weak.lock())
                    s->pump();
            },
            modes);
    }

    std::optional<HttpExchange> transferReceivedHead(HttpTransfer& transfer, const HttpResponseHead& head) override {
        // A redirect that is followed returns here, so its head is not stored as the response. The
        // State lock is not yet taken, as nothing here touches what it guards.
        if (autoredirect)
            if (std::optional<std::string> target = redirectTarget(head))
                return redirectedExchange(transfer.currentExchange(), head, *target);
        // Done before the response is published, so a client that sees the 401 also finds the
        // authentication refused.
        if (head.statusCode == 401)
            if (std::shared_ptr<HttpAuthentication> authentication = applied.lock())
                authentication->noteRefused();
        // Storing the head queues no event: the client finds it with the first bytes, the end or
        // the error.
        std::lock_guard<std::mutex> g(lock);
        response =
            HttpMessage::createResponse(head.statusCode, head.statusLine, head.httpVersion, head.url, head.headers);
        return std::nullopt;
    }

    // Runs on the transfer thread and refuses nothing: bytes the client has not read gather in the
    // buffer.
    bool transferReceivedData(HttpTransfer&, const char* bytes, std::size_t size) override {
        std::lock_guard<std::mutex> g(lock);
        buffer.append(bytes, size);
        signalLocked();
        return true;
    }

    void transferFinished(HttpTransfer&, const HttpTransferError* error) override {
        std::lock_guard<std::mutex> g(lock);
        // Sets either the failure or the end mark, and leaves the status to pump(), so the status
        // changes together with the event that tells of it.
        if (error)
            failure = streamError(*error);
        else
            ended = true;
        signalLocked();
    }
};

HttpReadStream::HttpReadStream(const HttpMessage& request, std::shared_ptr<InputStream> body)
    : state_(std::make_shared<State>()) {
    HttpExchange& exchange = state_->exchange;
    exchange.method = request.requestMethod();
    exchange.url = request.url();
    exchange.headers = request.headerFields();
    // A body stream takes precedence over the message's own body, and an empty body is left unset.
    if (body)
        exchange.bodyStream = std::move(body);
    else if (!request.body().empty())
        exchange.body = request.body();
    state_->applied = request.appliedAuthentication();
}

std::shared_ptr<HttpReadStream> HttpReadStream::createForHTTPRequest(const HttpMessage& request) {
    if (!request.isRequest())
        return nullptr;
    std::shared_ptr<HttpReadStream> stream(new HttpReadStream(request, nullptr));
    stream->state_->stream = stream;
    return stream;
}

std::shared_ptr<HttpReadStream> HttpReadStream::createForStreamedHTTPRequest(const HttpMessage& requestHeaders,
                                                                             std::shared_ptr<InputStream> body) {
    if (!requestHeaders.isRequest() || !body)
        return nullptr;
    std::shared_ptr<HttpReadStream> stream(new HttpReadStream(requestHeaders, std::move(body)));
    stream->state_->stream = stream;
    return stream;
}

HttpReadStream::~HttpReadStream() {
    close();
}

bool HttpReadStream::setClient(unsigned events, Callback callback) {
    std::lock_guard<std::mutex> g(state_->lock);
    // Without a callback the mask is cleared as well, so open() does not queue an open event for
    // nobody.
    state_->events = callback ? events : 0;
    state_->callback = std::move(callback);
    return true;
}

void HttpReadStream::scheduleWithRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode) {
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->loop && state_->loop != loop)
        return; // one loop per stream
    state_->loop = loop;
    // Each mode is kept once. The list is copied with each signal, so a change reaches the next
    // signal and not one already queued.
    if (std::find(state_->modes.begin(), state_->modes.end(), mode) == state_->modes.end())
        state_->modes.push_back(mode);
}

void HttpReadStream::unscheduleFromRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode) {
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->loop != loop)
        return;
    state_->modes.erase(std::remove(state_->modes.begin(), state_->modes.end(), mode), state_->modes.end());
}

bool HttpReadStream::open() {
    std::shared_ptr<MainLoop> loop;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        // A second open() fails, also after close() or a refusal, since the status does not return
        // to NotOpen.
        if (state_->status != Status::NotOpen)
            return false;
        // Asked here ahead of the transfer's own check, so a refused URL fails at once and no
        // thread is started.
        if (std::optional<HttpTransferError> refused = gateRefusal(state_->exchange.url)) {
            state_->status = Status::Error;
            state_->failure = streamError(*refused);
            state_->errorReported = true; // told through open()'s answer, not as an event
            return false;
        }
        state_->status = Status::Opening;
        state_->autoredirect = autoredirect_;
        loop = state_->loop;
    }
    // Called without the lock, as the transfer's callbacks take it on their own thread and may run
    // before this returns.
    std::shared_ptr<HttpTransfer> transfer = HttpTransfer::start(state_->exchange, state_, loop);
    std::lock_guard<std::mutex> g(state_->lock);
    state_->transfer = std::move(transfer);
    if (state_->status == Status::Opening)
        state_->status = Status::Open;
    if (state_->events & kEventOpenCompleted)
        state_->openPending = true;
    // The transfer runs from its start: a quick one may have answered, ended or failed before it was kept above,
    // when it could not yet ask the loop to report it. Asked now, or the client would never hear of it.
    if (state_->openPending || state_->availableLocked() > 0 || state_->ended || state_->failure)
        state_->signalLocked();
    return true;
}

void HttpReadStream::close() {
    std::shared_ptr<HttpTransfer> transfer;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->status == Status::Closed)
            return;
        // Set before the transfer is cancelled, so a pump() already queued returns without an
        // event and new signals are ignored.
        state_->status = Status::Closed;
        transfer = state_->transfer;
    }
    // The lock must be free by now: cancel() waits for a client call under way, and that call may
    // itself be waiting for this lock.
    if (transfer)
        transfer->cancel();
}

long HttpReadStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    std::lock_guard<std::mutex> g(state_->lock);
    if (state_->failure)
        return -1;
    // A count of 0 can mean the end or just nothing yet; the status and the end event tell them
    // apart.
    std::size_t count = std::min(maxLength, state_->availableLocked());
    if (count > 0) {
        std::memcpy(buffer, state_->buffer.data() + state_->readOffset, count);
        state_->readOffset += count;
        state_->totalRead += count;
        if (state_->status == Status::Open)
            state_->status = Status::Reading;
    }
    if (state_->availableLocked() == 0) {
        state_->buffer.clear();
        state_->readOffset = 0;
        // The end is held back while bytes are unread, so taking the last byte has to ask for it.
        // With 10 bytes waiting and the transfer ended, reading all 10 queues the pass that
        // reports the end.
        if (state_->ended && !state_->endReported)
            state_->signalLocked();
    }
    return static_cast<long>(count);
}

bool HttpReadStream::hasBytesAvailable() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->availableLocked() > 0;
}

HttpReadStream::Status HttpReadStream::status() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->status;
}

StreamError HttpReadStream::error() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->failure.value_or(StreamError{});
}

std::shared_ptr<HttpMessage> HttpReadStream::responseHeader() const {
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->response;
}

std::optional<std::uint64_t> HttpReadStream::requestBytesWrittenCount() const {
    std::lock_guard<std::mutex> g(state_->lock);
    if (!state_->transfer)
        return std::nullopt;
    return state_->transfer->bytesWritten();
}

// Runs on the stream's loop and reports at most one event, the opening first, then bytes, then an
// error or the end. State and status move on even when the client's mask leaves the event out.
void HttpReadStream::pump() {
    Event event = kEventNone;
    Callback callback;
    std::uint64_t readBefore = 0;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        // Cleared first, so that data arriving during the callback can queue another pass.
        state_->signalled = false;
        if (state_->status == Status::Closed)
            return;
        if (state_->openPending) {
            state_->openPending = false;
            event = kEventOpenCompleted;
        } else if (state_->availableLocked() > 0) {
            event = kEventHasBytesAvailable;
        } else if (state_->failure && !state_->errorReported) {
            state_->errorReported = true;
            state_->status = Status::Error;
            event = kEventErrorOccurred;
        } else if (state_->ended && !state_->endReported) {
            state_->endReported = true;
            state_->status = Status::AtEnd;
            event = kEventEndEncountered;
        }
        if (event == kEventNone)
            return;
        // Whatever else is waiting is reported by the next pass.
        if (event == kEventOpenCompleted || (state_->failure && !state_->errorReported) ||
            (state_->ended && !state_->endReported && state_->availableLocked() == 0))
            state_->signalLocked();
        // The callback is copied and called after the lock is released, because the client may
        // call read(), close() or setClient() from inside it.
        if (state_->events & event)
            callback = state_->callback;
        readBefore = state_->totalRead;
    }
    // Keeps the stream alive while its client may close and drop it.
    std::shared_ptr<HttpReadStream> self = shared_from_this();
    if (callback)
        callback(*this, event);
    // A client that read part of what was there hears of the rest; one that read nothing hears again
    // only when more comes.
    std::lock_guard<std::mutex> g(state_->lock);
    // Progress is judged by the total read, as the amount available may grow during the callback.
    // With 10 bytes waiting, a client that takes 4 gets another pass for the other 6, and one that
    // takes none does not.
    if (event == kEventHasBytesAvailable && state_->totalRead > readBefore && state_->availableLocked() > 0)
        state_->signalLocked();
}

} // namespace mac
