#include "zinq/parser/ZinqParserImp.h"

#include "text/UnicodeSpace.h"
#include "text/Utf8.h"
#include "zinq/binding/ZinqBinding.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/host/Localizer.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqXmlNode.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/resources/ZinqResourcesImp.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/util/ZinqFiles.h"

#include <expat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

using Registry = std::map<std::string, ZinqElementClass, std::less<>>;

Registry& registry() {
    static Registry elements;
    return elements;
}

// The files being loaded on this thread, outermost first, each known by its device and inode (so another path
// or a link to the same file is the same file): an include loads its file while the including file's parse
// waits, so a file met again here would include itself without end.
using FileIdentity = std::pair<dev_t, ino_t>;
thread_local std::vector<FileIdentity> tLoadChain;

class LoadChainEntry {
public:
    explicit LoadChainEntry(FileIdentity file) { tLoadChain.push_back(file); }
    ~LoadChainEntry() { tLoadChain.pop_back(); }
    LoadChainEntry(const LoadChainEntry&) = delete;
    LoadChainEntry& operator=(const LoadChainEntry&) = delete;
};

// What the outermost load on this thread has made so far, with every load it led to (includes of includes):
// elements and bytes of files read. Once a bound is passed the budget is spent: the load that passed it is
// reported once, and every load still under way stops and answers none.
struct LoadBudget {
    std::string outermost; // the file the outermost load was asked for
    std::uintmax_t elements = 0;
    std::uintmax_t bytes = 0;
    std::uintmax_t depth = 0; // elements open now, in every file of the chain
    bool spent = false;
};
thread_local LoadBudget* tLoadBudget = nullptr;

// Made by every load: the outermost one opens the thread's budget and closes it when it ends; nested loads
// spend from it.
class LoadBudgetScope {
public:
    explicit LoadBudgetScope(const std::string& location) {
        if (tLoadBudget)
            return;
        own_.emplace();
        own_->outermost = zinq::macPathOf(location);
        tLoadBudget = &*own_;
    }
    ~LoadBudgetScope() {
        if (own_)
            tLoadBudget = nullptr;
    }
    LoadBudgetScope(const LoadBudgetScope&) = delete;
    LoadBudgetScope& operator=(const LoadBudgetScope&) = delete;

private:
    std::optional<LoadBudget> own_;
};

bool budgetIsSpent() {
    return tLoadBudget && tLoadBudget->spent;
}

// One of the budget's counts and its bound, with what passing it means ("... more than <bound> ...").
struct LoadBound {
    std::uintmax_t LoadBudget::*count;
    std::uintmax_t bound;
    const char* before;
    const char* after;
};
constexpr LoadBound kElements{&LoadBudget::elements, ZinqParserImp::kMaximumLoadElements,
                              "its markup and includes make more than ", " elements"};
constexpr LoadBound kBytes{&LoadBudget::bytes, ZinqParserImp::kMaximumLoadBytes,
                           "its markup and includes are more than ", " bytes"};
constexpr LoadBound kDepth{&LoadBudget::depth, ZinqParserImp::kMaximumNestingDepth,
                           "its elements are nested more than ", " deep"};

// Whether `amount` more may still be spent by the load under way (always outside any load). The first
// spending past a bound is reported, naming the outermost file and, when it is another, the file the load
// was in, and spends the whole budget.
bool spend(const LoadBound& what, std::uintmax_t amount, const std::string& location, const char* selector) {
    if (!tLoadBudget)
        return true;
    LoadBudget& budget = *tLoadBudget;
    if (budget.spent)
        return false;
    std::uintmax_t& count = budget.*what.count;
    if (amount <= what.bound - count) {
        count += amount;
        return true;
    }
    budget.spent = true;
    const std::string passed = what.before + std::to_string(what.bound) + what.after;
    const std::string file = zinq::macPathOf(location);
    if (file == budget.outermost)
        ZINQ_ASSERTION_FAILURE("ZinqParserImp", selector, "%@ is not loaded: %@.", file, passed);
    else
        ZINQ_ASSERTION_FAILURE("ZinqParserImp", selector, "%@ is not loaded: %@ (passed in %@).", budget.outermost,
                               passed, file);
    return false;
}

void leaveElement() {
    if (tLoadBudget && tLoadBudget->depth > 0)
        --tLoadBudget->depth;
}

