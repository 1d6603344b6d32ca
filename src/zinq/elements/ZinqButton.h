#pragma once
// The markup element "Button": a push button drawn from one strip of five faces side by side (normal, hover,
// pushed, disabled, default), showing its text as a centred title or its one markup child as its content. A
// click opens a Target that begins with "http:" or "https:", else it is a control hit for the host; a truly
// disabled button ignores clicks. With IsDefaultButton true, Return and Enter click it (not their repeats); Escape
// clicks the button whose KnownButton the window's root names as its "EscapeKeyAction" (a wizard's Cancel), or
// whose Id it names when the button has no KnownButton (a sheet's Continue or Close), the default button too.
//
// Its content view is a JovControlView (the element is its event target; it performs the click after a release
// inside, for the key equivalent, or for a space while the button has the focus) holding the face's children in a
// plain view that fills it and, over them, a borderless JovButton that is the keyboard-focus target (and draws the
// focus ring above the face). The children it builds: an "Image" for the face (nine-grid, always covering the
// whole control), a vertical panel with the "Text" title and a vertical panel for the markup child.
//
// The strip is read and split once (an id the host does not know, an unreadable picture or a width that is not a
// multiple of 5 draws no face and is tried again at the next redraw); a fifth of its width and its height raise
// MinWidth and MinHeight. m_state: 0 normal, 2 hover, the bit 16 the pushed flag.

#include <array>
#include <memory>
#include <mutex>

#include "mac/appkit/Image.h"
#include "zinq/elements/ZinqStackingPanels.h"
#include "zinq/host/ZinqEventTarget.h"

namespace mac {
class Control;
} // namespace mac

class JovButton;
class JovControlView;
class ZinqAnimatedImage;
class ZinqImage;
class ZinqText;

class ZinqButton : public ZinqOverlapPanel, public ZinqEventTarget {
public:
    static constexpr int kHoverState = 2;
    static constexpr int kPushedFlag = 0x10;

    static std::shared_ptr<ZinqDefaults> elementDefaults();

    std::string elementName() const override { return "Button"; }
    unsigned maxChildren() const override { return 3; }
    std::optional<ZinqViewClass> viewClass() const override;
    std::shared_ptr<mac::View> innerContentView() const override;
    std::shared_ptr<mac::View> focusProxy() override;
    bool isFocusable() override { return !isTrueDisabled(); }

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    void arrangeChildrenInRect(mac::Rect rect) override;
    bool handlePropertyChanged(std::string_view name) override;

    // The click.
    void controlAction(mac::Control& sender);
    // The key that clicks it: Return for the default button, Escape for the escape key's action, else none.
    std::string keyEquivalent();
    // The window's root names this button as the escape key's action: by its KnownButton, else by its Id. Escape
    // clicks it, the default button too.
    bool isEscapeKeyAction();
    // The face and the title for the state.
    void redraw();
    // Loads and splits the strip once; whether the five faces are there.
    bool ensureBackgroundLoaded();
    bool parseStatesFromImage(const mac::Image& image);

    // Mouse state, from both views.
    void mouseDown(const mac::Event& event) override;
    void mouseUp(const mac::Event& event) override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;
    bool targetIsFocusable() override { return isFocusable(); }
    bool targetIsFocused() override { return isFocused(); }
    bool targetBecomeFirstResponder() override { return becomeFirstResponder(); }
    bool targetResignFirstResponder() override { return resignFirstResponder(); }

    int state() const { return m_state; }
    // The face the background element shows now; null when none is.
    std::shared_ptr<ZinqAnimatedImage> shownFace() const;
    const std::shared_ptr<ZinqAnimatedImage>& face(int index) const { return m_faces[static_cast<std::size_t>(index)]; }
    const std::shared_ptr<ZinqImage>& backgroundElement() const { return m_bgImage; }
    const std::shared_ptr<ZinqText>& titleElement() const { return m_txt; }
    const std::shared_ptr<ZinqElement>& contentChild() const { return m_child; }
    std::shared_ptr<JovControlView> controlView() const;
    const std::shared_ptr<JovButton>& focusButton() const { return m_button; }

private:
    // The faces by frame: normal, hover, pushed, disabled, default.
    std::array<std::shared_ptr<ZinqAnimatedImage>, 5> m_faces;
    std::optional<mac::Image> m_sourceImage;
    bool m_fParsedImage = false;
    std::mutex m_parserLock;
    int m_state = 0;
    std::shared_ptr<ZinqImage> m_bgImage;
    std::shared_ptr<ZinqElement> m_child;
    std::shared_ptr<ZinqVerticalPanel> m_childView;
    std::shared_ptr<ZinqVerticalPanel> m_txtView;
    std::shared_ptr<ZinqText> m_txt;
    std::shared_ptr<JovButton> m_button;
    // The view that holds the children's views, under the focus button.
    std::shared_ptr<mac::View> m_faceHolder;
};
