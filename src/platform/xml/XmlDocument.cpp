/*
 * Builds a tree of XmlElement objects from parser events and writes such a tree back as indented
 * text. Both parse entry points hand buildTree a small callable that runs the parse on a text or
 * on a file, so the handlers and the error reporting are shared. Writing is a separate recursion
 * that appends to one string.
 */
#include "platform/xml/XmlDocument.h"

#include "mac/XmlParser.h"
#include "text/XmlEscape.h"

const std::string* XmlElement::attribute(const std::string& attributeName) const {
    // The first match wins. The result points into the attributes vector, so it holds only until
    // that vector changes; null means the name is absent.
    for (const auto& [key, value] : attributes) {
        if (key == attributeName)
            return &value;
    }
    return nullptr;
}

namespace {

// Builds the tree from the events of one parse (of a text or of a file).
template <class Parse> std::unique_ptr<XmlElement> buildTree(std::string* error, const char* encoding, Parse parse) {
    std::unique_ptr<XmlElement> root;
    // The path from the root to the innermost open element. The raw pointers stay good while
    // children vectors grow, because growth moves the owning pointers and not the elements.
    std::vector<XmlElement*> open;
    mac::XmlParser parser(encoding);
    parser.didStartElement = [&](const std::string& name, const mac::XmlAttributes& attributes) {
        auto element = std::make_unique<XmlElement>();
        element->name = name;
        element->attributes = attributes;
        // Taken before the move below leaves element null.
        XmlElement* raw = element.get();
        if (open.empty())
            root = std::move(element);
        else
            open.back()->children.push_back(std::move(element));
        open.push_back(raw);
    };
    parser.didEndElement = [&](const std::string&) {
        if (!open.empty())
            open.pop_back();
    };
    parser.foundCharacters = [&](std::string_view characters) {
        if (!open.empty())
            open.back()->text.append(characters);
    };
    mac::XmlParseError failure;
    if (!parse(parser, &failure)) {
        // A line of 0 means the failure has no position, so the message stands alone.
        if (error)
            *error = failure.line == 0 ? failure.message : failure.message + " at line " + std::to_string(failure.line);
        return nullptr;
    }
    // The error text is written only on failure, so callers judge the outcome by the returned
    // pointer.
    if (!root && error)
        *error = "no root element";
    return root;
}

} // namespace

std::unique_ptr<XmlElement> ParseXmlDocument(const std::string& bytes, std::string* error, const char* encoding) {
    return buildTree(error, encoding, [&](const mac::XmlParser& parser, mac::XmlParseError* failure) {
        return parser.parse(bytes, failure);
    });
}

std::unique_ptr<XmlElement> LoadXmlFile(const std::string& macPath, std::string* error, const char* encoding) {
    return buildTree(error, encoding, [&](const mac::XmlParser& parser, mac::XmlParseError* failure) {
        return parser.parseFile(macPath, failure);
    });
}

namespace {

void appendEscaped(std::string& out, const std::string& text) {
    out += text::escapeXml(text, text::XmlEscapes::FiveEntities);
}

void appendElement(std::string& out, const XmlElement& element, size_t depth) {
    const std::string indent(depth * 4, ' ');
    out += indent + "<" + element.name;
    for (const auto& [name, value] : element.attributes) {
        out += " " + name + "=\"";
        appendEscaped(out, value);
        out += "\"";
    }
    out += ">";
    if (!element.children.empty()) {
        // The line break comes before each child, so the text does not end in one; a child at
        // depth 1 starts after four spaces.
        for (const auto& child : element.children) {
            out += "\n";
            appendElement(out, *child, depth + 1);
        }
        out += "\n" + indent;
    }
    out += "</" + element.name + ">";
}

} // namespace

std::string XmlElementString(const XmlElement& element) {
    std::string out;
    appendElement(out, element, 0);
    return out;
}
