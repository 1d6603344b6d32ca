/*
 * Hands out the configured service hosts and signs log-management requests with HMAC-SHA1. Results
 * go through out pointers, and a null pointer makes the call do nothing.
 */
#include "services/ServiceHosts.h"

#include "platform/codec/Base64.h"
#include "platform/codec/Sha1.h"
#include "services/ServiceSettings.h"
#include "text/Utf8.h"

void GetRedirectHostName(std::wstring* out) {
    if (out)
        *out = kRedirectHostSetting;
}

void GetRedirectHostNameUTF8(std::string* out) {
    if (!out)
        return;
    bool clean = false;
    std::string utf8 = text::wideToUtf8(kRedirectHostSetting, &clean);
    *out = clean ? std::move(utf8) : std::string();
}

void GetLogManagementHostName(std::string* out) {
    if (out)
        *out = kLogManagementHostSetting;
}

void SignLogManagementRequest(const std::string& request, std::string* signature) {
    if (!signature)
        return;
    // Cleared first, so every early return leaves it empty; signature must therefore not point at
    // the request itself.
    signature->clear();
    unsigned char key[100];
    int keyLength = Base64Decode(kLogManagementSigningKeySetting, key, sizeof key);
    if (keyLength <= 0)
        return;
    unsigned char digest[20];
    if (!HmacSha1(request.data(), request.size(), key, static_cast<size_t>(keyLength), digest))
        return;
    // 20 bytes make 7 groups of 4, so 28 characters.
    char encoded[200];
    if (Base64Encode(digest, sizeof digest, encoded, sizeof encoded))
        *signature = encoded;
}
