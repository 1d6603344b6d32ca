/*
 * Builds a tree of shared nodes from parser events and evaluates a small XPath subset on it. While
 * parsing, a stack of open elements decides where each new node and piece of text goes. A query is
 * parsed whole into steps before any node is looked at, then a set of current nodes is replaced
 * step by step. Children are held by shared pointers and parents by weak ones, so something must
 * keep the root alive for an upward walk to reach it.
 */
#include "mac/XmlDocument.h"

#include <functional>

namespace mac {

namespace {

// "A[@B]" fills only predicateAttribute, "A[@B='v']" fills both predicate fields; a value is never
// set without its attribute.
struct XPathStep {
    std::string name;
    bool selectsAttribute = false; // "@name"
    std::optional<std::string> predicateAttribute;
    std::optional<std::string> predicateValue;
};

// ASCII only and without the colon, so a prefixed name such as "a:b" stops after "a" and the
// expression is then refused for the character that follows.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool readName(const std::string& text, std::size_t& at, std::string& name) {
    const std::size_t start = at;
    while (at < text.size() && isNameChar(text[at]))
        ++at;
    name = text.substr(start, at - start);
    return !name.empty();
}

// Reads one step and leaves at just past it; the caller judges what comes next. For
// "Page[@Id='3']/Item" from 0 it takes the name "Page", the attribute "Id" and the value "3", and
// ends with at = 13, on the slash. On failure at and step may be half advanced, so neither is to
// be used.
bool readStep(const std::string& text, std::size_t& at, XPathStep& step) {
    if (at < text.size() && text[at] == '@') {
        ++at;
        step.selectsAttribute = true;
        return readName(text, at, step.name);
    }
    if (!readName(text, at, step.name))
        return false;
    if (at >= text.size() || text[at] != '[')
        return true;
    if (text.compare(at, 2, "[@") != 0)
        return false;
    at += 2;
    std::string attribute;
    if (!readName(text, at, attribute))
        return false;
    step.predicateAttribute = attribute;
    if (at < text.size() && text[at] == '=') {
        if (++at >= text.size() || text[at] != '\'')
            return false;
        // There is no escape: the value ends at the next apostrophe, which is why callers need
        // isQuotableInXPath before quoting. Two apostrophes in a row give an empty value, which
        // matches an attribute that is present but empty.
        const std::size_t close = text.find('\'', at + 1);
        if (close == std::string::npos)
            return false;
        step.predicateValue = text.substr(at + 1, close - at - 1);
        at = close + 1;
    }
    if (at >= text.size() || text[at] != ']')
        return false;
    ++at;
    return true;
}

bool matches(const XmlNode& node, const XPathStep& step) {
    if (node.name != step.name)
        return false;
    if (!step.predicateAttribute)
        return true;
    const std::optional<std::string> value = node.attribute(*step.predicateAttribute);
    // An absent attribute fails both predicate forms; without a value in the step, presence is
    // enough.
    return value && (!step.predicateValue || *value == *step.predicateValue);
}

// Adds each match before going into its children, which gives document order. The starting node
// itself is not tested, and the search goes on below a match, so nested elements of one name are
// all found. Recursion is as deep as the tree.
void collectDescendants(const std::shared_ptr<XmlNode>& node, const XPathStep& step,
                        std::vector<std::shared_ptr<XmlNode>>& out) {
    for (const std::shared_ptr<XmlNode>& child : node->children) {
        if (matches(*child, step))
            out.push_back(child);
        collectDescendants(child, step, out);
    }
}

} // namespace

std::optional<std::string> XmlNode::attribute(const std::string& attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return value;
    return std::nullopt;
}

void XmlNode::setAttribute(const std::string& attributeName, const std::string& value) {
    for (auto& [key, existing] : attributes)
        if (key == attributeName) {
            // Replaced in place, so the attribute keeps its position in document order.
            existing = value;
            return;
        }
    attributes.emplace_back(attributeName, value);
}

bool isQuotableInXPath(const std::string& value) {
    return value.find('\'') == std::string::npos;
}

