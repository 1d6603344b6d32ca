/*
 * Binds the server's socket and reports the port or throws; accepting connections is left to the
 * caller. The socket options must be set before the bind, since httplib applies them while
 * creating the socket.
 */
#include "serve/Listen.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace simserve {

int listenAlone(httplib::Server& server, const std::string& who, const std::string& address, int port,
                std::function<void(int socket)> also) {
    server.set_socket_options([also = std::move(also)](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (also)
            also(socket);
    });
    // Cleared so that an error left by an earlier call is not reported as this bind's reason.
    errno = 0;
    const int bound = port == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, port) ? port : -1);
    if (bound > 0)
        return bound;
    // Saved before the strings are built, as later calls may change errno.
    const int error = errno;
    const std::string reason = error == EADDRINUSE ? "the address is in use (is another simulator running there?)"
                               : error != 0        ? std::string(std::strerror(error))
                                                   : std::string("the address cannot be bound");
    throw std::runtime_error(who + " cannot listen on " + address + ":" + std::to_string(port) + ": " + reason);
}

} // namespace simserve
