// The firmware upgrade-check query: the maker's redirect service answers a router's model and
// versions with a redirect to the firmware page when there is newer firmware. The request goes
// through the HTTP gate; redirects are followed here, each target checked by the gate like the first,
// at most kDunmarUrlMaxRedirects of them, and the whole query ends within the time-out setting.

#include "engine/FirmwareFiles.h"

#include "mac/Clock.h"
#include "mac/url/HttpTransfer.h"
#include "platform/codec/UrlEncode.h"
#include "platform/log/TeskLog.h"
#include "services/ServiceHosts.h"
#include "text/Utf8.h"

#include <curl/curl.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The first place holder replaced by the value.
void replaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
}

// libcurl's code for a failed transfer, as the log lines report it.
int curlCodeOf(mac::HttpFailure kind) {
    switch (kind) {
    case mac::HttpFailure::BadURL:
        return CURLE_URL_MALFORMAT;
    case mac::HttpFailure::UnsupportedURL:
        return CURLE_UNSUPPORTED_PROTOCOL;
    case mac::HttpFailure::Refused:
    case mac::HttpFailure::CannotConnect:
        return CURLE_COULDNT_CONNECT;
    case mac::HttpFailure::TimedOut:
        return CURLE_OPERATION_TIMEDOUT;
    case mac::HttpFailure::TooManyRedirects:
        return CURLE_TOO_MANY_REDIRECTS;
    case mac::HttpFailure::SecureConnection:
        return CURLE_SSL_CONNECT_ERROR;
    case mac::HttpFailure::UntrustedCertificate:
        return CURLE_PEER_FAILED_VERIFICATION;
    case mac::HttpFailure::WriteFailed:
        return CURLE_WRITE_ERROR;
    case mac::HttpFailure::BadResponse:
        return CURLE_WEIRD_SERVER_REPLY;
    default:
        return CURLE_RECV_ERROR;
    }
}

// Follows the redirects and keeps the URL that answered last; the body is refused, which ends the
// transfer as soon as the last answer's body begins.
struct UpgradeCheckClient : mac::HttpTransferClient {
    std::mutex lock;
    std::condition_variable finished;
    mac::ClockAlarm wake{finished};
    std::thread::id caller = std::this_thread::get_id();
    bool done = false;
    int redirects = 0;
    int code = CURLE_OK;
    std::string effectiveURL;

    std::optional<mac::HttpExchange> transferReceivedHead(mac::HttpTransfer& transfer,
                                                          const mac::HttpResponseHead& head) override {
        if (mac::isRedirectStatus(head.statusCode)) {
            if (std::optional<std::string> target = mac::redirectTarget(head)) {
                std::lock_guard<std::mutex> g(lock);
                if (redirects >= kDunmarUrlMaxRedirects) {
                    code = CURLE_TOO_MANY_REDIRECTS;
                    return std::nullopt;
                }
                ++redirects;
                return mac::redirectedExchange(transfer.currentExchange(), head, *target);
            }
        }
        std::lock_guard<std::mutex> g(lock);
        effectiveURL = head.url;
        return std::nullopt;
    }
    bool transferReceivedData(mac::HttpTransfer&, const char*, std::size_t) override { return false; }
    void transferFinished(mac::HttpTransfer&, const mac::HttpTransferError* error) override {
        std::lock_guard<std::mutex> g(lock);
        if (error && code == CURLE_OK)
            code = curlCodeOf(error->kind);
        done = true;
        if (mac::Clock::mode() == mac::ClockMode::Virtual)
            wake.armFor(caller, mac::Clock::monotonicMs());
        finished.notify_all();
    }
};

} // namespace

void GetDunmarUrl(const char* model, const char* modelVersion, const char* firmwareVersion, std::wstring* url) {
    if (!url)
        return;
    url->clear();
    std::string requestURL = kDunmarUrlTemplate;
    std::string host, encoded;
    GetRedirectHostNameUTF8(&host);
    replaceFirst(requestURL, "{redirdomain}", host);
    UrlEncode(model, encoded);
    replaceFirst(requestURL, "{model}", encoded);
    UrlEncode(modelVersion, encoded);
    replaceFirst(requestURL, "{modelversion}", encoded);
    UrlEncode(firmwareVersion, encoded);
    replaceFirst(requestURL, "{fwversion}", encoded);
    const std::wstring shownURL = text::utf8ToWide(requestURL);

    if (std::optional<mac::HttpTransferError> refused = mac::gateRefusal(requestURL);
        refused && (refused->kind == mac::HttpFailure::BadURL || refused->kind == mac::HttpFailure::UnsupportedURL)) {
        TeskLogW(kTeskLogError,
                 L"GetDunmarUrl : curl_easy_setopt failed to set CURLOPT_URL for url (%ls). Result = %d.\r\n",
                 shownURL.c_str(), curlCodeOf(refused->kind));
        return;
    }

    const std::uint64_t limitMs = static_cast<std::uint64_t>(kDunmarUrlTimeoutSecondsSetting) * 1000;
    mac::HttpExchange exchange;
    exchange.url = requestURL;
    exchange.idleTimeoutMs = limitMs;
    auto client = std::make_shared<UpgradeCheckClient>();
    const std::uint64_t deadline = mac::Clock::monotonicMs() + limitMs;
    std::shared_ptr<mac::HttpTransfer> transfer = mac::HttpTransfer::start(exchange, client, nullptr);
    bool done = false;
    {
        // The caller sleeps towards the deadline: the clock stays where it is while a server answers
        // and runs to the deadline when one stalls.
        std::unique_lock<std::mutex> lk(client->lock);
        done = mac::Clock::waitUntilDeadline(
            lk, client->finished, deadline, [&] { return client->done; }, mac::ClockWait::Sleep, &client->wake);
    }
    transfer->cancel();
    client->wake.disarm();

    std::lock_guard<std::mutex> g(client->lock);
    int code = done ? client->code : CURLE_OPERATION_TIMEDOUT;
    if (code == CURLE_OK && client->effectiveURL.empty())
        code = CURLE_GOT_NOTHING;
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR) {
        TeskLogW(kTeskLogError, L"GetDunmarUrl : curl_easy_perform failed for url (%ls). Result = %d.\r\n",
                 shownURL.c_str(), code);
        return;
    }
    if (!client->effectiveURL.empty() && client->effectiveURL != requestURL) {
        *url = text::utf8ToWide(client->effectiveURL);
        TeskLogW(kTeskLogInfo, L"GetDunmarUrl : Dunmar url found - (%ls).\r\n", url->c_str());
    } else {
        TeskLogW(kTeskLogInfo, L"GetDunmarUrl : no Dunmar url found.\r\n");
    }
}
