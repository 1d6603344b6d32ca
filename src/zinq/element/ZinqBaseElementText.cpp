// Text attributes and fonts: the font from the font properties with its weight words and stepping, the colour by
// state, the underline rule by system version, a value's own direction, the paragraph style by direction and line
// breaking.

#include "zinq/element/ZinqBaseElement.h"

#include "mac/Host.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqObjectCache.h"

#include <cstdio>
#include <map>

namespace {

// Text attributes are built once and then served from layoutCache_ under this key.
// textAttributes() looks here first; on a miss it picks the colour, asks font() for the font,
// fills in the paragraph style and stores the result. attributedText() goes through the same path,
// so a change to a text property shows up only once the cached entry is gone.
const std::string kCachedTextAttributes = "CachedTextAttributes";

// Markup font sizes are pixels at 96 dots per inch.
constexpr double kPointsPerMarkupPixel = 96.0 / 72.0;

// Only A to Z are folded, byte by byte and without the locale, so bytes outside ASCII pass through
// unchanged.
std::string lowercase(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The word is lowercased before the lookup, so table keys must be written in lower case or they
// can never match. An unknown word gives 0, which fontSteppedToWeight takes as "leave the weight
// alone".
int weightFromTable(const std::map<std::string, int, std::less<>>& table, std::string_view word) {
    const auto found = table.find(lowercase(word));
    return found == table.end() ? 0 : found->second;
}

} // namespace

// Case does not matter: "Bold" and "bold" both give 9. font() uses this table for the FontWeight
// property.
int ZinqBaseElement::fontWeightForName(std::string_view word) {
    static const std::map<std::string, int, std::less<>> table = {
        {"ultralight", 2}, {"thin", 2},     {"extralight", 3}, {"light", 4},      {"semilight", 5},  {"normal", 5},
        {"medium", 6},     {"semibold", 8}, {"bold", 9},       {"extrabold", 10}, {"ultrabold", 12}, {"heavy", 12},
    };
    return weightFromTable(table, word);
}

// This is a separate scale from fontWeightForName, and the two differ for the same word: "heavy"
// is 11 here and 12 there, "ultralight" 1 here and 2 there. Numbers from one must not be compared
// with numbers from the other.
int ZinqBaseElement::extendedFontWeightForName(std::string_view word) {
    static const std::map<std::string, int, std::less<>> table = {
        {"ultralight", 1},  {"thin", 2},     {"light", 3},  {"extralight", 3}, {"book", 4},        {"regular", 5},
        {"plain", 5},       {"display", 5},  {"roman", 5},  {"medium", 6},     {"demi", 7},        {"demibold", 7},
        {"semi", 8},        {"semibold", 8}, {"bold", 9},   {"extra", 10},     {"extrabold", 10},  {"heavy", 11},
        {"heavyface", 11},  {"black", 12},   {"super", 12}, {"ultra", 13},     {"ultrablack", 13}, {"fat", 13},
        {"extrablack", 14}, {"obese", 14},   {"nord", 14},
    };
    return weightFromTable(table, word);
}

// Walks the font towards the weight one convertWeight step at a time, heavier while it is below
// the weight and lighter while it is above. The exact weight may not exist in the family, so the
// result is the closest the walk gets, not a guaranteed match. A weight of 0 returns the font as
// it came.
mac::Font ZinqBaseElement::fontSteppedToWeight(const mac::Font& font, int weight) {
    const mac::FontManager& manager = mac::FontManager::sharedFontManager();
    if (weight == 0 || manager.weightOfFont(font) == weight)
        return font;
    mac::Font current = font;
    bool passedOnce = false;
    for (;;) {
        const int before = manager.weightOfFont(current);
        const mac::Font next = manager.convertWeight(before < weight, current);
        const int after = manager.weightOfFont(next);
        // An unchanged weight means the font manager has no further step in that direction, so
        // going on would loop forever.
        if (after == before || after == weight)
            return next;
        // A step past the weight turns back once; the font reached after the second crossing is kept.
        const bool passed = (before < weight) != (after < weight);
        current = next;
        // Two crossings end the walk, since a family without the wanted weight would otherwise
        // swing around it endlessly. For weight 8 starting at 5, with steps 5, 6, 9, the move from
        // 6 to 9 is the first crossing; if the step back gives 8 it is returned above, and if it
        // gives 6 that is the second crossing and the font at 6 is kept.
        if (passed) {
            if (passedOnce)
                return current;
            passedOnce = true;
        }
    }
}

mac::Font ZinqBaseElement::font() {
    const double pointSize = floatPropertyWithName(ZinqPropertyName::FontSize) * kPointsPerMarkupPixel;
    const std::string name = stringPropertyWithName(ZinqPropertyName::FontName);
    // Both an empty name and a name that finds no font end in the system font at the same size.
    std::optional<mac::Font> named = name.empty() ? std::nullopt : mac::Font::fontWithName(name, pointSize);
    mac::Font result = named ? *named : mac::Font::systemFontOfSize(pointSize);
    result = fontSteppedToWeight(result, fontWeightForName(stringPropertyWithName(ZinqPropertyName::FontWeight)));
    if (boolPropertyWithName(ZinqPropertyName::Italic))
        result = mac::FontManager::sharedFontManager().convertFontToHaveTrait(result, mac::FontTrait::Italic);
    return result;
}

bool ZinqBaseElement::allowUnderlineStyle() {
    const std::string version = mac::Host::systemVersion();
    int major = 0, minor = 0, patch = 0;
    return std::sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &patch) == 3 && minor > 4;
}