// The elements the load under way may still make (no bound outside any load).
std::size_t elementsLeft() {
    return tLoadBudget ? static_cast<std::size_t>(ZinqParserImp::kMaximumLoadElements - tLoadBudget->elements)
                       : SIZE_MAX;
}

// The identity of a file that may be loaded now; none for a missing file, or (reported) one that is already
// being loaded on this thread, would nest the loads too deep or would pass the load's bound on bytes read.
std::optional<FileIdentity> identityToLoad(const std::filesystem::path& path, const std::string& location,
                                           const char* selector) {
    if (budgetIsSpent())
        return std::nullopt;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    const FileIdentity file{status.st_dev, status.st_ino};
    if (std::find(tLoadChain.begin(), tLoadChain.end(), file) != tLoadChain.end()) {
        ZINQ_ASSERTION_FAILURE("ZinqParserImp", selector,
                               "%@ is already being loaded; a file that includes itself is not loaded again.",
                               zinq::macPathOf(location));
        return std::nullopt;
    }
    if (tLoadChain.size() >= ZinqParserImp::kMaximumLoadDepth) {
        ZINQ_ASSERTION_FAILURE("ZinqParserImp", selector, "%@ is not loaded: files are nested more than %lu deep.",
                               zinq::macPathOf(location), static_cast<unsigned long>(ZinqParserImp::kMaximumLoadDepth));
        return std::nullopt;
    }
    if (!spend(kBytes, static_cast<std::uintmax_t>(std::max<off_t>(status.st_size, 0)), location, selector))
        return std::nullopt;
    return file;
}

std::string folderOf(const std::string& location) {
    const std::string path = zinq::macPathOf(location);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Names from the reader come as "namespace<separator>local" or, outside any namespace, as "local".
constexpr char kNamespaceSeparator = '\x01';

std::pair<std::string_view, std::string_view> splitName(std::string_view name) {
    const std::size_t separator = name.rfind(kNamespaceSeparator);
    if (separator == std::string_view::npos)
        return {std::string_view(), name};
    return {name.substr(0, separator), name.substr(separator + 1)};
}

struct ReaderState {
    ZinqParserImp* parser;
    XML_Parser reader;
    int cdataDepth = 0;
};

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ReaderState*>(user);
    std::vector<std::pair<std::string, std::string>> list;
    for (const XML_Char** attribute = attributes; attribute && attribute[0]; attribute += 2)
        list.emplace_back(std::string(splitName(attribute[0]).second), attribute[1] ? attribute[1] : "");
    const auto [namespaceURI, localName] = splitName(name);
    state->parser->startElement(localName, namespaceURI, list);
    // A load whose expansion passed a bound (here, or in a file this element included) ends now.
    if (budgetIsSpent())
        XML_StopParser(state->reader, XML_FALSE);
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
    const auto [namespaceURI, localName] = splitName(name);
    static_cast<ReaderState*>(user)->parser->endElement(localName, namespaceURI);
}

void XMLCALL onCharacters(void* user, const XML_Char* text, int length) {
    auto* state = static_cast<ReaderState*>(user);
    // CDATA sections are not text of the markup.
    if (state->cdataDepth == 0)
        state->parser->characters(std::string_view(text, static_cast<std::size_t>(length)));
}

void XMLCALL onCdataStart(void* user) {
    ++static_cast<ReaderState*>(user)->cdataDepth;
}

void XMLCALL onCdataEnd(void* user) {
    --static_cast<ReaderState*>(user)->cdataDepth;
}

// Markup never reaches outside its own file.
int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
}

bool parseMarkup(const std::string& document, ZinqParserImp& parser) {
    XML_Parser reader = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (!reader)
        return false;
    ReaderState state{&parser, reader};
    XML_SetUserData(reader, &state);
    XML_SetElementHandler(reader, onStart, onEnd);
    XML_SetCharacterDataHandler(reader, onCharacters);
    XML_SetCdataSectionHandler(reader, onCdataStart, onCdataEnd);
    XML_SetParamEntityParsing(reader, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(reader, refuseExternalEntity);
    // Fed in slices: expat counts lengths in int.
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    std::size_t offset = 0;
    bool complete;
    do {
        const std::size_t length = std::min(kSlice, document.size() - offset);
        const bool last = offset + length == document.size();
        complete = XML_Parse(reader, document.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) ==
                   XML_STATUS_OK;
        offset += length;
    } while (complete && offset < document.size());
    XML_ParserFree(reader);
    return complete;
}

} // namespace

