#pragma once
// The parts of a URL as the platform's URL class gives them (NSURL's scheme, user, host, port and
// path), read with libcurl's URL parser for any scheme. A password in the URL is never kept.

#include <optional>
#include <string>

namespace mac {

struct UrlParts {
    std::string scheme; // lower case
    std::string user;   // percent-decoded; empty when the URL names none
    std::string host;   // lower case; empty for a URL without one (file:///...)
    unsigned port = 0;  // 0 when the URL gives none
    std::string path;   // percent-decoded, "/" for an empty one
};

// None for text that is not an absolute URL, or whose path holds an encoded NUL.
std::optional<UrlParts> parseUrl(const std::string& url);

// "file://" and the percent-encoded Mac path.
std::string fileURLForPath(const std::string& macPath);
// The Mac path of a file URL whose host is empty or "localhost"; none for any other URL.
std::optional<std::string> pathForFileURL(const std::string& url);

} // namespace mac
