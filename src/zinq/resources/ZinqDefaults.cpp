/*
 * Keeps named sets of default property values and chains them, so that a name missing from one set
 * is looked up in its bases. Texts become typed values through the global parser when a set is
 * built, and lookups just return what is stored. The process-wide set is built from a table on
 * first use, with a type set as its base. Lookup and description recurse through the bases, which
 * relies on addBaseDefaults() keeping the chain free of cycles.
 */
#include "zinq/resources/ZinqDefaults.h"

#include "mac/Format.h"
#include "mac/Value.h"
#include "mac/appkit/Font.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/resources/ZinqTypeDefaults.h"
#include "zinq/util/ZinqAssertion.h"

#include <set>

namespace {

// One row of the table below. The name also selects the type that the text is converted to, so a
// text has to suit its property.
struct GlobalDefault {
    std::string_view name;
    std::string_view text;
};

// What an element shows for a property that nothing else sets. The font size is the platform's and is added
// when the set is made.
constexpr GlobalDefault kGlobalDefaults[] = {
    {ZinqPropertyName::AllowUnicodeCharacters, "true"},
    {ZinqPropertyName::AnimationFrames, "1"},
    {ZinqPropertyName::BackgroundColor, "clear"},
    {ZinqPropertyName::BorderColor, "clear"},
    {ZinqPropertyName::CanClose, "true"},
    {ZinqPropertyName::CanMaximize, "true"},
    {ZinqPropertyName::CanMinimize, "true"},
    {ZinqPropertyName::CanResize, "false"},
    {ZinqPropertyName::DefaultColumnHorizontalAlignment, "Left"},
    {ZinqPropertyName::DisabledTextColor, "disabledcontroltextcolor"},
    {ZinqPropertyName::DefaultColumnMaxWidth, "1000000"},
    {ZinqPropertyName::DefaultRowMaxHeight, "1000000"},
    {ZinqPropertyName::DefaultRowVerticalAlignment, "Top"},
    {ZinqPropertyName::FontWeight, "Normal"},
    {ZinqPropertyName::HighlightedBackgroundColor, "selectedControlColor"},
    {ZinqPropertyName::HorizontalAlignment, "Left"},
    {ZinqPropertyName::HorizontalStretchMode, "Center"},
    {ZinqPropertyName::LayoutDirection, "LeftToRight"},
    {ZinqPropertyName::MaxHeight, "1000000"},
    {ZinqPropertyName::MaxItemsVisible, "1000000"},
    {ZinqPropertyName::MaxWidth, "1000000"},
    {ZinqPropertyName::MinItemsVisible, "1"},
    {ZinqPropertyName::IconTextPadding, "4"},
    {ZinqPropertyName::Opacity, "255"},
    {ZinqPropertyName::SelectedIndex, "-1"},
    {ZinqPropertyName::TextColor, "textcolor"},
    {ZinqPropertyName::TintColor, "clear"},
    {ZinqPropertyName::VerticalAlignment, "Top"},
    {ZinqPropertyName::VerticalStretchMode, "Center"},
    {ZinqPropertyName::Visible, "true"},
    {ZinqPropertyName::HighlightedTextColor, "white"},
    {ZinqPropertyName::WordWrap, "true"},
};

// Parses with the parser that has no resource store, so the colours in the table must be built-in
// names or "#rrggbb" texts, not ids from a store.
std::shared_ptr<ZinqDefaults> makeGlobalDefaults() {
    const std::shared_ptr<ZinqPropertyParser> parser = ZinqPropertyParser::globalParser();
    ZinqDefaults::Properties properties;
    for (const GlobalDefault& entry : kGlobalDefaults)
        properties.insert_or_assign(std::string(entry.name), parser->parseValue(entry.text, entry.name));
    // The size goes through text so that the parser gives it the property's type, as it does for
    // the table's rows; 13 is written as "13.000000".
    const std::string fontSize = mac::format("%f", mac::Font::systemFontSize());
    properties.insert_or_assign(std::string(ZinqPropertyName::FontSize),
                                parser->parseValue(fontSize, ZinqPropertyName::FontSize));

    auto global = ZinqDefaults::defaultsWithProperties(std::move(properties));
    global->setName("global");
    auto type = std::make_shared<ZinqTypeDefaults>();
    type->setName("type");
    // As a base, the type set is asked only for names that the global set itself lacks, so the
    // table's values win over it.
    global->addBaseDefaults(std::move(type));
    return global;
}

} // namespace

