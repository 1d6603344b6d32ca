/*
 * Shows a clickable link: a text child, joined by an icon once its image can be loaded, inside a
 * borderless JovButton. initializeView sets up the button and remembers the text child; updateView
 * tries to load the icon and refreshes the cursor and the enabled state. Moving the mouse in and
 * out recolours the text child. Button clicks and mouseUp both end in controlAction, which opens
 * web targets itself and hands other clicks to the host.
 */
#include "zinq/elements/ZinqHyperLink.h"

#include <algorithm>
#include <cstdio>

#include "mac/Workspace.h"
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

std::shared_ptr<ZinqDefaults> ZinqHyperLink::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"true", ZinqPropertyName::Underline},
        {"#0000FF", ZinqPropertyName::TextColor},
        {"#0088FF", ZinqPropertyName::HoverTextColor},
        {"false", ZinqPropertyName::HasIconStates},
        {"4", ZinqPropertyName::IconTextPadding},
        {"Hand", ZinqPropertyName::Cursor},
        {"false", ZinqPropertyName::WordWrap},
        {"3", ZinqPropertyName::FocusRectInset},
        {"false", ZinqPropertyName::HideFocusRect},
    });
    defaults->addBaseDefaults(ZinqHorizontalPanel::elementDefaults());
    return defaults;
}

std::optional<ZinqViewClass> ZinqHyperLink::viewClass() const {
    return ZinqViewClass{"JovButton", [](mac::Rect frame) { return std::make_shared<JovButton>(frame); }};
}

// Null as long as there is no view or the view is of another class, so callers check it.
std::shared_ptr<JovButton> ZinqHyperLink::button() const {
    return std::dynamic_pointer_cast<JovButton>(outerContentView());
}

std::shared_ptr<mac::View> ZinqHyperLink::focusProxy() {
    return button();
}

int ZinqHyperLink::addChild(const Pointer& child) {
    const auto element = asBaseElement(child);
    // Plain character content is wrapped in a Text element, because initializeView looks for a
    // ZinqText as the first child and the hover colours are applied to that.
    if (!element || !element->isCharacterElement())
        return ZinqHorizontalPanel::addChild(child);
    const std::shared_ptr<ZinqText> text = zinqBuildChild<ZinqText>(host(), "Text");
    text->setValueForProperty(element->text(), ZinqPropertyName::Text);
    return ZinqHorizontalPanel::addChild(text);
}

void ZinqHyperLink::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqHorizontalPanel::initializeView(view);
    const auto jovButton = std::dynamic_pointer_cast<JovButton>(view);
    if (jovButton) {
        jovButton->setButtonType(mac::ButtonType::MomentaryPushIn);
        jovButton->setBezelStyle(6);
        jovButton->setBordered(false);
        const auto self = std::static_pointer_cast<ZinqHyperLink>(shared_from_this());
        jovButton->setEventTarget(self);
        if (const std::shared_ptr<mac::Window> window = jovButton->window())
            window->setAcceptsMouseMovedEvents(true);
        jovButton->setTitle("");
        // A keyboard click of the focused button reaches the link: the space bar, and Return as on a web page.
        jovButton->setClicksForReturn(true);
        // The action holds the link weakly, so the button does not keep it alive; a click after
        // the link is gone does nothing.
        std::weak_ptr<ZinqHyperLink> weakSelf = self;
        jovButton->setAction([weakSelf](mac::Control&) {
            if (const std::shared_ptr<ZinqHyperLink> link = weakSelf.lock())
                link->controlAction();
        });
    }
    if (childCount() != 1)
        ZINQ_ASSERTION_FAILURE("ZinqHyperLink", "initializeView:", "Hyperlink should have text child");
    // Must happen before the icon is added, since ensureImageSet inserts an image at index 0 and
    // moves the text to index 1. If the first child is not a ZinqText the pointer stays null and
    // hovering changes no colour.
    if (childCount() > 0)
        m_childText = std::dynamic_pointer_cast<ZinqText>(childAtIndex(0));
    // Views are made before a layout measures and places the tree: within one, that same pass places the link
    // centred, and another pass would only repeat it.
    if (isLayingOut())
        setValueForPropertyInPlace("Center", ZinqPropertyName::VerticalAlignment);
    else
        setValueForProperty("Center", ZinqPropertyName::VerticalAlignment);
}

void ZinqHyperLink::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqHorizontalPanel::updateView(view);
    // Runs on every update, so an icon that could not be loaded earlier is tried again.
    ensureIconLoadedAndSet();
    const auto jovButton = std::dynamic_pointer_cast<JovButton>(view);
    if (!jovButton)
        return;
    const bool disabled = isTrueDisabled();
    const std::optional<ZinqPropertyValue> cursor = valueForProperty(ZinqPropertyName::Cursor);
    jovButton->viewHelper()->setMouseOverCursor(
        disabled ? mac::Cursor::arrowCursor()
                 : (cursor && cursor->isCursor() ? cursor->cursor() : mac::Cursor::arrowCursor()));
    jovButton->setEnabled(!disabled);
    jovButton->resetTrackingRect();
    // A view built before its tree was in a window asks the window once it is in one.
    if (const std::shared_ptr<mac::Window> window = jovButton->window(); window && !window->acceptsMouseMovedEvents())
        window->setAcceptsMouseMovedEvents(true);
}

