/*
 * Builds a button out of child elements and native views, then repaints it from a small mouse
 * state. initializeView wires the click to controlAction, moves the markup child into a panel and
 * stacks the focus button over the face. From then on the mouse handlers, updateView and changes
 * to the face's properties go through redraw, which gets the strip from ensureBackgroundLoaded and
 * picks one of m_faces. m_parserLock covers reading and splitting the strip; it is not recursive,
 * so no method may hold it while calling another that takes it. m_bgImage, m_button and
 * m_faceHolder are null until initializeView has run.
 */
#include "zinq/elements/ZinqButton.h"

#include "mac/Workspace.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/Window.h"
#include "zinq/elements/ZinqBuiltChild.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/util/ZinqFiles.h"
#include "zinq/views/JovButtonViews.h"
#include "zinq/views/ZinqAnimatedImage.h"
#include "zinq/views/ZinqViewHelper.h"

namespace {

enum ButtonFace { kNormalFace = 0, kHoverFace = 1, kPushedFace = 2, kDisabledFace = 3, kDefaultFace = 4 };

bool isWebAddress(const std::string& target) {
    return target.starts_with("http:") || target.starts_with("https:");
}

// Half-open on both axes: in a rect from x 0 to 82, x 81.9 is inside and x 82 is not, so two
// buttons that share an edge never both contain a point on it.
bool buttonRectContains(mac::Rect rect, mac::Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

} // namespace

std::shared_ptr<ZinqDefaults> ZinqButton::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"Default", ZinqPropertyName::Cursor},
        {"false", ZinqPropertyName::WordWrap},
        {"3", ZinqPropertyName::FocusRectInset},
        {"false", ZinqPropertyName::HideFocusRect},
        {"82", ZinqPropertyName::MinWidth},
        {"button.png", ZinqPropertyName::BackgroundImageId},
        {"false", ZinqPropertyName::HideBackground},
        {"Left", ZinqPropertyName::HorizontalAlignment},
        {"Center", ZinqPropertyName::VerticalAlignment},
    });
    defaults->addBaseDefaults(ZinqOverlapPanel::elementDefaults());
    return defaults;
}

std::optional<ZinqViewClass> ZinqButton::viewClass() const {
    return ZinqViewClass{"JovControlView", [](mac::Rect frame) { return std::make_shared<JovControlView>(frame); }};
}

// Null when there is no outer view yet or it is of another class, so callers test the result
// before using it.
std::shared_ptr<JovControlView> ZinqButton::controlView() const {
    return std::dynamic_pointer_cast<JovControlView>(outerContentView());
}

// Falls back to the control view while the holder does not exist, which is the case until near the
// end of initializeView.
std::shared_ptr<mac::View> ZinqButton::innerContentView() const {
    return m_faceHolder ? m_faceHolder : outerContentView();
}

std::shared_ptr<mac::View> ZinqButton::focusProxy() {
    return m_button;
}

