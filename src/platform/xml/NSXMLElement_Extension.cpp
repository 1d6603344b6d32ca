/*
 * Small lookups on a parsed XML element: an attribute, the children of one name, and a single
 * XPath match that is checked through TeskAssert.
 */
#include "platform/xml/NSXMLElement_Extension.h"

#include "platform/util/TeskAssertionHandler.h"

namespace {

constexpr const char* kElementClass = "NSXMLElement";

} // namespace

std::optional<std::string> NSXMLElement_Extension::valueFromAttributeName(const mac::XmlNode& element,
                                                                          const std::string& name) {
    return element.attribute(name);
}

std::vector<std::shared_ptr<mac::XmlNode>> NSXMLElement_Extension::enumerateChildrenByName(const mac::XmlNode& element,
                                                                                           const std::string& name) {
    std::vector<std::shared_ptr<mac::XmlNode>> children;
    // Only direct children are compared; a deeper element of the same name is not collected.
    for (const std::shared_ptr<mac::XmlNode>& child : element.children)
        if (child->name == name)
            children.push_back(child);
    return children;
}

std::optional<mac::XmlXPathResult> NSXMLElement_Extension::nodeForXPath(const std::shared_ptr<mac::XmlNode>& element,
                                                                        const std::string& xpath, std::string* error) {
    const std::optional<std::vector<mac::XmlXPathResult>> nodes = mac::nodesForXPath(element, xpath);
    if (!nodes && error)
        *error = "The XPath expression '" + xpath + "' is not one this reader understands";
    // An expression that is not understood counts as zero matches, so it raises the "No matches"
    // assertion too; a valid one that finds nothing does the same but leaves error untouched.
    const std::size_t count = nodes ? nodes->size() : 0;
    TeskAssert(count != 0, kElementClass, "nodeForXPath:error:", "No matches for navigated xpath '%@'", xpath);
    TeskAssert(count <= 1, kElementClass, "nodeForXPath:error:", "Multiple matches for navigated xpath '%@'", xpath);
    // The assertion can return, so the empty case still needs an answer here: nodes may hold no
    // list, or one without a front.
    if (count == 0)
        return std::nullopt;
    return nodes->front();
}
