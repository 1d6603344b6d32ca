/*
 * Runs expat over a document held in memory and forwards its callbacks to the handlers set on the
 * XmlParser. The object itself is expat's user data, through which the free functions find the
 * handlers; an unset handler is skipped. parseFile loads the whole file and hands the bytes to
 * parse. The expat reader lives for one parse only, so the same XmlParser can be used for several
 * documents.
 */
#include "mac/XmlParser.h"

#include "mac/PlatformRoot.h"

#include <expat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mac {

namespace {

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    const auto* parser = static_cast<const XmlParser*>(user);
    if (!parser->didStartElement)
        return;
    XmlAttributes list;
    // Expat passes names and values alternately, closed by a null name, hence the step of two.
    for (const XML_Char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
        list.emplace_back(a[0], a[1] ? a[1] : "");
    parser->didStartElement(name, list);
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
    const auto* parser = static_cast<const XmlParser*>(user);
    if (parser->didEndElement)
        parser->didEndElement(name);
}

void XMLCALL onCharacters(void* user, const XML_Char* text, int length) {
    const auto* parser = static_cast<const XmlParser*>(user);
    // Expat's text has no terminating null, so the length is needed. The view is valid only during
    // the call; a handler must copy what it keeps.
    if (parser->foundCharacters && length > 0)
        parser->foundCharacters(std::string_view(text, static_cast<size_t>(length)));
}

// Refuses every external entity: the parse stops with an error.
int XMLCALL refuseExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    // Expat takes zero from this handler as a failure, and XML_STATUS_ERROR is zero.
    return XML_STATUS_ERROR;
}

} // namespace

bool XmlParser::parse(std::string_view document, XmlParseError* error) const {
    XML_Parser reader = XML_ParserCreate(encoding_.empty() ? nullptr : encoding_.c_str());
    if (reader == nullptr) {
        if (error)
            *error = {"out of memory", 0, 0};
        return false;
    }
    // Expat wants a non-const pointer; the callbacks cast it back to const, so the parser is not
    // changed through it.
    XML_SetUserData(reader, const_cast<XmlParser*>(this));
    XML_SetElementHandler(reader, onStart, onEnd);
    XML_SetCharacterDataHandler(reader, onCharacters);
    XML_SetParamEntityParsing(reader, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(reader, refuseExternalEntity);
    // Fed in slices: expat counts lengths in int.
    constexpr size_t kSlice = size_t{1} << 16;
    size_t offset = 0;
    bool complete;
    do {
        // 150000 bytes go in as 65536, 65536 and 18928, and only the third is marked last. An
        // empty document still makes one call, with length 0 and the last mark, so expat gets to
        // report that it has no element.
        const size_t length = std::min(kSlice, document.size() - offset);
        const bool last = offset + length == document.size();
        complete = XML_Parse(reader, document.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) ==
                   XML_STATUS_OK;
        offset += length;
    } while (complete && offset < document.size());
    // The error and its position belong to the reader, so they are copied out before it is freed.
    if (!complete && error) {
        *error = {XML_ErrorString(XML_GetErrorCode(reader)),
                  static_cast<unsigned long>(XML_GetCurrentLineNumber(reader)),
                  static_cast<unsigned long>(XML_GetCurrentColumnNumber(reader))};
    }
    XML_ParserFree(reader);
    return complete;
}

bool XmlParser::parseFile(const std::string& macPath, XmlParseError* error) const {
    std::string mapError;
    const std::optional<std::filesystem::path> path = PlatformRoot::tryMap(macPath, &mapError);
    std::ifstream in;
    std::error_code ec;
    // A folder, a missing file or a path that did not map leaves the stream closed, and all of
    // them end in the failure below.
    if (path && std::filesystem::is_regular_file(*path, ec))
        in.open(*path, std::ios::binary);
    if (!in.is_open()) {
        if (error)
            *error = {path ? "cannot open the file" : mapError, 0, 0};
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    // An empty file passes this test and is refused by parse instead.
    if (in.bad()) {
        if (error)
            *error = {"cannot read the file", 0, 0};
        return false;
    }
    return parse(contents.str(), error);
}

} // namespace mac