// The order matters: the markup child is taken out before the built children go in, the paddings
// are copied before they are cleared, and the focus button is added after the holder so that it
// lies on top.
void ZinqButton::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqOverlapPanel::initializeView(view);
    const auto control = std::dynamic_pointer_cast<JovControlView>(view);
    const auto self = std::static_pointer_cast<ZinqButton>(shared_from_this());
    if (control) {
        control->setEventTarget(self);
        if (const std::shared_ptr<mac::Window> window = control->window())
            window->setAcceptsMouseMovedEvents(true);
        control->setEnabled(true);
        // The action holds the element weakly, so a view that outlives its element does not keep
        // it alive; a click that arrives then does nothing. During a click the locked pointer
        // keeps the element alive until controlAction returns, even if the host lets go of it
        // meanwhile.
        std::weak_ptr<ZinqButton> weakSelf = self;
        control->setControlAction([weakSelf](mac::Control& sender) {
            if (const std::shared_ptr<ZinqButton> button = weakSelf.lock())
                button->controlAction(sender);
        });
    }

    // The markup children: one becomes the content; more than one are all dropped.
    const std::vector<Pointer> markupChildren = children();
    // After a drop m_child stays null, so the button shows its text title as if it had no markup
    // child. Emptying the list also leaves room for the three built children that maxChildren
    // allows.
    if (markupChildren.size() >= 2) {
        removeAllChildren();
    } else if (markupChildren.size() == 1) {
        // The member takes its reference before removeChild, so the child stays alive until
        // m_childView adopts it below.
        m_child = markupChildren.front();
        removeChild(m_child);
    }

    const std::shared_ptr<ZinqHost> owner = host();
    m_bgImage = zinqBuildChild<ZinqImage>(owner, "Image");
    m_txt = zinqBuildChild<ZinqText>(owner, "Text");
    m_txtView = zinqBuildChild<ZinqVerticalPanel>(owner, "VerticalPanel");
    m_childView = zinqBuildChild<ZinqVerticalPanel>(owner, "VerticalPanel");

    m_bgImage->setValueForProperty("NineGrid", ZinqPropertyName::HorizontalStretchMode);
    m_bgImage->setValueForProperty("NineGrid", ZinqPropertyName::VerticalStretchMode);
    m_bgImage->setValueForProperty(boolValueForProperty(ZinqPropertyName::HideBackground) ? "false" : "true",
                                   ZinqPropertyName::Visible);
    m_txt->setValueForProperty(text(), ZinqPropertyName::Text);

    constexpr std::string_view kInnerPaddings[] = {
        ZinqPropertyName::InnerPaddingTop, ZinqPropertyName::InnerPaddingBottom, ZinqPropertyName::InnerPaddingLeft,
        ZinqPropertyName::InnerPaddingRight};
    m_txtView->setValueForProperty("true", ZinqPropertyName::FillVertical);
    m_txtView->setValueForProperty("true", ZinqPropertyName::FillHorizontal);
    m_txtView->setValueForProperty("Center", ZinqPropertyName::HorizontalAlignment);
    m_txtView->setValueForProperty("Center", ZinqPropertyName::VerticalAlignment);
    // Both panels take over the button's inner paddings, since either may be the visible one.
    // Without this the padding would be lost when the button's own values are cleared below.
    for (std::string_view name : kInnerPaddings) {
        m_txtView->setValueForProperty(std::to_string(intValueForProperty(name)), name);
        m_childView->setValueForProperty(std::to_string(intValueForProperty(name)), name);
    }
    m_txtView->addChild(m_txt);
    m_childView->setValueForProperty("true", ZinqPropertyName::FillVertical);
    m_childView->setValueForProperty("true", ZinqPropertyName::FillHorizontal);
    // The markup child follows the button's own alignment, by default Left and Center, while the
    // text title above is centred whatever the button says.
    m_childView->setValueForProperty(stringValueForEnumProperty(ZinqPropertyName::HorizontalAlignment),
                                     ZinqPropertyName::HorizontalAlignment);
    m_childView->setValueForProperty(stringValueForEnumProperty(ZinqPropertyName::VerticalAlignment),
                                     ZinqPropertyName::VerticalAlignment);
    // Cleared only after the copies above: left in place, the padding would count twice, once in
    // the button and once in the panel.
    for (std::string_view name : kInnerPaddings)
        setValueForProperty("0", name);

    // The face is added first, so it comes before the title and the content in the child order.
    addChild(m_bgImage);
    addChild(m_txtView);
    addChild(m_childView);
    if (m_child) {
        m_childView->addChild(m_child);
        m_txtView->setValueForProperty("false", ZinqPropertyName::Visible);
    } else {
        m_txtView->setValueForProperty("true", ZinqPropertyName::Visible);
    }

    // The children's views go into a holder under the focus button, which lies over the whole control.
    const mac::Rect whole{{}, view->frame().size};
    m_faceHolder = std::make_shared<mac::View>(whole);
    view->addSubview(m_faceHolder);
    m_button = std::make_shared<JovButton>(whole);
    m_button->setButtonType(mac::ButtonType::MomentaryPushIn);
    m_button->setBezelStyle(6);
    m_button->setBordered(false);
    m_button->setEventTarget(self);
    m_button->setTitle(" ");
    view->addSubview(m_button);
}