ZinqDefaults::ZinqDefaults(Properties properties) : properties_(std::move(properties)) {}

// Gives a new, empty set on each call, unlike globalDefaults(), which hands out one shared set.
std::shared_ptr<ZinqDefaults> ZinqDefaults::defaults() {
    return std::make_shared<ZinqDefaults>();
}

std::shared_ptr<ZinqDefaults> ZinqDefaults::defaultsWithProperties(Properties properties) {
    return std::make_shared<ZinqDefaults>(std::move(properties));
}

// Each pair holds the text first and the property name second. When a name is repeated, the last
// pair wins.
std::shared_ptr<ZinqDefaults> ZinqDefaults::defaultsWithValuesAndKeys(
    std::initializer_list<std::pair<std::string_view, std::string_view>> valuesAndKeys) {
    const std::shared_ptr<ZinqPropertyParser> parser = ZinqPropertyParser::globalParser();
    Properties properties;
    for (const auto& [text, name] : valuesAndKeys)
        properties.insert_or_assign(std::string(name), parser->parseValue(text, name));
    return defaultsWithProperties(std::move(properties));
}

std::shared_ptr<ZinqDefaults> ZinqDefaults::globalDefaults() {
    // A function-local static is initialised once, even if several threads arrive together. All
    // callers get the same object, so a base added to it shows up for all of them.
    static const std::shared_ptr<ZinqDefaults> global = makeGlobalDefaults();
    return global;
}

void ZinqDefaults::addBaseDefaults(std::shared_ptr<ZinqDefaults> base) {
    if (!base)
        return;
    // The search starts at the base itself, so this also refuses adding a set to itself. A cycle
    // would make objectForKey() recurse without end for a missing name, and description() on any
    // call.
    if (base->chainReaches(this)) {
        ZINQ_ASSERTION_FAILURE("ZinqDefaults", "addBaseDefaults:", "%@ would become a base of itself; not added.",
                               name_.value_or("(null)"));
        return;
    }
    // Position matters: a base added later is asked before those added earlier.
    baseDefaults_.push_back(std::move(base));
}

// Walks the set and all its bases with an explicit stack. Raw pointers are enough here, because
// each set's shared pointers keep its bases alive.
bool ZinqDefaults::chainReaches(const ZinqDefaults* set) const {
    std::set<const ZinqDefaults*> visited;
    std::vector<const ZinqDefaults*> pending{this};
    while (!pending.empty()) {
        const ZinqDefaults* current = pending.back();
        pending.pop_back();
        if (current == set)
            return true;
        // A base can be reached along several paths. If B and C both have D as a base, D's own
        // bases are followed only once.
        if (!visited.insert(current).second)
            continue;
        for (const std::shared_ptr<ZinqDefaults>& base : current->baseDefaults_)
            pending.push_back(base.get());
    }
    return false;
}

// The set's own value hides those of its bases. A stored empty string counts as found and ends the
// search; only a name absent from the whole chain gives none.
std::optional<ZinqPropertyValue> ZinqDefaults::objectForKey(std::string_view name) const {
    if (const auto found = properties_.find(name); found != properties_.end())
        return found->second;
    // Goes depth first from the newest base. With A added before B, the search covers B and all of
    // B's bases before it reaches A.
    for (auto base = baseDefaults_.rbegin(); base != baseDefaults_.rend(); ++base) {
        if (std::optional<ZinqPropertyValue> value = (*base)->objectForKey(name))
            return value;
    }
    return std::nullopt;
}

std::string ZinqDefaults::description() const {
    mac::Dictionary values;
    for (const auto& [name, value] : properties_)
        values.emplace(name, mac::Value(value.description()));
    std::string bases;
    // Bases are listed in the order they were added, the reverse of the order in which lookups ask
    // them. A base shared by several sets is printed once for each path to it.
    for (const std::shared_ptr<ZinqDefaults>& base : baseDefaults_) {
        if (!bases.empty())
            bases += "\n";
        bases += base->description();
    }
    // Each base's text has this same form, so the braces nest with the depth of the chain. A set
    // without bases shows an empty line between them.
    return mac::format("Name: %@\n", name_.value_or("(null)")) +
           mac::format("Properties: %@\n", mac::Value(std::move(values))) + mac::format("{\n%@\n}", bases);
}
