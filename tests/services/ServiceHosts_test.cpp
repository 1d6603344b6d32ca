// Service host names and the log-management request signature.

#include "services/ServiceHosts.h"

#include "platform/codec/Base64.h"
#include "platform/codec/Sha1.h"
#include "services/ServiceSettings.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Checks the host names the services are reached under and the signature put on log-management
// requests. The host getters and the signer write through a pointer to the caller's string. The
// signing key is a Base64 setting that is decoded before use, so its decoded length is pinned
// first and the signature is then compared with an independent HMAC over the same key.
TEST(ServiceHosts, TheRedirectHostIsThePlainHostNameInBothForms) {
    std::wstring wide;
    std::string utf8;
    GetRedirectHostName(&wide);
    GetRedirectHostNameUTF8(&utf8);
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(text::wideToUtf8(wide), utf8);
    EXPECT_EQ(utf8.find_first_of(":/"), std::string::npos) << "no scheme, no path";

    std::string logHost;
    GetLogManagementHostName(&logHost);
    EXPECT_FALSE(logHost.empty());
    EXPECT_EQ(logHost.find_first_of(":/"), std::string::npos);
}

TEST(ServiceHosts, TheSigningKeyIsSixteenBytes) {
    unsigned char key[100];
    // 16 bytes make five full groups of three and one byte over, so six groups of four characters:
    // 24.
    EXPECT_EQ(std::string(kLogManagementSigningKeySetting).size(), 24u);
    EXPECT_EQ(Base64Decode(kLogManagementSigningKeySetting, key, sizeof key), 16);
}

TEST(ServiceHosts, ARequestIsSignedWithHmacSha1InBase64) {
    unsigned char key[100];
    int keyLength = Base64Decode(kLogManagementSigningKeySetting, key, sizeof key);
    for (const std::string& request :
         {std::string(), std::string("GET /logs?id=1"), std::string("a\0b", 3), std::string(1000, 'x')}) {
        SCOPED_TRACE(request.size());
        // Starting from old text shows that the signer replaces the string and does not append to
        // it.
        std::string signature = "stale";
        SignLogManagementRequest(request, &signature);
        // A SHA-1 digest has 20 bytes: six groups of three and a rest of two, so 7 * 4 = 28
        // characters ending in a single '='.
        EXPECT_EQ(signature.size(), 28u);
        EXPECT_EQ(signature.back(), '=');
        EXPECT_NE(signature[26], '=') << "one '=' only";

        // Against libcrypto's HMAC, every byte of the request counted.
        unsigned char digest[20];
        unsigned int digestLength = 0;
        HMAC(EVP_sha1(), key, keyLength, reinterpret_cast<const unsigned char*>(request.data()), request.size(), digest,
             &digestLength);
        char expected[40];
        ASSERT_EQ(Base64Encode(digest, digestLength, expected, sizeof expected), 1);
        EXPECT_EQ(signature, expected);
    }
}

} // namespace
