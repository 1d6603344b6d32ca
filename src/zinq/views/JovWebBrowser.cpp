#include "zinq/views/JovWebBrowser.h"

#include <algorithm>

#include "mac/HttpGate.h"
#include "mac/SystemLog.h"
#include "mac/UrlParts.h"
#include "mac/WebNavigationPolicy.h"
#include "text/Hex.h"
#include "zinq/views/ZinqViewHelper.h"

namespace {

// A file address whose path steps up a folder ("/../", also percent-encoded): refused whatever folder it would
// end in. The URL parser would resolve the steps away, so the text itself is read.
bool hasParentFolderStep(const std::string& url) {
    const std::optional<mac::UrlParts> parts = mac::parseUrl(url);
    if (!parts || parts->scheme != "file")
        return false;
    std::string path;
    for (std::size_t i = 0; i < url.size() && url[i] != '?' && url[i] != '#'; ++i) {
        if (url[i] == '%' && i + 2 < url.size() && text::hexDigitValue(url[i + 1]) >= 0 &&
            text::hexDigitValue(url[i + 2]) >= 0) {
            path += static_cast<char>(text::hexDigitValue(url[i + 1]) * 16 + text::hexDigitValue(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path.find("/../") != std::string::npos || path.ends_with("/..");
}

} // namespace

JovWebBrowser::JovWebBrowser(mac::Rect frame) : mac::WebView(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovWebBrowser::~JovWebBrowser() {
    helper_->viewWillBeDestroyed();
}

bool JovWebBrowser::goToURL(const std::optional<std::string>& url) {
    if (!url || url->empty() || url == lastURLRequest_)
        return false;
    // The address counts as given even when refused, so the refusal is not repeated at every layout.
    lastURLRequest_ = url;
    if (hasParentFolderStep(*url)) {
        mac::WebNavigationPolicy::journalRefusal(*url, "a file path with \"..\"");
        mac::SystemLog::log("WebBrowser: \"%@\" names a file by a path with \"..\"; nothing was loaded.",
                            mac::HttpGate::loggableURL(url->c_str()));
    } else if (!loadURL(*url)) {
        mac::SystemLog::log("WebBrowser: \"%@\" was refused by the web navigation policy; nothing was loaded.",
                            mac::HttpGate::loggableURL(url->c_str()));
    }
    return true;
}

void JovWebBrowser::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
}

void JovWebBrowser::resetCursorRects() {
    helper_->resetCursorRects();
}
