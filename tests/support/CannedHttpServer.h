#pragma once
// A loopback HTTP server for transport tests: it answers each request with the next canned reply
// (or the default one) and records what it was sent. It binds 127.0.0.1 on a free port, so tests
// run in parallel. Replies are data, so a case is a reply plus the request it expects.
//
// A stalled reply announces its stall (mac::LoopbackStall), so a client in virtual time lets its
// deadline pass at once; a delayed reply is a slow peer that is still answering. With Basic
// authentication required, a request without the right credentials gets a 401 challenge and leaves
// the canned replies alone.

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    // With chunks: after the first piece the handler waits until the server is released (releaseStalls)
    // or destroyed before it sends the rest, so a test can act in the middle of a body.
    bool holdAfterFirstChunk = false;
    // Never answers: the handler waits until the server is released or destroyed.
    bool stall = false;
    // Not 0: the handler first stalls for this much clock time, announcing where the stall ends, and
    // like a busy server looks at the clock only every 50 ms of real time; then it answers.
    std::uint64_t stallClockMs = 0;
    // Answers with the request's own body (and its content type), naming the method in "X-Echo-Method".
    bool echo = false;
    // Real time the server takes before it answers, and between two chunks.
    std::chrono::milliseconds delay{0};
    // More than the body's size: the answer announces this length, sends the body and hangs up.
    std::size_t declaredLength = 0;

    static CannedReply make(int status, std::string body = {}, std::string contentType = "text/xml; charset=utf-8");
    static CannedReply stalled();
    static CannedReply echoed();
    // An answer cut short: it announces declaredLength bytes and sends only body.
    static CannedReply truncated(std::string body, std::size_t declaredLength);
    // A redirect to location (301, 302, 303, 307 or 308).
    static CannedReply redirect(int status, std::string location, std::string body = {});
    CannedReply& withHeader(std::string name, std::string value);
    CannedReply& after(std::chrono::milliseconds realDelay);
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
    // How many requests stall right now.
    std::size_t stallingCount() const;

    // From now on a request whose "Authorization" is not Basic with this user and password is answered
    // 401 with a Basic challenge for realm (the body "unauthorized"). An empty realm switches it off.
    void requireBasicAuth(std::string realm, std::string user, std::string password);
    // How many requests were answered with the challenge.
    std::size_t challengeCount() const;

    // A loopback port on which nothing listens right now (bound, then closed).
    static unsigned unusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace testsupport
