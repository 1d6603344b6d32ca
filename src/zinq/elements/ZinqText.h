#pragma once
// The two kinds that show text. "Text" shows its own text in one style; "RichText" builds its text from its
// children, each a run in its own style (ranges, links, single characters), and makes its links react to the
// pointer: a hovered link takes its hover colour, a click opens a web address (when the web policy allows it) or
// reports the link to the host as a control hit. Both draw through a JovTextView.

#include <memory>
#include <optional>

#include "mac/appkit/Color.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/views/JovTextView.h"

class ZinqText : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Text"; }
    std::optional<ZinqViewClass> viewClass() const override;
    std::shared_ptr<JovTextView> textView() const { return std::dynamic_pointer_cast<JovTextView>(outerContentView()); }
    // The whole text at the width offered, a tenth of a unit wider (so the same width lays it out the same way).
    mac::Size desiredContentSizeWithMax(mac::Size max) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    // Text: the Text attribute, or the gathered character data when it is empty.
    std::optional<ZinqPropertyValue> valueForProperty(std::string_view name, bool useGlobalDefault) override;
    using ZinqBaseElement::valueForProperty;
};

class ZinqRichText : public ZinqText, public JovTextViewEventTarget {
public:
    std::string elementName() const override { return "RichText"; }
    unsigned maxChildren() const override { return 2147483647u; }
    std::optional<std::string> embeddedTextEquivalent() const override { return "RichTextRange"; }
    bool wantsCharacterElementsAsChildren() const override { return true; }
    // Text reaches a rich text only through its children: direct text is reported and dropped.
    void addText(std::string_view text) override;
    mac::AttributedString attributedText() override;
    // The visible children's runs in child order.
    mac::AttributedString attributedTextFromChildren();
    // Text: the plain string of the runs.
    std::optional<ZinqPropertyValue> valueForProperty(std::string_view name, bool useGlobalDefault) override;
    using ZinqBaseElement::valueForProperty;
    bool isFocusable() override { return !isTrueDisabled(); }
    std::shared_ptr<mac::View> focusProxy() override { return outerContentView(); }
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    // Hands the link ranges to the view, then shows the text.
    void updateView(const std::shared_ptr<mac::View>& view) override;
    // The link ranges (character offsets over the visible children) with each link's Cursor.
    std::vector<JovTextView::TrackRange> linkTrackRanges();

    // The visible child whose run covers the character; none past the end.
    std::shared_ptr<ZinqBaseElement> findChildElement(std::size_t index);
    static bool isHyperlink(const std::shared_ptr<ZinqBaseElement>& element);
    const std::shared_ptr<ZinqBaseElement>& hoveredLink() const { return hoveredLink_; }

    void mouseEnteredWithCharacterIndex(const mac::Event& event, std::size_t index) override;
    void mouseExitedText(const mac::Event& event) override;
    void mouseUpWithCharacterIndex(const mac::Event& event, std::size_t index) override;
    void hoverLink(const std::shared_ptr<ZinqBaseElement>& link);
    void unHoverLink();

private:
    std::shared_ptr<ZinqBaseElement> hoveredLink_;
    std::optional<mac::Color> priorHoveredColor_;
};

// "#rrggbb" of a colour: each component clamped to 0..1, times 255.99998, truncated (1.0 gives ff, 0.5 gives 7f).
std::string ZinqColorTextForm(const mac::Color& color);
// A property value as an RGB colour for that text form: a colour as itself, any other value read as a colour text
// by the parser (named colours included); the text colour when nothing reads as one.
mac::Color ZinqColorFromValue(const std::optional<ZinqPropertyValue>& value, const ZinqPropertyParser& parser);
