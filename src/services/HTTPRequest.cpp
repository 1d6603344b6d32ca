/*
 * Turns the callbacks of the URL connection into a blocking send(). It starts the connection with
 * this object as delegate, then runs the current thread's loop in short slices while the callbacks
 * collect the body and set completed_ and succeeded_. Each way of cutting a transfer short cancels
 * the connection and sets completed_ but not succeeded_, so send() answers false.
 */
#include "services/HTTPRequest.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "platform/log/TeskLog.h"

#include <cmath>

std::shared_ptr<HTTPRequest> HTTPRequest::request() {
    return std::shared_ptr<HTTPRequest>(new HTTPRequest());
}

mac::UrlRequest HTTPRequest::makeRequest(const std::string& url) const {
    mac::UrlRequest request = mac::UrlRequest::requestWithURL(url, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData);
    if (dataRequest_)
        request.body = *dataRequest_;
    if (post_)
        request.method = "POST";
    return request;
}

bool HTTPRequest::send() {
    succeeded_ = false;
    std::shared_ptr<mac::UrlConnection> connection =
        mac::UrlConnection::connectionWithRequest(makeRequest(requestURL_), shared_from_this());
    if (!connection)
        return false; // no URL at all: nothing was sent
    // A timeout of 1.5 s becomes 1500 ms. One of 0 or less puts the deadline at now, but the loop
    // then skips the check and waits without a time limit.
    const std::uint64_t deadline =
        mac::Clock::monotonicMs() + static_cast<std::uint64_t>(std::llround(std::max(timeoutSeconds_, 0.0) * 1000));
    mac::MainLoop& loop = mac::MainLoop::current();
    while (!completed_) {
        loop.runUntil(mac::Clock::monotonicMs() + kSliceMs);
        // Checked again right after the slice, so a transfer that finished during it is not
        // reported as timed out.
        if (completed_)
            break;
        if (timeoutSeconds_ > 0 && mac::Clock::monotonicMs() >= deadline) {
            connection->cancel();
            completed_ = true;
            TeskLog(kTeskLogInfo, "HTTPRequest::send() timed out after %f seconds", timeoutSeconds_);
        } else if (cancelQuestion_ && cancelQuestion_()) {
            connection->cancel();
            completed_ = true;
            TeskLog(kTeskLogInfo, "HTTPRequest::send() cancelled");
        }
    }
    if (!succeeded_)
        return false;
    TeskLog(kTeskLogInfo, "HTTPRequest::send() success!");
    return true;
}

std::optional<mac::UrlRequest> HTTPRequest::connectionWillSendRequest(mac::UrlConnection&,
                                                                      const mac::UrlRequest& request,
                                                                      const mac::UrlResponse* redirectResponse) {
    // Without a redirect response this is no redirect, and the request passes unchanged.
    if (!redirectResponse)
        return request;
    if (!allowRedirect_)
        return std::nullopt; // the redirect response is the answer
    // A redirected POST stays a POST with the same body.
    return makeRequest(request.url);
}

void HTTPRequest::connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) {
    if (completed_)
        return; // cut short already
    if (!dataResponse_)
        dataResponse_ = mac::Data{};
    std::size_t take = data.size();
    // With a limit of 100, 90 bytes held and 30 arriving, 10 are kept and the send fails. An
    // answer of exactly 100 bytes is no overflow.
    const bool overflow = maxResponseBytes_ > 0 && dataResponse_->size() + take > maxResponseBytes_;
    if (overflow)
        take = maxResponseBytes_ - dataResponse_->size();
    dataResponse_->insert(dataResponse_->end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
    if (overflow) {
        TeskLog(kTeskLogInfo, "HTTPRequest::send() answer longer than %zu bytes, cut short", maxResponseBytes_);
        connection.cancel();
        completed_ = true;
    }
}

void HTTPRequest::connectionDidFailWithError(mac::UrlConnection&, const mac::ErrorRef&) {
    completed_ = true;
}

void HTTPRequest::connectionDidFinishLoading(mac::UrlConnection&) {
    completed_ = true;
    succeeded_ = true;
}
