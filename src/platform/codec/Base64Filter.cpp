/*
 * Runs bytes through an OpenSSL BIO chain, a base64 filter pushed onto a memory buffer, in either
 * direction. Encoding writes to the filter, flushes it and copies the text out of the memory sink;
 * decoding reads from the filter until it yields nothing more. The short forms turn line mode on,
 * and the two directions must agree on that mode for a round trip.
 */
#include "platform/codec/Base64Filter.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace {

// Frees the filter and the memory BIO below it in one call, so after BIO_push neither may be freed
// on its own.
struct BioChainDeleter {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioChain = std::unique_ptr<BIO, BioChainDeleter>;

constexpr int kReadChunk = 512;

} // namespace

namespace Base64Encoding {

std::string encodeBase64(const std::vector<uint8_t>& data) {
    return encodeBase64WithNewLines(data, true);
}

std::string encodeBase64WithNewLines(const std::vector<uint8_t>& data, bool newLines) {
    BIO* filter = BIO_new(BIO_f_base64());
    if (filter == nullptr)
        return {};
    BIO* sink = BIO_new(BIO_s_mem());
    if (sink == nullptr) {
        BIO_free(filter);
        return {};
    }
    if (!newLines)
        BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BioChain chain(BIO_push(filter, sink));
    size_t offset = 0;
    while (offset < data.size()) {
        // BIO_write takes an int length, so larger data goes in pieces that fit one.
        size_t piece = std::min<size_t>(data.size() - offset, INT_MAX / 2);
        int written = BIO_write(chain.get(), data.data() + offset, static_cast<int>(piece));
        if (written <= 0)
            return {};
        offset += static_cast<size_t>(written);
    }
    // The filter holds back an incomplete group until the flush, which writes it with its padding;
    // without it the end of the text would be missing.
    if (BIO_flush(chain.get()) != 1)
        return {};
    char* bytes = nullptr;
    long length = BIO_get_mem_data(sink, &bytes);
    if (length <= 0 || bytes == nullptr)
        return {};
    // The bytes still belong to the sink, so they are copied before chain frees it.
    return std::string(bytes, static_cast<size_t>(length));
}

} // namespace Base64Encoding

namespace Base64Decoding {

std::vector<uint8_t> decodeBase64(const std::string& text) {
    return decodeBase64WithNewLines(text, true);
}

std::vector<uint8_t> decodeBase64WithNewLines(const std::string& text, bool newLines) {
    std::vector<uint8_t> result;
    // In line mode the filter drops a last line that has no line feed, so a single unterminated line
    // would decode to nothing; the text is read as if its last line were terminated.
    std::string input = text;
    if (newLines && !input.empty() && input.back() != '\n')
        input.push_back('\n');
    if (input.empty() || input.size() > static_cast<size_t>(INT_MAX))
        return result;
    BIO* filter = BIO_new(BIO_f_base64());
    if (filter == nullptr)
        return result;
    // The memory BIO reads input in place without copying, so input must outlive chain; being
    // declared earlier, it is destroyed later.
    BIO* source = BIO_new_mem_buf(input.data(), static_cast<int>(input.size()));
    if (source == nullptr) {
        BIO_free(filter);
        return result;
    }
    if (!newLines)
        BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BioChain chain(BIO_push(filter, source));
    uint8_t chunk[kReadChunk];
    for (;;) {
        int n = BIO_read(chain.get(), chunk, kReadChunk);
        if (n <= 0)
            break;
        result.insert(result.end(), chunk, chunk + n);
    }
    return result;
}

} // namespace Base64Decoding