// Runs again whenever the view is refreshed, so what initializeView wired is checked and put back
// only where it is missing or points elsewhere.
void ZinqButton::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqOverlapPanel::updateView(view);
    const auto control = std::dynamic_pointer_cast<JovControlView>(view);
    if (!std::dynamic_pointer_cast<mac::Control>(view))
        ZINQ_ASSERTION_FAILURE("ZinqButton", "updateView:", "[control isKindOfClass:[NSControl class]]");
    const auto self = std::static_pointer_cast<ZinqButton>(shared_from_this());
    if (control) {
        control->setEnabled(!isTrueDisabled());
        // A view built before its tree was in a window asks the window once it is in one.
        if (const std::shared_ptr<mac::Window> window = control->window(); window && !window->acceptsMouseMovedEvents())
            window->setAcceptsMouseMovedEvents(true);
        if (control->eventTarget() != self)
            control->setEventTarget(self);
        if (!control->action()) {
            std::weak_ptr<ZinqButton> weakSelf = self;
            control->setControlAction([weakSelf](mac::Control& sender) {
                if (const std::shared_ptr<ZinqButton> button = weakSelf.lock())
                    button->controlAction(sender);
            });
        }
    }
    // Before the key setup because it may load the strip and raise the minimum sizes; it does
    // nothing while m_bgImage is null.
    redraw();
    if (control) {
        control->setKeyEquivalent(keyEquivalent());
        // The default button may be the escape key's action too (a prompt's Continue): it answers both keys.
        control->setClicksForEscape(isEscapeKeyAction());
        // A missing value, or one that is not a cursor, clears the mouse-over cursor instead of
        // leaving the last one in place.
        const std::optional<ZinqPropertyValue> cursor = valueForProperty(ZinqPropertyName::Cursor);
        control->viewHelper()->setMouseOverCursor(cursor && cursor->isCursor() ? std::optional(cursor->cursor())
                                                                               : std::nullopt);
    }
}

// The base class places all the children first, and then the face alone gets a larger frame. The
// order must stay, or the base's layout would overwrite the face's frame.
void ZinqButton::arrangeChildrenInRect(mac::Rect rect) {
    ZinqOverlapPanel::arrangeChildrenInRect(rect);
    // The face covers the whole control, padding included.
    if (m_bgImage)
        m_bgImage->setElementFrame(mac::Rect{{}, borderRect().size});
}

// The base class hears of each change first. The names handled here report true whatever the base
// answered, and for other names its answer is passed on.
bool ZinqButton::handlePropertyChanged(std::string_view name) {
    const bool answer = ZinqOverlapPanel::handlePropertyChanged(name);
    if (name == ZinqPropertyName::Disabled) {
        if (const std::shared_ptr<JovControlView> control = controlView())
            control->setEnabled(!isTrueDisabled());
        redraw();
        return true;
    }
    if (name == ZinqPropertyName::BackgroundImageId) {
        // The lock ends with this block, before redraw below: redraw reaches
        // ensureBackgroundLoaded, which takes the same mutex and would otherwise block forever.
        // Clearing the flag together with the faces is what makes that redraw read the new
        // picture.
        const std::lock_guard<std::mutex> lock(m_parserLock);
        m_sourceImage.reset();
        m_faces = {};
        m_fParsedImage = false;
    }
    if (name == ZinqPropertyName::BackgroundImageId || name == ZinqPropertyName::HideBackground) {
        redraw();
        return true;
    }
    return answer;
}

// Return wins when the button is both the default and the escape action; updateView then adds
// Escape through setClicksForEscape, so neither key is lost.
std::string ZinqButton::keyEquivalent() {
    if (boolValueForProperty(ZinqPropertyName::IsDefaultButton))
        return "\r";
    return isEscapeKeyAction() ? std::string(1, mac::kEscapeCharacter) : std::string();
}

