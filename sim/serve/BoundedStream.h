#pragma once
// The byte stream under one request of a simulator's server (serveBounded's BoundedServer): the socket, or
// the TLS session on it, read and written by this code, so that every byte a client sends is counted and
// every wait for one has an end:
// - a wait for bytes ends at the read time-out, and at the deadline of the part of the request being read
//   (the head's, then the body's once the head is known); a connection cut at its deadline is closed
//   without an answer;
// - a line of the head takes at most kLineBytes, the whole head at most kHeadBytes;
// - a body's bytes as sent count toward the body's cap, with a Content-Length, chunked (its chunk lines,
//   their line ends and the trailer included) or up to the connection's end. A chunk line (size and
//   extensions) and a trailer line take at most kLineBytes as a head line does, a chunk size is hexadecimal
//   digits followed by the line's end, white space or ';', and a chunk announcing more than the room left
//   under the cap is refused before its data.
// httplib parses what the stream hands over; the stream only counts it and follows the chunks' framing.

#include "serve/ServerLimits.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace simserve {

inline constexpr std::size_t kLineBytes = 8192;
inline constexpr std::size_t kHeadBytes = 64 * 1024;

// A limit as the real time it lasts: at the pace of the process's clock when that runs at another (a
// simulator's "--time N"), yet never under a second when the pace shortens it, for bytes on their way take
// real time; real time when the clock is real or virtual (virtual time may leap ahead while bytes travel).
std::chrono::steady_clock::duration atTheClocksPace(std::chrono::milliseconds limit);

// How a request's body comes, as its head says.
enum class BodyFraming { Length, Chunked, UntilClose };

// Why a stream hands nothing more over.
enum class StreamStop {
    None,
    TimedOut,    // its deadline passed while it waited: no answer goes out
    HeadTooLong, // a head line or the head over its bound
    BodyTooLong, // the body's bytes over the cap
    BadChunk,    // a chunk or trailer line over its bound, or a chunk size that is no hexadecimal number
};

class BoundedStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // socket is made non-blocking; tls is the TLS session on it (null for plain HTTP). The head must be
    // whole by headDeadline. The stream is this thread's current one until it is destroyed.
    BoundedStream(int socket, SSL* tls, const ServerLimits& limits, Clock::time_point headDeadline);
    ~BoundedStream() override;
    BoundedStream(const BoundedStream&) = delete;
    BoundedStream& operator=(const BoundedStream&) = delete;

    // The stream this thread is serving a request on, or null.
    static BoundedStream* current();

    // The TLS handshake, within the head's deadline.
    bool acceptTls();
    // The head has been read and a body follows: its deadline from now, by its length (a chunked body or
    // one up to the connection's end counts as the cap).
    void bodyFollows(BodyFraming framing, std::size_t length);
    // Nothing more is read against a deadline (no body, or the request has been read).
    void settle();
    StreamStop stopped() const { return stop_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return socket_; }

private:
    enum class Part { Head, Body, Settled };

    bool waitFor(short events, bool reading) const;
    bool fill();
    bool count(const char* data, std::size_t size);
    bool countChunked(const char* data, std::size_t size);
    bool chunkLineEnded();
    bool stop(StreamStop why);

    const int socket_;
    SSL* const tls_;
    const ServerLimits limits_;
    Clock::time_point deadline_;
    mutable StreamStop stop_ = StreamStop::None;
    Part part_ = Part::Head;
    BodyFraming framing_ = BodyFraming::Length;

    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;

    std::size_t headBytes_ = 0;
    std::size_t lineBytes_ = 0;
    std::size_t bodyBytes_ = 0;
    // The chunks' framing: the data (with its line end) still to come, the size line being read, the trailer.
    std::size_t chunkLeft_ = 0;
    std::size_t chunkSize_ = 0;
    std::size_t chunkDigits_ = 0;
    bool chunkSizeEnded_ = false;
    bool chunkLineBad_ = false;
    bool lineEmpty_ = true;
    bool inTrailer_ = false;
    bool bodyDone_ = false;
};

} // namespace simserve
