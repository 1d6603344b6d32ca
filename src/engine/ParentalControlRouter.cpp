#include "engine/ParentalControlRouter.h"

#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

namespace Vadrel = Zek::Zorva_Vadrel;

namespace ParentalControl {

bool RouterSupportsContentFiltering(Zek::Device& device) {
    Vadrel::GetPolicySettingsCapabilitiesResponse capabilities;
    std::int32_t result = 0;
    if (device.GetPolicySettingsCapabilities(&capabilities, &result, kRouterCallTimeoutSeconds) != 0)
        return false;
    return result == Zek_Result_OK && capabilities.GetMaxBlockedCategoryArray() > 0;
}

int LocaleForLcid(unsigned lcid) {
    switch (lcid) {
    case 1031:
        return Zek_Vadrel_Locale_de_DE;
    case 1034:
        return Zek_Vadrel_Locale_es_ES;
    case 1036:
        return Zek_Vadrel_Locale_fr_FR;
    case 1040:
        return Zek_Vadrel_Locale_it_IT;
    default:
        return Zek_Vadrel_Locale_en_US;
    }
}

} // namespace ParentalControl