bool ZinqButton::isEscapeKeyAction() {
    // A sheet's buttons name themselves by their Id: a KnownButton would close the sheet before its host heard.
    std::string known = stringValueForProperty("KnownButton");
    if (known.empty())
        known = elementId();
    // Without this test a button with no name would match a root whose EscapeKeyAction is empty,
    // and would answer Escape by accident.
    if (known.empty())
        return false;
    // Climbs until an element has no parent. A button outside a tree is its own root, so it
    // compares against its own EscapeKeyAction.
    std::shared_ptr<ZinqElement> root = shared_from_this();
    while (const std::shared_ptr<ZinqElement> up = root->parent())
        root = up;
    return root->stringValueForProperty("EscapeKeyAction") == known;
}

// The disabled test is repeated here, so a click that arrives by key or from code is ignored too.
// A web target is opened without telling the host; with neither a web target nor a host, the click
// only resets the mouse state.
void ZinqButton::controlAction(mac::Control&) {
    if (isTrueDisabled())
        return;
    const std::string target = stringValueForProperty(ZinqPropertyName::Target);
    if (isWebAddress(target)) {
        mac::Workspace::openURL(target);
    } else if (const std::shared_ptr<ZinqHost> owner = host()) {
        owner->controlHit(shared_from_this());
    }
    m_state = 0;
}

// Returns at once when the strip is already split, so redraw can call it each time. On failure
// m_fParsedImage stays false.
bool ZinqButton::ensureBackgroundLoaded() {
    if (m_fParsedImage)
        return true;
    std::optional<mac::Image> image;
    {
        // The inner scope ends the lock before parseStatesFromImage, which locks the same mutex
        // itself.
        const std::lock_guard<std::mutex> lock(m_parserLock);
        const std::string id = stringValueForProperty(ZinqPropertyName::BackgroundImageId);
        const std::shared_ptr<ZinqHost> owner = host();
        if (!id.empty() && owner) {
            const std::optional<std::string> location = ZinqImage::locationOfImageId(*owner, id);
            const std::optional<std::filesystem::path> path = location ? zinq::hostPathOf(*location) : std::nullopt;
            image = path ? mac::Image::imageWithContentsOfFile(*path) : std::nullopt;
            // The strip must split into five whole-point frames: a width of 410 gives frames of
            // 82, while 412 leaves a remainder of 2 and is refused.
            if (image && static_cast<int>(image->size().width) % 5 != 0)
                image.reset();
        }
    }
    if (!image)
        return false;
    m_fParsedImage = parseStatesFromImage(*image);
    if (m_fParsedImage) {
        m_sourceImage = image;
        // The minimum sizes are only raised: a 410-wide strip gives 82, which does not exceed the
        // default MinWidth of 82, while a 500-wide one raises it to 100. A narrower strip set
        // later does not lower it again. The flag is already true here, so a redraw set off by
        // these changes does not load the strip a second time.
        const int fifth = static_cast<int>(image->size().width) / 5;
        if (fifth > intValueForProperty(ZinqPropertyName::MinWidth))
            setValueForProperty(std::to_string(fifth), ZinqPropertyName::MinWidth);
        const int height = static_cast<int>(image->size().height);
        if (image->size().height > static_cast<float>(intValueForProperty(ZinqPropertyName::MinHeight)))
            setValueForProperty(std::to_string(height), ZinqPropertyName::MinHeight);
    }
    return m_fParsedImage;
}

// Succeeds only if all five frames could be cut. After a failure some entries of m_faces may be
// filled, but the caller keeps its flag false and redraw hides the face instead of using them.
bool ZinqButton::parseStatesFromImage(const mac::Image& image) {
    const std::lock_guard<std::mutex> lock(m_parserLock);
    m_faces = {};
    const std::optional<mac::Image> bitmap = image.bitmapCopy();
    if (!bitmap)
        return false;
    const float width = bitmap->size().width / 5, height = bitmap->size().height;
    bool all = true;
    for (int i = 0; i < 5; ++i) {
        // The left edge is cut to a whole number; for a 410-wide strip the frames start at 0, 82,
        // 164, 246 and 328.
        const float x = static_cast<float>(static_cast<int>(static_cast<float>(i) * width));
        std::optional<mac::Image> frame = bitmap->subImage(mac::Rect::make(x, 0, width, height));
        if (frame)
            m_faces[static_cast<std::size_t>(i)] = ZinqAnimatedImage::animatedImageWithImage(std::move(frame), 1);
        all = all && m_faces[static_cast<std::size_t>(i)];
    }
    return all;
}

