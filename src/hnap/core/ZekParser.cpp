/*
 * Turns an XML response, fed in pieces, into a tree of members under a root struct the caller
 * supplies, guided by a schema table. Zek_ParseBegin ties an expat parser to the context,
 * Zek_ParseFeed pushes bytes in, and expat calls back into the start, text and end handlers. These
 * share the context: row is the position in the schema, stack and depth hold the open structs, and
 * value gathers the current text. A failure found by a handler stays in code, after which the
 * handlers do nothing. Zek_ParseEnd closes a parse; Zek_ParseStream runs the whole sequence over a
 * read function.
 */
#include "hnap/core/ZekParser.h"

#include "hnap/core/ZekExpatParsers.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekSecrets.h"
#include "hnap/core/ZekValueTypes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The separator expat puts between a namespace URI and a local name.
constexpr char kNamespaceSeparator = '!';

// Indentation of the verbose trace: four spaces per level, at most one level past the deepest
// struct.
constexpr char kIndent[] = "                                                ";
constexpr uint32_t kIndentLevels = (sizeof kIndent - 1) / 4;

// Returns a tail of kIndent instead of building a string: level 0 points at its end, each further
// level starts four characters earlier, and levels past the limit get the whole string.
const char* indent(uint32_t levels) {
    return kIndent + 4 * (kIndentLevels - std::min(levels, kIndentLevels));
}

bool tracing() {
    return Zek_LogPasses(Zek_LogVerbose);
}

const char* rowName(uint32_t row) {
    return Zek_ElementName(Zek_SchemaElement(Zek_SchemaTable[row]));
}

int32_t rowType(uint32_t row) {
    return Zek_SchemaType(Zek_SchemaTable[row]);
}

// Zek_LookupNamespace, remembering the last URI: the elements of a response share one or two.
bool lookupNamespace(Zek_ParseContext* context, const char* start, const char* end, uint32_t* index) {
    // A null start means the element has no namespace, which is looked up and cached as a text of
    // length 0.
    size_t length = start ? static_cast<size_t>(end - start) : 0;
    if (context->cachedUri && context->cachedUriLength == length &&
        (length == 0 || std::memcmp(context->cachedUri, start, length) == 0)) {
        *index = context->cachedNamespace;
        return true;
    }
    uint32_t found = 0;
    if (!Zek_LookupNamespace(start, end, &found))
        return false;
    // Keep the table's own copy of the text that was asked for (before any domain swap).
    for (uint32_t ns = 0; ns < Zek_NamespaceCount; ++ns)
        if (std::strlen(Zek_NamespaceTable[ns]) == length &&
            (length == 0 || std::memcmp(Zek_NamespaceTable[ns], start, length) == 0)) {
            // The caller's text belongs to expat and may be gone after the callback, so the cache
            // points at the table. A URI that is accepted but whose own text is not in the table
            // is not cached and takes the full look-up each time.
            context->cachedUri = Zek_NamespaceTable[ns];
            context->cachedUriLength = length;
            context->cachedNamespace = found;
            break;
        }
    *index = found;
    return true;
}

// Whether the local name (NUL-terminated when end is null) is the table name.
bool sameName(const char* tableName, const char* name, const char* end) {
    if (!end)
        return std::strcmp(tableName, name) == 0;
    // The check for the NUL rejects mere prefixes: the name "Log" matches the first three
    // characters of "Login", but the table name goes on with 'i' at index 3.
    size_t length = static_cast<size_t>(end - name);
    return std::strncmp(tableName, name, length) == 0 && tableName[length] == '\0';
}

// The row of the element (namespace ns, local name) among the current row's children, tried only
// at the row that ended last and the one after it; false when neither is it. A schema row names an
// element at most once among its siblings, so a hit is the row the full look-up would find.
bool siblingRow(const Zek_ParseContext* context, uint32_t ns, const char* name, const char* end, uint32_t* outRow) {
    // The same row again serves repeated list items, the next row serves siblings sent in schema
    // order. Widening to 32 bits first keeps the + 1 from wrapping.
    for (uint32_t row : {uint32_t{context->lastEndedRow}, uint32_t{context->lastEndedRow} + 1u}) {
        // The bound is tested before the table is read, and the parent test drops a neighbouring
        // row that belongs to another level.
        if (row >= Zek_SchemaRowCount || Zek_SchemaParent(Zek_SchemaTable[row]) != context->row)
            continue;
        Zek_Element element = Zek_SchemaElement(Zek_SchemaTable[row]);
        if (element == Zek_NoElement || static_cast<uint32_t>(element) >= Zek_ElementCount)
            continue;
        const Zek_ElementInfo& info = Zek_ElementTable[element];
        if (info.ns == ns && sameName(info.name, name, end)) {
            *outRow = row;
            return true;
        }
    }
    return false;
}

