/*
 * Puts time and size bounds on an HTTP request read from a plain or TLS socket. read() hands out
 * bytes from a buffer that fill() refills, and count() measures them as head or body; waitFor()
 * does the waiting, against the request's deadline when reading. A broken bound is kept in stop_,
 * after which reads fail. A TLS stream needs acceptTls() before its first read; bodyFollows() then
 * moves from head to body with a fresh deadline, and settle() ends the checks.
 */
#include "serve/BoundedStream.h"

#include "mac/Clock.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace simserve {

namespace {

// The stream last built on this thread, for current(). A stream must be destroyed on the thread
// that built it, or this pointer isn't cleared; the destructor leaves it alone if a newer stream
// has taken over.
thread_local BoundedStream* tCurrent = nullptr;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The whole time a body of that many bytes has: its time at the limits' pace, at least their floor.
std::chrono::milliseconds bodyTime(const ServerLimits& limits, std::size_t bytes) {
    const std::size_t pace = limits.bodyBytesPerSecond;
    if (pace == 0)
        return limits.bodyDeadline;
    // Splitting off whole seconds first keeps bytes * 1000 from overflowing. At a pace of 1000,
    // 2500 bytes give 2000 + 500 ms.
    const std::chrono::milliseconds atPace(static_cast<std::int64_t>(bytes / pace * 1000 + bytes % pace * 1000 / pace));
    return std::max(limits.bodyDeadline, atPace);
}

void endOf(int socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    auto* end = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? ::getpeername(socket, end, &size) : ::getsockname(socket, end, &size)) != 0)
        return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (::getnameinfo(end, size, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

} // namespace

std::chrono::steady_clock::duration atTheClocksPace(std::chrono::milliseconds limit) {
    using Duration = std::chrono::steady_clock::duration;
    if (mac::Clock::mode() != mac::ClockMode::Scaled)
        return limit;
    // At a scale of 10, 30 s becomes 3 s. The result is then kept to at least a second, or the
    // limit itself if shorter: at 60, 30 s would be 0.5 s and becomes 1 s, while 200 ms stays 200
    // ms.
    const auto paced = std::chrono::duration_cast<Duration>(
        std::chrono::duration<double, std::milli>(static_cast<double>(limit.count()) / mac::Clock::scale()));
    return std::max<Duration>(paced, std::min<Duration>(limit, std::chrono::seconds(1)));
}

BoundedStream::BoundedStream(int socket, SSL* tls, const ServerLimits& limits, Clock::time_point headDeadline)
    : socket_(socket), tls_(tls), limits_(limits), deadline_(headDeadline) {
    // The socket must not block: fill() and write() try the call first and leave the waiting to
    // waitFor(), where the bounds apply.
    const int flags = ::fcntl(socket_, F_GETFL);
    if (flags >= 0)
        ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
    tCurrent = this;
}

BoundedStream::~BoundedStream() {
    if (tCurrent == this)
        tCurrent = nullptr;
}

BoundedStream* BoundedStream::current() {
    return tCurrent;
}

// The first reason wins. The result is false so that a check can end with "return stop(...)".
bool BoundedStream::stop(StreamStop why) {
    if (stop_ == StreamStop::None)
        stop_ = why;
    return false;
}

// Waits until the socket is ready for events, no longer than the time-out and, while a part of the request
// is being read against its deadline, that deadline (the stream is then stopped).
bool BoundedStream::waitFor(short events, bool reading) const {
    for (;;) {
        const Clock::time_point now = Clock::now();
        const bool againstDeadline = reading && part_ != Part::Settled;
        if (againstDeadline && now >= deadline_) {
            stop_ = StreamStop::TimedOut;
            return false;
        }
        Clock::time_point until = now + limits_.readTimeout;
        if (againstDeadline)
            until = std::min(until, deadline_);
        pollfd p{socket_, events, 0};
        // Rounded up, since 0.4 ms cut to 0 would make poll() return at once and the loop spin
        // until the deadline.
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        // When the deadline is what ran out, the loop goes round again and records TimedOut above.
        if (ready == 0 && !(againstDeadline && until == deadline_))
            return false; // the time-out
    }
}

// Reads what has arrived into the buffer, waiting for it within the bounds. False at the connection's end
// (begin_ == end_ then), on a failure or once the stream has stopped.
bool BoundedStream::fill() {
    begin_ = end_ = 0;
    // Checked before trying to read: a peer that keeps sending small pieces might never make the
    // code wait, and waitFor() is where the deadline is otherwise tested.
    if (part_ != Part::Settled && Clock::now() >= deadline_)
        return stop(StreamStop::TimedOut);
    for (;;) {
        short wanted = POLLIN;
        if (tls_) {
            // SSL_get_error() also looks at this thread's error queue, so an old entry could pass
            // for a failure of this call.
            ERR_clear_error();
            const int got = SSL_read(tls_, buffer_, static_cast<int>(sizeof buffer_));
            if (got > 0) {
                end_ = static_cast<std::size_t>(got);
                return true;
            }
            const int error = SSL_get_error(tls_, got);
            if (error == SSL_ERROR_WANT_WRITE)
                wanted = POLLOUT;
            else if (error != SSL_ERROR_WANT_READ)
                return false;
        } else {
            const ssize_t got = ::recv(socket_, buffer_, sizeof buffer_, 0);
            if (got > 0) {
                end_ = static_cast<std::size_t>(got);
                return true;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
            if (errno == EINTR)
                continue;
        }
        if (!waitFor(wanted, true))
            return false;
    }
}

ssize_t BoundedStream::read(char* data, size_t size) {
    if (stop_ != StreamStop::None)
        return -1;
    // A failed fill() leaves the buffer empty, so this gives -1 after a stop and otherwise 0, as
    // at the connection's end, even for a read time-out.
    if (begin_ == end_ && !fill())
        return stop_ == StreamStop::None && begin_ == end_ ? 0 : -1;
    const std::size_t n = std::min(size, end_ - begin_);
    // Bytes are counted as they're handed out, not as they arrive: one buffer may hold the end of
    // the head and the start of the body, with bodyFollows() called in between.
    if (!count(buffer_ + begin_, n))
        return -1;
    std::memcpy(data, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
}

bool BoundedStream::count(const char* data, std::size_t size) {
    switch (part_) {
    case Part::Head:
        for (std::size_t i = 0; i < size; ++i) {
            lineBytes_ = data[i] == '\n' ? 0 : lineBytes_ + 1;
            if (++headBytes_ > kHeadBytes || lineBytes_ > kLineBytes)
                return stop(StreamStop::HeadTooLong);
        }
        return true;
    case Part::Body:
        if (framing_ == BodyFraming::Chunked)
            return countChunked(data, size);
        bodyBytes_ += size;
        return bodyBytes_ <= limits_.maxBodyBytes || stop(StreamStop::BodyTooLong);
    case Part::Settled:
        return true;
    }
    return true;
}

bool BoundedStream::countChunked(const char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        if (chunkLeft_ > 0 || bodyDone_) {
            // A chunk's data and its line end (what follows the body's end is httplib's to refuse).
            const std::size_t take = bodyDone_ ? size - i : std::min(chunkLeft_, size - i);
            chunkLeft_ -= bodyDone_ ? 0 : take;
            bodyBytes_ += take;
            i += take;
        } else {
            const char c = data[i++];
            ++bodyBytes_;
            if (c == '\n') {
                if (!chunkLineEnded())
                    return false;
            } else if (++lineBytes_ > kLineBytes) {
                return stop(StreamStop::BadChunk);
            } else if (inTrailer_) {
                lineEmpty_ = lineEmpty_ && c == '\r';
            } else if (!chunkSizeEnded_ && isHexDigit(c)) {
                ++chunkDigits_;
                // Held at one past the cap, so further digits don't run the size up. With a cap of
                // 1000, FFFF goes 15, 255, 1001, 1001 and is refused at the line's end.
                chunkSize_ = std::min(chunkSize_ * 16 + hexValue(c), limits_.maxBodyBytes + 1);
            } else if (!chunkSizeEnded_) {
                chunkSizeEnded_ = true;
                // The verdict waits for the line end. An extension, a blank or a CR may follow the
                // digits; 5x is bad.
                chunkLineBad_ = chunkDigits_ == 0 || !(c == ';' || c == ' ' || c == '\t' || c == '\r');
            }
        }
        if (bodyBytes_ > limits_.maxBodyBytes)
            return stop(StreamStop::BodyTooLong);
    }
    return true;
}

// A chunk line or a trailer line has ended.
bool BoundedStream::chunkLineEnded() {
    // Copied out because the fields are reset for the next line before this one is judged.
    const std::size_t size = chunkSize_;
    const bool bad = chunkLineBad_ || chunkDigits_ == 0;
    const bool trailer = inTrailer_;
    const bool empty = lineEmpty_;
    lineBytes_ = chunkSize_ = chunkDigits_ = 0;
    chunkSizeEnded_ = chunkLineBad_ = false;
    lineEmpty_ = true;
    if (trailer) {
        bodyDone_ = empty;
        return true;
    }
    if (bad)
        return stop(StreamStop::BadChunk);
    if (size == 0) {
        inTrailer_ = true;
        return true;
    }
    // The data and its line end must fit in what is left under the cap.
    if (size + 2 > limits_.maxBodyBytes - std::min(bodyBytes_, limits_.maxBodyBytes))
        return stop(StreamStop::BodyTooLong);
    // With a cap of 100 and 10 bytes counted, a chunk of 88 just fits (88 + 2) and one of 89 has
    // been refused above.
    chunkLeft_ = size + 2;
    return true;
}

ssize_t BoundedStream::write(const char* data, size_t size) {
    // A time-out bars writing, but after a size or chunk stop a reply can still be sent. A write
    // may be partial; the caller goes on from the returned count.
    if (stop_ == StreamStop::TimedOut)
        return -1;
    for (;;) {
        short wanted = POLLOUT;
        if (tls_) {
            ERR_clear_error();
            const int sent = SSL_write(tls_, data, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (sent > 0)
                return sent;
            const int error = SSL_get_error(tls_, sent);
            if (error == SSL_ERROR_WANT_READ)
                wanted = POLLIN;
            else if (error != SSL_ERROR_WANT_WRITE)
                return -1;
        } else {
            const ssize_t sent = ::send(socket_, data, size, MSG_NOSIGNAL);
            if (sent >= 0)
                return sent;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return -1;
        }
        if (!waitFor(wanted, false))
            return -1;
    }
}

bool BoundedStream::is_readable() const {
    if (stop_ != StreamStop::None)
        return false;
    // Bytes in the buffer, or already decrypted inside OpenSSL, wouldn't show in poll(), so
    // they're looked for first.
    return begin_ < end_ || (tls_ && SSL_pending(tls_) > 0) || waitFor(POLLIN, true);
}

bool BoundedStream::is_writable() const {
    return stop_ != StreamStop::TimedOut && waitFor(POLLOUT, false);
}

void BoundedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    endOf(socket_, true, ip, port);
}

void BoundedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    endOf(socket_, false, ip, port);
}

// Drives the handshake on the non-blocking socket. Its waits run against the deadline given to the
// constructor, so a slow handshake uses up the head's time.
bool BoundedStream::acceptTls() {
    for (;;) {
        ERR_clear_error();
        const int done = SSL_accept(tls_);
        if (done == 1)
            return true;
        const int error = SSL_get_error(tls_, done);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return false;
        if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, true))
            return false;
    }
}

void BoundedStream::bodyFollows(BodyFraming framing, std::size_t length) {
    part_ = Part::Body;
    framing_ = framing;
    lineBytes_ = 0;
    // A chunked body's length isn't known yet, so it gets the time of a body at the cap; a longer
    // stated length is cut to the cap too.
    const std::size_t bytes =
        framing == BodyFraming::Length ? std::min(length, limits_.maxBodyBytes) : limits_.maxBodyBytes;
    deadline_ = Clock::now() + atTheClocksPace(bodyTime(limits_, bytes));
}

// From here on bytes go uncounted and the deadline no longer applies; the read time-out still
// does.
void BoundedStream::settle() {
    part_ = Part::Settled;
}

} // namespace simserve
