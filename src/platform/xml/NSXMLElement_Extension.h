#pragma once
// The XPath conveniences on the elements of a parsed document (mac::XmlDocument), as the screen-review tool
// reads its file with them. The category on XML elements (NSXMLElement_Extension); the operations take the
// element first.
//
// nodeForXPath expects exactly one match: no match and more than one are assertion failures ("No matches for
// navigated xpath '%@'", "Multiple matches for navigated xpath '%@'") reported through the thread's
// assertion handler, which carries on (the main thread's, once installed); the answer is then none or the first.

#include "mac/XmlDocument.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NSXMLElement_Extension {
    // The attribute's value (an empty one too), or none.
    static std::optional<std::string> valueFromAttributeName(const mac::XmlNode& element, const std::string& name);
    // The element's child elements with that name, in document order.
    static std::vector<std::shared_ptr<mac::XmlNode>> enumerateChildrenByName(const mac::XmlNode& element,
                                                                              const std::string& name);
    // The first node the expression selects from the element (an absolute one from its root); see above. An
    // expression outside the supported subset selects nothing, and error (when given) says so.
    static std::optional<mac::XmlXPathResult> nodeForXPath(const std::shared_ptr<mac::XmlNode>& element,
                                                           const std::string& xpath, std::string* error);
    static std::optional<mac::XmlXPathResult> nodeForXPath(const std::shared_ptr<mac::XmlNode>& element,
                                                           const std::string& xpath) {
        return nodeForXPath(element, xpath, nullptr);
    }
};
