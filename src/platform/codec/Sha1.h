#pragma once
// SHA-1 (FIPS 180-1) and HMAC-SHA1 (RFC 2104). The log-management request signer is the caller; it
// signs request text with a stored key.

#include <cstddef>
#include <cstdint>

class Sha1Context {
public:
    static constexpr size_t kDigestSize = 20;
    static constexpr size_t kBlockSize = 64;

    Sha1Context() { Reset(); }

    void Reset();
    // Adds len bytes; after Finish, or once the message passes 2^64 bits, the context is corrupted.
    void Update(const void* bytes, size_t len);
    // Pads the message once; 0 when the context is corrupted.
    int Finish();
    // The five chaining words, each big-endian, first word first.
    void CopyDigest(unsigned char out[kDigestSize]) const;

    bool IsCorrupted() const { return corrupted_; }

private:
    void ProcessBlock();

    uint32_t state_[5];
    uint32_t lengthLow_;
    uint32_t lengthHigh_;
    size_t index_;
    unsigned char block_[kBlockSize];
    bool computed_;
    bool corrupted_;
};

// Writes the HMAC-SHA1 of data under key into out; returns 1, or 0 when a hash step reports corruption.
int HmacSha1(const void* data, size_t dataLen, const void* key, size_t keyLen, unsigned char out[20]);
