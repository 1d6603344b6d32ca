#pragma once
// Shows a web page (Url) in an embedded web view that keeps no history and takes all the room it is offered.
// Every layout pass hands the view the address again; the view loads only a changed one. The user agent's
// application name comes from UserAgent; the files it may show are those of its host's web folder.

#include "zinq/element/ZinqBaseElement.h"

class ZinqWebBrowser : public ZinqBaseElement {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "WebBrowser"; }
    std::optional<ZinqViewClass> viewClass() const override;
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override { return maxSize; }
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
};
