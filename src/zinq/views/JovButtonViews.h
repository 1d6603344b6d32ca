#pragma once
// The views of the toolkit's push-button elements. Both hand every mouse event to their event target (an
// element) before their own handling and are decorated by a ZinqViewHelper.
//
// JovControlView: the bare control under a "Button": it keeps a rollover tracking rect over its visible part,
// holds the button's key equivalent and performs the click (its action, or the one it was last given) after a
// release inside it, for the key equivalent, or for a space while its target has the focus.
//
// JovButton: a borderless push button with its own press tracking: after a press it takes the window's next
// mouse-up, drag or key-down (Window::trackEvents) until the release; a release outside tells nobody; a key during
// the press beeps and restarts the press with that event. It is the view of a "HyperLink" and the focus target
// laid over a button's control view. Its own mouse-up goes on to the view under it, as the responder chain
// passes an event a view does not use.

#include <memory>
#include <string>

#include "mac/appkit/Button.h"
#include "mac/appkit/Control.h"
#include "zinq/host/ZinqEventTarget.h"
#include "zinq/host/ZinqInteractable.h"
#include "zinq/host/ZinqView.h"

// The one rollover tracking rect of a button view: it follows the view's visible rect and is made again only
// when that changed (a new rect does not know the pointer is inside, and would tell of an entry at every move).
class JovRolloverRect {
public:
    void reset(mac::View& view);
    void clear(mac::View& view);
    int tag() const { return tag_; }

private:
    int tag_ = 0;
    mac::Rect last_;
};

class JovControlView : public mac::Control, public ZinqView {
public:
    explicit JovControlView(mac::Rect frame = mac::kZeroRect);
    ~JovControlView() override;

    void drawRect(mac::Rect rect) override;
    bool isOpaque() const override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

    // The rollover rect follows the visible rect; it is made again only when that changed.
    void resetTrackingRect() { rollover_.reset(*this); }
    void clearTrackingRect() { rollover_.clear(*this); }
    int trackingNumber() const { return rollover_.tag(); }

    void mouseDown(const mac::Event& event) override;
    void mouseUp(const mac::Event& event) override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;

    // The action (target and action in one) given last is remembered: a click with none set uses it.
    void setControlAction(Action action);
    void forceMouseClick();

    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    // Escape clicks it too, whatever its key equivalent (a default button that is also the escape key's action).
    bool clicksForEscape() const { return clicksForEscape_; }
    void setClicksForEscape(bool clicks) { clicksForEscape_ = clicks; }
    bool performKeyEquivalent(const mac::Event& event) override;
    void keyDown(const mac::Event& event) override;
    // The key equivalent (not repeated; "\r" also answers Enter), Escape when it clicks for it (not repeated) or,
    // while the target has the focus, a space (repeats too): the click. Answers whether it clicked.
    bool handleKeyEvent(const mac::Event& event);

    void setEventTarget(std::weak_ptr<ZinqEventTarget> target) { eventTarget_ = std::move(target); }
    std::shared_ptr<ZinqEventTarget> eventTarget() const { return eventTarget_.lock(); }

    // Every subview (the face's holder, the focus button over it) fills the control view.
    void resizeSubviewsWithOldSize(mac::Size oldSize) override;

private:
    std::shared_ptr<ZinqViewHelper> helper_;
    std::weak_ptr<ZinqEventTarget> eventTarget_;
    Action actionOverride_;
    std::string keyEquivalent_;
    bool clicksForEscape_ = false;
    JovRolloverRect rollover_;
};

class JovButton : public mac::Button, public ZinqView, public ZinqInteractable {
public:
    explicit JovButton(mac::Rect frame = mac::kZeroRect);
    ~JovButton() override;

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

    // The rollover rect follows the visible rect, made again only when that changed.
    void resetTrackingRect() { rollover_.reset(*this); }
    void clearTrackingRect() { rollover_.clear(*this); }
    int trackingNumber() const { return rollover_.tag(); }

    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // A link's button: while it has the focus, Return and Enter click it as the space bar does (not their repeats),
    // before the window's default button.
    void setClicksForReturn(bool clicks) { clicksForReturn_ = clicks; }
    bool clicksForReturn() const { return clicksForReturn_; }
    bool takesReturnKey() override { return clicksForReturn_ && isEnabled(); }
    void keyDown(const mac::Event& event) override;

    // The tracking loop; see the file comment.
    void mouseDown(const mac::Event& event) override;
    void mouseDragged(const mac::Event&) override {}
    void mouseUp(const mac::Event& event) override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;
    bool isTrackingPress() const { return trackingPress_; }
    // A click anywhere inside is the button's: what it shows (a link's text and icon) is its face.
    std::shared_ptr<mac::View> hitTest(mac::Point point) override;

    void setEventTarget(std::weak_ptr<ZinqEventTarget> target) { eventTarget_ = std::move(target); }
    std::shared_ptr<ZinqEventTarget> eventTarget() const { return eventTarget_.lock(); }

private:
    // One event of the tracking loop; false ends it.
    bool trackPressEvent(const mac::Event& event);
    bool containsWindowPoint(mac::Point point) const;
    // The button's own handlers: a mouse-up it has no action for goes to the view under it.
    void ownMouseUp(const mac::Event& event);

    std::shared_ptr<ZinqViewHelper> helper_;
    std::weak_ptr<ZinqEventTarget> eventTarget_;
    JovRolloverRect rollover_;
    bool trackingPress_ = false;
    bool clicksForReturn_ = false;
};
