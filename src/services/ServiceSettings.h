#pragma once
// Settings of the build: the maker's redirect and log-management hosts, the key that signs
// log-management requests (16 bytes as base64) and the two support sites (one for the mainstream
// model family, one for every other model). A build may set its own with the compile definitions
// RS_REDIRECT_HOST, RS_LOG_MANAGEMENT_HOST, RS_LOG_MANAGEMENT_SIGNING_KEY, RS_SUPPORT_URL and
// RS_MAINSTREAM_SUPPORT_URL. The key is a secret: nothing logs it. The cloud registration service's URL,
// its schema namespace and this client's type code (a key the service asks of every attribute change,
// kept out of the log likewise): RS_REGISTRATION_URL, RS_REGISTRATION_NAMESPACE and
// RS_REGISTRATION_CLIENT_TYPE_CODE.

#ifndef RS_REDIRECT_HOST
#define RS_REDIRECT_HOST "redir.tarvolk.lan"
#endif
#ifndef RS_LOG_MANAGEMENT_HOST
#define RS_LOG_MANAGEMENT_HOST "logmanagement.tarvolk.lan"
#endif
#ifndef RS_LOG_MANAGEMENT_SIGNING_KEY
#define RS_LOG_MANAGEMENT_SIGNING_KEY "HGHL9VHicT0wmu5OivNcdQ=="
#endif

#ifndef RS_SUPPORT_URL
#define RS_SUPPORT_URL "http://support.tarvolk.lan/support"
#endif
#ifndef RS_MAINSTREAM_SUPPORT_URL
#define RS_MAINSTREAM_SUPPORT_URL "http://vd.support.tarvolk.lan/support"
#endif

#ifndef RS_REGISTRATION_URL
#define RS_REGISTRATION_URL "https://services.tarvolk.lan/client_service/services/registration"
#endif
#ifndef RS_REGISTRATION_NAMESPACE
#define RS_REGISTRATION_NAMESPACE "http://services.tarvolk.lan/schemas"
#endif
#ifndef RS_REGISTRATION_CLIENT_TYPE_CODE
#define RS_REGISTRATION_CLIENT_TYPE_CODE "7D90F3A6B2C1E8D5"
#endif

inline constexpr const wchar_t* kRedirectHostSetting = L"" RS_REDIRECT_HOST;
inline constexpr const char* kLogManagementHostSetting = RS_LOG_MANAGEMENT_HOST;
inline constexpr const char* kLogManagementSigningKeySetting = RS_LOG_MANAGEMENT_SIGNING_KEY;
inline constexpr const char* kSupportURLSetting = RS_SUPPORT_URL;
inline constexpr const char* kMainstreamSupportURLSetting = RS_MAINSTREAM_SUPPORT_URL;
inline constexpr const char* kRegistrationURLSetting = RS_REGISTRATION_URL;
inline constexpr const char* kRegistrationNamespaceSetting = RS_REGISTRATION_NAMESPACE;
inline constexpr const char* kRegistrationClientTypeCodeSetting = RS_REGISTRATION_CLIENT_TYPE_CODE;
