#pragma once
// The roots of element trees. "Window" owns a window of its own instead of a view inside a parent: the window's
// content size follows its one child's measured size, its title and background colour come from the element,
// and the element, as the window's delegate, lets the host decide whether the title bar's close button closes
// it. "TeskWizard" and "TeskDialog" are overlap panels whose names mark the content root of a wizard page file
// and of a dialog file for the hosts that load them.

#include "mac/appkit/Window.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqStackingPanels.h"

class ZinqWindow : public ZinqBaseElement, public mac::WindowDelegate {
public:
    std::string elementName() const override { return "Window"; }
    bool isWindow() const override { return true; }
    unsigned maxChildren() const override { return 1; }

    // The window takes the background colour and the element as its delegate.
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    // The window takes the background colour and the title.
    void updateView(const std::shared_ptr<mac::View>& view) override;
    // A new background colour reaches the window at once.
    bool handlePropertyChanged(std::string_view name) override;
    // The first child's measured size; nothing without a child.
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;

    // The host decides; without a host the window stays open.
    bool windowShouldClose(mac::Window& window) override;

private:
    void applyBackgroundColor(mac::Window& window);
};

class ZinqTeskWizard : public ZinqOverlapPanel {
public:
    std::string elementName() const override { return "TeskWizard"; }
};

class ZinqTeskDialog : public ZinqOverlapPanel {
public:
    std::string elementName() const override { return "TeskDialog"; }
};
