/*
 * Checks SHA-1 and the HMAC built on it against published digests and against each other. A
 * context takes input through any number of Update calls, then Finish pads it and CopyDigest hands
 * out the 20 bytes; Reset must come before the context takes a new message. The helpers run that
 * sequence and turn the digest into lower-case hex, so that a failure prints readable text. The
 * HMAC tests call a single function that needs no context from the caller.
 */
#include "platform/codec/Sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

// Hashes the message in pieces of the given size; 0 means all at once. The digest must not depend
// on how the input is split.
std::string sha1Hex(const std::string& message, size_t piece = 0) {
    Sha1Context context;
    // One more than the length gives a single pass, and the step stays above zero even for an
    // empty message.
    if (piece == 0)
        piece = message.size() + 1;
    // The last piece is cut to what remains: 56 bytes in pieces of 63 make one call with 56.
    for (size_t i = 0; i < message.size(); i += piece)
        context.Update(message.data() + i, std::min(piece, message.size() - i));
    EXPECT_EQ(context.Finish(), 1);
    unsigned char digest[20];
    context.CopyDigest(digest);
    return hex(digest, 20);
}

TEST(Sha1, Fips180Vectors) {
    struct Case {
        std::string message, digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        // SHA-1 works on blocks of 64 bytes. Pieces of 63 leave a block one byte short so that the
        // next call has to complete it, while pieces of 64 match the blocks exactly.
        for (size_t piece : {0u, 1u, 63u, 64u}) {
            SCOPED_TRACE(c.message.substr(0, 20) + " piece " + std::to_string(piece));
            // Single bytes would mean a million Update calls for the longest message.
            if (piece == 1 && c.message.size() > 1000)
                continue;
            EXPECT_EQ(sha1Hex(c.message, piece), c.digest);
        }
    }
}

// Padding adds at least one marker byte and an eight-byte length: 55 + 1 + 8 = 64 just fits, while
// 56 + 1 + 8 = 65 does not.
TEST(Sha1, PaddingBoundaries) {
    // 55, 56 and 64 bytes put the length in the same block, force an extra block, and fill one exactly.
    struct Case {
        size_t length;
        std::string digest;
    } cases[] = {
        {55, "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {56, "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {64, "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(sha1Hex(std::string(c.length, 'a')), c.digest);
    }
}

// A finished context keeps its digest, and finishing again changes nothing. Adding real bytes
// marks it corrupted, after which Finish answers 0 until Reset. A reset context that gets no input
// yields the digest of the empty message.
TEST(Sha1, InputAfterFinishCorruptsAndFinishPadsOnce) {
    Sha1Context context;
    context.Update("abc", 3);
    ASSERT_EQ(context.Finish(), 1);
    EXPECT_EQ(context.Finish(), 1); // no second padding
    unsigned char digest[20];
    context.CopyDigest(digest);
    EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");

    context.Update("", 0); // nothing happens for no bytes
    EXPECT_FALSE(context.IsCorrupted());
    context.Update("d", 1);
    EXPECT_TRUE(context.IsCorrupted());
    EXPECT_EQ(context.Finish(), 0);

    context.Reset();
    EXPECT_EQ(context.Finish(), 1);
    context.CopyDigest(digest);
    EXPECT_EQ(hex(digest, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(HmacSha1, Rfc2202Vectors) {
    auto bytes = [](size_t n, unsigned char value) { return std::string(n, static_cast<char>(value)); };
    // This key is the 25 bytes 0x01 to 0x19.
    std::string key4;
    for (int i = 1; i <= 25; ++i)
        key4.push_back(static_cast<char>(i));
    struct Case {
        std::string key, data, digest;
    } cases[] = {
        {bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {bytes(20, 0xaa), bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {key4, bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {bytes(20, 0x0c), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {bytes(80, 0xaa), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        unsigned char out[20];
        // The data comes before the key in the argument list. The full 20 bytes are compared, also
        // for the truncation case.
        ASSERT_EQ(HmacSha1(c.data.data(), c.data.size(), c.key.data(), c.key.size(), out), 1);
        EXPECT_EQ(hex(out, 20), c.digest);
    }
}

// HMAC replaces a key longer than the 64-byte block by its digest, so the 80-byte key and its own
// 20-byte SHA-1 must give the same result.
TEST(HmacSha1, LongKeyEqualsItsDigestAsKey) {
    std::string key(80, '\x5a');
    unsigned char keyDigest[20];
    Sha1Context context;
    context.Update(key.data(), key.size());
    ASSERT_EQ(context.Finish(), 1);
    context.CopyDigest(keyDigest);

    const std::string data = "GET /logs?device=1";
    unsigned char withLongKey[20], withDigestKey[20];
    ASSERT_EQ(HmacSha1(data.data(), data.size(), key.data(), key.size(), withLongKey), 1);
    ASSERT_EQ(HmacSha1(data.data(), data.size(), keyDigest, 20, withDigestKey), 1);
    EXPECT_EQ(hex(withLongKey, 20), hex(withDigestKey, 20));

    // A 64-byte key is used as it is, not hashed.
    std::string key64(64, '\x5a');
    unsigned char with64[20];
    ASSERT_EQ(HmacSha1(data.data(), data.size(), key64.data(), key64.size(), with64), 1);
    EXPECT_NE(hex(with64, 20), hex(withLongKey, 20));
}

} // namespace
