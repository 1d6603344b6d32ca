#pragma once
// The connection under a request, for the simulators' loopback servers. cpp-httplib does not hand
// it out, so a simulator finds the socket whose two ends are those of the request: to close it
// without a reply and to notice a client that has given up while a stalled answer waits.

namespace httplib {
struct Request;
}

namespace simserve {

// The socket of the request's connection, or -1.
int connectionSocket(const httplib::Request& request);
// Resets the connection (no reply, no orderly close).
void dropConnection(const httplib::Request& request);
// Whether the peer of a connection socket has closed or reset it.
bool clientGone(int socket);
// True for a dotted IPv4 address in 127.0.0.0/8.
bool isLoopbackAddress(const char* address);

} // namespace simserve