ZinqParserImp::ZinqParserImp(const std::shared_ptr<ZinqHost>& host)
    : host_(host), resources_(ZinqResourcesImp::resourcesWithHost(std::weak_ptr<ZinqBindingDelegate>(host))) {
    if (host) {
        if (const std::optional<std::vector<std::string>> locations = host->resourcesURLs()) {
            for (const std::string& location : *locations)
                resources_->addResourcesFromURL(location);
        }
    }
    // Owned by the elements too, so their colour ids keep resolving after the parser is gone.
    propertyParser_ = ZinqPropertyParser::propertyParserWithResources(resources_);
}

ZinqParserImp::~ZinqParserImp() = default;

// Registry.

void ZinqParserImp::registerClassForElement(const ZinqElementClass& elementClass, const std::string& elementName) {
    registry().insert_or_assign(elementName, elementClass);
}

const ZinqElementClass& ZinqParserImp::classForElement(std::string_view elementName) {
    const Registry& elements = registry();
    const auto found = elements.find(elementName);
    return found == elements.end() ? ZinqElementClass::unknownClass() : found->second;
}

bool ZinqParserImp::elementIsRegistered(std::string_view elementName) {
    return registry().find(elementName) != registry().end();
}

void ZinqParserImp::unregisterAllElements() {
    registry().clear();
}

// Loading.

bool ZinqParserImp::loadPassedBound() {
    return budgetIsSpent();
}

void ZinqParserImp::setLocalizer(std::shared_ptr<Localizer> localizer) {
    localizer_ = std::move(localizer);
}

std::shared_ptr<ZinqElement> ZinqParserImp::loadFile(const std::string& location) {
    parseURL_ = location;
    rootElement_.reset();
    elementStack_.clear();
    textBuffer_.clear();

    bool complete = false;
    std::string error;
    const LoadBudgetScope budget(location);
    // Elements a broken file leaves open are not open in the file that included it.
    const std::uintmax_t depth = tLoadBudget->depth;
    const std::optional<std::filesystem::path> path = zinq::hostPathOf(location, &error);
    const std::optional<FileIdentity> file = path ? identityToLoad(*path, location, "loadFile:") : std::nullopt;
    if (file) {
        if (const std::optional<std::string> contents = zinq::readHostFile(*path, error)) {
            const LoadChainEntry entry(*file);
            complete = parseMarkup(*contents, *this);
        }
    }
    tLoadBudget->depth = depth;
    if (!complete || budgetIsSpent())
        rootElement_.reset();
    elementStack_.clear();
    textBuffer_.clear();
    parseURL_.reset();
    return rootElement_;
}

std::shared_ptr<ZinqElement> ZinqParserImp::createElement(const std::string& markupName) {
    return createElementWithAttributes(markupName, nullptr);
}

std::shared_ptr<ZinqBaseElement> ZinqParserImp::createElementWithAttributes(std::string_view markupName,
                                                                            const Attributes* attributes) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = markupName.find('.', start);
        parts.emplace_back(markupName.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    const std::string type = std::move(parts.front());
    parts.erase(parts.begin());

    const ZinqElementClass& elementClass = classForElement(type);
    const std::shared_ptr<ZinqBaseElement> element = elementClass.make();
    std::shared_ptr<ZinqDefaults> classDefaults = elementClass.elementDefaults();
    element->setPropertyParser(propertyParser_);
    element->setHost(host_.lock());

    ZinqDefaults::Properties values;
    if (attributes) {
        const bool textBecomesChild = element->embeddedTextEquivalent().has_value();
        const std::weak_ptr<ZinqBindingDelegate> delegate = std::shared_ptr<ZinqBindingDelegate>(element);
        for (const auto& [name, value] : *attributes) {
            if (textBecomesChild && name == ZinqPropertyName::Text)
                continue;
            if (value.starts_with('~'))
                values.insert_or_assign(name, ZinqPropertyValue(ZinqBinding::bindingWithAttribute(value, delegate)));
            else
                values.insert_or_assign(name, propertyParser_->parseValue(value, name));
        }
    }
    // Attributes over the styles (a later style over an earlier one) over the class defaults.
    const std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithProperties(std::move(values));
    defaults->setName(std::string(markupName));
    if (classDefaults)
        defaults->addBaseDefaults(std::move(classDefaults));
    if (std::shared_ptr<ZinqDefaults> styles = defaultsForIdentifiers(parts))
        defaults->addBaseDefaults(std::move(styles));
    element->setPropertyDefaults(defaults);
    element->finishCreateElement();
    return element;
}

