#pragma once
// The response parser: drives expat in namespace mode over the body of an HNAP response, fed in
// whatever pieces the transport delivers, and builds the response message's element tree. The SOAP
// Envelope, Header and Body make no nodes; the one HNAP element inside Body (a method's response
// or the SOAP Fault) becomes the root struct the caller passes in.

#include "hnap/core/ZekElementTree.h"

#include <expat.h>

#include <cstddef>
#include <cstdint>

// Parse codes: the result of every parse operation. 1, 3 and 10 are not used.
enum : int {
    Zek_ParseOK = 0,
    Zek_ParseEmpty = 2,             // the document ended without an HNAP element inside Body
    Zek_ParseNoMemory = 4,          // also: no XML parser, or structs nested deeper than the bound
    Zek_ParseReadFailed = 5,        // the reader of Zek_ParseStream gave 0 bytes or less
    Zek_ParseMalformed = 6,         // not well-formed XML; a second root; a struct end with none open
    Zek_ParseUnknownElement = 7,    // outside Envelope and Header: a name the element table lacks
    Zek_ParseUnexpectedElement = 8, // outside Envelope and Header: a known name the schema puts elsewhere
    Zek_ParseBadValue = 9,          // a value text the element's type cannot read
    Zek_ParseTooLarge = 11,         // more elements, a longer value or a longer body than the bounds allow
};

// Bounds that protect the client against oversized answers.
inline constexpr uint32_t Zek_ParseMaxElements = 1024;
inline constexpr uint16_t Zek_ParseMaxDepth = 10;          // open structs, the root included
inline constexpr uint32_t Zek_ParseMaxValueBuffer = 16384; // text and its NUL: values up to 16383 bytes
// Bytes of one response: answers of this protocol are a few KiB. A larger body is refused before
// expat sees it, so no single huge token (a comment, an attribute) can hold the parser for long.
inline constexpr uint32_t Zek_ParseMaxDocumentBytes = 512u * 1024u;
inline constexpr uint32_t Zek_ParseInitialValueCapacity = 128;
inline constexpr size_t Zek_ParseStreamBufferSize = 1024;

// The state of one parse, owned by the caller (the exchange keeps it in its stack frame).
struct Zek_ParseContext {
    XML_Parser parser;
    uint16_t row;                         // current schema row
    Zek_Struct* stack[Zek_ParseMaxDepth]; // [0] is the caller's root
    uint16_t depth;                       // open structs; 0 until the root element is seen
    uint32_t valueLength;
    uint32_t valueCapacity;
    char* value; // NUL-terminated once it exists
    bool rootSeen;
    uint32_t skipCount; // open unknown or unexpected elements below Envelope or Header
    uint32_t elementCount;
    size_t bytesFed; // body bytes given to Zek_ParseFeed so far
    int code;
    void* userContext; // the caller's; the parser never reads it
    // The exchange's body receiver keeps its held bytes and its result here; the parser never
    // touches them.
    unsigned char hold[4];
    uint32_t holdCount;
    int receiveResult;
    // The last namespace URI looked up and what it gave, so that a response in one namespace costs
    // one table lookup rather than one per element.
    const char* cachedUri;
    size_t cachedUriLength;
    uint32_t cachedNamespace;
    // The schema row of the element that ended last: an answer lists a struct's members in the
    // schema's order, so the next element is mostly that row again (a list) or the row after it.
    uint16_t lastEndedRow;
};

// Prepares the context and creates the XML parser; 0, or 4 when the parser cannot be made.
int Zek_ParseBegin(void* userContext, Zek_ParseContext* context, Zek_Struct* root);

// Parses the next piece of the document; length 0 ends it (data may then be null). Returns the
// parse code: 0 while the parse goes on, after the final feed 0 only for a complete response.
int Zek_ParseFeed(Zek_ParseContext* context, const char* data, size_t length);

// Frees the XML parser and the value buffer; once after a successful Zek_ParseBegin.
void Zek_ParseEnd(Zek_ParseContext* context);

// (reader context, buffer, maximum) -> bytes placed in the buffer, 0 or less on failure.
typedef int (*Zek_ReadFn)(void* context, char* buffer, int maximum);

// Parses a document of known length read through the reader; returns the parse code.
int Zek_ParseStream(void* readerContext, Zek_ReadFn reader, Zek_Struct* root, size_t length);

// The expat handlers and the kit's handlers behind them.
void XMLCALL Zek_ExpatStart(void* userData, const XML_Char* name, const XML_Char** attributes);
void XMLCALL Zek_ExpatEnd(void* userData, const XML_Char* name);
void XMLCALL Zek_ExpatText(void* userData, const XML_Char* data, int length);
void Zek_HandleStart(Zek_ParseContext* context, const char* nsStart, const char* nsEnd, const char* localName,
                     const char* localNameEnd);
void Zek_HandleEnd(Zek_ParseContext* context);
void Zek_HandleText(Zek_ParseContext* context, const char* data, size_t length);
