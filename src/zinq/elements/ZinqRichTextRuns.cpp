/*
 * Supplies the default property values of the bold, underline, italic and link runs. Each function
 * builds its set on the first call, chains it to a base set and returns the same shared object
 * from then on. The first three build on the rich text range's defaults, the link on the base
 * element's.
 */
#include "zinq/elements/ZinqRichTextRuns.h"

#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"

namespace {

// Changes the set it is given and hands it back, so that a static can be initialized in one
// expression.
std::shared_ptr<ZinqDefaults> withBaseDefaults(std::shared_ptr<ZinqDefaults> own, std::shared_ptr<ZinqDefaults> base) {
    own->addBaseDefaults(std::move(base));
    return own;
}

} // namespace

std::shared_ptr<ZinqDefaults> ZinqBold::elementDefaults() {
    // The language runs this initializer once, even with concurrent first calls. Each pair holds
    // the value first and the property name second.
    static const std::shared_ptr<ZinqDefaults> defaults =
        withBaseDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"Bold", ZinqPropertyName::FontWeight}}),
                         ZinqRichTextRange::elementDefaults());
    return defaults;
}

std::shared_ptr<ZinqDefaults> ZinqUnderline::elementDefaults() {
    static const std::shared_ptr<ZinqDefaults> defaults =
        withBaseDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"true", ZinqPropertyName::Underline}}),
                         ZinqRichTextRange::elementDefaults());
    return defaults;
}

std::shared_ptr<ZinqDefaults> ZinqItalic::elementDefaults() {
    static const std::shared_ptr<ZinqDefaults> defaults =
        withBaseDefaults(ZinqDefaults::defaultsWithValuesAndKeys({{"true", ZinqPropertyName::Italic}}),
                         ZinqRichTextRange::elementDefaults());
    return defaults;
}

std::shared_ptr<ZinqDefaults> ZinqRichTextLink::elementDefaults() {
    // Rich text range defaults are not chained in here, so what a link needs beyond the base
    // element's has to be listed. Numbers and booleans are written as text too.
    static const std::shared_ptr<ZinqDefaults> defaults =
        withBaseDefaults(ZinqDefaults::defaultsWithValuesAndKeys({
                             {"true", ZinqPropertyName::Underline},
                             {"#0000FF", ZinqPropertyName::TextColor},
                             {"#0088FF", ZinqPropertyName::HoverTextColor},
                             {"false", ZinqPropertyName::HasIconStates},
                             {"4", ZinqPropertyName::IconTextPadding},
                             {"Hand", ZinqPropertyName::Cursor},
                             {"false", ZinqPropertyName::WordWrap},
                             {"3", ZinqPropertyName::FocusRectInset},
                             {"false", ZinqPropertyName::HideFocusRect},
                         }),
                         ZinqBaseElement::elementDefaults());
    return defaults;
}