std::optional<XmlDocument> XmlDocument::build(const std::function<bool(const XmlParser&)>& parse) {
    XmlDocument document;
    // The elements started but not yet ended, innermost last. Empty means that the next start is
    // the root.
    std::vector<std::shared_ptr<XmlNode>> open;
    XmlParser parser;
    parser.didStartElement = [&](const std::string& name, const XmlAttributes& attributes) {
        auto node = std::make_shared<XmlNode>();
        node->name = name;
        node->attributes = attributes;
        if (open.empty()) {
            document.root_ = node;
        } else {
            node->parent = open.back();
            open.back()->children.push_back(node);
        }
        open.push_back(node);
    };
    // Needs no check for an empty stack, because expat reports an end only for an element it has
    // started.
    parser.didEndElement = [&](const std::string&) { open.pop_back(); };
    parser.foundCharacters = [&](std::string_view characters) {
        if (!open.empty())
            open.back()->text.append(characters);
    };
    // A parse can fail after handlers have built part of the tree; that part is dropped with the
    // document.
    if (!parse(parser) || !document.root_)
        return std::nullopt;
    return document;
}

std::optional<XmlDocument> XmlDocument::fromString(std::string_view text, XmlParseError* error) {
    return build([&](const XmlParser& parser) { return parser.parse(text, error); });
}

std::optional<XmlDocument> XmlDocument::fromFile(const std::string& macPath, XmlParseError* error) {
    return build([&](const XmlParser& parser) { return parser.parseFile(macPath, error); });
}

std::optional<std::vector<XmlXPathResult>> XmlDocument::nodesForXPath(const std::string& xpath,
                                                                      const std::shared_ptr<XmlNode>& context) const {
    return mac::nodesForXPath(context ? context : root_, xpath);
}

std::optional<std::vector<XmlXPathResult>> nodesForXPath(const std::shared_ptr<XmlNode>& context,
                                                         const std::string& xpath) {
    bool absolute = false;
    std::size_t at = 0;
    if (xpath.compare(0, 2, "//") == 0) {
        absolute = true;
        at = 2;
    } else if (xpath.compare(0, 2, "./") == 0) {
        at = 2;
    } else {
        return std::nullopt;
    }
    std::vector<XPathStep> steps;
    while (true) {
        XPathStep step;
        if (!readStep(xpath, at, step))
            return std::nullopt;
        steps.push_back(step);
        if (at == xpath.size())
            break;
        // An attribute has no children, so "//A/@B/C" is refused here, as is any stray character
        // after a step.
        if (xpath[at] != '/' || step.selectsAttribute)
            return std::nullopt;
        // Past the slash another step is required: "//A/" fails in the next readStep on an empty
        // name.
        ++at;
    }
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        if (steps[i].selectsAttribute)
            return std::nullopt;
    // "//@Id" is refused, while "./@Id" is accepted and reads the attribute of the context element
    // itself.
    if (absolute && steps.front().selectsAttribute)
        return std::nullopt;

    std::vector<XmlXPathResult> results;
    // Tested after the syntax, so a bad expression still gives no value, while a good one without
    // a context gives an empty list.
    if (!context)
        return results;
    std::vector<std::shared_ptr<XmlNode>> current;
    std::size_t first = 0;
    if (absolute) {
        std::shared_ptr<XmlNode> root = context;
        // lock() gives null at the topmost element, which ends the climb.
        while (std::shared_ptr<XmlNode> parent = root->parent.lock())
            root = std::move(parent);
        // "//Name" matches the root too.
        if (matches(*root, steps.front()))
            current.push_back(root);
        collectDescendants(root, steps.front(), current);
        // The first step was used up by the search through the whole tree; the later ones look
        // only at direct children.
        first = 1;
    } else {
        current.push_back(context);
    }
    // For "//A/B/@Id", current starts as every A, becomes their B children, and the last step
    // gives one result for each B that has an Id. An empty set simply stays empty.
    for (std::size_t i = first; i < steps.size(); ++i) {
        const XPathStep& step = steps[i];
        if (step.selectsAttribute) {
            for (const std::shared_ptr<XmlNode>& node : current)
                if (std::optional<std::string> value = node->attribute(step.name))
                    results.push_back({node, value});
            return results;
        }
        // A node has one parent, so no child is collected twice.
        std::vector<std::shared_ptr<XmlNode>> next;
        for (const std::shared_ptr<XmlNode>& node : current)
            for (const std::shared_ptr<XmlNode>& child : node->children)
                if (matches(*child, step))
                    next.push_back(child);
        current = std::move(next);
    }
    for (const std::shared_ptr<XmlNode>& node : current)
        results.push_back({node, std::nullopt});
    return results;
}

} // namespace mac
