/*
 * Turns resource files into style sets and colours in two stages. Reading a file keeps each
 * `Defaults` entry as raw attribute text, while a colour is parsed at once. A style set is built
 * from its text, bases included, when a lookup first asks for it, and is then kept in defaults_.
 * Each file read empties defaults_, so later lookups build afresh from the merged text, while a
 * set handed out earlier keeps its old values.
 */
#include "zinq/resources/ZinqResourcesImp.h"

#include "mac/XmlParser.h"
#include "zinq/binding/ZinqBinding.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/util/ZinqFiles.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kImpClassName = "ZinqResourcesImp";
constexpr std::string_view kIdAttribute = "Id";
constexpr std::string_view kBaseAttribute = "Base";
constexpr std::string_view kColorAttribute = "Color";

std::map<std::string, std::string> attributesOf(const mac::XmlAttributes& attributes) {
    std::map<std::string, std::string> map;
    for (const auto& [name, value] : attributes)
        map.insert_or_assign(name, value);
    return map;
}

} // namespace

std::shared_ptr<ZinqResourcesImp> ZinqResourcesImp::resourcesWithHost(std::weak_ptr<ZinqBindingDelegate> host) {
    return std::make_shared<ZinqResourcesImp>(std::move(host));
}

ZinqResourcesImp::ZinqResourcesImp(std::weak_ptr<ZinqBindingDelegate> host) : host_(std::move(host)) {}

// Made on first use and not in the constructor, because weak_from_this() yields nothing until a
// shared_ptr owns the store. The parser is kept, so the store has to be owned by then.
std::shared_ptr<ZinqPropertyParser> ZinqResourcesImp::propertyParser() {
    if (!propertyParser_) {
        propertyParser_ = ZinqPropertyParser::propertyParserWithUnownedResources(
            std::static_pointer_cast<ZinqResources>(weak_from_this().lock()));
    }
    return propertyParser_;
}

// Entries are stored by the callback while the parse runs and are not rolled back, so those met
// before a syntax error stay although the answer is false. That is also why the built sets are
// dropped after a failed read.
bool ZinqResourcesImp::addResourcesFromURL(const std::string& location) {
    // The platform reads these on a global queue while the caller waits; reading right here is the same thing.
    const std::string macPath = zinq::macPathOf(location);
    std::string error;
    const std::optional<std::string> contents = zinq::readFile(macPath, error);
    // Stays false when the file could not be read; error then holds the text from readFile.
    bool complete = false;
    if (contents) {
        mac::XmlParser reader;
        reader.didStartElement = [this](const std::string& element, const mac::XmlAttributes& attributes) {
            if (element == "Defaults" || element == "Resource.Defaults")
                addUnparsedDefaults(attributesOf(attributes));
            else if (element == "Color" || element == "Resource.Color")
                addColor(attributesOf(attributes));
        };
        mac::XmlParseError failure;
        complete = reader.parse(*contents, &failure);
        if (!complete) {
            error =
                mac::format("%@ at line %lu, column %lu (%@)", failure.message, failure.line, failure.column, macPath);
        }
    }
    if (!complete)
        ZINQ_ASSERTION_FAILURE(kImpClassName, "addResourcesFromURL:", "Error parsing resource file: %@", error);
    // Sets built before would not see the new entries.
    defaults_.clear();
    return complete;
}

void ZinqResourcesImp::addUnparsedDefaults(std::map<std::string, std::string> attributes) {
    const auto id = attributes.find(std::string(kIdAttribute));
    if (id == attributes.end())
        return;
    // Copied out because id points into the map that is moved from next.
    const std::string defaultsId = id->second;
    unparsedDefaults_.insert_or_assign(defaultsId, std::move(attributes));
}

// Text that is missing or does not parse is reported and replaced by black, so colorForId still
// finds the id. An entry without an Id is checked the same way but not stored.
void ZinqResourcesImp::addColor(const std::map<std::string, std::string>& attributes) {
    const std::shared_ptr<ZinqPropertyParser> parser = ZinqPropertyParser::globalParser();
    const auto text = attributes.find(std::string(kColorAttribute));
    std::optional<mac::Color> color;
    if (text != attributes.end())
        color = parser->parseColor(text->second);
    if (!color) {
        ZINQ_ASSERTION_FAILURE(kImpClassName, "parser:didStartElement:", "Failed to parse %@ for property %@",
                               text == attributes.end() ? std::string("(null)") : text->second, kColorAttribute);
        color = mac::Color::blackColor();
    }
    if (const auto id = attributes.find(std::string(kIdAttribute)); id != attributes.end())
        colors_.insert_or_assign(id->second, *color);
}

