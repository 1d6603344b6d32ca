#pragma once
// The kit's HTTP transport: one request object per HNAP call over a libcurl easy handle. The
// exchange creates it for the router's HNAP URL (a POST, or a GET for GetDeviceSettings), gives it
// basic authentication and a time-out, adds its header lines, serialises the SOAP text into the
// body and sends it once, receiving the response through two callbacks. The response is never
// collected here: every body piece goes straight to the body receiver.
//
// Every handle is pointed at its URL by the HTTP gate (mac/HttpGate.h), which keeps traffic on
// loopback; a destination the gate refuses makes creation fail, which the exchange reports as a
// connection error.

#include <cstddef>
#include <cstdint>
#include <string>

struct Zek_Request;

// Receives response bytes; returns how many it accepted. Fewer than length aborts the transfer.
// The bytes may be changed in place.
typedef size_t (*Zek_ReceiveFn)(void* context, char* data, size_t length);

// A time-out of 0 asks for no limit. A router that stalls would then hold the process-wide call
// lock for ever, so such a transfer is limited to this many seconds instead: longer than any
// time-out a caller passes (the longest is 270 s, for the router's LAN settings).
inline constexpr uint32_t Zek_DefaultTransferTimeoutSeconds = 300;

// libcurl's process-wide state: once at start (true on success) and once at the end, when no
// request exists. The start also makes the application log the kit's log.
bool Zek_HttpInit();
void Zek_HttpCleanup();

// A new request for the URL, a GET when get is non-zero, else a POST; null on failure (logged).
Zek_Request* Zek_Request_Create(const char* url, int get);
// Releases the request and everything it holds; null is accepted.
void Zek_Request_Free(Zek_Request* request);

// Appends one header line (without line ending); false when it cannot be added.
bool Zek_Request_AddHeader(Zek_Request* request, const char* line);
// Limits the whole transfer to that many seconds; 0 gives Zek_DefaultTransferTimeoutSeconds.
bool Zek_Request_SetTimeout(Zek_Request* request, uint32_t seconds);
// Switches on HTTP basic authentication as user + ":" + password (null counts as empty).
bool Zek_Request_SetBasicAuth(Zek_Request* request, const char* user, const char* password);
// Appends bytes to the POST body; a Zek_WriteFn, the stream being the request. Bytes that do not fit
// in memory are dropped. A GET never sends its body.
void Zek_Request_WriteBody(void* request, const char* data, size_t length);

// Performs the transfer once. Returns the HTTP status, also when a receiver aborted the transfer,
// or -1 when the transfer failed or its status could not be read.
int32_t Zek_Request_Send(Zek_Request* request, Zek_ReceiveFn headerReceiver, void* headerContext,
                         Zek_ReceiveFn bodyReceiver, void* bodyContext);

// The URL as it may appear in the log: credentials written into it ("http://user:pass@host/") are
// replaced by "***".
std::string Zek_LoggableURL(const char* url);
