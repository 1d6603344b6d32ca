#pragma once
// One HNAP exchange: a request node of the element tree goes out as a SOAP 1.1 message (or, for
// GetDeviceSettings, as a plain GET), the answer is parsed into the response node as it streams
// in, and the outcome is one client result. The exchange takes no lock: its callers (the device's
// call operations) hold the process-wide call lock around it, because the message direction flag
// it sets is process-wide.

#include "hnap/core/ZekElementTree.h"

#include <cstddef>
#include <cstdint>

// What a call hands the client for one device: NUL-terminated UTF-8 texts owned by the device for
// the duration of the call. User name and password may be null; a device always gives both.
struct Zek_CallContext {
    const char* url;
    const char* user;
    const char* password;
};

// The result of one exchange.
enum Zek_ClientResult : int32_t {
    Zek_Client_OK = 0,              // the method Result was read (also: an invalid request not sent)
    Zek_Client_ParseError = 1,      // HNAP parse error or invalid response
    Zek_Client_SoapFault = 2,       // HTTP 500 with a valid SOAP Fault body
    Zek_Client_AuthFailure = 3,     // HTTP 401
    Zek_Client_HttpError = 4,       // any other status than 200, 401 and 500
    Zek_Client_ConnectionError = 5, // no HTTP status, or a local failure before sending
};

// Room for the longest SOAPAction of the method set and its terminator.
inline constexpr size_t Zek_SOAPActionBufferSize = 77;
static_assert(Zek_LongestSOAPAction < Zek_SOAPActionBufferSize,
              "a SOAPAction of the catalogue does not fit the exchange's buffer");

// The exchange. method, responseElement and resultElement are the method's request element, its
// response element and the response's Result member. The request node gets the method element when
// it has none; the response node receives the parsed answer (it is not emptied first). The Result
// is written through result only on the paths that read one (and ERROR for an invalid request).
int32_t Zek_Client_Call(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Element method,
                        Zek_Struct* request, Zek_Element responseElement, Zek_Struct* response,
                        Zek_Element resultElement, int32_t* result);

// The transfer callbacks: every header line is taken and dropped; the body is repaired (broken
// UTF-8 becomes "?") and fed to the parse context (a Zek_ParseContext*). The body receiver returns 0
// once the parser has reported an error, which stops the transfer.
size_t Zek_ReceiveHeader(void* userData, char* data, size_t length);
size_t Zek_ReceiveBody(void* parseContext, char* data, size_t length);

// The body receiver's work with the feed as a parameter. Bytes of a multi-byte character cut off
// at the end of a piece wait in hold (up to three, count in *holdCount) until the next piece
// completes or breaks the character; whatever is malformed is replaced by "?" in place. Each feed's
// result goes to *feedResult; a piece of zero bytes is never fed. Returns length, or 0 when a feed
// failed or *feedResult already held an error.
typedef int (*Zek_FeedFn)(void* context, const char* data, size_t length);
size_t Zek_RepairUtf8AndFeed(unsigned char hold[4], uint32_t* holdCount, int* feedResult, char* data, size_t length,
                             Zek_FeedFn feed, void* feedContext);

// Collects text (the copy of a request for the log). Starts as {nullptr, 0, 0}; the user frees data.
struct Zek_TextBuffer {
    char* data;
    size_t capacity;
    size_t length;
};
// A Zek_WriteFn: the stream is a Zek_TextBuffer*. A piece that does not fit in memory is dropped.
void Zek_TextBuffer_Append(void* buffer, const char* data, size_t length);
void Zek_TextBuffer_Free(Zek_TextBuffer* buffer);

// The SOAPAction of an element: its namespace URI (under the domain the current message direction
// calls for when the alternate domain is on), "/" unless the URI ends in one, and its name. 1 when
// it fits the buffer with its terminator, else 0.
int Zek_BuildSOAPAction(Zek_Element element, char* buffer, size_t size);
