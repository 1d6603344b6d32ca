#pragma once
// One HTTP request sent and waited for on the calling thread: the platform's asynchronous URL
// connection, driven by turning the thread's run loop in slices of 0.1 s until the transfer ends, the
// deadline passes or the cancel source says stop. Success means only that the transfer finished: the
// status code is not looked at, so an error page is a successful send whose body the caller reads.
//
// One object serves one send; every caller makes a fresh one.

#include "mac/Error.h"
#include "mac/url/UrlConnection.h"
#include "mac/url/UrlRequest.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class HTTPRequest : public mac::UrlConnectionDelegate, public std::enable_shared_from_this<HTTPRequest> {
public:
    static constexpr std::uint64_t kSliceMs = 100;

    static std::shared_ptr<HTTPRequest> request();

    void setURL(const std::string& url) { requestURL_ = url; }
    void setPost(bool post) { post_ = post; }
    void setAllowRedirect(bool allow) { allowRedirect_ = allow; }
    void setRequestData(const mac::Data& data) { dataRequest_ = data; }
    void setTimeout(double seconds) { timeoutSeconds_ = seconds; }
    // At most this many bytes of the answer are kept (0: no limit); a longer answer is cut there and the
    // send fails.
    void setMaxResponseBytes(std::size_t bytes) { maxResponseBytes_ = bytes; }

    // A source whose cancel() answers whether to give up; it is asked on the sending thread after
    // every slice. An object without cancel() is refused (false) and the earlier source stays.
    template <class Source> bool setCancelSource(const std::shared_ptr<Source>& source) {
        if constexpr (requires(Source & s) {
                          { s.cancel() } -> std::convertible_to<bool>;
                      }) {
            if (!source)
                return false;
            cancelSource_ = source;
            cancelQuestion_ = [raw = source.get()] { return static_cast<bool>(raw->cancel()); };
            return true;
        } else {
            return false;
        }
    }

    // True exactly when the transfer finished loading.
    bool send();
    // The bytes received, or none when no byte arrived.
    const std::optional<mac::Data>& response() const { return dataResponse_; }

    std::optional<mac::UrlRequest> connectionWillSendRequest(mac::UrlConnection& connection,
                                                             const mac::UrlRequest& request,
                                                             const mac::UrlResponse* redirectResponse) override;
    void connectionDidReceiveData(mac::UrlConnection& connection, const mac::Data& data) override;
    void connectionDidFailWithError(mac::UrlConnection& connection, const mac::ErrorRef& error) override;
    void connectionDidFinishLoading(mac::UrlConnection& connection) override;

private:
    HTTPRequest() = default;
    mac::UrlRequest makeRequest(const std::string& url) const;

    bool post_ = false;
    bool allowRedirect_ = true;
    std::string requestURL_;
    std::optional<mac::Data> dataRequest_;
    bool completed_ = false;
    bool succeeded_ = false;
    double timeoutSeconds_ = 0.0;
    std::size_t maxResponseBytes_ = 0;
    std::shared_ptr<void> cancelSource_;
    std::function<bool()> cancelQuestion_;
    std::optional<mac::Data> dataResponse_;
};