std::shared_ptr<ZinqDefaults> ZinqParserImp::defaultsForIdentifiers(const std::vector<std::string>& styleIds) {
    if (styleIds.empty())
        return ZinqDefaults::defaults();
    if (styleIds.size() == 1)
        return resources_->defaultsForId(styleIds.front());
    const std::shared_ptr<ZinqDefaults> styles = ZinqDefaults::defaults();
    for (const std::string& styleId : styleIds) {
        if (std::shared_ptr<ZinqDefaults> style = resources_->defaultsForId(styleId))
            styles->addBaseDefaults(std::move(style));
    }
    return styles;
}

std::shared_ptr<ZinqBaseElement> ZinqParserImp::topElement() const {
    return elementStack_.empty() ? nullptr : elementStack_.back();
}

void ZinqParserImp::startElement(std::string_view localName, std::string_view namespaceURI,
                                 const Attributes& attributes) {
    flushText();
    if (namespaceURI == kDataNamespace) {
        handleDataElement(localName, attributes);
        return;
    }
    // The element counts as open while it is made: an Include loads its file inside it.
    const std::string location = parseURL_.value_or(std::string());
    if (!spend(kElements, 1, location, "loadFile:") || !spend(kDepth, 1, location, "loadFile:"))
        return;
    const std::shared_ptr<ZinqBaseElement> element = createElementWithAttributes(localName, &attributes);
    elementStack_.push_back(element);
    if (!rootElement_)
        rootElement_ = element;
    const std::optional<std::string> embeddedKind = element->embeddedTextEquivalent();
    if (!embeddedKind || *embeddedKind == localName)
        return;
    // The Text attribute becomes the first child, complete before any other child arrives.
    const auto text = std::find_if(attributes.begin(), attributes.end(),
                                   [](const auto& attribute) { return attribute.first == ZinqPropertyName::Text; });
    if (text == attributes.end())
        return;
    startElement(*embeddedKind, {}, {{std::string(ZinqPropertyName::Text), text->second}});
    endElement(*embeddedKind, {});
}

void ZinqParserImp::endElement(std::string_view, std::string_view namespaceURI) {
    if (namespaceURI == kDataNamespace)
        return;
    flushText();
    if (elementStack_.empty())
        return;
    const std::shared_ptr<ZinqBaseElement> element = std::move(elementStack_.back());
    elementStack_.pop_back();
    leaveElement();
    localize(element);
    if (const std::shared_ptr<ZinqBaseElement> parent = topElement())
        parent->addChild(element);
}

void ZinqParserImp::handleDataElement(std::string_view localName, const Attributes& attributes) {
    if (localName != "Property")
        return;
    const auto attribute = [&attributes](std::string_view name) -> const std::string* {
        for (const auto& [key, value] : attributes) {
            if (key == name)
                return &value;
        }
        return nullptr;
    };
    const std::string* name = attribute("Name");
    const std::string* value = attribute("StringValue");
    const std::shared_ptr<ZinqBaseElement> element = topElement();
    if (name && value && element)
        element->setValueForProperty(*value, *name);
}

void ZinqParserImp::flushText() {
    if (textBuffer_.empty())
        return;
    std::string text = sanitizeText(textBuffer_);
    textBuffer_.clear();
    const std::shared_ptr<ZinqBaseElement> element = topElement();
    if (text.empty() || !element)
        return;
    const std::optional<std::string> embeddedKind = element->embeddedTextEquivalent();
    if (!embeddedKind || *embeddedKind == element->elementName()) {
        element->addText(text);
        return;
    }
    startElement(*embeddedKind, {}, {});
    textBuffer_ = std::move(text);
    endElement(*embeddedKind, {});
}

