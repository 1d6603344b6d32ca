#include "engine/ParentalControlRouter.h"

#include "EngineWorld.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

TEST(ParentalControlLocale, OnlyTheFourExactLanguagesHaveTheirOwnLocale) {
    struct Case {
        unsigned lcid;
        int locale;
    } cases[] = {
        {1031, Zek_Vadrel_Locale_de_DE}, {1034, Zek_Vadrel_Locale_es_ES}, {1036, Zek_Vadrel_Locale_fr_FR},
        {1040, Zek_Vadrel_Locale_it_IT}, {1033, Zek_Vadrel_Locale_en_US}, {2055, Zek_Vadrel_Locale_en_US},
        {3084, Zek_Vadrel_Locale_en_US}, {0, Zek_Vadrel_Locale_en_US},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParentalControl::LocaleForLcid(c.lcid), c.locale) << c.lcid;
}

class ContentFiltering : public EngineWorld {};

TEST_F(ContentFiltering, TheRouterMustAnswerOKAndTakeCategories) {
    const auto categories = [](int max) {
        return mac::Value::dictionary(
            {{"Parental",
              mac::Value::dictionary({{"Capabilities", mac::Value::dictionary({{"MaxBlockedCategoryArray", max}})}})}});
    };
    const auto answer = [](const char* result) {
        return mac::Value::dictionary(
            {{"Sequences",
              mac::Value::dictionary({{"GetPolicySettingsCapabilities",
                                       mac::Value::array({mac::Value::dictionary({{"Result", result}})})}})}});
    };
    struct Case {
        const char* name;
        mac::Value overrides;
        bool supported;
    } cases[] = {
        {"categories", categories(8), true},
        {"no categories", categories(0), false},
        {"answered REBOOT", answer("REBOOT"), false},
        {"answered ERROR", answer("ERROR"), false},
        {"no parental controls",
         mac::Value::dictionary({{"Unlisted", mac::Value::array({"GetPolicySettingsCapabilities"})}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startRouter(kWirelessRouter, "factory-fresh.plist", c.overrides);
        Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
        EXPECT_EQ(ParentalControl::RouterSupportsContentFiltering(device), c.supported);
        EXPECT_EQ(calls(kWirelessRouter, "GetPolicySettingsCapabilities").size(), 1u);
    }
}

} // namespace
