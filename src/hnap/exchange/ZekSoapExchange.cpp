/*
 * Carries out one SOAP call from start to finish. The request node is validated, serialized into
 * an HTTP body and sent; the answer passes piece by piece through a UTF-8 repair step into the
 * parser, which fills the response node. Status code, parse result and validation then decide the
 * client result. The repair step keeps its state in the parse context, so a character split
 * between two pieces survives. The message direction must be set to building before the request is
 * written and to parsing before the answer is read.
 */
#include "hnap/exchange/ZekSoapExchange.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekParser.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/core/ZekValueTypes.h"
#include "hnap/core/ZekWriters.h"
#include "hnap/exchange/ZekHttpTransport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Continuation bytes a byte announces: 0 for a plain byte, -1 for one that cannot start a character.
// The check is structural: overlong forms and surrogates pass.
int announcedContinuations(unsigned char byte) {
    if (byte < 0x80)
        return 0;
    if (byte >= 0xC0 && byte <= 0xDF)
        return 1;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 2;
    // F5 and above would lead to values beyond U+10FFFF, so they fall through to -1, as do stray
    // continuation bytes 80 to BF.
    if (byte >= 0xF0 && byte <= 0xF4)
        return 3;
    return -1;
}

bool isContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

int feedParser(void* context, const char* data, size_t length) {
    return Zek_ParseFeed(static_cast<Zek_ParseContext*>(context), data, length);
}

// The SOAP frame around the request element, and the element itself.
void writeEnvelope(void* stream, Zek_WriteFn writer, const Zek_Struct* request, bool masked) {
    // The same frame goes to the wire and to the log copy; stream and writer must belong together,
    // since the writer casts the stream back to its own type.
    Zek_WriteString(stream, writer, false, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    Zek_WriteString(stream, writer, false, "<soap:Envelope xmlns:soap=\"");
    Zek_WriteString(stream, writer, false, Zek_NamespaceTable[Zek_Ns_Soap]);
    Zek_WriteString(stream, writer, false, "\">\n<soap:Body>\n");
    if (masked)
        Zek_SerializeMasked(stream, writer, false, request, request);
    else
        Zek_Serialize(stream, writer, false, request, request);
    Zek_WriteString(stream, writer, false, "</soap:Body>\n</soap:Envelope>\n");
}

// Frees the transfer and, once begun, the parse; returns the result for the caller to pass on.
int32_t finish(Zek_Request* http, Zek_ParseContext* parse, int32_t clientResult) {
    // Null means that no parse was begun, so only the HTTP request has to be freed.
    if (parse)
        Zek_ParseEnd(parse);
    Zek_Request_Free(http);
    return clientResult;
}

} // namespace

