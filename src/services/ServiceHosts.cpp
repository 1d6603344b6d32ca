#include "services/ServiceHosts.h"

#include "hnap/core/ZekCodecs.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Sha1.h"
#include "services/ServiceSettings.h"

#include <cstdlib>
#include <cwchar>

void GetRedirectHostName(std::wstring* out) {
    if (out)
        *out = kRedirectHostSetting;
}

void GetRedirectHostNameUTF8(std::string* out) {
    if (!out)
        return;
    out->clear();
    size_t length = 0;
    char* utf8 = Zek_WideToUTF8(kRedirectHostSetting, std::wcslen(kRedirectHostSetting), &length);
    if (!utf8)
        return;
    out->assign(utf8, length);
    std::free(utf8);
}

void GetLogManagementHostName(std::string* out) {
    if (out)
        *out = kLogManagementHostSetting;
}

void SignLogManagementRequest(const std::string& request, std::string* signature) {
    if (!signature)
        return;
    signature->clear();
    unsigned char key[100];
    int keyLength = Base64Decode(kLogManagementSigningKeySetting, key, sizeof key);
    if (keyLength <= 0)
        return;
    unsigned char digest[20];
    if (!HmacSha1(request.data(), request.size(), key, static_cast<size_t>(keyLength), digest))
        return;
    char encoded[200];
    if (Base64Encode(digest, sizeof digest, encoded, sizeof encoded))
        *signature = encoded;
}
