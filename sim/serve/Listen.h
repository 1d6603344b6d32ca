#pragma once
// How a simulator's loopback server takes its address. httplib's default socket options include
// SO_REUSEPORT, which lets a second simulator bind the same fixed address without a word while the
// kernel splits the connections between the two: the address is taken alone here, and a simulator
// whose address is in use refuses to start.

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace simserve {

// Binds server to address:port (port 0: any free port) without SO_REUSEPORT; SO_REUSEADDR stays, so a
// restarted simulator does not wait for its predecessor's closed connections. httplib keeps one
// socket set-up for a server and this sets it: what else the listening socket needs comes as also,
// run on it after SO_REUSEADDR and before it is bound (serveBounded's limits). Returns the bound port;
// throws std::runtime_error "<who> cannot listen on <address>:<port>: <reason>" when it cannot bind,
// the reason saying so when another program holds the address.
int listenAlone(httplib::Server& server, const std::string& who, const std::string& address, int port,
                std::function<void(int socket)> also = {});

} // namespace simserve
