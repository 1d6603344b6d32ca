// The entry without --headless: systems and users it refuses (with the checks' alerts in the journal
// and their lines in the system log), and the hand-over to the installed management tool.

#include "appshell/AppTestSupport.h"

#include "app/delegate/HSApplicationMain.h"
#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "mac/UserDefaults.h"
#include "setup/worker/StartupChecks.h"

namespace {

// One world that is refused and the traces it leaves. The number of alerts is part of the case
// because the administrator check writes its log line without showing a panel.
struct RefusalCase {
    const char* name;
    const char* osVersion;
    const char* language;
    bool admin;
    const char* systemLogLine;
    std::size_t alerts;
};

class HSApplicationMainRefusalTest : public apptest::AppTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    HSApplicationMainRefusalTest() : AppTest(world()) {}

    // The world of the case, with the groups stand-in that answers the administrator question.
    static mac::Value world() {
        // Static, as it runs before the AppTest base exists. The groups are replaced only for the
        // user who is no administrator; the other cases keep the world's own.
        mac::Value w = apptest::worldWith([](mac::Value& host) {
            host.set("OSVersion", GetParam().osVersion);
            host.set("Languages", mac::Value::array({GetParam().language}));
            if (!GetParam().admin)
                host.set("Groups", mac::Value::array({"staff", "everyone"}));
        });
        // Tools already in the world are kept and the groups tool is added to them; a dictionary
        // is made only when there is none.
        mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
        tools.set(kGroupsToolPath, "sim/groups/sim-groups");
        w.set("Tools", tools);
        return w;
    }
};

TEST_P(HSApplicationMainRefusalTest, refusesWithTheChecksMessage) {
    // A refusal also answers 0, so the status cannot tell which check stopped the start; the log
    // line does.
    EXPECT_EQ(HSApplicationMain({"/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup"}, nullptr, nullptr), 0);
    EXPECT_NE(root_.readFile(mac::SystemLog::logFileMacPath()).find(GetParam().systemLogLine), std::string::npos);
    EXPECT_EQ(mac::Journal::entries("AlertPanel").size(), GetParam().alerts);
}

// 10.5.8 and 10.11 are refused for being too old and too new. The last two cases use 10.8.5, which
// passes the version check, so that the language and administrator checks are reached.
INSTANTIATE_TEST_SUITE_P(Refusals, HSApplicationMainRefusalTest,
                         ::testing::Values(RefusalCase{"leopard", "10.5.8", "en", true, "OS Not Supported!", 1},
                                           RefusalCase{"el_capitan", "10.11", "en", true, "OS Not Supported!", 1},
                                           RefusalCase{"arabic", "10.8.5", "ar", true,
                                                       "Arabic OS is not supported on the Mac", 1},
                                           RefusalCase{"not_an_administrator", "10.8.5", "en", false,
                                                       "Must be an admin to run Tarvolk Rurarud", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class HSApplicationMainTest : public apptest::AppTest {};

TEST_F(HSApplicationMainTest, withoutTheWizardsHostsItSaysSoAfterTheChecks) {
    EXPECT_EQ(HSApplicationMain({"Setup", "/xml", "/tmp/settings.xml"}, nullptr, nullptr), kNoWizardWindowStatus);
    EXPECT_TRUE(mac::Journal::entries("AlertPanel").empty());
    // The slash option was rewritten to "-xml", and Cocoa's user defaults take a dashed argument
    // and its follower as a key and value.
    EXPECT_EQ(mac::UserDefaults::standard().objectForKey("xml").asString(), "/tmp/settings.xml");
}

} // namespace