size_t Zek_RepairUtf8AndFeed(unsigned char hold[4], uint32_t* holdCount, int* feedResult, char* data, size_t length,
                             Zek_FeedFn feed, void* feedContext) {
    // A count above three cannot come from this function and is treated as an empty hold.
    size_t held = *holdCount <= 3 ? *holdCount : 0;
    if (held > 0) {
        // A hold starts only at a lead byte, so the announced count is 1 to 3 here and never -1.
        size_t sequence = 1 + static_cast<size_t>(announcedContinuations(hold[0]));
        // Even with this piece the character is incomplete: with E2 held and only 82 arriving, 2
        // is less than 3. The bytes are stored and nothing is fed. The sum is at most 3, so the
        // hold cannot overflow.
        if (held + length < sequence) {
            std::memcpy(hold + held, data, length);
            *holdCount = static_cast<uint32_t>(held + length);
            return length;
        }
    }

    // The held bytes and the piece are scanned as one run; a replacement lands where its byte lives
    // (a copy of the hold, or the piece in place).
    unsigned char heldBytes[4] = {};
    std::memcpy(heldBytes, hold, held);
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    // Index i runs over the held bytes first and then the piece, so the scan needs no joined copy.
    // It returns a reference because malformed bytes are overwritten through it.
    auto at = [&](size_t i) -> unsigned char& { return i < held ? heldBytes[i] : bytes[i - held]; };
    size_t total = held + length;
    // Stays at total unless the scan meets a cut-off character; everything before it is fed and
    // everything from it on is held.
    size_t holdStart = total;
    for (size_t i = 0; i < total;) {
        int continuations = announcedContinuations(at(i));
        if (continuations == 0) {
            ++i;
            // A run of plain bytes in the piece is passed over a word at a time.
            while (i >= held && total - i >= sizeof(uint64_t)) {
                uint64_t word;
                // The copy avoids an unaligned read through a cast pointer. The loop starts only
                // once i is past the held bytes, because those lie in another array.
                std::memcpy(&word, bytes + (i - held), sizeof word);
                // The mask picks the top bit of each of the eight bytes. If one is set, the word
                // holds a non-ASCII byte and the byte-wise scan takes over.
                if (word & 0x8080808080808080ull)
                    break;
                i += sizeof word;
            }
            continue;
        }
        if (continuations < 0) {
            at(i) = '?';
            ++i;
            continue;
        }
        size_t count = static_cast<size_t>(continuations);
        // The last byte needed is at i + count. With total 4 and E2 at index 2, 2 + 2 >= 4, so E2
        // and the byte after it wait.
        if (i + count >= total) {
            // Cut off by the end of the piece: wait for the rest.
            holdStart = i;
            break;
        }
        bool wellFormed = true;
        for (size_t j = 1; j <= count; ++j)
            wellFormed = wellFormed && isContinuation(at(i + j));
        if (wellFormed) {
            i += count + 1;
        } else {
            // Only the lead byte is replaced and the scan resumes right after it, so valid text
            // behind a broken lead is kept: E2 41 42 becomes "?AB".
            at(i) = '?';
            ++i;
        }
    }

    // An earlier feed has failed, so the parser gets nothing more and 0 is returned.
    if (*feedResult != 0)
        return 0;
    // A zero-byte feed would end the document, so empty pieces are never fed.
    size_t heldToFeed = holdStart < held ? holdStart : held;
    // Not all held bytes need be ready. With F0 F0 F0 held and another F0 arriving, the first
    // becomes "?" and the other three are held again, so just one byte is fed.
    if (heldToFeed > 0) {
        *feedResult = feed(feedContext, reinterpret_cast<const char*>(heldBytes), heldToFeed);
        if (*feedResult != 0)
            return 0;
    }
    if (holdStart > held) {
        *feedResult = feed(feedContext, data, holdStart - held);
        if (*feedResult != 0)
            return 0;
    }
    // The hold is updated only after both feeds succeeded. At most three bytes remain, because the
    // scan stops only where a character of at most four bytes is incomplete.
    unsigned char next[4] = {};
    size_t nextCount = total - holdStart;
    for (size_t j = 0; j < nextCount; ++j)
        next[j] = at(holdStart + j);
    std::memcpy(hold, next, nextCount);
    *holdCount = static_cast<uint32_t>(nextCount);
    // The whole piece counts as taken, including bytes that are only held so far.
    return length;
}

size_t Zek_ReceiveHeader(void*, char*, size_t length) {
    return length;
}

size_t Zek_ReceiveBody(void* parseContext, char* data, size_t length) {
    auto* context = static_cast<Zek_ParseContext*>(parseContext);
    // Hold, count and result live in the parse context, so they carry over from one piece to the
    // next.
    return Zek_RepairUtf8AndFeed(context->hold, &context->holdCount, &context->receiveResult, data, length, &feedParser,
                                 context);
}

void Zek_TextBuffer_Append(void* stream, const char* data, size_t length) {
    auto* buffer = static_cast<Zek_TextBuffer*>(stream);
    if (!buffer || (!data && length))
        return;
    // Guards the sum below: length plus the terminator must not wrap around size_t.
    if (length > SIZE_MAX - buffer->length - 1)
        return;
    size_t needed = buffer->length + length + 1;
    if (buffer->capacity < needed) {
        // The result goes to a separate pointer, because a failed realloc leaves the old block
        // valid and still owned by the buffer. Growth is exact, so each append that needs more
        // room reallocates.
        auto* grown = static_cast<char*>(std::realloc(buffer->data, needed));
        if (!grown)
            return;
        buffer->data = grown;
        buffer->capacity = needed;
    }
    if (length)
        std::memcpy(buffer->data + buffer->length, data, length);
    buffer->length += length;
    // The text is terminated after every append, though length does not count the terminator, so
    // data can be printed at any time.
    buffer->data[buffer->length] = '\0';
}

