/*
 * Turns SOAP text into mac::Value members and builds the envelopes and faults that answer it.
 * Expat callbacks fill a TreeBuilder, parseTree() hands over the finished tree, bodyElement()
 * picks the element inside Body and toValue() converts it. Both public parsers run these steps in
 * that order and pass on the reason for the first failure. The rest maps namespace keys to URIs
 * and back and decodes Basic credentials. A tree lives for one call, so requests share no state.
 */
#include "Soap.h"

#include <expat.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace simrouter {

namespace {

const char* const kExtensionKeys[] = {"DSLRouter", "Vadrel", "HotSpot"};

// Element names that stand for one item of an array; a container whose children all carry one of
// these names is read as an array, so a one-item list stays a list.
const std::set<std::string> kArrayItems = {
    "string",      "int",           "DHCPReservation", "AccessPolicy",       "AccessPolicy2",   "AccessPolicyResult",
    "Device",      "DeviceInfo",    "USBPort",         "USBPortCapability",  "MACInfo",         "WLanRadioInfo",
    "Region",      "RadioInfo",     "SecurityInfo",    "WideChannel",        "DidezezedClient", "ClientStat",
    "PortMapping", "TaskExtension", "NetworkStats",    "RadioFrequencyInfo", "WANAccessStatus"};

struct Node {
    std::string ns;
    std::string name;
    std::string text;
    std::vector<std::unique_ptr<Node>> children;
};

// Expat's user data during a parse. The stack holds the elements still open, innermost last, as
// plain pointers into the tree root owns; they stay valid when a children vector grows, because
// only its unique_ptrs move.
struct TreeBuilder {
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    int count = 0;
    bool tooBig = false;
};

// With '!' as separator expat reports urn:a!Login, which gives urn:a and Login. A name in no
// namespace has no '!' and leaves ns empty.
void splitName(const char* full, std::string& ns, std::string& local) {
    std::string s(full);
    auto bang = s.find('!');
    if (bang == std::string::npos) {
        ns.clear();
        local = s;
    } else {
        ns = s.substr(0, bang);
        local = s.substr(bang + 1);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    auto* b = static_cast<TreeBuilder*>(data);
    // Bounds keep a hostile request from growing the simulator without limit.
    if (++b->count > 20000 || b->stack.size() > 64) {
        // Element 20001, or one opened with more than 64 already open, lands here. From then on
        // the callbacks leave tree and stack alone, and parseTree() refuses the document once
        // expat is done.
        b->tooBig = true;
        return;
    }
    auto node = std::make_unique<Node>();
    splitName(name, node->ns, node->name);
    Node* raw = node.get();
    if (b->stack.empty())
        b->root = std::move(node);
    else
        b->stack.back()->children.push_back(std::move(node));
    b->stack.push_back(raw);
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    auto* b = static_cast<TreeBuilder*>(data);
    if (!b->tooBig && !b->stack.empty())
        b->stack.pop_back();
}

// Expat may deliver one run of text in several pieces, so each is appended.
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto* b = static_cast<TreeBuilder*>(data);
    if (!b->tooBig && !b->stack.empty())
        b->stack.back()->text.append(s, static_cast<std::size_t>(len));
}

std::unique_ptr<Node> parseTree(std::string_view xml, std::string* error) {
    TreeBuilder b;
    XML_Parser p = XML_ParserCreateNS(nullptr, '!');
    if (!p) {
        if (error)
            *error = "cannot create XML parser";
        return nullptr;
    }
    XML_SetUserData(p, &b);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onText);
    bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    if (!ok && error)
        *error = std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    if (ok && b.tooBig) {
        ok = false;
        if (error)
            *error = "request too large";
    }
    if (!ok)
        return nullptr;
    return std::move(b.root);
}

// A childless element becomes its text, even when empty. One with children becomes an array or a
// dictionary, and its own text, such as indentation, is dropped. In a dictionary a repeated name
// keeps the last value.
mac::Value toValue(const Node& n) {
    if (n.children.empty())
        return mac::Value(n.text);
    // A lone child named string gives a one-item array; a lone child named Foo, which isn't in
    // kArrayItems, gives a dictionary, and so do children of differing names.
    bool sameItems = true;
    for (const auto& c : n.children)
        if (c->name != n.children.front()->name || !kArrayItems.count(c->name))
            sameItems = false;
    if (sameItems) {
        mac::Array items;
        for (const auto& c : n.children)
            items.push_back(toValue(*c));
        return mac::Value(std::move(items));
    }
    mac::Dictionary d;
    for (const auto& c : n.children)
        d[c->name] = toValue(*c);
    return mac::Value(std::move(d));
}

