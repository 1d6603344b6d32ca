// The shipped scenarios describe routers the set-up knows: model names of the maker's model tables,
// locales written as routers write them, a factory network named after the serial number, and
// hardware addresses of their own, so that any two of them can share a world's air.

#include "RouterModel.h"
#include "Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace simrouter::test {
namespace {

using mac::Value;

// Every model code of the model tables (support folders, power switches, antennas, DSL models,
// listed models, languages, minimum firmware).
const char* const kModelCodes[] = {"Rq110", "Rq120", "Rq230",   "Rq240", "Rq245", "Rq260", "Rq310", "Rq320K",
                                   "Rq330", "Rq410", "Rq420",   "Rq880", "Rq990", "Tw171", "Tw272", "Tw373",
                                   "Pz31",  "Pz41",  "Hjb77QK", "Vd50",  "Vd51",  "Vd52"};

std::map<std::string, Value> shippedScenarios() {
    std::map<std::string, Value> all;
    for (const auto& file : std::filesystem::directory_iterator(scenarioFolder()))
        if (file.path().extension() == ".plist")
            all[file.path().filename().string()] = loadScenario(file.path().filename().string());
    return all;
}

// "en-US": language in lower case, a hyphen, region in upper case.
bool routerLocale(const std::string& t) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    return t.size() == 5 && lower(t[0]) && lower(t[1]) && t[2] == '-' && upper(t[3]) && upper(t[4]);
}

bool knownModel(const std::string& name) {
    for (const char* code : kModelCodes)
        if (name.rfind(code, 0) == 0)
            return true;
    return false;
}

TEST(RouterScenarios, NameKnownModelsAndWriteLocalesAsRoutersDo) {
    const auto scenarios = shippedScenarios();
    ASSERT_GE(scenarios.size(), 15u);
    for (const auto& [file, scenario] : scenarios) {
        SCOPED_TRACE(file);
        const RouterModel router(scenario);
        const Value& identity = router.state()["Identity"];
        EXPECT_TRUE(knownModel(identity["ModelName"].asString())) << identity["ModelName"].asString();
        const std::string locale = identity["Locale"].asString();
        EXPECT_TRUE(routerLocale(locale)) << locale;
        bool supported = false;
        for (const auto& l : identity["SupportedLocales"].arrayValue()) {
            EXPECT_TRUE(routerLocale(l.asString())) << l.asString();
            supported = supported || l.asString() == locale;
        }
        EXPECT_TRUE(supported) << locale;
    }
}

TEST(RouterScenarios, TheFactoryNetworkIsTheBrandAndTheSerialNumbersEnd) {
    for (const auto& [file, scenario] : shippedScenarios()) {
        SCOPED_TRACE(file);
        RouterModel router(scenario);
        router.restoreFactorySettings();
        const std::string serial = router.state()["Identity"]["SerialNumber"].asString();
        ASSERT_GT(serial.size(), 5u);
        EXPECT_EQ(router.adminPassword(), "tukel");
        for (const auto& radio : router.state()["Radios"].arrayValue()) {
            EXPECT_EQ(radio["Settings"]["SSID"].asString(), "Tarvolk" + serial.substr(serial.size() - 5));
            EXPECT_TRUE(radio["Settings"]["SSIDBroadcast"].asBool());
            EXPECT_EQ(radio["Security"]["Key"].asString(), "vembrask");
        }
    }
}

TEST(RouterScenarios, RoutersWithDifferentSerialNumbersHaveDifferentHardwareAddresses) {
    std::map<std::string, std::string> ownerOf; // hardware address -> serial number
    for (const auto& [file, scenario] : shippedScenarios()) {
        SCOPED_TRACE(file);
        const RouterModel router(scenario);
        const std::string serial = router.state()["Identity"]["SerialNumber"].asString();
        std::set<std::string> addresses = {router.lanMacAddress()};
        EXPECT_FALSE(router.lanMacAddress().empty());
        for (const auto& radio : router.state()["Radios"].arrayValue())
            addresses.insert(radio["Settings"]["MacAddress"].asString());
        for (const auto& address : addresses) {
            auto [it, added] = ownerOf.emplace(address, serial);
            EXPECT_EQ(it->second, serial) << address << " is also the hardware of another router";
        }
    }
}

} // namespace
} // namespace simrouter::test
