/*
 * Computes SHA-1 incrementally and builds HMAC-SHA1 on top of it. Update gathers bytes into a
 * 64-byte block and folds each full block into the five state words, Finish pads and folds in the
 * rest, and CopyDigest then writes the words out. A misuse marks the context as corrupted, which
 * shows up only as a 0 from Finish, so callers check that before they copy a digest.
 */
#include "platform/codec/Sha1.h"

#include <cstring>

namespace {

// bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t rotl(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void Sha1Context::Reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    state_[4] = 0xC3D2E1F0;
    lengthLow_ = 0;
    lengthHigh_ = 0;
    index_ = 0;
    std::memset(block_, 0, sizeof block_);
    computed_ = false;
    corrupted_ = false;
}

void Sha1Context::Update(const void* bytes, size_t len) {
    if (len == 0)
        return;
    // A null pointer with a length above 0, or data after Finish, spoils the context until Reset;
    // a zero length is accepted in any state.
    if (computed_ || bytes == nullptr) {
        corrupted_ = true;
        return;
    }
    if (corrupted_)
        return;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < len; ++i) {
        block_[index_++] = p[i];
        lengthLow_ += 8;
        // The length counts bits in two halves. Steps of 8 divide 2^32 evenly, so the low half
        // hits exactly 0 when it wraps and the carry is not missed.
        if (lengthLow_ == 0) {
            ++lengthHigh_;
            if (lengthHigh_ == 0) {
                corrupted_ = true;
                return;
            }
        }
        if (index_ == kBlockSize)
            ProcessBlock();
    }
}

int Sha1Context::Finish() {
    if (corrupted_)
        return 0;
    if (computed_)
        return 1;
    block_[index_++] = 0x80;
    // The last 8 bytes of the final block hold the bit length. With 55 bytes pending the 0x80
    // brings index_ to 56 and one block is enough; with 56 it reaches 57, so this block is filled
    // with zeros and a second one carries the length.
    if (index_ > 56) {
        while (index_ < kBlockSize)
            block_[index_++] = 0;
        // ProcessBlock sets index_ back to 0, so the zero fill below starts a new block.
        ProcessBlock();
    }
    while (index_ < 56)
        block_[index_++] = 0;
    for (int i = 0; i < 4; ++i)
        block_[56 + i] = static_cast<unsigned char>(lengthHigh_ >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i)
        block_[60 + i] = static_cast<unsigned char>(lengthLow_ >> (24 - 8 * i));
    ProcessBlock();
    computed_ = true;
    return 1;
}

void Sha1Context::CopyDigest(unsigned char out[kDigestSize]) const {
    // Meaningful only after a successful Finish; before that the words lack the pending bytes and
    // the padding. A word 0x67452301 is written as 67 45 23 01.
    for (int word = 0; word < 5; ++word)
        for (int i = 0; i < 4; ++i)
            out[4 * word + i] = static_cast<unsigned char>(state_[word] >> (24 - 8 * i));
}

void Sha1Context::ProcessBlock() {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t{block_[4 * t]} << 24) | (uint32_t{block_[4 * t + 1]} << 16) |
               (uint32_t{block_[4 * t + 2]} << 8) | uint32_t{block_[4 * t + 3]};
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    index_ = 0;
}

int HmacSha1(const void* data, size_t dataLen, const void* key, size_t keyLen, unsigned char out[20]) {
    if ((key == nullptr && keyLen > 0) || out == nullptr)
        return 0;
    unsigned char keyBlock[Sha1Context::kBlockSize] = {};
    // A key over 64 bytes is replaced by its 20-byte digest; one of exactly 64 is used as it is.
    // The rest of keyBlock stays zero from its initialiser, as HMAC requires.
    if (keyLen > Sha1Context::kBlockSize) {
        Sha1Context keyHash;
        keyHash.Update(key, keyLen);
        if (!keyHash.Finish())
            return 0;
        keyHash.CopyDigest(keyBlock);
    } else if (keyLen > 0) {
        std::memcpy(keyBlock, key, keyLen);
    }
    unsigned char innerPad[Sha1Context::kBlockSize];
    unsigned char outerPad[Sha1Context::kBlockSize];
    for (size_t i = 0; i < Sha1Context::kBlockSize; ++i) {
        innerPad[i] = keyBlock[i] ^ 0x36;
        outerPad[i] = keyBlock[i] ^ 0x5C;
    }

    Sha1Context inner;
    inner.Update(innerPad, sizeof innerPad);
    // Null data with a length above 0 corrupts inner, so Finish fails and the function returns 0
    // with out untouched.
    inner.Update(data, dataLen);
    if (!inner.Finish())
        return 0;
    unsigned char innerDigest[Sha1Context::kDigestSize];
    inner.CopyDigest(innerDigest);

    Sha1Context outer;
    outer.Update(outerPad, sizeof outerPad);
    outer.Update(innerDigest, sizeof innerDigest);
    if (!outer.Finish())
        return 0;
    outer.CopyDigest(out);
    return 1;
}