void Zek_TextBuffer_Free(Zek_TextBuffer* buffer) {
    if (!buffer)
        return;
    std::free(buffer->data);
    *buffer = Zek_TextBuffer{nullptr, 0, 0};
}

int Zek_BuildSOAPAction(Zek_Element element, char* buffer, size_t size) {
    if (!buffer || size == 0 || static_cast<uint32_t>(element) >= Zek_ElementCount)
        return 0;
    const char* uri = Zek_NamespaceTable[Zek_ElementTable[element].ns];
    // When the lookup has no mapping, the URI from the table is kept.
    if (Zek_GetAlternateNamespaceDomain())
        if (const char* mapped = Zek_LookupNamespace(uri, nullptr, nullptr))
            uri = mapped;
    size_t uriLength = std::strlen(uri);
    const char* separator = uriLength > 0 && uri[uriLength - 1] == '/' ? "" : "/";
    const char* pieces[] = {uri, separator, Zek_ElementTable[element].name};
    size_t used = 0;
    for (const char* piece : pieces)
        for (const char* c = piece; *c; ++c) {
            // One place is kept for the terminator: a size of 5 takes four characters. On failure
            // the buffer may hold an unterminated part, so callers must not read it.
            if (used + 1 >= size)
                return 0;
            buffer[used++] = *c;
        }
    buffer[used] = '\0';
    return 1;
}

