#include "serve/ServerLimits.h"

#include "serve/OnDemandPool.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

namespace simserve {

namespace {

bool bodyNeverRead(const std::string& method) {
    return method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

} // namespace

void serveBounded(httplib::Server& server, const std::vector<std::string>& patterns, BoundedHandler handler,
                  const ServerLimits& limits) {
    const std::size_t workers = limits.workers;
    // httplib listens with a backlog of 5; past it the kernel answers with syncookies, and those
    // connections are handed over at once, silent or not. The listening socket gets a wide backlog
    // when the accept loop starts (where httplib makes its task queue).
    auto listening = std::make_shared<int>(-1);
    server.new_task_queue = [workers, listening] {
        if (*listening >= 0)
            ::listen(*listening, SOMAXCONN);
        return new OnDemandPool(workers);
    };
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(limits.readTimeout);
    server.set_write_timeout(limits.readTimeout);
    // httplib checks a Content-Length against this before reading; chunked bodies are counted below.
    server.set_payload_max_length(limits.maxBodyBytes);
    const int silent = static_cast<int>(limits.silentConnection.count());
    server.set_socket_options([silent, listening](int socket) {
        *listening = socket;
        httplib::default_socket_options(socket);
        ::setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &silent, sizeof silent);
    });
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        // httplib would read these bodies whole before finding that nothing serves them.
        if (bodyNeverRead(request.method)) {
            response.status = 405;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST" && request.is_multipart_form_data()) {
            response.status = 415;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::size_t cap = limits.maxBodyBytes;
    for (const auto& pattern : patterns) {
        server.Get(pattern, [handler](const httplib::Request& request, httplib::Response& response) {
            handler(request, std::string(), response);
        });
        server.Post(pattern, [handler, cap](const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
            std::string body;
            bool tooLong = false;
            const bool read = reader([&](const char* data, std::size_t size) {
                if (size > cap - body.size()) {
                    tooLong = true;
                    return false;
                }
                body.append(data, size);
                return true;
            });
            if (!read) {
                // A Content-Length over the cap has already set 413.
                if (tooLong || response.status == 413)
                    response.status = 413;
                else if (response.status < 400)
                    response.status = 400;
                return;
            }
            handler(request, body, response);
        });
    }
}

} // namespace simserve
