/*
 * Shows plain and rich text in a JovTextView and reacts to the pointer over links. updateView
 * hands the view the attributed text, the alignments and the line limits; a rich text first hands
 * over the ranges of its links. Joining the runs, computing link ranges and finding the child
 * under a character all walk the visible children in the same order, and must keep doing so for
 * the view's character indexes to match. Hovering overwrites the link's TextColor, and the earlier
 * colour is held until the hover ends.
 */
#include "zinq/elements/ZinqText.h"

#include "mac/SystemLog.h"
#include "mac/WebNavigationPolicy.h"
#include "mac/Workspace.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/util/ZinqAssertion.h"

#include <algorithm>
#include <cstdio>

namespace {

// The Text lookups call text(), which looks Text up again: one flag per kind sends the inner lookup on.
bool lookingUpPlainText = false;
// Both flags belong to the whole file, not to one element, so a set flag also redirects a Text
// lookup made on another element meanwhile.
bool lookingUpRichText = false;

// Clears the flag on every way out of the scope, exceptions included. It sets false and does not
// restore an earlier value, so it may be created only while the flag is false; both lookups check
// that first.
struct ZinqTextLookupFlag {
    bool& flag;
    explicit ZinqTextLookupFlag(bool& f) : flag(f) { flag = true; }
    ~ZinqTextLookupFlag() { flag = false; }
};

// An unset property gives no value instead of 0, so the view can tell a missing limit from a limit
// of zero.
std::optional<long long> textLineLimit(const std::optional<ZinqPropertyValue>& value) {
    if (!value)
        return std::nullopt;
    return static_cast<long long>(value->intValue());
}

} // namespace

std::string ZinqColorTextForm(const mac::Color& color) {
    // A factor just under 256 cuts 0..1 into 256 nearly equal steps, yet 1.0 still truncates to
    // 255. A full 256 would turn 1.0 into 100 in hex, one digit too many.
    const auto byte = [](double component) {
        return static_cast<unsigned>(std::clamp(component, 0.0, 1.0) * 255.99998);
    };
    // Room for the "#", six hex digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(color.redComponent()), byte(color.greenComponent()),
                  byte(color.blueComponent()));
    return text;
}

mac::Color ZinqColorFromValue(const std::optional<ZinqPropertyValue>& value, const ZinqPropertyParser& parser) {
    if (value && value->isColor())
        return value->color();
    if (value) {
        if (const std::optional<mac::Color> parsed = parser.parseColor(value->description()))
            return *parsed;
    }
    return mac::Color::textColor();
}

// Text.

std::optional<ZinqViewClass> ZinqText::viewClass() const {
    return ZinqViewClass{"JovTextView", [](mac::Rect frame) { return std::make_shared<JovTextView>(frame); }};
}

mac::Size ZinqText::desiredContentSizeWithMax(mac::Size max) {
    // The view does the measuring, so without one the size is zero.
    const std::shared_ptr<JovTextView> view = textView();
    if (!view)
        return {};
    const mac::Size size = view->textSizeForWidth(max.width);
    return {size.width + 0.1f, size.height};
}

void ZinqText::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    const std::shared_ptr<JovTextView> text = std::dynamic_pointer_cast<JovTextView>(view);
    if (!text)
        return;
    text->setAttributedString(attributedText());
    text->setVerticalAlignment(intPropertyWithName(ZinqPropertyName::VerticalAlignment));
    text->setHorizontalAlignment(intPropertyWithName(ZinqPropertyName::HorizontalAlignment));
    text->setLayoutDirection(intPropertyWithName(ZinqPropertyName::LayoutDirection));
    text->setMaxLines(textLineLimit(valueForProperty(ZinqPropertyName::MaxLines)));
    text->setMinLines(textLineLimit(valueForProperty(ZinqPropertyName::MinLines)));
}

std::optional<ZinqPropertyValue> ZinqText::valueForProperty(std::string_view name, bool useGlobalDefault) {
    if (name != ZinqPropertyName::Text || lookingUpPlainText)
        return ZinqBaseElement::valueForProperty(name, useGlobalDefault);
    const ZinqTextLookupFlag inside(lookingUpPlainText);
    return ZinqPropertyValue(text());
}

// Rich text.

void ZinqRichText::addText(std::string_view) {
    ZINQ_ASSERTION_FAILURE("ZinqRichText", "addText:", "false");
}

// Children take precedence; only a rich text without any falls back to the plain text path.
// Children that are all hidden still count, and give an empty text.
mac::AttributedString ZinqRichText::attributedText() {
    if (childCount() > 0)
        return attributedTextFromChildren();
    return ZinqText::attributedText();
}

mac::AttributedString ZinqRichText::attributedTextFromChildren() {
    mac::AttributedString result;
    for (const Pointer& child : children()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (element && element->isVisible())
            result.append(element->attributedText());
    }
    return result;
}

std::optional<ZinqPropertyValue> ZinqRichText::valueForProperty(std::string_view name, bool useGlobalDefault) {
    // The two levels need separate flags: an inner lookup passes from here to ZinqText, which can
    // still answer from text() before its own flag sends the next lookup to the base. One shared
    // flag would skip that middle level.
    if (name != ZinqPropertyName::Text || lookingUpRichText)
        return ZinqText::valueForProperty(name, useGlobalDefault);
    const ZinqTextLookupFlag inside(lookingUpRichText);
    return ZinqPropertyValue(attributedText().string());
}

