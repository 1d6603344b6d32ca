#pragma once
// Downloading a URL into a file (NSURLDownload stand-in). The download starts at once on the calling
// thread's run loop (default mode) and reports there. Redirects are followed through the HTTP gate and
// a Basic challenge is answered once from the credential storage. The body is written as it arrives
// into the destination (a Mac path in the platform root; an existing file is replaced) whatever the
// status of the answer; when the download fails or is cancelled the partial file is deleted. The
// request's time-out interval is an idle time-out.

#include "mac/Error.h"
#include "mac/MainLoop.h"
#include "mac/url/UrlRequest.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace mac {

class UrlDownload;
class HttpTransfer;

// Every method is optional.
class UrlDownloadDelegate {
public:
    virtual ~UrlDownloadDelegate() = default;
    virtual void downloadDidReceiveResponse(UrlDownload&, const UrlResponse&) {}
    virtual void downloadDidReceiveDataOfLength(UrlDownload&, std::uint64_t) {}
    virtual void downloadDidFinish(UrlDownload&) {}
    virtual void downloadDidFailWithError(UrlDownload&, const ErrorRef&) {}
};

class UrlDownload : public std::enable_shared_from_this<UrlDownload> {
public:
    // Starts at once. The download keeps itself and its delegate alive until it has reported.
    static std::shared_ptr<UrlDownload> start(const UrlRequest& request, const std::string& destinationMacPath,
                                              std::shared_ptr<UrlDownloadDelegate> delegate);
    ~UrlDownload();
    UrlDownload(const UrlDownload&) = delete;
    UrlDownload& operator=(const UrlDownload&) = delete;

    // Stops the download and deletes the partial file; no delegate call follows.
    void cancel();
    const UrlRequest& request() const { return request_; }

    struct Client;

private:
    UrlDownload(const UrlRequest& request, std::shared_ptr<UrlDownloadDelegate> delegate);
    std::shared_ptr<UrlDownloadDelegate> takeDelegate(bool last);

    const UrlRequest request_;
    std::mutex lock_;
    std::shared_ptr<UrlDownloadDelegate> delegate_;
    std::shared_ptr<UrlDownload> self_;
    std::shared_ptr<Client> client_;
    std::shared_ptr<HttpTransfer> transfer_;
    bool finished_ = false;
};

} // namespace mac
