/*
 * Wraps the platform's asynchronous download so that a caller can wait for it. The delegate
 * callbacks set two flags while waitForCompletion turns the run loop, so start and wait must
 * happen on the same thread.
 */
#include "setup/update/HTTPDownloadRequest.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

namespace {
// This bounds how long a stop request can go unnoticed.
constexpr std::uint64_t kSliceMs = 100;
}

std::shared_ptr<HTTPDownloadRequest> HTTPDownloadRequest::start(const std::string& url,
                                                                const std::string& destinationPath) {
    // The constructor is private, so std::make_shared could not be used here.
    std::shared_ptr<HTTPDownloadRequest> request(new HTTPDownloadRequest());
    request->download_ = mac::UrlDownload::start(
        mac::UrlRequest::requestWithURL(url, mac::UrlCachePolicy::ReloadIgnoringLocalCacheData, kTimeoutSeconds),
        destinationPath, request);
    return request;
}

void HTTPDownloadRequest::cancel() {
    if (download_)
        download_->cancel();
}

void HTTPDownloadRequest::downloadDidFinish(mac::UrlDownload&) {
    // The result is set before completed_, because whoever sees completed_ true goes on to read
    // succeeded_.
    succeeded_ = true;
    completed_ = true;
}

void HTTPDownloadRequest::downloadDidFailWithError(mac::UrlDownload&, const mac::ErrorRef&) {
    succeeded_ = false;
    completed_ = true;
}

bool HTTPDownloadRequest::waitForCompletion(const std::function<bool()>& stopQuestion) {
    mac::MainLoop& loop = mac::MainLoop::current();
    while (!completed_) {
        loop.runUntil(mac::Clock::monotonicMs() + kSliceMs);
        // completed_ is tested again because the download may have ended during the slice; its
        // real result then wins over a stop.
        if (!completed_ && stopQuestion && stopQuestion()) {
            cancel();
            return false;
        }
    }
    return succeeded_;
}