int32_t Zek_Client_Call(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Element method,
                        Zek_Struct* request, Zek_Element responseElement, Zek_Struct* response,
                        Zek_Element resultElement, int32_t* result) {
    // Gives the later writes a target when the caller does not want the Result.
    int32_t ignoredResult = Zek_Result_ERROR;
    if (!result)
        result = &ignoredResult;
    if (!context || !request || !response)
        return Zek_Client_ConnectionError;

    // This changes the caller's node. An element that is already set stays, and validation and
    // SOAPAction then follow it instead of method.
    if (request->element == Zek_NoElement)
        request->element = method;
    // An invalid request is never sent, yet the call returns OK; the caller learns of the failure
    // only from the ERROR in result.
    if (!Zek_Validate(request, request->element)) {
        *result = Zek_Result_ERROR;
        return Zek_Client_OK;
    }

    bool isGet = method == Zek_El_HNAP1_GetDeviceSettings;
    Zek_Request* http = Zek_Request_Create(context->url, isGet ? 1 : 0);
    if (!http)
        return Zek_Client_ConnectionError;
    // Must come before the SOAPAction and the body are built, since the direction affects which
    // namespace domain is named.
    Zek_SetMessageDirection(Zek_MessageBuilding);
    if ((context->user || context->password) && !Zek_Request_SetBasicAuth(http, context->user, context->password))
        return finish(http, nullptr, Zek_Client_ConnectionError);
    if (!Zek_Request_SetTimeout(http, timeoutSeconds))
        return finish(http, nullptr, Zek_Client_ConnectionError);

    std::string url = Zek_LoggableURL(context->url);
    char soapAction[Zek_SOAPActionBufferSize] = "";
    if (!isGet) {
        if (!Zek_BuildSOAPAction(request->element, soapAction, sizeof soapAction))
            return finish(http, nullptr, Zek_Client_ConnectionError);
        // The header name, blank and quotes add 14 characters to at most 76 of SOAPAction; with
        // the terminator that is 91 of the 93 available.
        char line[Zek_SOAPActionBufferSize + 16];
        std::snprintf(line, sizeof line, "SOAPAction: \"%s\"", soapAction);
        if (!Zek_Request_AddHeader(http, line) ||
            !Zek_Request_AddHeader(http, "Content-Type: text/xml; charset=\"utf-8\""))
            return finish(http, nullptr, Zek_Client_ConnectionError);
        writeEnvelope(http, &Zek_Request_WriteBody, request, false);
        // The copy exists only for the log, with every secret member masked; skip it when the log
        // would drop the line anyway.
        if (Zek_LogPasses(Zek_LogVerbose)) {
            Zek_TextBuffer copy{nullptr, 0, 0};
            writeEnvelope(&copy, &Zek_TextBuffer_Append, request, true);
            Zek_Log(Zek_LogVerbose, "%s SOAP action %s request data:\n%s", url.c_str(), soapAction,
                    copy.data ? copy.data : "");
            Zek_TextBuffer_Free(&copy);
        }
    }

    Zek_SetMessageDirection(Zek_MessageParsing);
    Zek_ParseContext parse{};
    // The context was not begun on this path, so finish gets null for it.
    if (Zek_ParseBegin(nullptr, &parse, response) != Zek_ParseOK)
        return finish(http, nullptr, Zek_Client_ConnectionError);
    // A new answer must start with an empty hold and no error, or the receiver would prepend stale
    // bytes or stop at once.
    parse.holdCount = 0;
    parse.receiveResult = Zek_ParseOK;

    int32_t status = Zek_Request_Send(http, &Zek_ReceiveHeader, nullptr, &Zek_ReceiveBody, &parse);
    if (status > 0) {
        Zek_Log(Zek_LogInfo, "Request to %s with SOAP action %s completed with HTTP status %d\n", url.c_str(),
                soapAction, status);
        // Only a 200 or a 500 carries an envelope that is read below; the page of a refusal (a 401 to a
        // wrong password, which the set-up tries on purpose) is no broken response.
        if (parse.receiveResult == Zek_ParseOK && (status == 200 || status == 500))
            parse.receiveResult = Zek_ParseFeed(&parse, nullptr, 0);
    }
    // Read before finish ends the parse context.
    int parseResult = parse.receiveResult;
    finish(http, &parse, Zek_Client_OK);

    if (status <= 0)
        return Zek_Client_ConnectionError;
    // For a 500 the response node must validate as a Fault; parseResult is not consulted.
    if (status == 500) {
        if (!Zek_Validate(response, Zek_El_Soap_Fault))
            return Zek_Client_ParseError;
        Zek_Log(
            Zek_LogError, "SOAP Fault:\n    faultcode: %s\n    faultstring: %s\n    faultactor: %s\n    detail: %s\n",
            Zek_GetEx_String(response, Zek_El_None_faultcode, ""),
            Zek_GetEx_String(response, Zek_El_None_faultstring, ""),
            Zek_GetEx_String(response, Zek_El_None_faultactor, ""), Zek_GetEx_String(response, Zek_El_None_detail, ""));
        return Zek_Client_SoapFault;
    }
    if (status == 401)
        return Zek_Client_AuthFailure;
    if (status != 200)
        return Zek_Client_HttpError;
    if (parseResult != Zek_ParseOK)
        return Zek_Client_ParseError;

    // A missing Result member counts as ERROR.
    int32_t methodResult = Zek_GetEx_Result(response, resultElement, Zek_Result_ERROR);
    *result = methodResult;
    bool succeeded = methodResult == Zek_Result_OK || methodResult == Zek_Result_REBOOT;
    // Only a success has to match the response element, so a failure answer may lack the other
    // members. When this returns ParseError, result already holds the success value, so callers
    // must check the client result first.
    if (succeeded && !Zek_Validate(response, responseElement))
        return Zek_Client_ParseError;
    // Built again now that the direction is "parsing": it names the primary domain, and for
    // GetDeviceSettings the method's SOAPAction although none was sent.
    char completedAction[Zek_SOAPActionBufferSize] = "";
    // Clears what a failed build may have left unterminated, since the log reads it as a string.
    if (!Zek_BuildSOAPAction(method, completedAction, sizeof completedAction))
        completedAction[0] = '\0';
    Zek_Log(succeeded ? Zek_LogInfo : Zek_LogWarning, "%s completed with result %s\n", completedAction,
            Zek_ResultLogName(methodResult));
    // A failure reported by the method itself also ends here; OK only says that a Result was read.
    return Zek_Client_OK;
}
