/*
 * Splits URLs with libcurl's parser and converts between Mac paths and file URLs. parseUrl reads
 * the parts one by one from a single handle, and one unreadable part rejects the whole URL.
 * pathForFileURL builds on it and so gets its path already decoded.
 */
#include "mac/UrlParts.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace mac {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// A part of the parsed URL; empty when the URL has none. False when it cannot be read.
bool readPart(CURLU* url, CURLUPart part, unsigned flags, std::string& out) {
    char* text = nullptr;
    const CURLUcode code = curl_url_get(url, part, &text, flags);
    if (code == CURLUE_OK) {
        out = text;
        // libcurl allocated the text, so it must be released with curl_free once copied.
        curl_free(text);
        return true;
    }
    out.clear();
    // These codes mean that the part is absent, which counts as success with an empty string;
    // other errors make parseUrl fail.
    return code == CURLUE_NO_USER || code == CURLUE_NO_HOST || code == CURLUE_NO_PORT;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::optional<UrlParts> parseUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    // c_str() ends at the first NUL, so an embedded one would silently cut the URL short. The flag
    // lets the parser accept schemes that libcurl cannot transfer.
    if (!handle || url.find('\0') != std::string::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    std::string port;
    if (!readPart(handle.get(), CURLUPART_SCHEME, 0, parts.scheme) ||
        !readPart(handle.get(), CURLUPART_USER, CURLU_URLDECODE, parts.user) ||
        !readPart(handle.get(), CURLUPART_HOST, 0, parts.host) || !readPart(handle.get(), CURLUPART_PORT, 0, port) ||
        !readPart(handle.get(), CURLUPART_PATH, CURLU_URLDECODE, parts.path))
        return std::nullopt;
    if (parts.path.find('\0') != std::string::npos)
        return std::nullopt;
    parts.scheme = lower(parts.scheme);
    parts.host = lower(parts.host);
    parts.port = port.empty() ? 0 : static_cast<unsigned>(std::stoul(port));
    if (parts.path.empty())
        parts.path.assign(1, '/');
    return parts;
}

std::string fileURLForPath(const std::string& macPath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up; the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : macPath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}

std::optional<std::string> pathForFileURL(const std::string& url) {
    auto parts = parseUrl(url);
    // Plain comparison is enough because parseUrl has lowered the scheme and host.
    if (!parts || parts->scheme != "file" || !(parts->host.empty() || parts->host == "localhost"))
        return std::nullopt;
    return parts->path;
}

} // namespace mac
