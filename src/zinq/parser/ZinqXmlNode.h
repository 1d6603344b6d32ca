#pragma once
// A small XML document tree that keeps processing instructions, for callers that work on a document rather
// than on an element tree (include instructions are expanded in it, see ZinqParserImp). Names are kept as
// written; no namespace processing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ZinqXmlNode {
    enum class Kind { Element, Text, Comment, ProcessingInstruction };

    Kind kind = Kind::Element;
    std::string name;  // an element's name, an instruction's target
    std::string value; // text, a comment, an instruction's content
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<ZinqXmlNode>> children;

    static std::unique_ptr<ZinqXmlNode> element(std::string name);
    static std::unique_ptr<ZinqXmlNode> processingInstruction(std::string target, std::string content);

    // The document's root element, or none (error filled) when the text is not well-formed or has more than
    // maximumElements elements (the reading stops at the first one past it). `elements` is told how many were
    // read (one more than the maximum for a document that has too many). An encoding overrides the document's
    // declaration ("US-ASCII" refuses any other byte). External entities are refused.
    static std::unique_ptr<ZinqXmlNode> parseDocument(const std::string& bytes, const char* encoding = nullptr,
                                                      std::string* error = nullptr,
                                                      std::size_t maximumElements = SIZE_MAX,
                                                      std::size_t* elements = nullptr);
};
