#pragma once
// The markup element "HyperLink": a clickable text with an optional icon. A horizontal panel whose content view
// is a borderless JovButton (the element its event target) and whose children are its "Text" and, with an icon,
// two "Image" elements on either side of the text, the one on the far side collapsed. The text turns to
// HoverTextColor while the mouse is over the link and back to TextColor when it leaves. A click (a release inside
// the button, or a space or Return while it has the focus, Return before the window's default button) opens a Target
// beginning with "http:" or "https:", else it is a control hit; a hidden or disabled link ignores clicks, and a
// disabled one shows the arrow cursor.
//
// The icon (IconImageId) is loaded at the first view update and kept: an image exactly four times as wide as
// high is a strip of four states, of which the first is shown (HasIconStates then becomes true).

#include <memory>
#include <optional>

#include "mac/appkit/Image.h"
#include "zinq/elements/ZinqStackingPanels.h"
#include "zinq/host/ZinqEventTarget.h"

namespace mac {
class Control;
} // namespace mac

class JovButton;
class ZinqImage;
class ZinqText;

class ZinqHyperLink : public ZinqHorizontalPanel, public ZinqEventTarget {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();

    std::string elementName() const override { return "HyperLink"; }
    std::optional<std::string> embeddedTextEquivalent() const override { return "Text"; }
    std::optional<ZinqViewClass> viewClass() const override;
    std::shared_ptr<mac::View> focusProxy() override;
    bool isFocusable() override { return !isTrueDisabled(); }
    // A character element arrives as a "Text" child holding its text.
    int addChild(const Pointer& child) override;

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    void controlAction();

    void mouseDown(const mac::Event&) override {}
    void mouseUp(const mac::Event& event) override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;
    bool targetIsFocusable() override { return isFocusable(); }
    bool targetIsFocused() override { return isFocused(); }
    bool targetBecomeFirstResponder() override { return becomeFirstResponder(); }
    bool targetResignFirstResponder() override { return resignFirstResponder(); }

    bool ensureIconLoadedAndSet();
    bool ensureIconLoaded();
    bool ensureImageSet();
    // One quarter (index limited to 0-3) of a four-state strip.
    static std::optional<mac::Image> iconState(int index, const mac::Image& strip);

    const std::optional<mac::Image>& icon() const { return m_icon; }
    const std::shared_ptr<ZinqText>& textChild() const { return m_childText; }
    const std::shared_ptr<ZinqImage>& leftIcon() const { return m_childImageLeft; }
    const std::shared_ptr<ZinqImage>& rightIcon() const { return m_childImageRight; }
    std::shared_ptr<JovButton> button() const;

private:
    // The colour property's value written as the text child's own TextColor.
    void setTextColorFrom(std::string_view property);

    std::optional<mac::Image> m_icon;
    std::shared_ptr<ZinqText> m_childText;
    std::shared_ptr<ZinqImage> m_childImageLeft;
    std::shared_ptr<ZinqImage> m_childImageRight;
};