mac::TextAttributes ZinqBaseElement::textAttributes() {
    // A hit returns a copy of the stored attributes without reading any property again.
    if (const auto* cached = layoutCache_->objectForKeyAs<mac::TextAttributes>(kCachedTextAttributes))
        return *cached;

    std::optional<ZinqPropertyValue> colour;
    // The disabled state wins over the highlight, so an element that is both takes the disabled
    // colour.
    if (isTrueDisabled())
        colour = propertyWithName(ZinqPropertyName::DisabledTextColor);
    else if (highlighted())
        colour = propertyWithName(ZinqPropertyName::HighlightedTextColor);
    else
        colour = propertyWithName(ZinqPropertyName::TextColor);

    mac::TextAttributes attributes;
    attributes.font = font();
    // A missing property, or one that does not hold a colour, leaves foregroundColor as the new
    // attributes object has it.
    if (colour && colour->isColor())
        attributes.foregroundColor = colour->color();
    if (boolPropertyWithName(ZinqPropertyName::Underline) && allowUnderlineStyle())
        attributes.underlineStyle = mac::kUnderlineStyleSingle;
    // A value shown on a page (a network name, a number, an address) reads in its own direction whatever the page's.
    attributes.ownDirection = boolPropertyWithName(ZinqPropertyName::OwnDirection);

    mac::ParagraphStyle paragraph = mac::ParagraphStyle::defaultParagraphStyle();
    // Left-to-right elements keep the alignment and base direction of the default paragraph style.
    if (isRightToLeft()) {
        paragraph.alignment = mac::TextAlignment::Right;
        paragraph.baseWritingDirection = mac::WritingDirection::RightToLeft;
    }
    // Wrapping takes precedence: with WordWrap set, TextClipping is not read at all. The ellipsis
    // value is compared exactly, including case, and every other value clips.
    if (boolPropertyWithName(ZinqPropertyName::WordWrap))
        paragraph.lineBreakMode = mac::LineBreakMode::WordWrapping;
    else if (stringPropertyWithName(ZinqPropertyName::TextClipping) == "CharacterEllipsis")
        paragraph.lineBreakMode = mac::LineBreakMode::TruncatingTail;
    else
        paragraph.lineBreakMode = mac::LineBreakMode::Clipping;
    attributes.paragraphStyle = paragraph;

    layoutCache_->setObject(attributes, kCachedTextAttributes);
    return attributes;
}

mac::AttributedString ZinqBaseElement::attributedText() {
    // The text is read afresh on each call, while its attributes may come from the cache.
    return mac::AttributedString(text(), textAttributes());
}