void ZinqParserImp::localize(const std::shared_ptr<ZinqBaseElement>& element) {
    if (!localizer_)
        return;
    const std::optional<ZinqPropertyValue> textProperty = element->loadPropertyWithName(ZinqPropertyName::Text);
    if (textProperty && textProperty->isString() && !textProperty->string().empty()) {
        // The element shows a plain Text before its gathered text, so the localized text must reach the
        // property too, as plain text.
        const std::string localized = localizer_->localizeString(textProperty->string());
        element->setValueForProperty(localized, ZinqPropertyName::Text, false);
        element->setText(localized);
        return;
    }
    // A bound Text stays bound; only the gathered text is rewritten. The binding is not evaluated here: the
    // element is not in its tree yet, so its names would not resolve as they will.
    if (const std::optional<std::string>& gathered = element->gatheredText())
        element->setText(localizer_->localizeString(*gathered));
}

std::string ZinqParserImp::sanitizeText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    while (!text.empty()) {
        const text::Utf8Char character = text::decodeUtf8Char(text);
        const std::size_t length = std::max<std::size_t>(character.length, 1);
        if (character.scan == text::Utf8Scan::Ok && text::isUnicodeWhiteSpace(character.value)) {
            pendingSpace = !result.empty();
        } else {
            if (pendingSpace)
                result += ' ';
            pendingSpace = false;
            result.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return result;
}

// Include instructions of document trees.

void ZinqParserImp::replaceZinqIncludesWithContent(ZinqXmlNode& node) {
    if (parseURL_)
        expandIncludes(node, folderOf(*parseURL_));
}

void ZinqParserImp::replaceZinqIncludesWithContent(ZinqXmlNode& node, const std::string& location) {
    const LoadBudgetScope budget(location);
    // The document's own file counts as being loaded, so an instruction naming it is refused.
    std::optional<LoadChainEntry> own;
    struct stat status {};
    if (const std::optional<std::filesystem::path> path = zinq::hostPathOf(location);
        path && ::stat(path->c_str(), &status) == 0)
        own.emplace(FileIdentity{status.st_dev, status.st_ino});
    expandIncludes(node, folderOf(location));
}

void ZinqParserImp::expandIncludes(ZinqXmlNode& node, const std::string& folder) {
    if (node.kind != ZinqXmlNode::Kind::Element)
        return;
    for (std::size_t index = 0; index < node.children.size();) {
        ZinqXmlNode& child = *node.children[index];
        if (child.kind == ZinqXmlNode::Kind::Element) {
            expandIncludes(child, folder);
            ++index;
            continue;
        }
        if (child.kind != ZinqXmlNode::Kind::ProcessingInstruction) {
            ++index;
            continue;
        }
        const std::unique_ptr<ZinqXmlNode> instruction = std::move(node.children[index]);
        node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(index));
        if (instruction->name != "Zinq-Include" || !instruction->value.starts_with("ResourceId"))
            continue;
        const std::size_t first = instruction->value.find('\'');
        const std::size_t last = instruction->value.rfind('\'');
        if (first == std::string::npos || last <= first + 1)
            continue;
        const std::string name = instruction->value.substr(first + 1, last - first - 1);
        if (!zinq::isPlainFileName(name)) {
            ZINQ_ASSERTION_FAILURE("ZinqParserImp", "replaceZinqIncludesWithContent:",
                                   "The resource id \"%@\" is not a plain file name; it is not loaded.", name);
            continue;
        }
        if (std::unique_ptr<ZinqXmlNode> content = loadIncludedDocument(folder + "/" + name)) {
            // Its own instructions are expanded already, while its file was on the chain.
            node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(content));
            ++index;
        }
    }
}

std::unique_ptr<ZinqXmlNode> ZinqParserImp::loadIncludedDocument(const std::string& macPath) {
    std::string error;
    const std::optional<std::filesystem::path> path = zinq::hostPathOf(macPath, &error);
    const std::optional<FileIdentity> file =
        path ? identityToLoad(*path, macPath, "replaceZinqIncludesWithContent:") : std::nullopt;
    if (!file)
        return nullptr;
    const std::optional<std::string> contents = zinq::readHostFile(*path, error);
    if (!contents)
        return nullptr;
    // Read no further than the elements the load may still make, and spend those read.
    std::size_t elements = 0;
    std::unique_ptr<ZinqXmlNode> root =
        ZinqXmlNode::parseDocument(*contents, "US-ASCII", nullptr, elementsLeft(), &elements);
    if (!spend(kElements, elements, macPath, "replaceZinqIncludesWithContent:") || !root)
        return nullptr;
    const LoadChainEntry entry(*file);
    expandIncludes(*root, folderOf(macPath));
    return root;
}
