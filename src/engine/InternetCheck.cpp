/*
 * Fetches the check page over HTTP and judges from its body whether the Internet is reachable.
 * HasInternet makes one blocking request and wants both an answer and the marker text;
 * WaitForInternet hands that check to the repeat loop of the WAN steps. The shared record is read
 * only to notice a cancellation.
 */
#include "engine/InternetCheck.h"

#include "engine/EngineSettings.h"
#include "engine/WanSteps.h"
#include "platform/log/TeskLog.h"
#include "services/HTTPRequest.h"
#include "text/Utf8.h"

#include <string>
#include <string_view>

namespace {

// The body as text: empty when there is none or it is not UTF-8.
std::string bodyText(const std::optional<mac::Data>& body) {
    if (!body || body->empty())
        return {};
    const std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
    bool clean = false;
    // The conversion is run only for its verdict on the bytes; the wide text is dropped and the
    // original bytes are returned.
    text::utf8ToWide(bytes, &clean);
    if (!clean)
        return {};
    return std::string(bytes);
}

// At most limit bytes of the text, not ending inside a character.
std::string logPrefix(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    // Bytes of the form 10xxxxxx continue a character. With limit 256 and a two-byte character at
    // 255 and 256, text[256] is such a byte, so cut falls to 255 and the whole character is left
    // out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace

SetupResultCode HasInternet(VazavevAduroroShared* shared) {
    const std::string url = kInternetCheckURLSetting;
    TeskLog(kTeskLogInfo, "Checking for an internet connection to %@", url);
    std::shared_ptr<HTTPRequest> request = HTTPRequest::request();
    request->setURL(url);
    request->setTimeout(kInternetCheckTimeoutSeconds);
    request->setMaxResponseBytes(kInternetCheckMaxBodyBytes);
    const bool answered = request->send();
    // Asked after the blocking send, so a cancellation made during the request wins even over a
    // good answer.
    if (shared && IsCancelling(shared))
        return kSetupResultCancelled;
    const std::string content = bodyText(request->response());
    TeskLog(kTeskLogInfo, "internet check content %@", logPrefix(content, kInternetCheckLoggedBytes));
    // An answer alone is not enough: another page served in its place would lack the marker.
    const bool online = answered && content.find(kInternetCheckMarkerSetting) != std::string::npos;
    TeskLog(kTeskLogInfo, "internet check %@", online ? "SUCCEEDED" : "FAILED");
    return online ? 0 : kSetupResultNoEffect;
}

SetupResultCode WaitForInternet(VazavevAduroroShared* shared, std::uint32_t milliseconds) {
    return wansteps::RepeatWhileNo(shared, milliseconds, [&] { return HasInternet(shared); });
}
