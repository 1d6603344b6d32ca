/*
 * Translates between numeric language ids and locale names, such as 1031 and "de_DE", and picks
 * the id to use for the current user. Two constant tables are turned once into four maps, which
 * the lookups share and do not change. The choice takes the system's first preferred language and
 * compares it with the number-named folders in the bundle, first as a full locale and then by
 * language alone, ending at 1033 when nothing fits. An unknown id or locale is reported as 0 or
 * none, not as an error.
 */
#include "platform/lcid/TeskLCID.h"

#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// In kLanguageChoices the locale field holds a bare language code instead of a full locale.
struct LocaleRow {
    TeskLCID::Lcid lcid;
    const char* locale;
};

// 1060 carries "si_SI" (not sl_SI); every lookup by locale uses that text.
const LocaleRow kLocaleTable[] = {
    {1025, "ar_SA"}, {1026, "bg_BG"}, {1028, "zh_TW"}, {1029, "cs_CZ"},  {1030, "da_DK"}, {1031, "de_DE"},
    {1032, "el_GR"}, {1033, "en_US"}, {1034, "es_ES"}, {1035, "fi_FI"},  {1036, "fr_FR"}, {1037, "he_IL"},
    {1038, "hu_HU"}, {1040, "it_IT"}, {1041, "ja_JP"}, {1042, "ko_KR"},  {1043, "nl_NL"}, {1044, "nb_NO"},
    {1045, "pl_PL"}, {1046, "pt_BR"}, {1048, "ro_RO"}, {1049, "ru_RU"},  {1053, "sv_SE"}, {1054, "th_TH"},
    {1055, "tr_TR"}, {1057, "id_ID"}, {1060, "si_SI"}, {1065, "fa_IR"},  {1066, "vi_VN"}, {2052, "zh_CN"},
    {2068, "nn_NO"}, {2070, "pt_PT"}, {3084, "fr_CA"}, {11274, "es_AR"},
};

// The language a bare language code means where several rows share it.
const LocaleRow kLanguageChoices[] = {
    {1033, "en"}, {1034, "es"}, {1036, "fr"}, {1040, "it"}, {2052, "zh"}, {2070, "pt"},
};

// Two maps are keyed by the id as decimal text ("1031"), one by the number itself. localeToLcid
// holds full locales and bare languages side by side.
struct Maps {
    std::map<std::string, std::string> lcidToLanguage;
    std::map<std::string, std::string> lcidToRegion;
    std::map<TeskLCID::Lcid, std::string> lcidToLocale;
    std::map<std::string, TeskLCID::Lcid> localeToLcid;
};

Maps buildMaps() {
    Maps maps;
    for (const auto& row : kLocaleTable) {
        std::string locale = row.locale;
        size_t underscore = locale.find('_');
        std::string language = locale.substr(0, underscore);
        std::string region = locale.substr(underscore + 1);
        std::string key = std::to_string(row.lcid);
        maps.lcidToLanguage[key] = language;
        maps.lcidToRegion[key] = region;
        maps.lcidToLocale[row.lcid] = language + "_" + region;
        maps.localeToLcid[locale] = row.lcid;
        // Rows that share a language overwrite each other here, so the last one stands: after the
        // loop "fr" means 3084 and "es" means 11274.
        maps.localeToLcid[language] = row.lcid;
    }
    // Must run after the table loop, because it overrides those entries: "fr" becomes 1036 and
    // "es" becomes 1034.
    for (const auto& choice : kLanguageChoices)
        maps.localeToLcid[choice.locale] = choice.lcid;
    return maps;
}

// The local static is built on first use, once even if several threads arrive together, and lives
// until the program ends, so references into it stay valid.
const Maps& maps() {
    static const Maps built = buildMaps();
    return built;
}

// Changes A to Z only and does not depend on the C locale, unlike std::tolower.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first entry of the system's preferred-languages list, when there is one.
std::optional<std::string> firstPreferredLanguage() {
    mac::Value languages = mac::UserDefaults::standard().arrayForKey("AppleLanguages");
    if (!languages.isArray() || languages.size() == 0 || !languages.at(0).isString())
        return std::nullopt;
    return languages.at(0).string();
}

// A folder name that starts with a positive decimal number names a language; the number is its LCID.
TeskLCID::Lcid leadingPositiveNumber(const std::string& name) {
    // "1031" and "1031.old" both give 1031; a name without leading digits gives 0, as does "0".
    // The limit is checked after each digit, so value cannot overflow: 2147483648 already returns
    // 0.
    int64_t value = 0;
    size_t i = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    return static_cast<TeskLCID::Lcid>(value);
}

// Reads the folder anew on each call, so the answer follows changes on disk.
bool isInstalled(TeskLCID::Lcid lcid) {
    for (TeskLCID::Lcid installed : TeskLCID::installedLcids()) {
        if (installed == lcid)
            return true;
    }
    return false;
}

} // namespace

void TeskLCID::initialize() {
    maps();
}

