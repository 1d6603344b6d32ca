// The HTTP side of the test client, apart from its header so only this file parses cpp-httplib.

#include "HnapTestClient.h"

#include <httplib.h>

namespace simrouter::test {

HnapReply HnapTestClient::send(const std::string& verb, const std::string& action, const std::string& body) {
    httplib::Client client(host_, port_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(readTimeout);
    if (password)
        client.set_basic_auth(user, *password);
    httplib::Headers headers;
    if (!action.empty())
        headers.emplace("SOAPAction", action);
    auto res = verb == "GET" ? client.Get("/HNAP1/", headers)
                             : client.Post("/HNAP1/", headers, body, "text/xml; charset=\"utf-8\"");
    HnapReply reply;
    if (!res)
        return reply;
    reply.connected = true;
    reply.status = res->status;
    reply.body = res->body;
    if (auto parsed = parseXmlMembers(res->body, nullptr))
        reply.members = *parsed;
    return reply;
}

} // namespace simrouter::test