std::shared_ptr<ZinqDefaults> ZinqResourcesImp::defaultsForId(const std::string& defaultsId) {
    std::set<std::string> building;
    return buildDefaults(defaultsId, building);
}

// Works depth first; building holds the ids from the requested set down to the one in hand. If A
// names B as its base and B names A, a request for A enters B, finds A in building, reports it and
// goes on: A gets B as a base, and B gets none.
std::shared_ptr<ZinqDefaults> ZinqResourcesImp::buildDefaults(const std::string& defaultsId,
                                                              std::set<std::string>& building) {
    if (const auto built = defaults_.find(defaultsId); built != defaults_.end())
        return built->second;
    const auto unparsed = unparsedDefaults_.find(defaultsId);
    if (unparsed == unparsedDefaults_.end())
        return nullptr;

    building.insert(defaultsId);
    const std::shared_ptr<ZinqPropertyParser> parser = propertyParser();
    ZinqDefaults::Properties properties;
    std::vector<std::string> baseIds;
    // The map yields attributes in name order, so the base ids are only collected here and are
    // followed once the set exists.
    for (const auto& [name, text] : unparsed->second) {
        if (name == kIdAttribute)
            continue;
        if (name == kBaseAttribute)
            baseIds = splitBaseIds(text);
        else if (text.starts_with('~'))
            properties.insert_or_assign(name, ZinqPropertyValue(ZinqBinding::bindingWithAttribute(text, host_)));
        else
            properties.insert_or_assign(name, parser->parseValue(text, name));
    }
    auto defaults = ZinqDefaults::defaultsWithProperties(std::move(properties));
    defaults->setName(defaultsId);

    // Added in written order, and a set searches the last added first: with Base="Text, Big", Big
    // is asked before Text.
    for (const std::string& baseId : baseIds) {
        if (building.contains(baseId)) {
            // A set that is its own base, directly or through others: following it would never end.
            ZINQ_ASSERTION_FAILURE(kImpClassName, "defaultsForId:",
                                   "Resource Defaults %@ names %@ as a base, which is already being built from it; "
                                   "that base is left out.",
                                   defaultsId, baseId);
            continue;
        }
        // A base id without an entry yields null and is passed over without a report.
        if (std::shared_ptr<ZinqDefaults> base = buildDefaults(baseId, building))
            defaults->addBaseDefaults(std::move(base));
    }
    // The check against building comes before the look into defaults_, so a finished id left in
    // here would be refused as a loop when a second set shares the same base.
    building.erase(defaultsId);
    defaults_.insert_or_assign(defaultsId, defaults);
    return defaults;
}

// "Text, Big ,,Huge" gives "Text", "Big " and "Huge". The space after "Big" stays, so that id
// matches only an entry whose Id ends in the same space.
std::vector<std::string> ZinqResourcesImp::splitBaseIds(std::string_view text) {
    std::vector<std::string> ids;
    std::size_t position = 0;
    while (true) {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
        if (position >= text.size())
            break;
        if (text[position] == ',') {
            ++position;
            continue;
        }
        // The search starts on a character that is neither white space nor a comma, so each id has
        // at least one character and the loop moves forward.
        const std::size_t comma = text.find(',', position);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        ids.emplace_back(text.substr(position, end - position));
        position = end;
    }
    return ids;
}

std::optional<ZinqPropertyValue> ZinqResourcesImp::valueForProperty(const std::string& name,
                                                                    const std::string& resourceId) {
    const std::shared_ptr<ZinqDefaults> defaults = defaultsForId(resourceId);
    if (!defaults)
        return std::nullopt;
    return defaults->objectForKey(name);
}

std::optional<mac::Color> ZinqResourcesImp::colorForId(const std::string& colorId) {
    const auto found = colors_.find(colorId);
    if (found == colors_.end())
        return std::nullopt;
    return found->second;
}

// Overridden so that asking this store for an image is not reported as a call on the abstract
// class.
std::optional<std::string> ZinqResourcesImp::imageForId(const std::string&) {
    return std::nullopt;
}
