#pragma once
// A parsed XML document as a tree (NSXMLDocument stand-in), white space and CDATA text kept as text, with the
// small XPath subset the wizard's screen-review file is read with: an absolute "//Name" or a relative "./Name"
// start, then "/"-separated steps, each an element name with an optional predicate "[@Attr]" or
// "[@Attr='value']", or a last step "@Attr" that selects the attribute's value. Anything else is refused.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/XmlParser.h"

namespace mac {

struct XmlNode {
    std::string name;
    XmlAttributes attributes; // in document order
    std::string text;         // the element's own character data
    std::vector<std::shared_ptr<XmlNode>> children;
    std::weak_ptr<XmlNode> parent;

    std::optional<std::string> attribute(const std::string& attributeName) const;
    void setAttribute(const std::string& attributeName, const std::string& value);
};

// One XPath result: an element, or an attribute (its owner element and its value).
struct XmlXPathResult {
    std::shared_ptr<XmlNode> element;
    std::optional<std::string> attributeValue;
};

class XmlDocument {
public:
    // None, with error filled when given, when the text is not well-formed.
    static std::optional<XmlDocument> fromString(std::string_view text, XmlParseError* error = nullptr);
    static std::optional<XmlDocument> fromFile(const std::string& macPath, XmlParseError* error = nullptr);

    const std::shared_ptr<XmlNode>& rootElement() const { return root_; }

    // The nodes the expression selects from context (the root for an absolute expression or no context), in
    // document order; none when the expression is outside the subset.
    std::optional<std::vector<XmlXPathResult>> nodesForXPath(const std::string& xpath,
                                                             const std::shared_ptr<XmlNode>& context = nullptr) const;

private:
    static std::optional<XmlDocument> build(const std::function<bool(const XmlParser&)>& parse);
    std::shared_ptr<XmlNode> root_;
};

// The same from an element of a document: an absolute expression starts at the element's root (its topmost
// ancestor), a relative one at the element itself.
std::optional<std::vector<XmlXPathResult>> nodesForXPath(const std::shared_ptr<XmlNode>& context,
                                                         const std::string& xpath);

// Whether a value may be quoted in an XPath predicate of the subset (no apostrophe).
bool isQuotableInXPath(const std::string& value);

} // namespace mac