// XML_FALSE makes the stop final, so XML_Parse reports an error and Zek_ParseFeed returns the code
// set here. Expat may still deliver a callback after the stop, such as the end of an empty
// element, hence the code checks at the top of the handlers.
void stopOnError(Zek_ParseContext* context) {
    if (context->code != Zek_ParseOK)
        XML_StopParser(context->parser, XML_FALSE);
}

// Keeps the buffer for the next value and only resets its length; before the first text there is
// no buffer to reset.
void emptyValue(Zek_ParseContext* context) {
    if (context->value) {
        context->valueLength = 0;
        context->value[0] = '\0';
    }
}

// An element that is not in the table (or whose namespace is not).
void handleUnknown(Zek_ParseContext* context, const char* localName, const char* localNameEnd) {
    size_t length = localNameEnd ? static_cast<size_t>(localNameEnd - localName) : std::strlen(localName);
    // The precision of "%.*s" is an int, so longer names are clamped.
    int printable = static_cast<int>(std::min<size_t>(length, INT_MAX));
    // Under an envelope row the element is tolerated: row stays put and skipCount remembers that
    // one more end tag will arrive for it. Under other rows the parse fails.
    if (rowType(context->row) == Zek_Type_Envelope) {
        ++context->skipCount;
        Zek_Log(Zek_LogWarning, "Allowing unknown element '%.*s' as child of element '%s'\n", printable, localName,
                rowName(context->row));
    } else {
        context->code = Zek_ParseUnknownElement;
        Zek_Log(Zek_LogError, "Unknown element '%.*s'\n", printable, localName);
    }
}

} // namespace

// Overwrites the context without releasing anything, so it must not be called on a context whose
// parse is still open. The context must also stay at its address until Zek_ParseEnd, because expat
// keeps the pointer as user data.
int Zek_ParseBegin(void* userContext, Zek_ParseContext* context, Zek_Struct* root) {
    if (!context)
        return Zek_ParseNoMemory;
    // The receiver's result starts at zero too; the exchange sets it after this returns.
    std::memset(static_cast<void*>(context), 0, sizeof *context);
    context->stack[0] = root;
    // No buffer exists yet; this is the least size Zek_HandleText will allocate for the first
    // text.
    context->valueCapacity = Zek_ParseInitialValueCapacity;
    context->userContext = userContext;
    if (!root) {
        Zek_Log(Zek_LogError, "Failed to initialize XML parser\n");
        return Zek_ParseNoMemory;
    }
    context->parser = Zek_AcquireExpatParser(kNamespaceSeparator);
    if (!context->parser) {
        Zek_Log(Zek_LogError, "Failed to initialize XML parser\n");
        return Zek_ParseNoMemory;
    }
    XML_SetUserData(context->parser, context);
    XML_SetElementHandler(context->parser, Zek_ExpatStart, Zek_ExpatEnd);
    XML_SetCharacterDataHandler(context->parser, Zek_ExpatText);
    return Zek_ParseOK;
}

void XMLCALL Zek_ExpatStart(void* userData, const XML_Char* name, const XML_Char** /*attributes*/) {
    auto* context = static_cast<Zek_ParseContext*>(userData);
    // Expat delivers "uri!Name" for an element in a namespace and plain "Name" otherwise. The
    // local name runs to the NUL in both cases, so its end is passed as null.
    const char* separator = std::strchr(name, kNamespaceSeparator);
    if (separator)
        Zek_HandleStart(context, name, separator, separator + 1, nullptr);
    else
        Zek_HandleStart(context, nullptr, nullptr, name, nullptr);
    stopOnError(context);
}

void XMLCALL Zek_ExpatEnd(void* userData, const XML_Char* /*name*/) {
    auto* context = static_cast<Zek_ParseContext*>(userData);
    Zek_HandleEnd(context);
    stopOnError(context);
}