// The element inside soap:Body, or null.
const Node* bodyElement(const Node& root, std::string* error) {
    // The namespace counts here, not the prefix. Other children, such as a Header, are passed over
    // and the first Body decides. The returned pointer borrows from root, so the tree must outlive
    // it.
    if (root.ns != Namespaces::kSoapEnvelope || root.name != "Envelope") {
        if (error)
            *error = "not a SOAP envelope";
        return nullptr;
    }
    for (const auto& c : root.children) {
        if (c->ns == Namespaces::kSoapEnvelope && c->name == "Body") {
            if (c->children.size() != 1) {
                if (error)
                    *error = c->children.empty() ? "empty SOAP body" : "more than one element in the SOAP body";
                return nullptr;
            }
            return c->children.front().get();
        }
    }
    if (error)
        *error = "no SOAP body";
    return nullptr;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character adds 6 bits and a byte leaves as soon as 8 are there: "dXNl" brings 24 bits and
// gives "use". Padding may stand only at the end, the length must be a multiple of 4, and
// characters outside the alphabet, line breaks included, are refused.
std::optional<std::string> base64Decode(const std::string& in) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char ch : in) {
        if (ch == '=') {
            ++padding;
            continue;
        }
        if (padding)
            return std::nullopt;
        const char* pos = std::char_traits<char>::find(kBase64, 64, ch);
        if (!pos)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(pos - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    if ((in.size() % 4) != 0 || padding > 2)
        return std::nullopt;
    return out;
}

} // namespace

std::string Namespaces::uri(const std::string& key, bool alternateDomain) {
    if (key == "HNAP1")
        return kCore;
    return std::string("http://") + (alternateDomain ? kAlternateHost : kPrimaryHost) + "/HNAPExt/" + key + "/";
}

std::optional<std::pair<std::string, bool>> Namespaces::keyOf(const std::string& uri) {
    if (uri == kCore)
        return std::make_pair(std::string("HNAP1"), false);
    // Candidates come from uri(), so both directions agree; the match is exact, trailing slash
    // included. The qualified call is needed because the parameter hides the function's name.
    for (const char* key : kExtensionKeys)
        for (bool alt : {false, true})
            if (uri == Namespaces::uri(key, alt))
                return std::make_pair(std::string(key), alt);
    return std::nullopt;
}

std::string Namespaces::action(const std::string& key, const std::string& method, bool alternateDomain) {
    return uri(key, alternateDomain) + method;
}

std::optional<SoapRequest> parseSoapRequest(std::string_view body, std::string* error) {
    auto root = parseTree(body, error);
    if (!root)
        return std::nullopt;
    const Node* element = bodyElement(*root, error);
    if (!element)
        return std::nullopt;
    SoapRequest r;
    r.namespaceUri = element->ns;
    r.method = element->name;
    // Members end up a dictionary whatever the request holds, so callers can look up names without
    // a type check. A childless element, or one whose children read as an array, gives an empty
    // one.
    r.members = element->children.empty() ? mac::Value(mac::Dictionary{}) : toValue(*element);
    if (!r.members.isDictionary())
        r.members = mac::Value(mac::Dictionary{});
    return r;
}

std::optional<mac::Value> parseXmlMembers(std::string_view xml, std::string* error) {
    auto root = parseTree(xml, error);
    if (!root)
        return std::nullopt;
    const Node* element = root.get();
    if (root->ns == Namespaces::kSoapEnvelope && root->name == "Envelope") {
        element = bodyElement(*root, error);
        if (!element)
            return std::nullopt;
    }
    mac::Value v = element->children.empty() ? mac::Value(mac::Dictionary{}) : toValue(*element);
    // An array has no keys, so it moves under "!Items" to make room for the name and namespace.
    // XML names can't contain '!', so these keys can't clash with a member's.
    if (!v.isDictionary())
        v = mac::Value::dictionary({{"!Items", v}});
    v.set("!Name", element->name);
    v.set("!Namespace", element->ns);
    return v;
}

// The inner text goes in as it is, so whatever needs escaping must be escaped beforehand; it may
// use the soap, xsi and xsd prefixes declared here.
std::string soapEnvelope(const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"") +
           Namespaces::kSoapEnvelope + "\">\n<soap:Body>\n" + inner + "\n</soap:Body>\n</soap:Envelope>\n";
}

std::string soapFault(const std::string& code, const std::string& text) {
    return soapEnvelope("<soap:Fault><faultcode>" + xmlEscape(code) + "</faultcode><faultstring>" + xmlEscape(text) +
                        "</faultstring></soap:Fault>");
}

// The scheme name matches in any letter case, and trailing spaces are dropped before decoding. The
// split is at the first colon, so user:a:b gives user and a:b.
std::optional<std::pair<std::string, std::string>> parseBasicAuthorization(const std::string& header) {
    const std::string prefix = "Basic ";
    if (header.size() < prefix.size())
        return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return std::nullopt;
    std::string encoded = header.substr(prefix.size());
    while (!encoded.empty() && encoded.back() == ' ')
        encoded.pop_back();
    auto decoded = base64Decode(encoded);
    if (!decoded)
        return std::nullopt;
    auto colon = decoded->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return std::make_pair(decoded->substr(0, colon), decoded->substr(colon + 1));
}

} // namespace simrouter
