/*
 * Turns XML text into an owned tree of nodes by running expat once over the whole text. The expat
 * callbacks share a Builder, reached through the user pointer, whose stack of open elements says
 * where the next node belongs: a start tag pushes, an end tag pops, and other nodes are appended
 * to the innermost open element. The tree is handed to the caller after a complete parse; a
 * malformed document or one with too many elements yields no tree.
 */
#include "zinq/parser/ZinqXmlNode.h"

#include <expat.h>

namespace {

struct Builder {
    XML_Parser parser = nullptr;
    std::size_t maximumElements = SIZE_MAX;
    // Elements read so far. The value maximumElements + 1 also marks that the limit was passed,
    // and parseDocument tests it after the parse.
    std::size_t elements = 0;
    std::unique_ptr<ZinqXmlNode> root;
    // Borrowed pointers, outermost element first. The nodes belong to root or to their parent's
    // children; growing a children vector moves the unique_ptrs but not the nodes, so these
    // pointers stay valid.
    std::vector<ZinqXmlNode*> open;

    void add(std::unique_ptr<ZinqXmlNode> node) {
        // Nodes outside the root element (instructions, comments before or after it) are not kept.
        if (!open.empty())
            open.back()->children.push_back(std::move(node));
    }
};

void XMLCALL onNodeStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* builder = static_cast<Builder*>(user);
    // With a maximum of 2, the third start tag raises the count to 3 and aborts the parse without
    // making a node.
    if (builder->elements == builder->maximumElements) {
        ++builder->elements;
        XML_StopParser(builder->parser, XML_FALSE);
        return;
    }
    // Expat may still deliver some callbacks after XML_StopParser, so a later start tag must
    // neither add a node nor change the count.
    if (builder->elements > builder->maximumElements)
        return;
    ++builder->elements;
    auto node = ZinqXmlNode::element(name);
    for (const XML_Char** attribute = attributes; attribute && attribute[0]; attribute += 2)
        node->attributes.emplace_back(attribute[0], attribute[1] ? attribute[1] : "");
    // Taken before the move below empties node.
    ZinqXmlNode* raw = node.get();
    if (builder->open.empty())
        builder->root = std::move(node);
    else
        builder->open.back()->children.push_back(std::move(node));
    builder->open.push_back(raw);
}

void XMLCALL onNodeEnd(void* user, const XML_Char*) {
    auto* builder = static_cast<Builder*>(user);
    if (!builder->open.empty())
        builder->open.pop_back();
}

void XMLCALL onText(void* user, const XML_Char* text, int length) {
    auto* builder = static_cast<Builder*>(user);
    if (builder->open.empty())
        return;
    auto& children = builder->open.back()->children;
    // Expat may deliver one run of text in several calls, so adjacent pieces are joined into one
    // node. A comment or instruction in between starts a new one: "a<!--x-->b" gives text,
    // comment, text.
    if (!children.empty() && children.back()->kind == ZinqXmlNode::Kind::Text) {
        children.back()->value.append(text, static_cast<std::size_t>(length));
        return;
    }
    auto node = std::make_unique<ZinqXmlNode>();
    node->kind = ZinqXmlNode::Kind::Text;
    node->value.assign(text, static_cast<std::size_t>(length));
    builder->add(std::move(node));
}

void XMLCALL onComment(void* user, const XML_Char* text) {
    auto node = std::make_unique<ZinqXmlNode>();
    node->kind = ZinqXmlNode::Kind::Comment;
    node->value = text;
    static_cast<Builder*>(user)->add(std::move(node));
}

void XMLCALL onInstruction(void* user, const XML_Char* target, const XML_Char* content) {
    static_cast<Builder*>(user)->add(ZinqXmlNode::processingInstruction(target, content ? content : ""));
}

// An error status makes expat fail the whole parse, so a reference to an external entity ends in
// no tree instead of being skipped.
int XMLCALL refuseNodeEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
}

} // namespace

std::unique_ptr<ZinqXmlNode> ZinqXmlNode::element(std::string name) {
    auto node = std::make_unique<ZinqXmlNode>();
    node->name = std::move(name);
    return node;
}

std::unique_ptr<ZinqXmlNode> ZinqXmlNode::processingInstruction(std::string target, std::string content) {
    auto node = std::make_unique<ZinqXmlNode>();
    node->kind = Kind::ProcessingInstruction;
    node->name = std::move(target);
    node->value = std::move(content);
    return node;
}

std::unique_ptr<ZinqXmlNode> ZinqXmlNode::parseDocument(const std::string& bytes, const char* encoding,
                                                        std::string* error, std::size_t maximumElements,
                                                        std::size_t* elements) {
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser) {
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    Builder builder;
    builder.parser = parser;
    builder.maximumElements = maximumElements;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, onNodeStart, onNodeEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetCommentHandler(parser, onComment);
    XML_SetProcessingInstructionHandler(parser, onInstruction);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, refuseNodeEntity);
    // XML_Parse takes an int length, so the size is tested before the cast. XML_TRUE marks this as
    // the final piece, which turns an element left open into an error.
    const bool complete = bytes.size() <= static_cast<std::size_t>(INT32_MAX) &&
                          XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    if (elements)
        *elements = builder.elements;
    // Tested first because stopping at the limit also makes XML_Parse fail, and expat's own
    // message would then speak of an aborted parse.
    if (builder.elements > maximumElements && error) {
        *error = "more than " + std::to_string(maximumElements) + " elements";
    } else if (!complete && error) {
        *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser));
    }
    // Freed after the error code and line number have been read from it.
    XML_ParserFree(parser);
    if (!complete)
        return nullptr;
    return std::move(builder.root);
}