void XMLCALL Zek_ExpatText(void* userData, const XML_Char* data, int length) {
    auto* context = static_cast<Zek_ParseContext*>(userData);
    Zek_HandleText(context, data, length > 0 ? static_cast<size_t>(length) : 0);
    stopOnError(context);
}

// Finds the schema row for the element under the current row, opens a struct if the row is one,
// and makes that row current. Values are only created in Zek_HandleEnd, once their text is
// complete.
void Zek_HandleStart(Zek_ParseContext* context, const char* nsStart, const char* nsEnd, const char* localName,
                     const char* localNameEnd) {
    if (context->code != Zek_ParseOK)
        return;
    // Tolerated unknown elements count too, so skipping them does not get round the limit.
    if (++context->elementCount > Zek_ParseMaxElements) {
        context->code = Zek_ParseTooLarge;
        Zek_Log(Zek_LogError, "Maximum element count of %u exceeded\n", Zek_ParseMaxElements);
        return;
    }
    uint32_t ns = 0;
    uint32_t row = 0;
    Zek_Element element = Zek_NoElement;
    bool placed = false;
    // The neighbouring rows are tried first; a hit there yields both element and row and spares
    // the two table searches. An unknown namespace leaves Zek_NoElement in place.
    if (lookupNamespace(context, nsStart, nsEnd, &ns)) {
        placed = siblingRow(context, ns, localName, localNameEnd, &row);
        if (placed)
            element = Zek_SchemaElement(Zek_SchemaTable[row]);
        else
            element = localNameEnd ? Zek_LookupElementN(ns, localName, static_cast<size_t>(localNameEnd - localName))
                                   : Zek_LookupElement(ns, localName);
    }
    if (element == Zek_NoElement) {
        handleUnknown(context, localName, localNameEnd);
        return;
    }
    // The element is known but has no place under the current row. It is tolerated or refused by
    // the same envelope rule as an unknown one.
    if (!placed && !Zek_FindSchemaChild(element, context->row, &row)) {
        if (rowType(context->row) == Zek_Type_Envelope) {
            ++context->skipCount;
            Zek_Log(Zek_LogWarning, "Allowing unexpected HNAP element '%s' as child of element '%s'\n",
                    Zek_ElementName(element), rowName(context->row));
        } else {
            context->code = Zek_ParseUnexpectedElement;
            Zek_Log(Zek_LogError, "Unexpected HNAP element '%s' as child of element '%s'\n", Zek_ElementName(element),
                    rowName(context->row));
        }
        return;
    }
    int32_t type = rowType(row);
    if (type == Zek_Type_Struct) {
        // The outermost struct is the caller's root, which is only labelled with its element.
        // rootSeen stays set after that struct closes, so a second one is told apart from the
        // first.
        if (context->depth == 0) {
            if (context->rootSeen) {
                context->code = Zek_ParseMalformed;
                Zek_Log(Zek_LogError, "Encountered second root HNAP element '%s'\n", Zek_ElementName(element));
                return;
            }
            context->stack[0]->element = element;
            context->depth = 1;
            context->rootSeen = true;
        } else if (context->depth >= Zek_ParseMaxDepth) {
            context->code = Zek_ParseNoMemory;
            return;
        } else {
            // A nested struct is linked into its parent as it opens, so a parse that fails later
            // leaves a partly filled tree under the caller's root.
            Zek_Struct* member = Zek_Append_Struct(context->stack[context->depth - 1], element);
            if (!member) {
                context->code = Zek_ParseNoMemory;
                return;
            }
            context->stack[context->depth++] = member;
        }
    }
    context->row = static_cast<uint16_t>(row);
    emptyValue(context);
    // depth counts structs only, so a value is indented one level further than the struct around
    // it.
    if (tracing())
        Zek_Log(Zek_LogVerbose, "%s<%s>\n", indent(context->depth + (type >= Zek_Type_Blank ? 1u : 0u)),
                Zek_ElementName(element));
}

