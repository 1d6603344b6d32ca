#pragma once
// The view of a web browser element: the embedded web view with a helper. It loads an address only when it
// differs from the last one it was given, so a layout pass that hands it the same address again does not
// reload the page; no address at all (none, or an empty text) loads nothing and keeps the page shown. Where the
// web navigation policy refuses an address, nothing loads and the refusal is logged as well as journalled.

#include <memory>
#include <optional>
#include <string>

#include "mac/appkit/WebView.h"
#include "zinq/host/ZinqView.h"

class JovWebBrowser : public mac::WebView, public ZinqView {
public:
    explicit JovWebBrowser(mac::Rect frame = mac::kZeroRect);
    ~JovWebBrowser() override;

    // Answers whether the address was handed to the web view (allowed or not).
    bool goToURL(const std::optional<std::string>& url);
    const std::optional<std::string>& lastURLRequest() const { return lastURLRequest_; }

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
    std::optional<std::string> lastURLRequest_;
};
