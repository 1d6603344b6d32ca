/*
 * Passes each URL through the navigation policy and records and forwards only an allowed result;
 * settings are stored before the peer hears of them.
 */
#include "mac/appkit/WebView.h"

namespace mac {

bool WebView::loadURL(const std::string& url) {
    WebNavigation navigation = WebNavigationPolicy::decide(url, WebNavigationPolicy::Origin::Program, webFolder_);
    if (!navigation.allowed)
        return false;
    mainFrameURL_ = navigation.loadURL;
    // The URL is copied out first, because navigation's contents are unspecified after this move.
    lastNavigation_ = std::move(navigation);
    if (peer_.load)
        peer_.load(lastNavigation_);
    return true;
}

void WebView::setMaintainsBackForwardList(bool maintains) {
    maintainsBackForwardList_ = maintains;
    if (peer_.settingsChanged)
        peer_.settingsChanged();
}

void WebView::setApplicationNameForUserAgent(std::string name) {
    applicationName_ = std::move(name);
    if (peer_.settingsChanged)
        peer_.settingsChanged();
}

} // namespace mac
