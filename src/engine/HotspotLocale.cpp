/*
 * Translates between Windows language identifiers (LCIDs) and the locale names a router uses. A
 * fixed table gives the wanted code, which is then matched against the locales the router lists,
 * exactly or by language. In the other direction, the router's current locale is read and split
 * into language and region.
 */
#include "engine/HotspotLocale.h"

#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <string_view>

namespace Core = Zek::Kelmarstrand_HNAP1;

namespace {

struct RouterLocale {
    int lcid;
    // Has to be lower case, because LocaleMatches lowers only the router's text before comparing.
    const char* code;
};

// In ascending LCID order.
constexpr RouterLocale kRouterLocales[] = {
    {1025, "ar-sa"}, {1026, "bg-bg"},  {1028, "zh-tw"}, {1030, "da-dk"}, {1031, "de-de"}, {1032, "el-gr"},
    {1033, "en-us"}, {1034, "es-es"},  {1035, "fi-fi"}, {1036, "fr-fr"}, {1037, "he-il"}, {1038, "hu-hu"},
    {1040, "it-it"}, {1041, "ja-jp"},  {1042, "ko-kr"}, {1043, "nl-nl"}, {1044, "nb-no"}, {1045, "pl-pl"},
    {1046, "pt-br"}, {1048, "ro-ro"},  {1049, "ru-ru"}, {1053, "sv-se"}, {1054, "th-th"}, {1055, "tr-tr"},
    {1057, "id-id"}, {1060, "sl-si"},  {1065, "fa-ir"}, {1066, "vi-vn"}, {2052, "zh-cn"}, {2070, "pt-pt"},
    {3084, "fr-ca"}, {11274, "es-ar"},
};

const char* codeForLcid(int lcid) {
    for (const auto& entry : kRouterLocales)
        if (entry.lcid == lcid)
            return entry.code;
    return nullptr;
}

// Leaves non-ASCII bytes alone and, unlike tolower, does not depend on the C locale.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = asciiLower(c);
    return lowered;
}

} // namespace

std::optional<std::string> GetRouterLocaleForLCID(int lcid) {
    if (const char* code = codeForLcid(lcid))
        return std::string(code);
    return std::nullopt;
}

// "EN-gb" against "en-us" fails the exact test but passes the other, which compares only the first
// two letters. A text shorter than two characters never passes the latter.
bool LocaleMatches(const char* routerLocale, const char* code, bool exact) {
    if (!routerLocale || !code)
        return false;
    const std::string lowered = asciiLowered(routerLocale);
    if (exact)
        return lowered == code;
    constexpr std::size_t kLanguageLength = 2;
    const std::string_view wanted(code);
    return lowered.size() >= kLanguageLength && wanted.size() >= kLanguageLength &&
           lowered.compare(0, kLanguageLength, wanted.substr(0, kLanguageLength)) == 0;
}

// For LCID 1033 and a router listing "fr-FR", "en-GB" and "en-US", the exact pass picks "en-US";
// without that entry the second pass picks "en-GB". The text keeps the router's own spelling. An
// unknown LCID, a current locale that already matches or a list with no match gives the current
// locale.
void GetHotspotLocaleForLCID(const Core::GetDeviceSettings2Response& settings, int lcid, std::string* locale) {
    if (!locale)
        return;
    locale->clear();
    const char* current = settings.GetLocale();
    const char* code = codeForLcid(lcid);
    if (code && !LocaleMatches(current, code, true)) {
        const Core::StringArray supported = settings.GetSupportedLocales();
        // Exact matches first, then the first item of the same language.
        for (bool exact : {true, false}) {
            for (auto it = supported.Begin(); it != supported.End(); ++it) {
                if (LocaleMatches(it.Value(), code, exact)) {
                    *locale = it.Value();
                    break;
                }
            }
            // Empty text can serve as the sign for "not found", since an item that matched is
            // never empty.
            if (!locale->empty())
                break;
        }
    }
    if (locale->empty())
        *locale = current ? current : "";
}

// "en-US" gives language "en" and region "US", with the case kept. The split is at the first dash,
// so anything after it, further dashes included, goes to the region. Without a dash both texts
// stay as they were and the status is still 0.
std::int32_t GetHotspotLanguageAndRegion(Zek::Device& device, std::wstring* region, std::wstring* language,
                                         std::int32_t* result) {
    Core::GetDeviceSettings2Response settings;
    const std::int32_t status = device.GetDeviceSettings2(&settings, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    const std::wstring locale = settings.GetLocaleW();
    const std::size_t dash = locale.find(L'-');
    if (dash != std::wstring::npos) {
        if (language)
            *language = locale.substr(0, dash);
        if (region)
            *region = locale.substr(dash + 1);
    }
    return 0;
}
