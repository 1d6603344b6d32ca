#pragma once
// The event-driven XML parser (NSXMLParser stand-in) on expat: element starts and ends with their
// attributes in document order, and character data when asked for. Comments and processing
// instructions are not reported. External entities are never resolved: a document that refers to
// one fails to parse, so no file or URL outside the document is ever read.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mac {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct XmlParseError {
    std::string message; // the parser's own text ("mismatched tag", "out of memory", ...)
    unsigned long line = 0;
    unsigned long column = 0;
};

class XmlParser {
public:
    std::function<void(const std::string& name, const XmlAttributes& attributes)> didStartElement;
    std::function<void(const std::string& name)> didEndElement;
    // Character data as it arrives; one run of text may come in several pieces.
    std::function<void(std::string_view characters)> foundCharacters;

    // Without an encoding the document's own declaration decides (UTF-8 when it has none); with one
    // it overrides the declaration.
    explicit XmlParser(const char* encoding = nullptr) : encoding_(encoding ? encoding : "") {}

    // Parses the whole document; false (and error filled when given) when it is not well-formed or
    // the parser cannot be made. Handlers may have run for the part before the error.
    bool parse(std::string_view document, XmlParseError* error = nullptr) const;
    // Reads the file at a Mac path (mapped into the platform root) and parses it; a file that cannot
    // be read is a failure with line 0.
    bool parseFile(const std::string& macPath, XmlParseError* error = nullptr) const;

private:
    std::string encoding_;
};

} // namespace mac
