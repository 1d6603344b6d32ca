#pragma once
// One URL downloaded into one file with the platform's download (cache ignored, 120 s idle time-out),
// reporting on the run loop of the thread that made it. An existing destination is replaced; a failed
// or cancelled download leaves no partial file.
#include "mac/url/UrlDownload.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class HTTPDownloadRequest : public mac::UrlDownloadDelegate, public std::enable_shared_from_this<HTTPDownloadRequest> {
public:
    static constexpr double kTimeoutSeconds = 120.0;

    // Starts at once on the current thread's run loop.
    static std::shared_ptr<HTTPDownloadRequest> start(const std::string& url, const std::string& destinationPath);
    bool completed() const { return completed_; }
    bool succeeded() const { return succeeded_; }
    void cancel();

    void downloadDidFinish(mac::UrlDownload&) override;
    void downloadDidFailWithError(mac::UrlDownload&, const mac::ErrorRef&) override;

    // Turns the current run loop in 0.1 s slices until the download completes; after each slice a
    // stop question that answers true cancels it (false then).
    bool waitForCompletion(const std::function<bool()>& stopQuestion = {});

private:
    HTTPDownloadRequest() = default;
    std::shared_ptr<mac::UrlDownload> download_;
    std::atomic<bool> completed_{false};
    std::atomic<bool> succeeded_{false};
};