std::shared_ptr<ZinqAnimatedImage> ZinqButton::shownFace() const {
    if (!m_bgImage || !m_bgImage->boolValueForProperty(ZinqPropertyName::Visible))
        return nullptr;
    return m_bgImage->animatedImage();
}

// Brings the face, the title and the focus button in line with the current state and properties.
// Visible and the title text are written only when they differ, so a redraw that changes nothing
// sets off no needless property changes.
void ZinqButton::redraw() {
    if (!m_bgImage)
        return;
    // The strip is loaded even when the background is hidden, because loading it also sets the
    // minimum sizes.
    if (!ensureBackgroundLoaded() || boolValueForProperty(ZinqPropertyName::HideBackground)) {
        if (m_bgImage->boolValueForProperty(ZinqPropertyName::Visible))
            m_bgImage->setValueForProperty("false", ZinqPropertyName::Visible);
    } else {
        // The first match wins: disabled, pushed, hover, default, normal. Pushed is tested as a
        // bit because a press while hovering gives 2 | 16 = 18; hover needs the exact value 2. A
        // default button therefore shows its own face only while the pointer is away.
        ButtonFace face = kNormalFace;
        if (isTrueDisabled())
            face = kDisabledFace;
        else if (m_state & kPushedFlag)
            face = kPushedFace;
        else if (m_state == kHoverState)
            face = kHoverFace;
        else if (boolValueForProperty(ZinqPropertyName::IsDefaultButton))
            face = kDefaultFace;
        m_bgImage->setAnimatedImage(m_faces[face]);
        if (!m_bgImage->boolValueForProperty(ZinqPropertyName::Visible))
            m_bgImage->setValueForProperty("true", ZinqPropertyName::Visible);
    }
    if (m_txtView && m_txt) {
        if (!m_child) {
            if (!m_txtView->boolValueForProperty(ZinqPropertyName::Visible))
                m_txtView->setValueForProperty("true", ZinqPropertyName::Visible);
            zinqSetIfDifferent(*m_txt, ZinqPropertyName::Text, text());
        } else if (m_txtView->boolValueForProperty(ZinqPropertyName::Visible)) {
            m_txtView->setValueForProperty("false", ZinqPropertyName::Visible);
        }
    }
    const std::shared_ptr<JovControlView> control = controlView();
    if (control && m_button) {
        // The focus button has to cover the control exactly to receive its clicks, so it follows
        // each size change; the cursor rects are rebuilt then because they were made for the old
        // size.
        const mac::Rect whole{{}, control->frame().size};
        if (!(m_button->frame() == whole)) {
            m_button->setFrame(whole);
            control->discardCursorRects();
            control->resetCursorRects();
        }
    }
    if (control) {
        // The rollover rects are there before the pointer first comes.
        control->resetTrackingRect();
        if (m_button)
            m_button->resetTrackingRect();
        control->setNeedsDisplay(true);
    }
}

// Adds the flag to the state instead of replacing it, so the hover value stays underneath while
// the button is held.
void ZinqButton::mouseDown(const mac::Event&) {
    m_state |= kPushedFlag;
    redraw();
}

// A release inside drops the pushed flag and goes back to hover, since the pointer is still there.
// A release outside leaves m_state as it is; mouseExited is what sets it to 0. The click itself is
// performed by the control, not here.
void ZinqButton::mouseUp(const mac::Event& event) {
    const std::shared_ptr<mac::View> outer = view();
    if (outer && buttonRectContains(outer->visibleRect(), outer->convertPointFromWindow(event.location)))
        m_state = kHoverState;
    redraw();
}

void ZinqButton::mouseEntered(const mac::Event&) {
    m_state = kHoverState;
    redraw();
}

// Clears the pushed flag along with hover, so dragging out of a pressed button shows the face at
// rest, and dragging back in shows hover, not pushed.
void ZinqButton::mouseExited(const mac::Event&) {
    m_state = 0;
    redraw();
}
