#pragma once
// What one client may take of a simulator's loopback server, so that a slow, silent or greedy client
// neither stops it nor fills its memory. Both simulators serve through serveBounded, which also takes
// the server's address (the limits' socket set-up and the address taken alone go on one socket):
// - a connection takes a worker only once its first bytes have arrived (the kernel holds a silent
//   connection back: a TLS client that never says hello, an idle socket), and every read (request
//   head, TLS handshake, body) times out after readTimeout; workers start as connections need them,
//   up to more than any test or demo keeps busy, so clients dribbling their headers do not fill them;
// - a request head has a whole deadline, headDeadline from the connection's first bytes whatever
//   arrives in between: a client dripping a header line now and then is cut there and its worker freed,
//   so dripping clients hold the workers for no longer than that (a connection that waited that long
//   for a worker still has a second from the moment one takes it up);
// - a request body has a whole deadline too, from the end of its head: the time its length takes at
//   bodyBytesPerSecond, and never less than bodyDeadline (a chunked body or one without a length counts
//   as maxBodyBytes), so a client dripping a long body is cut as well;
// - the deadlines run at the pace of the process's clock when it runs faster (a simulator's
//   "--time N"), but never under a second of real time; in real and virtual time they are real time,
//   as the read time-outs are: virtual time may leap ahead while a request's bytes are on their way;
// - one request per connection;
// - a request body longer than maxBodyBytes is refused (413) whether it comes with a Content-Length
//   or chunked: the chunked one is counted as it is read and never held beyond the cap;
// - methods whose bodies the simulators never read (PUT, PATCH, DELETE, PRI) are refused (405)
//   before their bodies are read, and so are multipart bodies (415).

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace simserve {

struct ServerLimits {
    std::size_t workers = 64;
    std::size_t maxBodyBytes = 1u << 20;
    std::chrono::seconds readTimeout{5};
    std::chrono::milliseconds headDeadline{10000};
    std::chrono::milliseconds bodyDeadline{10000};
    std::size_t bodyBytesPerSecond = 64u << 10;
    // How long the kernel holds back a connection that has sent nothing before handing it over anyway.
    std::chrono::seconds silentConnection{5};
};

// Where a server listens: the address (port 0: any free port), and the name its refusal gives it.
struct ListenAt {
    std::string who;
    std::string address;
    int port = 0;
};

// A request with its body, read within the limits (empty for GET and HEAD).
using BoundedHandler =
    std::function<void(const httplib::Request& request, const std::string& body, httplib::Response& response)>;

// Puts the limits on server, serves GET, HEAD and POST on each pattern, and binds it to the address
// alone (listenAlone: throws std::runtime_error when it cannot). Returns the bound port; the caller
// then runs server.listen_after_bind().
int serveBounded(httplib::Server& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits = {});

} // namespace simserve
