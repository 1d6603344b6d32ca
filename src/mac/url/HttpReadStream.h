#pragma once
// A read stream for an HTTP request (CFReadStreamCreateForHTTPRequest stand-in): opening it sends the
// request; the response body is read from it; its client hears of bytes available, the end and errors
// on the run loop it is scheduled on. The response header is a property of the stream once it came.
//
// Redirects are followed only when automatic redirects are switched on (through the HTTP gate, at
// most 16, with credentials dropped when the target is another scheme, host or port). A 401 answer is
// the response like any other: the stream's client decides what to do with it.
//
// The stream belongs to the thread of its run loop: its methods are called there (the written-bytes
// count may be read from any thread).

#include "mac/MainLoop.h"
#include "mac/url/HttpMessage.h"
#include "mac/url/StreamError.h"
#include "mac/url/UrlRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mac {

class HttpTransfer;

class HttpReadStream : public std::enable_shared_from_this<HttpReadStream> {
public:
    enum Event : unsigned {
        kEventNone = 0,
        kEventOpenCompleted = 1,
        kEventHasBytesAvailable = 2,
        kEventCanAcceptBytes = 4,
        kEventErrorOccurred = 8,
        kEventEndEncountered = 16,
    };
    enum class Status { NotOpen, Opening, Open, Reading, AtEnd, Closed, Error };
    using Callback = std::function<void(HttpReadStream& stream, Event event)>;

    // The request is copied: later changes to the message do not reach the stream.
    static std::shared_ptr<HttpReadStream> createForHTTPRequest(const HttpMessage& request);
    // The request's header fields with a body read from the stream (sent in chunks).
    static std::shared_ptr<HttpReadStream> createForStreamedHTTPRequest(const HttpMessage& requestHeaders,
                                                                        std::shared_ptr<InputStream> body);
    ~HttpReadStream();
    HttpReadStream(const HttpReadStream&) = delete;
    HttpReadStream& operator=(const HttpReadStream&) = delete;

    void setAutoredirect(bool follow) { autoredirect_ = follow; }
    bool autoredirect() const { return autoredirect_; }

    // The events (a mask of Event) the callback hears of; an empty callback removes the client.
    bool setClient(unsigned events, Callback callback);
    // Events arrive on this loop, in these modes. Schedule before open().
    void scheduleWithRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode);
    void unscheduleFromRunLoop(const std::shared_ptr<MainLoop>& loop, const std::string& mode);

    // Sends the request. False when it cannot be sent at all (error() says why).
    bool open();
    // Stops the transfer; no event follows.
    void close();

    // Up to maxLength body bytes; 0 at the end (or with nothing there yet), -1 after an error.
    long read(std::uint8_t* buffer, std::size_t maxLength);
    bool hasBytesAvailable() const;
    Status status() const;
    StreamError error() const;

    // The head of the response (the final one when redirects are followed); null until it came.
    std::shared_ptr<HttpMessage> responseHeader() const;
    // Request body bytes written so far; none before the stream was opened.
    std::optional<std::uint64_t> requestBytesWrittenCount() const;

    struct State;

private:
    HttpReadStream(const HttpMessage& request, std::shared_ptr<InputStream> body);
    void pump();

    std::shared_ptr<State> state_;
    bool autoredirect_ = false;
};

} // namespace mac
