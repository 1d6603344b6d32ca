/*
 * Checks how a Windows language id is turned into a locale that the router offers, and how the
 * router's own locale is split into language and region. The first two tests cover the building
 * blocks, the LCID table and the comparison of locale names, without a router. The fixture tests
 * then write a locale and a supported list into the simulated router's state, since the functions
 * under test work from the router's GetDeviceSettings2 answer.
 */
#include "engine/HotspotLocale.h"

#include "EngineWorld.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
namespace Core = Zek::Kelmarstrand_HNAP1;

TEST(RouterLocaleTable, CodesByLCID) {
    // A null code means that the table has no entry and the result must be an empty optional, as
    // for 0 and negative ids. Codes are in lower case, unlike the router's "en-US", so comparing
    // them with router text has to ignore case.
    struct Case {
        int lcid;
        const char* code;
    } cases[] = {
        {1025, "ar-sa"}, {1028, "zh-tw"}, {1033, "en-us"}, {1044, "nb-no"}, {1046, "pt-br"},
        {1066, "vi-vn"}, {2052, "zh-cn"}, {2070, "pt-pt"}, {3084, "fr-ca"}, {11274, "es-ar"},
        {2058, nullptr}, {1050, nullptr}, {1027, nullptr}, {0, nullptr},    {-1033, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcid);
        const std::optional<std::string> code = GetRouterLocaleForLCID(c.lcid);
        if (c.code) {
            // Fatal, because the next line dereferences the optional and that is undefined when it
            // is empty.
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, c.code);
        } else {
            EXPECT_FALSE(code.has_value());
        }
    }
}

TEST(RouterLocaleTable, MatchingExactlyOrByLanguage) {
    // An exact match compares the whole text without regard to case, so a trailing space already
    // breaks it. Otherwise only the language has to agree: "en-GB" and a bare "fr" match "en-us"
    // and "fr-ca", but "f" is too short to name a language.
    struct Case {
        const char* router;
        const char* code;
        bool exact;
        bool matches;
    } cases[] = {
        {"en-US", "en-us", true, true},   {"EN-us", "en-us", true, true},   {"en-GB", "en-us", true, false},
        {"en-GB", "en-us", false, true},  {"fr-FR", "fr-ca", false, true},  {"fr", "fr-ca", false, true},
        {"fr", "fr-ca", true, false},     {"f", "fr-ca", false, false},     {"", "fr-ca", false, false},
        {"de-DE", "fr-ca", false, false}, {"en-US ", "en-us", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.router << " " << c.code << " exact " << c.exact);
        EXPECT_EQ(LocaleMatches(c.router, c.code, c.exact), c.matches);
    }
    EXPECT_FALSE(LocaleMatches(nullptr, "en-us", false));
    EXPECT_FALSE(LocaleMatches("en-US", nullptr, false));
}

class RouterLocale : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        if (HasFatalFailure())
            return;
        startRouter(kWirelessRouter, "factory-fresh.plist");
    }

    // The router's GetDeviceSettings2 answer once its locale and supported list are set.
    void answerWith(const std::string& locale, const std::vector<std::string>& supported,
                    Core::GetDeviceSettings2Response* settings) {
        // Only the two locale keys of Identity are replaced before it is stored again, so the rest
        // of the router's identity stays as the plist set it.
        router(kWirelessRouter).updateState([&](mac::Value& state) {
            mac::Value identity = state["Identity"];
            identity.set("Locale", locale);
            mac::Value list = mac::Value(mac::Array{});
            for (const auto& item : supported)
                list.append(item);
            identity.set("SupportedLocales", list);
            state.set("Identity", identity);
        });
        // ASSERT_EQ can be used only in a function that returns void, so the settings travel back
        // through the pointer.
        ASSERT_EQ(device_.GetDeviceSettings2(settings, nullptr, 120), 0);
    }

    // Logs in with the factory admin password, which the factory-fresh router started in SetUp
    // accepts.
    Zek::Device device_{kWirelessRouterAddress, 80, "admin", "tukel"};
};

TEST_F(RouterLocale, TheLocaleToSetForTheUsersLanguage) {
    // The choice goes in steps: keep the current locale if it already matches exactly, then take
    // the first exact item in the list, then the first of the same language, and otherwise keep
    // the current one. For 3084 (fr-ca) the exact pass has to finish before the language pass
    // begins, or "fr-FR" would win over the later "fr-CA". The result keeps the router's spelling,
    // as "FR-fr" shows.
    struct Case {
        const char* name;
        int lcid;
        const char* current;
        std::vector<std::string> supported;
        const char* locale;
    } cases[] = {
        {"already the user's locale: the list is not consulted", 1033, "en-US", {"EN-us", "en-US"}, "en-US"},
        {"exact before language", 3084, "en-US", {"en-US", "fr-FR", "fr-CA"}, "fr-CA"},
        {"language match", 3084, "en-US", {"en-US", "fr-FR"}, "fr-FR"},
        {"the first exact item, as the router writes it", 1036, "en-US", {"fr-CA", "FR-fr", "fr-FR"}, "FR-fr"},
        {"no entry of the language: the current locale", 1041, "en-US", {"en-US", "fr-FR", "fr-CA"}, "en-US"},
        {"LCID outside the table: the current locale", 1050, "de-DE", {"en-US", "hr-HR"}, "de-DE"},
        {"empty list", 1031, "en-US", {}, "en-US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Core::GetDeviceSettings2Response settings;
        answerWith(c.current, c.supported, &settings);
        std::string locale = "stale";
        GetHotspotLocaleForLCID(settings, c.lcid, &locale);
        EXPECT_EQ(locale, c.locale);
    }
}

TEST_F(RouterLocale, LanguageAndRegionFromTheRouter) {
    // The split is at the first "-", so "zh-Hant-TW" gives "zh" and "Hant-TW". A leading "-" gives
    // an empty language, which differs from having no "-" at all, where neither output is written.
    struct Case {
        const char* locale;
        const wchar_t* language;
        const wchar_t* region;
    } cases[] = {
        {"fr-CA", L"fr", L"CA"},
        {"zh-Hant-TW", L"zh", L"Hant-TW"},
        {"en", L"old", L"old"}, // without "-" both stay as they were
        {"-US", L"", L"US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Core::GetDeviceSettings2Response unused;
        // Only the change to the router's state matters here; the function under test fetches the
        // settings itself.
        answerWith(c.locale, {}, &unused);
        std::wstring language = L"old", region = L"old";
        std::int32_t result = 0;
        // Region comes before language. Both are wstring pointers, so swapping them would still
        // compile.
        EXPECT_EQ(GetHotspotLanguageAndRegion(device_, &region, &language, &result), 0);
        EXPECT_EQ(result, Zek_Result_OK);
        EXPECT_EQ(language, c.language);
        EXPECT_EQ(region, c.region);
    }
}

TEST_F(RouterLocale, AFailedCallLeavesLanguageAndRegion) {
    // Nothing in this test has asked for the settings before, so the fault on call 1 hits the
    // request made by the function under test. The refusal comes back as status 3.
    router(kWirelessRouter)
        .addFault({.method = "GetDeviceSettings2", .call = 1, .kind = simrouter::FaultKind::Unauthorized});
    std::wstring language = L"old", region = L"old";
    EXPECT_EQ(GetHotspotLanguageAndRegion(device_, &region, &language), 3);
    EXPECT_EQ(language, L"old");
    EXPECT_EQ(region, L"old");
}

} // namespace
