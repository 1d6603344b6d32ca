/*
 * Writes the body of an HTTP transfer into a local file and reports progress to a delegate. The
 * transfer calls Client, which opens, fills and closes the file and posts a closure for each
 * event. Every closure goes through takeDelegate(), which hands out nothing once finished_ is set,
 * so a final report or a cancel() silences whatever is still queued. The mutex guards that
 * hand-over, while the file itself has no lock and relies on cancel() stopping the transfer first.
 */
#include "mac/url/UrlDownload.h"

#include "mac/PlatformRoot.h"
#include "mac/url/HttpTransfer.h"
#include "mac/url/UrlLoading.h"

#include <cstdio>
#include <optional>
#include <system_error>

namespace mac {

// The transfer thread's side: the file, written as the body arrives.
struct UrlDownload::Client : HttpTransferClient {
    // Weak, because the download owns the client through client_; a strong pointer here would keep
    // both alive for good.
    std::weak_ptr<UrlDownload> download;
    std::filesystem::path file;
    AutomaticLoadPolicy policy;
    std::FILE* out = nullptr;
    // True only while a file opened by this client is on disk, so a failed open never leads to
    // deleting a file that was there before.
    bool created = false;
    bool cannotCreate = false;

    ~Client() override { closeFile(); }

    void closeFile() {
        if (out)
            std::fclose(out);
        out = nullptr;
    }
    // Closes before deleting, and clears created so that a second call, say from cancel() after a
    // failure, does nothing.
    void removeFile() {
        closeFile();
        if (created) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
            created = false;
        }
    }

    std::optional<HttpExchange> transferReceivedHead(HttpTransfer& transfer, const HttpResponseHead& head) override {
        // A response that leads to another exchange returns before the file is opened, so a
        // redirect or an answered challenge does not truncate an existing file.
        if (std::optional<HttpExchange> next = policy.followUp(transfer, head))
            return next;
        closeFile();
        out = std::fopen(file.c_str(), "wb");
        created = out != nullptr;
        cannotCreate = out == nullptr;
        std::weak_ptr<UrlDownload> weak = download;
        UrlResponse response = head.urlResponse();
        transfer.deliver(
            [weak, response] {
                if (auto d = weak.lock())
                    if (auto delegate = d->takeDelegate(false))
                        delegate->downloadDidReceiveResponse(*d, response);
            },
            {kDefaultRunLoopMode});
        return std::nullopt;
    }

    bool transferReceivedData(HttpTransfer& transfer, const char* bytes, std::size_t size) override {
        // False for a file that could not be opened as well as for a short write;
        // transferFinished() tells the two apart by cannotCreate.
        if (!out || std::fwrite(bytes, 1, size, out) != size)
            return false;
        std::weak_ptr<UrlDownload> weak = download;
        transfer.deliver(
            [weak, size] {
                if (auto d = weak.lock())
                    if (auto delegate = d->takeDelegate(false))
                        delegate->downloadDidReceiveDataOfLength(*d, size);
            },
            {kDefaultRunLoopMode});
        return true;
    }

    void transferFinished(HttpTransfer& transfer, const HttpTransferError* error) override {
        // fwrite may leave bytes in the stdio buffer, so a full disk can show up only here. The
        // flush has to come before closeFile(), which drops the result of fclose.
        const bool flushed = out && std::fflush(out) == 0;
        closeFile();
        ErrorRef failure;
        // Tested before error, so a file that could not be opened is reported as such, whatever
        // error the transfer ends with.
        if (cannotCreate)
            failure =
                urlError(kURLErrorCannotCreateFile, transfer.currentExchange().url, "the file could not be created");
        else if (error)
            failure = urlError(*error, transfer.currentExchange().url);
        else if (!flushed)
            failure = urlError(kURLErrorCannotWriteToFile, transfer.currentExchange().url,
                               failureText(HttpFailure::WriteFailed));
        if (failure)
            removeFile();
        std::weak_ptr<UrlDownload> weak = download;
        transfer.deliver(
            [weak, failure] {
                auto d = weak.lock();
                if (!d)
                    return;
                // Taking the delegate for the last time also sets finished_; the local d keeps the
                // download alive through the call.
                if (auto delegate = d->takeDelegate(true)) {
                    if (failure)
                        delegate->downloadDidFailWithError(*d, failure);
                    else
                        delegate->downloadDidFinish(*d);
                }
            },
            {kDefaultRunLoopMode});
    }
};

UrlDownload::UrlDownload(const UrlRequest& request, std::shared_ptr<UrlDownloadDelegate> delegate)
    : request_(request), delegate_(std::move(delegate)) {}

std::shared_ptr<UrlDownload> UrlDownload::start(const UrlRequest& request, const std::string& destinationMacPath,
                                                std::shared_ptr<UrlDownloadDelegate> delegate) {
    std::shared_ptr<UrlDownload> download(new UrlDownload(request, std::move(delegate)));
    // A deliberate cycle: the caller may drop its pointer while the load runs. The last
    // takeDelegate() or cancel() breaks it.
    download->self_ = download;
    std::string mapError;
    std::optional<std::filesystem::path> file = PlatformRoot::tryMap(destinationMacPath, &mapError);
    // Without a mapped path no transfer starts and client_ and transfer_ stay null, which cancel()
    // allows for. The failure goes through the run loop like other reports.
    if (!file) {
        ErrorRef failure = urlError(kURLErrorCannotCreateFile, request.url, mapError);
        std::weak_ptr<UrlDownload> weak = download;
        MainLoop::current().perform(
            [weak, failure] {
                if (auto d = weak.lock())
                    if (auto delegate = d->takeDelegate(true))
                        delegate->downloadDidFailWithError(*d, failure);
            },
            false, {kDefaultRunLoopMode});
        return download;
    }
    auto client = std::make_shared<Client>();
    client->download = download;
    client->file = *file;
    download->client_ = client;
    download->transfer_ =
        HttpTransfer::start(HttpExchange::fromRequest(request), client, MainLoop::current().shared_from_this());
    return download;
}

UrlDownload::~UrlDownload() {
    // self_ is given up only where finished_ gets set, so for a started download this normally
    // returns at once.
    cancel();
}

// The delegate for one call; the last call also lets the download go.
std::shared_ptr<UrlDownloadDelegate> UrlDownload::takeDelegate(bool last) {
    std::shared_ptr<UrlDownloadDelegate> delegate;
    std::shared_ptr<UrlDownload> self;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_)
            return nullptr;
        delegate = delegate_;
        if (last) {
            finished_ = true;
            delegate_.reset();
            // Moved out under the lock but released after it, since dropping the last reference
            // here would destroy the mutex while it is held.
            self = std::move(self_);
        }
    }
    if (self)
        MainLoop::deferRelease(std::move(self));
    return delegate;
}

// Does nothing after the final report, so a finished file stays. If the transfer has ended but its
// report is still queued, finished_ is not yet set and the complete file is deleted too.
void UrlDownload::cancel() {
    std::shared_ptr<HttpTransfer> transfer;
    std::shared_ptr<Client> client;
    std::shared_ptr<UrlDownload> self;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (finished_)
            return;
        finished_ = true;
        delegate_.reset();
        transfer = transfer_;
        client = client_;
        self = std::move(self_);
    }
    if (transfer)
        transfer->cancel(); // after this the transfer thread no longer touches the file
    if (client)
        client->removeFile();
    if (self)
        MainLoop::deferRelease(std::move(self));
}

} // namespace mac
