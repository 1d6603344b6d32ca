#include "platform/xml/XmlDocument.h"

#include "mac/PlatformRoot.h"

#include <expat.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace {

struct BuildState {
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement *> open;
};

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **attributes) {
    auto *state = static_cast<BuildState *>(userData);
    auto element = std::make_unique<XmlElement>();
    element->name = name;
    for (const XML_Char **a = attributes; a != nullptr && a[0] != nullptr; a += 2)
        element->attributes.emplace_back(a[0], a[1]);
    XmlElement *raw = element.get();
    if (state->open.empty())
        state->root = std::move(element);
    else
        state->open.back()->children.push_back(std::move(element));
    state->open.push_back(raw);
}

void XMLCALL endElement(void *userData, const XML_Char *) {
    auto *state = static_cast<BuildState *>(userData);
    if (!state->open.empty())
        state->open.pop_back();
}

} // namespace

const std::string *XmlElement::attribute(const std::string &attributeName) const {
    for (const auto &[key, value] : attributes) {
        if (key == attributeName)
            return &value;
    }
    return nullptr;
}

std::unique_ptr<XmlElement> ParseXmlDocument(const std::string &bytes, std::string *error) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (error)
            *error = "file too large";
        return nullptr;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    BuildState state;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    std::unique_ptr<XmlElement> result;
    if (status == XML_STATUS_OK && state.root) {
        result = std::move(state.root);
    } else if (error) {
        std::ostringstream message;
        if (status == XML_STATUS_OK)
            message << "no root element";
        else
            message << XML_ErrorString(XML_GetErrorCode(parser)) << " at line " << XML_GetCurrentLineNumber(parser);
        *error = message.str();
    }
    XML_ParserFree(parser);
    return result;
}

std::unique_ptr<XmlElement> LoadXmlFile(const std::string &macPath, std::string *error) {
    std::string mapError;
    auto hostPath = mac::PlatformRoot::tryMap(macPath, &mapError);
    if (!hostPath) {
        if (error)
            *error = mapError;
        return nullptr;
    }
    std::ifstream in(*hostPath, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open the file";
        return nullptr;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        if (error)
            *error = "cannot read the file";
        return nullptr;
    }
    return ParseXmlDocument(contents.str(), error);
}
