#pragma once
// The working parser and the process-wide element registry.
//
// Markup format: XML read with namespaces; an element's local name is its type followed by optional style ids
// ("Button.Big.Red"), each the Id of a Defaults set of the host's resource files; every attribute is a property
// converted for its type, or a binding when its value begins with "~". Character data is normalised (white
// space runs become one space, none at either end) and becomes the innermost element's text. In the data
// namespace (kDataNamespace) only `Property` means something: it sets the property `Name` of the innermost
// element to `StringValue`. A kind that names an embedded-text kind (HyperLink names "Text") gets its Text
// attribute and its character data as children of that kind.
//
// Files are parsed on the caller's thread while it waits; an Include inside a file loads its own file through a
// new parser meanwhile. A file that is already being loaded further up that chain, or a chain deeper than
// kMaximumLoadDepth, is refused, so include cycles end.
//
// The whole expansion of one load is bounded too, so files that include the next one twice (no cycle, but
// doubling at each step) or one huge file cannot keep the caller busy: the outermost load and every load it
// leads to may make at most kMaximumLoadElements elements, nest them at most kMaximumNestingDepth deep (an
// included file's elements inside its Include) and read at most kMaximumLoadBytes bytes of files between
// them. Elements are counted as they are made and files before they are read, so the load stops at the first
// one past a bound: that is reported once (naming the outermost file, the bound and the file where it was
// passed), and the outermost load answers none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqBaseElement;
class ZinqDefaults;
class ZinqPropertyParser;
class ZinqResourcesImp;
struct ZinqXmlNode;

class ZinqParserImp : public ZinqParser {
public:
    static constexpr std::string_view kDataNamespace = "urn:schemas:tarvolk:zinq:expressions";
    static constexpr std::size_t kMaximumLoadDepth = 32;
    // The largest shipped file (every page of the set-up wizard) makes about 320 elements, nested 6 deep, from
    // 26 KB of markup: these leave room for ten to forty times as much, and keep the cost of reaching them (a
    // layout costs time by elements, and by the square of the depth) a small fraction of a second.
    static constexpr std::size_t kMaximumLoadElements = 4096;
    static constexpr std::size_t kMaximumNestingDepth = 128;
    static constexpr std::uintmax_t kMaximumLoadBytes = std::uintmax_t{1} << 20;

    explicit ZinqParserImp(const std::shared_ptr<ZinqHost>& host);
    ~ZinqParserImp() override;

    std::shared_ptr<ZinqElement> loadFile(const std::string& location) override;
    std::shared_ptr<ZinqElement> createElement(const std::string& markupName) override;
    void setLocalizer(std::shared_ptr<Localizer> localizer) override;

    const std::shared_ptr<ZinqResourcesImp>& resources() const { return resources_; }

    // The registry: markup name (case-sensitive) -> class.
    static void registerClassForElement(const ZinqElementClass& elementClass, const std::string& elementName);
    // The registered class, or the unknown-name class.
    static const ZinqElementClass& classForElement(std::string_view elementName);
    static bool elementIsRegistered(std::string_view elementName);

    // Whether the load under way on this thread has passed a bound of its expansion (it is reported already;
    // every load of it answers none).
    static bool loadPassedBound();
    static void unregisterAllElements();

    // Expands include instructions in a document tree below an element node: every processing instruction
    // among the children is removed, and one with the target "Zinq-Include" whose content begins with
    // "ResourceId" (ResourceId='Banner.zinq') is replaced by the root element of the file named between its
    // first and last "'", read from the folder of the file being loaded as ASCII text, with its own instructions
    // expanded in turn. A name that is not plain, a file already being expanded or loaded further up, or a chain
    // deeper than kMaximumLoadDepth is refused with a report; the instruction is then only removed. The included
    // files share the bounds on elements and bytes of the load they belong to (a load of their own outside one).
    void replaceZinqIncludesWithContent(ZinqXmlNode& node);
    // The same for a document read from `location` (outside any load).
    void replaceZinqIncludesWithContent(ZinqXmlNode& node, const std::string& location);

    // Normalised character data: runs of white space (Unicode space separators, tab, line breaks U+000A to
    // U+000D and U+0085) become one space, with none at either end.
    static std::string sanitizeText(std::string_view text);

    // Entry points of the XML reader (names are local; the namespace is empty outside any).
    void startElement(std::string_view localName, std::string_view namespaceURI,
                      const std::vector<std::pair<std::string, std::string>>& attributes);
    void endElement(std::string_view localName, std::string_view namespaceURI);
    void characters(std::string_view text) { textBuffer_.append(text); }

private:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    std::shared_ptr<ZinqBaseElement> createElementWithAttributes(std::string_view markupName,
                                                                 const Attributes* attributes);
    std::shared_ptr<ZinqDefaults> defaultsForIdentifiers(const std::vector<std::string>& styleIds);
    void handleDataElement(std::string_view localName, const Attributes& attributes);
    void flushText();
    void localize(const std::shared_ptr<ZinqBaseElement>& element);
    std::shared_ptr<ZinqBaseElement> topElement() const;
    void expandIncludes(ZinqXmlNode& node, const std::string& folder);
    std::unique_ptr<ZinqXmlNode> loadIncludedDocument(const std::string& macPath);

    std::weak_ptr<ZinqHost> host_;
    std::shared_ptr<ZinqResourcesImp> resources_;
    std::shared_ptr<ZinqPropertyParser> propertyParser_;
    std::vector<std::shared_ptr<ZinqBaseElement>> elementStack_;
    std::shared_ptr<ZinqElement> rootElement_;
    std::optional<std::string> parseURL_;
    std::string textBuffer_;
    std::shared_ptr<Localizer> localizer_;
};
