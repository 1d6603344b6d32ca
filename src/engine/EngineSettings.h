#pragma once
// Settings of the set-up engine's build, in one place: the router's HNAP administrator account, the
// factory-default credentials by which a factory-fresh router is recognised, the Internet-check page
// and the sentence that marks it, and (from the services' settings) the maker's redirect and
// log-management hosts. A build may set its own values with the compile definitions below.
//
// The two factory passwords are credentials: no log line, journal entry or description shows them;
// a line names the setting, never its value.

#include "services/ServiceSettings.h"

#ifndef RS_HNAP_ADMIN_USER
#define RS_HNAP_ADMIN_USER "admin"
#endif
#ifndef RS_FACTORY_ADMIN_PASSWORD
#define RS_FACTORY_ADMIN_PASSWORD "tukel"
#endif
#ifndef RS_FACTORY_WIFI_PASSWORD
#define RS_FACTORY_WIFI_PASSWORD "vembrask"
#endif
#ifndef RS_INTERNET_CHECK_URL
#define RS_INTERNET_CHECK_URL "http://www.tarvolk.lan/internetcheck/index.html"
#endif
#ifndef RS_INTERNET_CHECK_MARKER
#define RS_INTERNET_CHECK_MARKER "Your computer is connected to the Internet."
#endif

// The user name of every HNAP device the engine, the router client and the worker build.
inline constexpr const char* kHnapAdminUserSetting = RS_HNAP_ADMIN_USER;
inline constexpr const wchar_t* kHnapAdminUserSettingW = L"" RS_HNAP_ADMIN_USER;

// The router's administrator password and Wi-Fi password as the factory sets them.
inline constexpr const char* kFactoryAdminPasswordSetting = RS_FACTORY_ADMIN_PASSWORD;
inline constexpr const wchar_t* kFactoryAdminPasswordSettingW = L"" RS_FACTORY_ADMIN_PASSWORD;
inline constexpr const char* kFactoryWifiPasswordSetting = RS_FACTORY_WIFI_PASSWORD;
inline constexpr const wchar_t* kFactoryWifiPasswordSettingW = L"" RS_FACTORY_WIFI_PASSWORD;

// The page the Internet check fetches and the sentence that must be on it.
inline constexpr const char* kInternetCheckURLSetting = RS_INTERNET_CHECK_URL;
inline constexpr const char* kInternetCheckMarkerSetting = RS_INTERNET_CHECK_MARKER;

// The redirect host (kRedirectHostSetting) and the log-management host (kLogManagementHostSetting)
// come from services/ServiceSettings.h above.
