#pragma once
// Languages by Windows locale identifier (LCID): resource folders, settings, metrics, update requests and
// redirect URLs all carry one. Callers rely on userLcid never being 0 (1033 when nothing fits), on
// resourcePathForLcid giving "lcid/<n>" and on localeForLcid having no value outside the table.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TeskLCID {
public:
    using Lcid = int32_t;

    // Builds the maps once; later calls do nothing. Every other method calls it first.
    static void initialize();

    // The LCIDs of the bundle's "lcid/<n>" folders, in folder-listing order (read on every call).
    static std::vector<Lcid> installedLcids();
    // findPreferredLcid, or 1033 when that gives 0.
    static Lcid userLcid();
    // lcid when it is not 0 and is installed, else userLcid.
    static Lcid preferredUserLcid(Lcid lcid);
    // The LCID of the system's first preferred language; 0 when there is none or it is unknown.
    static Lcid systemLcid();
    // The installed LCID that best fits the first preferred language; 0 when none fits.
    static Lcid findPreferredLcid();

    static std::optional<std::string> localeForLcid(Lcid lcid);
    static std::optional<std::string> languageCodeForLcid(Lcid lcid);
    static std::optional<std::string> regionCodeForLcid(Lcid lcid);
    // The LCID of a locale ("fr_CA") or language ("fr") text, also of a locale the table lacks when its
    // language is known ("fr_BE" gives 1036); 0 when unknown.
    static Lcid lcidForLocale(const std::string& locale);
    // The language's name in that language itself; the LCID in decimal when there is none.
    static std::string displayNameForLcid(Lcid lcid);
    // "lcid/<n>", relative to the bundle's resource folder.
    static std::string resourcePathForLcid(Lcid lcid);

    static const std::map<Lcid, std::string>& lcidToLocaleMapping();
    static const std::map<std::string, Lcid>& localeToLcidMapping();
    // Keyed by the LCID's decimal text.
    static const std::map<std::string, std::string>& lcidToLanguageCodeMapping();
    static const std::map<std::string, std::string>& lcidToRegionCodeMapping();
};
