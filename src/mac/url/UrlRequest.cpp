/*
 * Implements header list lookup and editing, the splitting of a URL into its origin through
 * libcurl, and the small constructors and accessors of requests and responses. The header
 * functions all compare names through sameName(), so they agree on which fields are the same.
 */
#include "mac/url/UrlRequest.h"

#include "text/AsciiCase.h"

#include <curl/curl.h>

#include <cstdlib>

namespace mac {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return text::equalsIgnoringAsciiCase(a, b);
}

} // namespace

std::optional<std::string> headerValue(const HttpHeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return std::nullopt;
}

void setHeaderValue(HttpHeaderList& headers, std::string_view name, const std::optional<std::string>& value) {
    bool placed = false;
    // The first match takes the value and later ones are erased: setting "accept" to "d" in
    // Accept: a, X: b, ACCEPT: c leaves Accept: d, X: b. The old spelling stays.
    for (auto it = headers.begin(); it != headers.end();) {
        if (!sameName(it->first, name)) {
            ++it;
        } else if (value && !placed) {
            it->second = *value;
            placed = true;
            ++it;
        } else {
            it = headers.erase(it);
        }
    }
    if (value && !placed)
        headers.emplace_back(std::string(name), *value);
}

Value headerDictionary(const HttpHeaderList& headers) {
    Value fields(Dictionary{});
    for (const auto& [key, value] : headers) {
        // One entry per name, under the spelling it first came with.
        std::string name = key;
        // The dictionary's own keys are case-sensitive, so the spelling already stored is looked
        // up first: Via: a and via: b become one entry Via with "a, b".
        for (const auto& [existing, unused] : fields.dictionaryValue())
            if (sameName(existing, key))
                name = existing;
        if (const Value* previous = fields.find(name))
            fields.set(name, previous->string() + ", " + value);
        else
            fields.set(name, value);
    }
    return fields;
}

std::optional<UrlOrigin> UrlOrigin::of(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::nullopt;
    std::optional<UrlOrigin> origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = UrlOrigin{text::asciiLower(scheme), text::asciiLower(host),
                           static_cast<unsigned>(std::strtoul(port, nullptr, 10))};
    }
    // Reached on failure too, where some of these are still null; curl_free accepts null.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return origin;
}

std::shared_ptr<InputStream> InputStream::withData(Data data) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<InputStream>(new InputStream(std::move(data)));
}

UrlRequest UrlRequest::requestWithURL(std::string url, UrlCachePolicy cachePolicy, double timeoutInterval) {
    UrlRequest request;
    request.url = std::move(url);
    request.cachePolicy = cachePolicy;
    request.timeoutInterval = timeoutInterval;
    return request;
}

long long UrlResponse::expectedContentLength() const {
    std::optional<std::string> length = headerValue(headers, "Content-Length");
    // strtoll would read an empty text as a complete 0, hence the separate test.
    if (!length || length->empty())
        return -1;
    char* end = nullptr;
    long long value = std::strtoll(length->c_str(), &end, 10);
    // The whole text must be a number that is not negative: "120" gives 120, while "12, 12" stops
    // at the comma and gives -1, as does "-5".
    return (*end == '\0' && value >= 0) ? value : -1;
}

} // namespace mac
