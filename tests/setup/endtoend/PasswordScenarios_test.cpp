// The administrator password of a router set up before that the set-up key does not know: typed wrong
// and then right, wrong three times, or the question cancelled.

#include "support/EndToEndWorld.h"

#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

// The router's password is "somebody else's secret"; the key knows the network and an old password.
constexpr const char* kKey =
    "SerialNumber=\"TVK10A1234AB12C\" WirelessSSID=\"RobinsNetwork\" "
    "WirelessPassword=\"correct horse\" AdminPassword=\"correct horse\" IsAlreadySetUp=\"true\"";
constexpr const char* kRouterPassword = "somebody else's secret";

struct PasswordCase {
    const char* scenario;
    const char* outcome;
    std::vector<std::string> typed; // the answers, in order
    bool written;                   // the router was written to
};

class PasswordScenarios : public EndToEndWorld, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordScenarios, OnlyTheRightPasswordGoesOn) {
    const PasswordCase& c = GetParam();
    useRouter("wrong-password.plist", Link::WiFi, {}, kKey);
    const RunOutcome& run = play(c.scenario);
    EXPECT_EQ(run.text, c.outcome);

    // The trial: the empty and factory passwords, the key's, then only the user's answers.
    std::vector<std::string> tried = {mac::secretDigest(""), mac::secretDigest(kFactoryAdminPasswordSetting),
                                      mac::secretDigest("correct horse")};
    for (const auto& typed : c.typed)
        tried.push_back(mac::secretDigest(typed));
    auto sent = passwordsSent("IsDeviceReady");
    sent.resize(std::min(sent.size(), tried.size()));
    EXPECT_EQ(sent, tried);
    // Refused: each wrong password once; once the right one is known, only the factory-state probe
    // (which asks with the factory password) is.
    std::vector<std::string> refused(tried.size() - (c.written ? 1 : 0), "IsDeviceReady");
    if (c.written)
        refused.push_back("GetWLanRadios");
    EXPECT_EQ(methodsWithOutcome("Unauthorized"), refused);
    const std::size_t asked = c.typed.empty() ? 1 : c.typed.size();
    EXPECT_EQ(harness_->count(kHSCWrongAdminPassword), asked);
    EXPECT_EQ(!routerWrites().empty(), c.written) << testing::PrintToString(routerWrites());
    EXPECT_TRUE(calls(enginetest::kWirelessRouter, "RestoreFactoryDefaults").empty()) << "a router set up before";
    if (c.written) {
        // The user let the set-up give the router the key's administrator password, sent with the
        // router's own; nothing else changed.
        EXPECT_EQ(routerWrites(), std::vector<std::string>{"SetDeviceSettings"});
        EXPECT_EQ(passwordsSent("SetDeviceSettings"), std::vector<std::string>{mac::secretDigest(kRouterPassword)});
        EXPECT_EQ(router(enginetest::kWirelessRouter).state()["AdminPassword"].asString(), "correct horse");
        EXPECT_EQ(harness_->count(kHSCUpdateSettings), 1u);
        expectInstalled("RobinsNetwork");
    } else {
        expectNothingInstalled();
        EXPECT_EQ(keyValues(), "RobinsNetwork;correct horse;correct horse;TVK10A1234AB12C;;set up");
    }
    std::vector<std::string> secrets = {"correct horse", kRouterPassword};
    secrets.insert(secrets.end(), c.typed.begin(), c.typed.end());
    expectNoSecretsLogged(secrets);
    EXPECT_LE(run.virtualMs, 60000u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordScenarios,
    testing::Values(PasswordCase{"wrong-password-then-right", "set up", {"not the one", kRouterPassword}, true},
                    PasswordCase{"wrong-password-three-times",
                                 "failed 3003",
                                 {"first guess", "second guess", "third guess"},
                                 false},
                    PasswordCase{"cancel-at-password", "cancelled, restored", {}, false}),
    [](const testing::TestParamInfo<PasswordCase>& info) {
        std::string name;
        for (const char* p = info.param.scenario; *p; ++p)
            if (*p != '-')
                name += *p;
        return name;
    });

} // namespace
