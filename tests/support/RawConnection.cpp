/*
 * Drives one IPv4 socket with poll deadlines, and builds and measures chunked HTTP bodies to send
 * over it. The descriptor carries the state: while it is -1, sending and reading end at once. A
 * peer that closes is noticed by the calls, but the descriptor stays open until close() or the
 * destructor. The size arithmetic near the end mirrors the encoder, so both must change together.
 */
#include "support/RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

RawConnection::RawConnection(const std::string& address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Only a numeric address is accepted, since inet_pton resolves no names; a failure here leaves
    // connected() false.
    if (fd_ >= 0 && (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 ||
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0))
        close();
}

RawConnection::~RawConnection() {
    close();
}

void RawConnection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting it lets the destructor call close() again without closing a descriptor number that
    // has since been reused.
    fd_ = -1;
}

bool RawConnection::send(std::string_view text) {
    while (fd_ >= 0 && !text.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and could end the test program.
        const ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

std::string RawConnection::read(std::chrono::milliseconds wait, std::string_view marker) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char chunk[16384];
    while (fd_ >= 0) {
        // The whole text is searched, so a marker split over two reads is found; bytes received
        // after it are returned too.
        if (!marker.empty() && text.find(marker) != std::string::npos)
            break;
        // The time left is computed anew each round, so interruptions and trickling data cannot
        // stretch the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

bool RawConnection::closedWithin(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char chunk[16384];
    while (fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;
        if (ready == 0)
            return false;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
    }
    return true;
}

int httpStatus(const std::string& response) {
    if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12)
        return 0;
    // In "HTTP/1.1 200" the code starts at offset 9 and ends at the twelfth character.
    return std::atoi(response.c_str() + 9);
}

std::string chunkedBody(std::size_t size, std::size_t chunk) {
    std::string body;
    // The chunk size must not be zero, because it divides here.
    body.reserve(size + size / chunk * 12 + 16);
    char line[32];
    while (size > 0) {
        const std::size_t n = size < chunk ? size : chunk;
        std::snprintf(line, sizeof line, "%zx\r\n", n);
        body += line;
        body.append(n, 'c');
        body += "\r\n";
        size -= n;
    }
    return body + "0\r\n\r\n";
}

namespace {

std::size_t hexDigits(std::size_t n) {
    std::size_t digits = 1;
    while (n >>= 4)
        ++digits;
    return digits;
}

// The size of chunkedBody(size, chunk).
std::size_t chunkedSize(std::size_t size, std::size_t chunk) {
    const std::size_t whole = size / chunk;
    const std::size_t rest = size % chunk;
    // Each chunk adds its hex digits and two line ends, and the last chunk takes 5 bytes: size 10
    // in chunks of 4 gives 2 * 5 + 10 + 5 = 25, plus 5 for the rest, so 30.
    std::size_t encoded = whole * (hexDigits(chunk) + 4) + size + 5;
    if (rest > 0)
        encoded += hexDigits(rest) + 4;
    return encoded;
}

} // namespace

std::size_t chunkedDataWithin(std::size_t encoded, std::size_t chunk) {
    // The encoded size grows with the data: the last data size whose encoding fits.
    std::size_t low = 0, high = encoded;
    while (low < high) {
        // Rounding up keeps the search moving: with low 4 and high 5, rounding down would pick 4
        // again and never finish.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (chunkedSize(middle, chunk) <= encoded)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace testsupport