bool ZinqHyperLink::handlePropertyChanged(std::string_view name) {
    const bool answer = ZinqHorizontalPanel::handlePropertyChanged(name);
    // The button follows the new state at once, and the answer is true whatever the base class
    // said.
    if (name == ZinqPropertyName::Disabled) {
        if (const std::shared_ptr<JovButton> jovButton = button())
            jovButton->setEnabled(!isTrueDisabled());
        return true;
    }
    return answer;
}

void ZinqHyperLink::controlAction() {
    // Checked here because both the button's action and mouseUp arrive at this point.
    if (!isTrueVisible() || isTrueDisabled())
        return;
    const std::string target = stringValueForProperty(ZinqPropertyName::Target);
    if (target.starts_with("http:") || target.starts_with("https:")) {
        mac::Workspace::openURL(target);
    } else if (const std::shared_ptr<ZinqHost> owner = host()) {
        // Any target without a web prefix, an empty one included, is reported to the host; without
        // a host the click has no effect.
        owner->controlHit(shared_from_this());
    }
}

void ZinqHyperLink::mouseUp(const mac::Event&) {
    controlAction();
}

void ZinqHyperLink::setTextColorFrom(std::string_view property) {
    const std::optional<ZinqPropertyValue> value = valueForProperty(property);
    if (!value || !value->isColor() || !m_childText)
        return;
    const mac::Color color = value->color();
    // The factor lies just below 256 so that 1.0 becomes 255 and not 256, which would print as
    // three hex digits; 0.5 becomes 127. With two digits per component, the text and its
    // terminator fill the 8 characters exactly.
    const auto component = [](double c) { return static_cast<int>(static_cast<float>(c) * 255.99998f); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", component(color.redComponent()),
                  component(color.greenComponent()), component(color.blueComponent()));
    m_childText->setValueForProperty(std::string(text), ZinqPropertyName::TextColor);
}

void ZinqHyperLink::mouseEntered(const mac::Event&) {
    setTextColorFrom(ZinqPropertyName::HoverTextColor);
}

// Hovering recolours only the text child, so the link's own TextColor is still there to return to.
void ZinqHyperLink::mouseExited(const mac::Event&) {
    setTextColorFrom(ZinqPropertyName::TextColor);
}

bool ZinqHyperLink::ensureIconLoadedAndSet() {
    return ensureIconLoaded() && ensureImageSet();
}

// Cuts one of four equal states out of a horizontal strip: in a 64 by 16 strip, index 2 is the 16
// by 16 piece starting at x = 32. An index outside 0 to 3 uses the nearest end.
std::optional<mac::Image> ZinqHyperLink::iconState(int index, const mac::Image& strip) {
    const float width = strip.size().width / 4, height = strip.size().height;
    const int k = std::clamp(index, 0, 3);
    std::optional<mac::Image> state = strip.subImage(mac::Rect::make(static_cast<float>(k) * width, 0, width, height));
    return state ? state->bitmapCopy() : std::nullopt;
}

bool ZinqHyperLink::ensureIconLoaded() {
    // A loaded icon is kept, and IconImageId is not read again.
    if (m_icon)
        return true;
    const std::string id = stringValueForProperty(ZinqPropertyName::IconImageId);
    const std::shared_ptr<ZinqHost> owner = host();
    if (id.empty() || !owner)
        return false;
    const std::optional<std::string> location = ZinqImage::locationOfImageId(*owner, id);
    const std::optional<std::filesystem::path> path = location ? zinq::hostPathOf(*location) : std::nullopt;
    const std::optional<mac::Image> image = path ? mac::Image::imageWithContentsOfFile(*path) : std::nullopt;
    // The height test also protects the division below from a zero divisor.
    if (!image || image->size().height <= 0)
        return false;
    // A strip exactly four times as wide as high, such as 64 by 16, is taken as four square
    // states. The property is set before it is read below, so this very call already cuts out the
    // first state; other shapes follow the property as it stands.
    if (image->size().width / image->size().height == 4.0f)
        setValueForProperty("true", ZinqPropertyName::HasIconStates);
    m_icon = boolValueForProperty(ZinqPropertyName::HasIconStates) ? iconState(0, *image) : image;
    return m_icon.has_value();
}

bool ZinqHyperLink::ensureImageSet() {
    if (!m_icon)
        return true;
    if (!m_childImageLeft && !m_childImageRight) {
        m_childImageLeft = zinqBuildChild<ZinqImage>(host(), "Image");
        m_childImageRight = zinqBuildChild<ZinqImage>(host(), "Image");
        // With the text as the only child, the left image goes in at 0 and moves the text to 1,
        // which makes 2 the place behind it. Swapping the two insertions would change these
        // indexes.
        insertChild(m_childImageLeft, 0);
        insertChild(m_childImageRight, 2);
    }
    if (!m_childImageLeft || !m_childImageRight)
        return false;
    // Both images stay in the tree and the reading direction only decides which one is collapsed,
    // so the icon is on the leading side without moving any children.
    const bool leftToRight = isLeftToRight();
    zinqSetIfDifferent(*m_childImageLeft, ZinqPropertyName::Collapsed, leftToRight ? "false" : "true");
    zinqSetIfDifferent(*m_childImageRight, ZinqPropertyName::Collapsed, leftToRight ? "true" : "false");
    for (const std::shared_ptr<ZinqImage>& image : {m_childImageLeft, m_childImageRight}) {
        // Filled only while empty, so later updates leave the images as they are.
        if (!image->animatedImage())
            image->setAnimatedImage(ZinqAnimatedImage::animatedImageWithImage(m_icon, 1));
    }
    return true;
}
