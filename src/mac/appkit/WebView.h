#pragma once
// The embedded web view (WebView stand-in), headless: what it was asked to show and what it loaded. Every
// address goes through WebNavigationPolicy first, with the view's web folder: a refused one is journalled and
// loads nothing, so no connection is made for it. A display backend shows the page (setPeer) and decides each
// of its requests the same way; headless, loading is a record.

#include <functional>
#include <string>

#include "mac/WebNavigationPolicy.h"
#include "mac/appkit/View.h"

namespace mac {

class WebView : public View {
public:
    explicit WebView(Rect frame = kZeroRect) : View(frame) {}

    // [[webView mainFrame] loadRequest:] of the URL, when the policy allows it; answers whether it did.
    bool loadURL(const std::string& url);
    // The folder (Mac path) whose files the view may show; empty (the default): none.
    const std::string& webFolder() const { return webFolder_; }
    void setWebFolder(std::string macPath) { webFolder_ = std::move(macPath); }
    // The URL the engine was last given (a web-folder URL for a file); empty before any load.
    const std::string& mainFrameURL() const { return mainFrameURL_; }
    // The destination of the last load (for a destination the gate maps: its loopback endpoint).
    const WebNavigation& lastNavigation() const { return lastNavigation_; }

    bool maintainsBackForwardList() const { return maintainsBackForwardList_; }
    void setMaintainsBackForwardList(bool maintains);
    const std::string& applicationNameForUserAgent() const { return applicationName_; }
    void setApplicationNameForUserAgent(std::string name);

    // The display backend's side: told of every allowed load and of changed settings. Null: headless.
    struct Peer {
        std::function<void(const WebNavigation&)> load;
        std::function<void()> settingsChanged;
    };
    void setPeer(Peer peer) { peer_ = std::move(peer); }

private:
    std::string webFolder_;
    std::string mainFrameURL_;
    WebNavigation lastNavigation_;
    bool maintainsBackForwardList_ = true;
    std::string applicationName_;
    Peer peer_;
};

} // namespace mac
