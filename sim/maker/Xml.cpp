/*
 * Turns the text of a SOAP request into a method name, its namespace and a tree of members. Expat
 * drives three callbacks that build an Element tree inside a Reader. Once parsing has ended,
 * readSoap checks the envelope, picks the Body's single element and has membersOf convert it to a
 * mac::Value. Each failure yields nothing and a short reason.
 */
#include "Xml.h"

#include <expat.h>

#include <set>
#include <vector>

namespace simmaker {

namespace {

// Expat puts this character between a namespace URI and a local name. XML 1.0 forbids it in
// documents, so the split in onStart cannot be ambiguous.
constexpr char kNameSeparator = '\x01';
constexpr std::size_t kMaxElements = 20000;
constexpr std::size_t kMaxDepth = 64;

// An element as read: its qualified name, its text and its child elements.
struct Element {
    std::string namespaceUri;
    std::string name;
    std::string text;
    std::vector<Element> children;
};

// The state the callbacks share. The open elements run from the root to the innermost one, and
// document is filled only when the root closes. Once tooBig is set it stays set and the callbacks
// ignore the rest of the input.
struct Reader {
    std::vector<Element> open;
    std::optional<Element> document;
    std::size_t elements = 0;
    bool tooBig = false;
};

// The members form: leaves as their text, elements with children as dictionaries, and a name
// that repeats among siblings as an array of its values.
mac::Value membersOf(const Element& element) {
    // Text is kept for leaves only; text between child elements, such as indentation, is dropped.
    if (element.children.empty())
        return mac::Value(element.text);
    mac::Dictionary members;
    // Names whose value is already an array. For three siblings named a, the first is stored
    // plain, the second wraps both in an array, and the third is appended.
    std::set<std::string> repeated;
    for (const auto& child : element.children) {
        mac::Value value = membersOf(child);
        auto found = members.find(child.name);
        if (found == members.end())
            members.emplace(child.name, std::move(value));
        else if (repeated.insert(child.name).second)
            found->second = mac::Value::array({std::move(found->second), std::move(value)});
        else
            found->second.append(std::move(value));
    }
    return mac::Value(std::move(members));
}

void XMLCALL onStart(void* data, const XML_Char* qualified, const XML_Char**) {
    auto* reader = static_cast<Reader*>(data);
    if (reader->tooBig)
        return;
    // Bounds keep a hostile request from growing the simulator without limit.
    if (++reader->elements > kMaxElements || reader->open.size() >= kMaxDepth) {
        reader->tooBig = true;
        return;
    }
    Element element;
    std::string_view name(qualified);
    // A name without a namespace arrives without the separator and leaves the URI empty.
    if (auto split = name.find(kNameSeparator); split != std::string_view::npos) {
        element.namespaceUri = name.substr(0, split);
        element.name = name.substr(split + 1);
    } else {
        element.name = name;
    }
    reader->open.push_back(std::move(element));
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto* reader = static_cast<Reader*>(data);
    if (reader->tooBig || reader->open.empty())
        return;
    // A closed element moves into its parent, so children keep document order.
    Element element = std::move(reader->open.back());
    reader->open.pop_back();
    if (reader->open.empty())
        reader->document = std::move(element);
    else
        reader->open.back().children.push_back(std::move(element));
}

// Expat may deliver one run of text in several pieces, without a terminating null, hence the
// append with an explicit length.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto* reader = static_cast<Reader*>(data);
    if (!reader->tooBig && !reader->open.empty())
        reader->open.back().text.append(text, static_cast<std::size_t>(length));
}

bool fail(std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
    return false;
}

} // namespace

std::optional<SoapMessage> readSoap(std::string_view body, std::string* error) {
    Reader reader;
    XML_Parser parser = XML_ParserCreateNS(nullptr, kNameSeparator);
    if (!parser) {
        fail(error, "cannot create an XML parser");
        return std::nullopt;
    }
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool parsed = XML_Parse(parser, body.data(), static_cast<int>(body.size()), XML_TRUE) == XML_STATUS_OK;
    // The reason has to be fetched before the parser is freed.
    const std::string parseError = parsed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!parsed) {
        fail(error, "malformed XML: " + parseError);
        return std::nullopt;
    }
    if (reader.tooBig || !reader.document) {
        fail(error, reader.tooBig ? "request too large" : "no document element");
        return std::nullopt;
    }

    const Element& envelope = *reader.document;
    if (envelope.namespaceUri != kSoapEnvelopeNamespace || envelope.name != "Envelope") {
        fail(error, "not a SOAP envelope");
        return std::nullopt;
    }
    // Other envelope children, such as a Header, are passed over, and the first Body decides the
    // result.
    for (const auto& child : envelope.children) {
        if (child.namespaceUri != kSoapEnvelopeNamespace || child.name != "Body")
            continue;
        if (child.children.size() != 1) {
            fail(error, child.children.empty() ? "empty SOAP body" : "more than one element in the SOAP body");
            return std::nullopt;
        }
        const Element& method = child.children.front();
        SoapMessage message;
        message.method = method.name;
        message.namespaceUri = method.namespaceUri;
        // A method without children gets an empty dictionary, not the text membersOf would return,
        // so members is a dictionary either way.
        message.members = method.children.empty() ? mac::Value(mac::Dictionary{}) : membersOf(method);
        return message;
    }
    fail(error, "no SOAP body");
    return std::nullopt;
}

} // namespace simmaker