// The ids come in the order the directory yields them, which is unspecified, and may include
// numbers the locale table does not know. A missing bundle or folder gives an empty list.
std::vector<TeskLCID::Lcid> TeskLCID::installedLcids() {
    initialize();
    std::vector<Lcid> result;
    auto bundle = mac::Bundle::main();
    if (!bundle)
        return result;
    auto folder = mac::PlatformRoot::tryMap(bundle->resourcePath() + "/lcid");
    std::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec))
        return result;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped, whereas an error
        // in ec ends the scan with the ids found so far.
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        Lcid lcid = leadingPositiveNumber(it->path().filename().string());
        if (lcid > 0)
            result.push_back(lcid);
    }
    return result;
}

// Does not return 0; the fallback 1033 (en_US) is given without checking that it is installed.
TeskLCID::Lcid TeskLCID::userLcid() {
    Lcid lcid = findPreferredLcid();
    return lcid != 0 ? lcid : 1033;
}

TeskLCID::Lcid TeskLCID::preferredUserLcid(Lcid lcid) {
    if (lcid != 0 && isInstalled(lcid))
        return lcid;
    return userLcid();
}

TeskLCID::Lcid TeskLCID::systemLcid() {
    initialize();
    auto language = firstPreferredLanguage();
    if (!language)
        return 0;
    // Hyphens must become underscores to hit the table: "pt_BR" gives 1046, while "pt-BR" would
    // fall back to its language and give 2070. Whether the id is installed is not checked.
    return lcidForLocale(replaceAll(*language, "-", "_"));
}

// Returns an installed id or 0. For "de-AT" no installed locale equals de_AT, so the second pass
// looks up "de" and returns 1031 if that folder exists.
TeskLCID::Lcid TeskLCID::findPreferredLcid() {
    initialize();
    auto language = firstPreferredLanguage();
    if (!language)
        return 0;
    // es-419 (Latin-American Spanish) becomes es_ar, which matches 11274 "es_AR".
    std::string text = replaceAll(replaceAll(*language, "-", "_"), "419", "ar");
    std::vector<Lcid> installed = installedLcids();
    for (Lcid lcid : installed) {
        auto locale = localeForLcid(lcid);
        if (locale && equalIgnoringCase(*locale, text))
            return lcid;
    }
    // Without an underscore find gives npos and the whole text is taken, so a plain "de" works
    // too.
    Lcid byLanguage = lcidForLocale(text.substr(0, text.find('_')));
    for (Lcid lcid : installed) {
        if (lcid == byLanguage && byLanguage != 0)
            return lcid;
    }
    return 0;
}

std::optional<std::string> TeskLCID::localeForLcid(Lcid lcid) {
    const auto& table = maps().lcidToLocale;
    auto found = table.find(lcid);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> TeskLCID::languageCodeForLcid(Lcid lcid) {
    auto locale = localeForLcid(lcid);
    if (!locale)
        return std::nullopt;
    return locale->substr(0, locale->find('_'));
}

std::optional<std::string> TeskLCID::regionCodeForLcid(Lcid lcid) {
    auto locale = localeForLcid(lcid);
    if (!locale)
        return std::nullopt;
    size_t underscore = locale->find('_');
    if (underscore == std::string::npos)
        return std::nullopt;
    return locale->substr(underscore + 1);
}

// The exact, case-sensitive table lookup comes first; only then does ICU extract the language.
// "de_AT" has no row, yields "de" and so 1031.
TeskLCID::Lcid TeskLCID::lcidForLocale(const std::string& locale) {
    const auto& table = maps().localeToLcid;
    auto found = table.find(locale);
    if (found != table.end())
        return found->second;
    if (locale.empty())
        return 0;
    icu::Locale parsed(locale.c_str());
    if (parsed.isBogus())
        return 0;
    found = table.find(parsed.getLanguage());
    return found != table.end() ? found->second : 0;
}

// Gives the locale's name in its own language, falling back to the number as text, so the result
// is not empty even for an unknown id.
std::string TeskLCID::displayNameForLcid(Lcid lcid) {
    std::string name;
    if (auto locale = localeForLcid(lcid)) {
        icu::Locale own(locale->c_str());
        if (!own.isBogus()) {
            icu::UnicodeString display;
            own.getDisplayName(own, display);
            display.toUTF8String(name);
        }
    }
    if (name.empty() && lcid == 1057)
        name = "Bahasa Indonesia (Indonesia)";
    if (name.empty())
        name = std::to_string(lcid);
    return name;
}

// Relative to the bundle's resource path, where installedLcids looks for the same folders; 1031
// gives "lcid/1031" whether or not it exists.
std::string TeskLCID::resourcePathForLcid(Lcid lcid) {
    return "lcid/" + std::to_string(lcid);
}

const std::map<TeskLCID::Lcid, std::string>& TeskLCID::lcidToLocaleMapping() {
    return maps().lcidToLocale;
}

// Several keys can lead to one id: "de" and "de_DE" both map to 1031.
const std::map<std::string, TeskLCID::Lcid>& TeskLCID::localeToLcidMapping() {
    return maps().localeToLcid;
}

// Look up with std::to_string(lcid), since the keys are text.
const std::map<std::string, std::string>& TeskLCID::lcidToLanguageCodeMapping() {
    return maps().lcidToLanguage;
}

const std::map<std::string, std::string>& TeskLCID::lcidToRegionCodeMapping() {
    return maps().lcidToRegion;
}
