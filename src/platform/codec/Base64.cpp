/*
 * Converts bytes to Base64 text and back in caller-supplied buffers. Encoding turns each three
 * bytes into four characters, pads the tail with '=' and ends with a NUL. Decoding filters the
 * text down to significant characters, takes them four at a time and stops at the first group that
 * gives fewer than three bytes, which may be padding, a malformed group or the sentinel.
 */
#include "platform/codec/Base64.h"

#include "text/Base64.h"

#include <cstring>

namespace {

using text::kBase64Alphabet;

// The text followed by the sentinel "====", so that the last group is always completed.
class SignificantCharacters {
public:
    explicit SignificantCharacters(const char* text) : text_(text) {}

    bool next(char& c) {
        // Line breaks, spaces and other characters outside the alphabet are skipped, so they never
        // count towards a group.
        while (text_[pos_] != '\0') {
            char candidate = text_[pos_++];
            if (candidate == '=' || Base64CharValue(candidate) >= 0) {
                c = candidate;
                return true;
            }
        }
        if (sentinelLeft_ == 0)
            return false;
        --sentinelLeft_;
        c = '=';
        return true;
    }

private:
    const char* text_;
    size_t pos_ = 0;
    int sentinelLeft_ = 4;
};

} // namespace

int Base64CharValue(char c) {
    return text::base64Value(c);
}

void Base64EncodeBlock(const unsigned char in[3], char out[4]) {
    out[0] = kBase64Alphabet[in[0] >> 2];
    out[1] = kBase64Alphabet[((in[0] << 4) | (in[1] >> 4)) & 63];
    out[2] = kBase64Alphabet[((in[1] << 2) | (in[2] >> 6)) & 63];
    out[3] = kBase64Alphabet[in[2] & 63];
}

int Base64Encode(const unsigned char* src, size_t len, char* out, size_t outSize) {
    if (out == nullptr || (src == nullptr && len > 0))
        return 0;
    // Rounds up without computing len + 2, which could wrap; the next check likewise keeps 4 *
    // groups + 1 from wrapping. Four bytes need two groups, so outSize must be at least 9.
    size_t groups = len / 3 + (len % 3 != 0 ? 1 : 0);
    if (groups > (static_cast<size_t>(-1) - 1) / 4 || outSize < 4 * groups + 1)
        return 0;
    char* p = out;
    size_t i = 0;
    for (; i + 3 <= len; i += 3, p += 4)
        Base64EncodeBlock(src + i, p);
    if (i < len) {
        unsigned char last[3] = {src[i], 0, 0};
        if (len - i == 2)
            last[1] = src[i + 1];
        // The zero bytes fill the missing bits: a lone 0x41 gives indices 16, 16, 0, 0, and the
        // last two characters are then overwritten with '='.
        Base64EncodeBlock(last, p);
        p[3] = '=';
        if (len - i == 1)
            p[2] = '=';
        p += 4;
    }
    *p = '\0';
    return 1;
}

int Base64DecodeQuantum(const char in[4], unsigned char out[3]) {
    int values[4];
    int padding = 0;
    bool alphabetSeen = false;
    // Going from the right, '=' is accepted only until an alphabet character appears, so "QQ=="
    // passes and "Q=Q=" gives 0.
    for (int i = 3; i >= 0; --i) {
        if (in[i] == '=') {
            if (alphabetSeen)
                return 0;
            ++padding;
            values[i] = 0;
        } else {
            values[i] = Base64CharValue(in[i]);
            if (values[i] < 0)
                return 0;
            alphabetSeen = true;
        }
    }
    if (padding > 2)
        return 0;
    out[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
    out[1] = static_cast<unsigned char>(((values[1] << 4) | (values[2] >> 2)) & 0xFF);
    out[2] = static_cast<unsigned char>(((values[2] << 6) | values[3]) & 0xFF);
    return 3 - padding;
}

int Base64Decode(const char* text, unsigned char* out, size_t outSize) {
    if (text == nullptr)
        return 0;
    SignificantCharacters characters(text);
    size_t written = 0;
    for (;;) {
        char group[4];
        for (char& c : group) {
            if (!characters.next(c))
                return static_cast<int>(written);
        }
        unsigned char bytes[3];
        int count = Base64DecodeQuantum(group, bytes);
        // written never exceeds outSize, so the subtraction cannot wrap. On -1, earlier groups are
        // already in out.
        if (static_cast<size_t>(count) > outSize - written || (count > 0 && out == nullptr))
            return -1;
        if (count > 0)
            std::memcpy(out + written, bytes, static_cast<size_t>(count));
        written += static_cast<size_t>(count);
        if (count < 3)
            return static_cast<int>(written);
    }
}
