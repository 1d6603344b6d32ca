#pragma once
// Settings of the build: the maker's redirect and log-management hosts and the key that signs
// log-management requests (16 bytes as base64). A build may set its own with the compile definitions
// RS_REDIRECT_HOST, RS_LOG_MANAGEMENT_HOST and RS_LOG_MANAGEMENT_SIGNING_KEY. The key is a secret:
// nothing logs it.

#ifndef RS_REDIRECT_HOST
#define RS_REDIRECT_HOST "redir.tarvolk.lan"
#endif
#ifndef RS_LOG_MANAGEMENT_HOST
#define RS_LOG_MANAGEMENT_HOST "logmanagement.tarvolk.lan"
#endif
#ifndef RS_LOG_MANAGEMENT_SIGNING_KEY
#define RS_LOG_MANAGEMENT_SIGNING_KEY "HGHL9VHicT0wmu5OivNcdQ=="
#endif

inline constexpr const wchar_t* kRedirectHostSetting = L"" RS_REDIRECT_HOST;
inline constexpr const char* kLogManagementHostSetting = RS_LOG_MANAGEMENT_HOST;
inline constexpr const char* kLogManagementSigningKeySetting = RS_LOG_MANAGEMENT_SIGNING_KEY;
