#pragma once
// A loopback HTTP server for transport tests: it answers each request with the next canned reply
// (or the default one) and records what it was sent. It binds 127.0.0.1 on a free port, so tests
// run in parallel. Replies are data, so a case is a reply plus the request it expects.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string version;
    // Every header line as received, names as the client spelled them, in name order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool hasHeader(const std::string& name) const; // case-insensitive
    std::string header(const std::string& name) const;
};

struct CannedReply {
    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Non-empty: the body goes out with chunked transfer coding, one write per piece.
    std::vector<std::string> chunks;
    // Never answers: the handler waits until the server is released or destroyed.
    bool stall = false;

    static CannedReply make(int status, std::string body = {}, std::string contentType = "text/xml; charset=utf-8");
    static CannedReply stalled();
    CannedReply& withHeader(std::string name, std::string value);
};

class CannedHttpServer {
public:
    CannedHttpServer();
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    unsigned port() const;
    // "127.0.0.1:<port>", the form the world state's "Endpoints" document records.
    std::string endpoint() const;
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path = "/") const;

    // Replies are used in order; once they run out, the default reply answers.
    void enqueue(CannedReply reply);
    void setDefaultReply(CannedReply reply);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;

    // Lets stalled handlers return (they answer 503).
    void releaseStalls();

    // A loopback port on which nothing listens right now (bound, then closed).
    static unsigned unusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace testsupport
