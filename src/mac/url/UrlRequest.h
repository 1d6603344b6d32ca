#pragma once
// URL requests and responses (NSURLRequest, NSMutableURLRequest, NSHTTPURLResponse and
// NSCachedURLResponse stand-ins), header lists, and the parts of a URL that decide where it goes.

#include "mac/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mac {

// Header fields in the order they were set or received; names compare without regard to case.
using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// The first field of that name.
std::optional<std::string> headerValue(const HttpHeaderList& headers, std::string_view name);
// Replaces every field of that name by one (at the place of the first), or removes them all for none.
void setHeaderValue(HttpHeaderList& headers, std::string_view name, const std::optional<std::string>& value);
// The fields as a dictionary; values of a repeated name are joined with ", ".
Value headerDictionary(const HttpHeaderList& headers);

// Scheme, host and port of an absolute URL, as a connection sees them: scheme and host in lower case,
// the port given or the scheme's default.
struct UrlOrigin {
    std::string scheme;
    std::string host;
    unsigned port = 0;

    // None for text that is not an absolute URL with a host.
    static std::optional<UrlOrigin> of(const std::string& url);
    bool operator==(const UrlOrigin&) const = default;
};

// A request body read as a stream (NSInputStream over data): sent with chunked transfer coding. Each
// attempt of a request reads it from its start.
class InputStream {
public:
    static std::shared_ptr<InputStream> withData(Data data);
    const Data& data() const { return data_; }

private:
    explicit InputStream(Data data) : data_(std::move(data)) {}
    Data data_;
};

enum class UrlCachePolicy : int {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

inline constexpr double kDefaultUrlRequestTimeout = 60.0;

struct UrlRequest {
    std::string url;
    std::string method = "GET";
    HttpHeaderList headers;
    // The body; with a body stream the stream is sent instead.
    std::optional<Data> body;
    std::shared_ptr<InputStream> bodyStream;
    UrlCachePolicy cachePolicy = UrlCachePolicy::UseProtocolCachePolicy;
    // Seconds without any data from the server after which the load fails; 0 or less for never.
    double timeoutInterval = kDefaultUrlRequestTimeout;

    static UrlRequest requestWithURL(std::string url,
                                     UrlCachePolicy cachePolicy = UrlCachePolicy::UseProtocolCachePolicy,
                                     double timeoutInterval = kDefaultUrlRequestTimeout);

    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
        return headerValue(headers, name);
    }
    void setValueForHTTPHeaderField(const std::optional<std::string>& value, std::string_view name) {
        setHeaderValue(headers, name, value);
    }
};

// The response of an HTTP load: the URL that answered, the status and the header fields.
struct UrlResponse {
    std::string url;
    int statusCode = 0;
    HttpHeaderList headers;

    Value allHeaderFields() const { return headerDictionary(headers); }
    // Content-Length, or -1 when the server gave none.
    long long expectedContentLength() const;
};

struct CachedUrlResponse {
    UrlResponse response;
    Data data;
};

} // namespace mac
