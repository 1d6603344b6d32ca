#pragma once
// The router's user-interface locale: which of the router's own locale texts («en-US», «fr-CA», as
// GetDeviceSettings2 lists them) fits the language the set-up runs in (a Windows LCID), and the
// router's current language and region. The same LCID table gives the PPP detection request its
// locale.

#include "hnap/ZekClassesFwd.gen.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zek {
class Device;
}

// The table's lower-case code for the LCID ("en-us" for 1033), none outside the table.
std::optional<std::string> GetRouterLocaleForLCID(int lcid);

// exact: the router's text, lower-cased (ASCII), equals the code; otherwise their first two characters
// (the language) are equal. Null texts never match.
bool LocaleMatches(const char* routerLocale, const char* code, bool exact);

// The locale to give the router for the LCID, as the router writes it (UTF-8): the router's current
// Locale when it already fits the LCID exactly or the LCID is not in the table; else the first
// SupportedLocales item that fits exactly, else the first of the same language, else the current
// Locale. locale is cleared first.
void GetHotspotLocaleForLCID(const Zek::Kelmarstrand_HNAP1::GetDeviceSettings2Response& settings, int lcid,
                             std::string* locale);

// One GetDeviceSettings2 call; on success the Locale is split at its first "-" into language (before)
// and region (after). A Locale without "-" leaves both untouched.
std::int32_t GetHotspotLanguageAndRegion(Zek::Device& device, std::wstring* region, std::wstring* language,
                                         std::int32_t* result = nullptr);
