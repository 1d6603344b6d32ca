#pragma once
// A small XML element tree built with expat, for the platform's resource readers, the set-up's
// settings files and the update service's answers, and its pretty-printed text. Comments are not
// kept; an element's own character data is (its string value when it has no child elements).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct XmlElement {
    std::string name; // qualified name, as written
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;
    std::string text; // the element's own character data, its children's not included

    const std::string* attribute(const std::string& attributeName) const;
};

// Parses a whole document; on failure gives no root and sets error to expat's message with its line.
// An encoding overrides the document's declaration (text already read as that encoding).
std::unique_ptr<XmlElement> ParseXmlDocument(const std::string& bytes, std::string* error,
                                             const char* encoding = nullptr);

// Reads and parses the file at a Mac path (mapped into the platform root).
std::unique_ptr<XmlElement> LoadXmlFile(const std::string& macPath, std::string* error, const char* encoding = nullptr);

// The element as pretty-printed text: attributes in their order with the five special characters
// escaped, each child on a line of its own indented by four spaces more than its parent, and an
// element without children written as a start tag and an end tag.
std::string XmlElementString(const XmlElement& element);
