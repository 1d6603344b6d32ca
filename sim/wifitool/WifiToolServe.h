#pragma once
// The tool's serve mode ("sim-wifitool serve"): one process answers a connection's commands one after
// another, so a caller that relays many commands starts the tool once. Each request and each answer
// is one frame: its length in bytes as a decimal line, then that many bytes of an XML property list.
// A request is {Arguments = (texts, the command line); Input = text (standard input, optional)}; the
// answer is the dictionary one run of the tool prints for that command line.

#include "mac/Value.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace wifitool {

inline constexpr const char* kServeCommand = "serve";
// Frames above this size are refused: a command line and a password are small.
inline constexpr std::size_t kMaxFrameBytes = 1u << 20;

// One frame: the length line and the XML property list. (Inline: the helper frames its requests with
// it without linking the tool.)
inline std::string encodeFrame(const mac::Value& value) {
    const std::string body = mac::serializePlist(value, mac::PlistFormat::Xml);
    return std::to_string(body.size()) + "\n" + body;
}

// The length a frame's first line announces (without its newline); nothing when it is not a
// decimal number of at most kMaxFrameBytes.
inline std::optional<std::size_t> frameLength(const std::string& line) {
    if (line.empty() || line.size() > 8 || line.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::size_t length = std::stoul(line);
    if (length > kMaxFrameBytes)
        return std::nullopt;
    return length;
}

// Answers the requests read from `in` on `out`, each answer flushed before the next request is read,
// until the end of the input. A request that is no dictionary of texts is answered with a failure; a
// frame that cannot be read ends the serving. Answers 0 at the end of the input, 1 after a bad frame.
int serve(std::istream& in, std::ostream& out);

} // namespace wifitool
