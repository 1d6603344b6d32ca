#pragma once
// A small read-only XML element tree built with expat, for the platform's resource readers. Text and
// comments are not kept: the readers look only at elements and attributes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct XmlElement {
    std::string name; // qualified name, as written
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<XmlElement>> children;

    const std::string *attribute(const std::string &attributeName) const;
};

// Parses a whole document; on failure gives no root and sets error to expat's message with its line.
std::unique_ptr<XmlElement> ParseXmlDocument(const std::string &bytes, std::string *error);

// Reads and parses the file at a Mac path (mapped into the platform root).
std::unique_ptr<XmlElement> LoadXmlFile(const std::string &macPath, std::string *error);
