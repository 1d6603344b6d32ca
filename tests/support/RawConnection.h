#pragma once
// A plain TCP client on loopback for tests that speak to a server byte by byte: half-written heads,
// silent connections, chunked bodies, pipelined requests. Every wait is for an event with a deadline.

#include <chrono>
#include <string>
#include <string_view>

namespace testsupport {

class RawConnection {
public:
    RawConnection(const std::string& address, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Sends all of text; false when the peer closed or reset the connection first.
    bool send(std::string_view text);
    // What arrives until the peer closes the connection (or resets it), or until the text holds
    // marker when one is given, or until wait has passed.
    std::string read(std::chrono::milliseconds wait, std::string_view marker = {});
    // Whether the peer closes (or resets) the connection within wait; what it sent meanwhile is dropped.
    bool closedWithin(std::chrono::milliseconds wait);
    void close();

private:
    int fd_ = -1;
};

// The status code of the status line at the start of an HTTP response; 0 when there is none.
int httpStatus(const std::string& response);

// A chunked request body of size bytes in chunks of at most chunk bytes, with the last chunk.
std::string chunkedBody(std::size_t size, std::size_t chunk = 64 * 1024);
// The most data whose chunkedBody, chunk lines and line ends included, takes at most encoded bytes.
std::size_t chunkedDataWithin(std::size_t encoded, std::size_t chunk = 64 * 1024);

} // namespace testsupport
