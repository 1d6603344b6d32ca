#pragma once
// What one client may take of a simulator's loopback server, so that a slow, silent or greedy client
// neither stops it nor fills its memory. Both simulators serve through serveBounded on a BoundedServer (or
// BoundedTlsServer), which reads every connection through its own BoundedStream (BoundedStream.h), and which
// also takes the server's address (the limits' socket set-up and the address taken alone go on one socket):
// - a connection takes a worker only once its first bytes have arrived (the kernel holds a silent
//   connection back: a TLS client that never says hello, an idle socket), and every read (request
//   head, TLS handshake, body) times out after readTimeout; workers start as connections need them,
//   up to more than any test or demo keeps busy, so clients dribbling their headers do not fill them;
// - every connection accepted has its deadlines, tracked without a descriptor of its own: the process
//   raises its soft limit of open descriptors to the hard one, and while the connections it holds leave
//   fewer than 128 descriptors free (half the table when it is smaller) it accepts no more: they wait in
//   the kernel's queue, which takes no descriptor and hands them over in turn;
// - a request head has a whole deadline, headDeadline from the connection's acceptance whatever
//   arrives in between: a client dripping a header line now and then is cut there and its worker freed,
//   so dripping clients hold the workers for no longer than that (a connection that waited that long
//   for a worker still has a second from the moment one takes it up); a head line takes at most 8 KiB
//   and the head 64 KiB;
// - a request body has a whole deadline too, from the end of its head: the time its length takes at
//   bodyBytesPerSecond, and never less than bodyDeadline (a chunked body or one without a length counts
//   as maxBodyBytes), so a client dripping a long body is cut as well;
// - the deadlines run at the pace of the process's clock when it runs faster (a simulator's
//   "--time N"), but never under a second of real time; in real and virtual time they are real time,
//   as the read time-outs are: virtual time may leap ahead while a request's bytes are on their way;
// - one request per connection;
// - a request body whose bytes as sent pass maxBodyBytes is refused (413), with a Content-Length or
//   chunked: a chunked body's chunk lines, line ends and trailer count too, a chunk line (size and
//   extensions) or trailer line takes at most 8 KiB as a head line does (400 past it), and nothing of a
//   body is held beyond the cap;
// - a Content-Length that is not a decimal number, or two that differ, is refused (400) unread;
// - methods whose bodies the simulators never read (PUT, PATCH, DELETE, PRI) are refused (405)
//   before their bodies are read, and so are multipart bodies (415).

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

class ServerGate;

// The servers serveBounded serves through: every connection they accept is read through a BoundedStream,
// with its deadlines and its bounds.
class BoundedServer : public httplib::Server {
public:
    BoundedServer();
    ~BoundedServer() override;

private:
    friend int serveBounded(BoundedServer&, const ListenAt&, const std::vector<std::string>&, BoundedHandler,
                            const ServerLimits&);
    bool process_and_close_socket(socket_t socket) override;
    std::shared_ptr<ServerGate> gate_;
};

class BoundedTlsServer : public httplib::SSLServer {
public:
    explicit BoundedTlsServer(const std::function<bool(SSL_CTX& context)>& setUp);
    ~BoundedTlsServer() override;

private:
    friend int serveBounded(BoundedTlsServer&, const ListenAt&, const std::vector<std::string>&, BoundedHandler,
                            const ServerLimits&);
    bool process_and_close_socket(socket_t socket) override;
    std::shared_ptr<ServerGate> gate_;
};

// Puts the limits on server, serves GET, HEAD and POST on each pattern, and binds it to the address
// alone (listenAlone: throws std::runtime_error when it cannot). Returns the bound port; the caller
// then runs server.listen_after_bind().
int serveBounded(BoundedServer& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits = {});
int serveBounded(BoundedTlsServer& server, const ListenAt& at, const std::vector<std::string>& patterns,
                 BoundedHandler handler, const ServerLimits& limits = {});

} // namespace simserve