void ZinqRichText::initializeView(const std::shared_ptr<mac::View>& view) {
    // shared_from_this needs the element to be owned by a shared_ptr already, so views cannot be
    // initialized from a constructor.
    if (const std::shared_ptr<JovTextView> text = std::dynamic_pointer_cast<JovTextView>(view))
        text->setEventTarget(std::dynamic_pointer_cast<ZinqRichText>(shared_from_this()));
    ZinqText::initializeView(view);
}

std::vector<JovTextView::TrackRange> ZinqRichText::linkTrackRanges() {
    std::vector<JovTextView::TrackRange> ranges;
    std::size_t offset = 0;
    for (const Pointer& child : children()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (!element || !element->isVisible())
            continue;
        // Runs "See " and "docs", the second a link, give the range {4, 4}. Hidden children are
        // skipped without moving the offset, since they are not in the joined text either.
        const std::size_t length = element->attributedText().length();
        if (isHyperlink(element)) {
            const std::optional<ZinqPropertyValue> cursor = element->propertyWithName(ZinqPropertyName::Cursor);
            ranges.push_back({{offset, length}, cursor ? cursor->cursor() : mac::Cursor::arrowCursor()});
        }
        offset += length;
    }
    return ranges;
}

void ZinqRichText::updateView(const std::shared_ptr<mac::View>& view) {
    // The ranges are computed anew at each update, because a changed text or visibility of one
    // child shifts the links after it.
    if (const std::shared_ptr<JovTextView> text = std::dynamic_pointer_cast<JovTextView>(view))
        text->setTrackRanges(linkTrackRanges());
    ZinqText::updateView(view);
}

std::shared_ptr<ZinqBaseElement> ZinqRichText::findChildElement(std::size_t index) {
    // Signed, because the search ends when the count drops below zero. With runs of 4 and 4, index
    // 5 goes to 1 and then -3, so the second child is found; index 8 ends at 0 and finds none. An
    // empty run is never chosen.
    long long remaining = static_cast<long long>(index);
    for (const Pointer& child : children()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (!element || !element->isVisible())
            continue;
        remaining -= static_cast<long long>(element->attributedText().length());
        if (remaining < 0)
            return element;
    }
    return nullptr;
}

bool ZinqRichText::isHyperlink(const std::shared_ptr<ZinqBaseElement>& element) {
    return element && element->elementName() == "RichTextLink";
}

void ZinqRichText::mouseEnteredWithCharacterIndex(const mac::Event&, std::size_t index) {
    if (isTrueDisabled())
        return;
    const std::shared_ptr<ZinqBaseElement> child = findChildElement(index);
    if (isHyperlink(child)) {
        // Moving on within the same link changes nothing, so its colour is not rewritten at each
        // character.
        if (child != hoveredLink_)
            hoverLink(child);
    } else if (hoveredLink_) {
        unHoverLink();
    }
}

void ZinqRichText::mouseExitedText(const mac::Event&) {
    // There is no check for a disabled element here, so a link hovered before the text was
    // disabled still gets its colour back.
    if (hoveredLink_)
        unHoverLink();
}

void ZinqRichText::hoverLink(const std::shared_ptr<ZinqBaseElement>& link) {
    // There is one slot for the earlier colour, so the previous link must be restored before the
    // slot is filled again.
    if (hoveredLink_)
        unHoverLink();
    hoveredLink_ = link;
    // Colours are written back as "#rrggbb"; a colour given any other way is turned into RGB first.
    priorHoveredColor_ = ZinqColorFromValue(link->valueForProperty(ZinqPropertyName::TextColor), *propertyParser());
    const mac::Color hover =
        ZinqColorFromValue(link->valueForProperty(ZinqPropertyName::HoverTextColor), *propertyParser());
    // This replaces the very property the earlier colour was read from, so the reading has to come
    // first.
    link->setValueForProperty(ZinqColorTextForm(hover), ZinqPropertyName::TextColor);
}

void ZinqRichText::unHoverLink() {
    // The hover state is taken out and cleared before the colour is written, so whatever the write
    // sets off already finds no link hovered.
    const std::shared_ptr<ZinqBaseElement> link = std::move(hoveredLink_);
    const std::optional<mac::Color> prior = priorHoveredColor_;
    hoveredLink_.reset();
    priorHoveredColor_.reset();
    if (link && prior)
        link->setValueForProperty(ZinqColorTextForm(*prior), ZinqPropertyName::TextColor);
}

void ZinqRichText::mouseUpWithCharacterIndex(const mac::Event&, std::size_t index) {
    if (isTrueDisabled())
        return;
    const std::shared_ptr<ZinqBaseElement> link = findChildElement(index);
    if (!isHyperlink(link))
        return;
    const std::string target = link->stringPropertyWithName(ZinqPropertyName::Target);
    // The match is case-sensitive. A web target ends here, opened or refused, and is not reported
    // to the host; other targets, an empty one included, go to the host.
    if (target.starts_with("http:") || target.starts_with("https:")) {
        // An address from markup opens only where an embedded web view may go; a refusal is journalled there.
        const mac::WebNavigation navigation = mac::WebNavigationPolicy::decide(target);
        if (!navigation.allowed) {
            mac::SystemLog::log("Rich text link refused: %@", navigation.reason);
            return;
        }
        mac::Workspace::openURL(target);
        return;
    }
    if (const std::shared_ptr<ZinqHost> host = this->host())
        host->controlHit(link);
}
