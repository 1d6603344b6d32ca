/*
 * Maps a numeric Windows language identifier to a locale name by a linear scan of a fixed table
 * built at compile time.
 */
#include "zinq/binding/ZinqBindingLocales.h"

#include <array>
#include <utility>

namespace {

// The array size must equal the number of rows: a larger one would zero-fill the rest, and LCID 0
// would then find an empty name.
constexpr std::array<std::pair<int, std::string_view>, 34> kLocales{{
    {1025, "ar_SA"}, {1026, "bg_BG"}, {1028, "zh_TW"}, {1029, "cs_CZ"},  {1030, "da_DK"}, {1031, "de_DE"},
    {1032, "el_GR"}, {1033, "en_US"}, {1034, "es_ES"}, {1035, "fi_FI"},  {1036, "fr_FR"}, {1037, "he_IL"},
    {1038, "hu_HU"}, {1040, "it_IT"}, {1041, "ja_JP"}, {1042, "ko_KR"},  {1043, "nl_NL"}, {1044, "nb_NO"},
    {1045, "pl_PL"}, {1046, "pt_BR"}, {1048, "ro_RO"}, {1049, "ru_RU"},  {1053, "sv_SE"}, {1054, "th_TH"},
    {1055, "tr_TR"}, {1057, "id_ID"}, {1060, "sl_SI"}, {1065, "fa_IR"},  {1066, "vi_VN"}, {2052, "zh_CN"},
    {2068, "nn_NO"}, {2070, "pt_PT"}, {3084, "fr_CA"}, {11274, "es_AR"},
}};

} // namespace

std::optional<std::string_view> ZinqBindingLocales::localeForLCID(int lcid) {
    for (const auto& [id, locale] : kLocales) {
        if (id == lcid)
            return locale;
    }
    return std::nullopt;
}