// Expat may split one text over several calls, so each piece is appended until the element ends.
// Text in rows whose type sorts before Zek_Type_Blank is dropped.
void Zek_HandleText(Zek_ParseContext* context, const char* data, size_t length) {
    if (context->code != Zek_ParseOK || rowType(context->row) < Zek_Type_Blank || length == 0)
        return;
    // Includes the NUL, so the longest accepted value is one byte shorter than
    // Zek_ParseMaxValueBuffer.
    size_t needed = static_cast<size_t>(context->valueLength) + length + 1;
    if (needed > Zek_ParseMaxValueBuffer) {
        Zek_Log(Zek_LogError, "Maximum value size of %u exceeded\n", Zek_ParseMaxValueBuffer);
        context->code = Zek_ParseTooLarge;
        return;
    }
    if (!context->value || context->valueCapacity < needed) {
        // Doubling keeps the number of reallocations low for text in many pieces: with a capacity
        // of 100, a need of 150 gives 200, while a need of 250 gives 250.
        size_t capacity = context->value ? std::max<size_t>(2 * static_cast<size_t>(context->valueCapacity), needed)
                                         : std::max<size_t>(context->valueCapacity, needed);
        char* grown = static_cast<char*>(std::realloc(context->value, capacity));
        // After a failed realloc the old buffer is still valid and stays in the context for
        // Zek_ParseEnd to free.
        if (!grown) {
            context->code = Zek_ParseNoMemory;
            return;
        }
        context->value = grown;
        context->valueCapacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(context->value + context->valueLength, data, length);
    context->valueLength += static_cast<uint32_t>(length);
    context->value[context->valueLength] = '\0';
}

// Closes the element at the current row: a value is built from the gathered text and linked, a
// struct is popped, and row returns to the parent. The tag name is not needed because expat itself
// rejects mismatched end tags.
void Zek_HandleEnd(Zek_ParseContext* context) {
    if (context->code != Zek_ParseOK)
        return;
    uint32_t row = context->row;
    Zek_SchemaEntry entry = Zek_SchemaTable[row];
    Zek_Element element = Zek_SchemaElement(entry);
    int32_t type = Zek_SchemaType(entry);
    const Zek_TypeInfo* info = Zek_LookupType(type);
    bool isValue = info && info->Alloc && info->Deserialize;
    // An element without text is deserialized from an empty string, since Zek_HandleStart cleared
    // what the previous one left.
    const char* text = context->value ? context->value : "";
    if (isValue) {
        Zek_Member* member = context->depth > 0 ? info->Alloc() : nullptr;
        if (context->depth == 0) {
            context->code = Zek_ParseMalformed; // a value outside any struct: the schema has none
        } else if (!member) {
            context->code = Zek_ParseNoMemory;
        } else {
            member->element = element;
            member->type = type;
            // Once linked, the member belongs to the open struct; one that fails to deserialize
            // was never linked and must be freed here.
            if (info->Deserialize(member, text)) {
                Zek_LinkMember(context->stack[context->depth - 1], member);
            } else {
                info->Free(member);
                context->code = Zek_ParseBadValue;
                Zek_Log(Zek_LogError, "Failed to deserialize value '%s' from element '%s'\n",
                        Zek_LoggableValue(element, text), Zek_ElementName(element));
            }
        }
    }
    if (type == Zek_Type_Struct) {
        if (context->depth == 0) {
            context->code = Zek_ParseMalformed;
            return;
        }
        --context->depth;
    }
    // An end tag that pays off a tolerated start leaves row alone. With an unknown A holding an
    // unknown B under an envelope, skipCount rises to 2, the two end tags bring it back to 0, and
    // the envelope's own end tag then moves to the parent.
    if (type == Zek_Type_Envelope && context->skipCount > 0) {
        --context->skipCount;
    } else {
        // Remembered for siblingRow, which starts its search here at the next start tag.
        context->lastEndedRow = static_cast<uint16_t>(row);
        context->row = static_cast<uint16_t>(Zek_SchemaParent(entry));
    }
    if (tracing()) {
        // The depth of a struct has already dropped by now, and the extra level makes up for it:
        // opened to depth 2, it closes at 1 + 1.
        const char* levels = indent(context->depth + (type >= Zek_Type_Struct ? 1u : 0u));
        if (isValue)
            Zek_Log(Zek_LogVerbose, "%s  %s\n", levels, Zek_LoggableValue(element, text));
        Zek_Log(Zek_LogVerbose, "%s</%s>\n", levels, Zek_ElementName(element));
    }
}

// Call it with each piece in order, then once with length 0 to finish; only that last call can
// tell an incomplete or empty document.
int Zek_ParseFeed(Zek_ParseContext* context, const char* data, size_t length) {
    if (!context || !context->parser)
        return Zek_ParseNoMemory;
    XML_Status status = XML_STATUS_OK;
    if (length == 0) {
        // The final flag makes expat report elements that are still open.
        status = XML_Parse(context->parser, "", 0, XML_TRUE);
    } else if (!data) {
        context->code = context->code != Zek_ParseOK ? context->code : Zek_ParseMalformed;
        return context->code;
    } else if (context->code != Zek_ParseOK) {
        return context->code;
    } else if (length > Zek_ParseMaxDocumentBytes - std::min<size_t>(context->bytesFed, Zek_ParseMaxDocumentBytes)) {
        Zek_Log(Zek_LogError, "Maximum response size of %u bytes exceeded\n", Zek_ParseMaxDocumentBytes);
        context->bytesFed = Zek_ParseMaxDocumentBytes + 1;
        context->code = Zek_ParseTooLarge;
        return context->code;
    } else {
        context->bytesFed += length;
        // expat takes an int length; a larger piece goes in several.
        constexpr size_t kMaxPiece = INT_MAX / 2;
        for (size_t offset = 0; offset < length && status == XML_STATUS_OK; offset += kMaxPiece) {
            size_t piece = std::min(kMaxPiece, length - offset);
            status = XML_Parse(context->parser, data + offset, static_cast<int>(piece), XML_FALSE);
        }
    }
    if (status != XML_STATUS_ERROR) {
        if (context->code != Zek_ParseOK || length != 0)
            return context->code;
        // A well-formed document that never opened a root struct counts as empty, even if its
        // envelope was accepted.
        if (context->rootSeen)
            return Zek_ParseOK;
        Zek_Log(Zek_LogError, "Received 0-length response\n");
        return Zek_ParseEmpty;
    }
    // Expat's own lack of memory is told apart first. When a handler stopped the parser, expat
    // reports an abort instead, and the handler's code below gives the real reason.
    if (XML_GetErrorCode(context->parser) == XML_ERROR_NO_MEMORY)
        return Zek_ParseNoMemory;
    if (context->code != Zek_ParseOK)
        return context->code;
    Zek_Log(Zek_LogError, "Invalid XML\n");
    return Zek_ParseMalformed;
}

// Returns the parser under the separator it was acquired with and frees the text buffer. The root
// and its members are left to the caller, and code stays readable.
void Zek_ParseEnd(Zek_ParseContext* context) {
    if (!context)
        return;
    Zek_ReleaseExpatParser(context->parser, kNamespaceSeparator);
    context->parser = nullptr;
    std::free(context->value);
    context->value = nullptr;
    context->valueLength = 0;
}

// Reads exactly length bytes, in as many short reads as the reader needs, and then finishes the
// document. The same readerContext goes to the reader and into the parse context.
int Zek_ParseStream(void* readerContext, Zek_ReadFn reader, Zek_Struct* root, size_t length) {
    Zek_ParseContext context{};
    int code = Zek_ParseBegin(readerContext, &context, root);
    if (code != Zek_ParseOK) {
        Zek_ParseEnd(&context);
        return code;
    }
    char buffer[Zek_ParseStreamBufferSize];
    size_t remaining = length;
    while (remaining > 0 && code == Zek_ParseOK) {
        int wanted = static_cast<int>(std::min(remaining, sizeof buffer));
        int got = reader ? reader(readerContext, buffer, wanted) : 0;
        // Bytes are still due here, so an end of data counts as a failed read just like an error,
        // and so does a null reader.
        if (got <= 0) {
            code = Zek_ParseReadFailed;
            break;
        }
        // A reader that claims more than it was asked for is held to the buffer.
        size_t taken = std::min(static_cast<size_t>(got), static_cast<size_t>(wanted));
        code = Zek_ParseFeed(&context, buffer, taken);
        remaining -= taken;
    }
    // Finishes only after a full read without errors; a length of 0 comes straight here.
    if (remaining == 0 && code == Zek_ParseOK)
        code = Zek_ParseFeed(&context, nullptr, 0);
    Zek_ParseEnd(&context);
    return code;
}
