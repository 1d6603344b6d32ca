// The start-up checks against a temporary root: the system version file, the groups stand-in, managed-client
// tools written by the test, receipts as world files; alerts read back from the journal.

#include "setup/worker/StartupChecks.h"

#include "mac/Host.h"
#include "mac/Journal.h"
#include "mac/UserDefaults.h"
#include "mac/Workspace.h"
#include "services/AlertPanels.h"
#include "support/FixtureResourceLoader.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A path as the checks see it; root_.host() turns it into the real file under the temporary root.
const char* const kSystemVersionFile = "/System/Library/CoreServices/SystemVersion.plist";

// The alert strings by number; "&amp;" and "<LineBreak/>" show that every text is unescaped.
mac::Value alertStrings(const std::string& locale = "en_US") {
    mac::Value strings = mac::Value::dictionary({
        {"1", "OK"},
        {"10025", "Too old"},
        {"10026", "Needs 10.6.1 &amp; later"},
        {"10027", "Too new"},
        {"10028", "Not yet<LineBreak/>supported"},
        {"10074", "Install the AirPort update"},
        {"10077", "AirPort"},
        {"10078", "Administrator"},
        {"10079", "Log in as an &quot;administrator&quot;"},
        {"10099", "&lt;Arabic&gt; is not supported"},
    });
    // The locale stands beside the strings because it is the loader's locale that decides the
    // writing direction of an alert.
    return mac::Value::dictionary({{"Locale", locale}, {"Strings", strings}});
}

// The defaulted comparison lets a whole list of alerts be compared at once, so a wrong text, a
// missing alert and an extra one all fail the same check.
struct Alert {
    std::string title, message, button;
    bool operator==(const Alert&) const = default;
};

// The root and the strings are built anew for each test. Within a test the cases share them, so a
// case must overwrite or remove whatever an earlier one left behind.
class StartupChecksTest : public ::testing::Test {
protected:
    // Static, because root_ is initialised from it. The "Host" and "Tools" dictionaries are taken
    // out, extended and set back, which keeps the small world's other entries; a world without
    // "Tools" starts from an empty dictionary.
    static mac::Value world(const std::string& architecture = "intel") {
        mac::Value w = testsupport::TempRoot::smallWorld();
        mac::Value host = w["Host"];
        host.set("Architecture", architecture);
        w.set("Host", host);
        mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
        tools.set(kGroupsToolPath, "sim/groups/sim-groups");
        w.set("Tools", tools);
        return w;
    }
    // Makes three different states: a file with the version, a file without the "ProductVersion"
    // key (no version given), and no file at all (keepFile false). The old file goes first, so
    // that nothing of an earlier case stays, and the host is reloaded last, once the new state is
    // on disk.
    void setVersion(const std::optional<std::string>& version, bool keepFile = true) {
        fs::remove(root_.host(kSystemVersionFile));
        if (keepFile) {
            mac::Value file = mac::Value(mac::Dictionary{});
            if (version)
                file.set("ProductVersion", *version);
            fs::create_directories(root_.host(kSystemVersionFile).parent_path());
            // A failed ASSERT returns from setVersion() alone, before the reload; the calling test
            // goes on.
            ASSERT_TRUE(mac::writePlistFile(root_.host(kSystemVersionFile), file));
        }
        mac::Host::reload();
    }
    // Reads back title, message and button in journal order. Callers clear the journal first, or
    // alerts of an earlier case would be counted.
    static std::vector<Alert> alerts() {
        std::vector<Alert> out;
        for (const auto& entry : mac::Journal::entries(kAlertPanelJournalKind))
            out.push_back({entry["Title"].asString(), entry["Message"].asString(), entry["Button"].asString()});
        return out;
    }

    testsupport::TempRoot root_{world()};
    testsupport::FixtureResourceLoader strings_{alertStrings()};
};

TEST_F(StartupChecksTest, OnlyTheSupportedSystemRangePasses) {
    const Alert tooOld{"Too old", "Needs 10.6.1 & later", "OK"};
    const Alert tooNew{"Too new", "Not yet\nsupported", "OK"};
    // The rows stand on both sides of each limit: 10.6 and 10.6.0 are too old and 10.6.1 passes,
    // 10.10.99 passes and 10.11 is too new. They also show that the parts compare as numbers: as
    // text, "10.10.5" would sort before "10.6.1" and be refused. A version that is empty or can't
    // be read counts as too old.
    const struct {
        std::optional<std::string> version;
        bool file;
        std::optional<Alert> alert;
    } cases[] = {
        {"10.6", true, tooOld},           {"10.6.0", true, tooOld},       {"10.5.8", true, tooOld},
        {"10.6.1", true, std::nullopt},   {"10.8.5", true, std::nullopt}, {"10.10.5", true, std::nullopt},
        {"10.10.99", true, std::nullopt}, {"10.11", true, tooNew},        {"10.11.0", true, tooNew},
        {"10.12.6", true, tooNew},        {"11.0", true, tooNew},         {"", true, tooOld},
        {std::nullopt, true, tooOld},  // no "ProductVersion"
        {std::nullopt, false, tooOld}, // no version file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or(c.file ? "(no key)" : "(no file)"));
        setVersion(c.version, c.file);
        mac::Journal::clear();
        // A row without an expected alert is a supported version, so one field gives both the
        // result and the journal's content.
        EXPECT_EQ(IsSupportedOSVersion(strings_), !c.alert);
        EXPECT_EQ(alerts(), c.alert ? std::vector<Alert>{*c.alert} : std::vector<Alert>{});
        // An empty "ProductVersion" is reported as no version, just like a missing key or file.
        EXPECT_EQ(GetSystemProductVersion(), c.version && !c.version->empty() ? c.version : std::nullopt);
    }
}

TEST_F(StartupChecksTest, TheAlertsWindowTitleAndWritingDirection) {
    // Any refused version would do here; the test needs two alerts that differ only in the
    // loader's locale. The entries come back in the order of the calls, so the first is en_US and
    // the second ar_SA.
    setVersion("10.4.11");
    mac::Journal::clear();
    EXPECT_FALSE(IsSupportedOSVersion(strings_));
    testsupport::FixtureResourceLoader arabic(alertStrings("ar_SA"));
    EXPECT_FALSE(IsSupportedOSVersion(arabic));
    const auto entries = mac::Journal::entries(kAlertPanelJournalKind);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]["RightToLeft"].asBool());
    EXPECT_TRUE(entries[1]["RightToLeft"].asBool());
    EXPECT_TRUE(entries[0]["WindowTitle"].isString());
    EXPECT_TRUE(LocaleIsRightToLeft("he_IL"));
    EXPECT_FALSE(LocaleIsRightToLeft("fr_CA"));
    EXPECT_FALSE(LocaleIsRightToLeft(""));
}

TEST_F(StartupChecksTest, OnlyAMemberOfTheAdministratorsGroupPasses) {
    const struct {
        const char* name;
        std::optional<std::string> script; // a groups tool written by the test; none: the world's stand-in
        bool admin;
    } cases[] = {
        {"the world's groups hold admin", std::nullopt, true},
        {"staff everyone admin and a line feed", "echo 'staff everyone admin'", true},
        {"only staff and everyone", "echo 'staff everyone'", false},
        {"a name that only holds admin", "echo 'staff admins _admin'", false},
        {"leading and trailing white space", "printf '  \\n staff admin\\r\\n\\n'", true},
        {"empty output lets the user through", "exit 0", true},
        {"white space only lets the user through", "printf ' \\n'", true},
        {"a failing tool that prints nothing", "exit 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script)
            root_.writeExecutable(kGroupsToolPath, *c.script);
        mac::Journal::clear();
        EXPECT_EQ(IsUserAdmin(strings_), c.admin);
        // The refusal of a user who is no administrator is silent.
        EXPECT_TRUE(alerts().empty());
    }
    // Without the tool the user is let through.
    fs::remove(root_.host(kGroupsToolPath));
    // The same lenient answer is expected when the tool can't be run because it is gone.
    mac::Journal::clear();
    EXPECT_TRUE(IsUserAdmin(strings_));
    EXPECT_TRUE(alerts().empty());
}

TEST(StartupChecksGroups, TheStandInAnswersTheWorldsGroupsWithoutAdmin) {
    mac::Value w = testsupport::TempRoot::smallWorld();
    mac::Value host = w["Host"];
    host.set("Groups", mac::Value::array({"staff", "everyone"}));
    w.set("Host", host);
    mac::Value tools = mac::Value(mac::Dictionary{});
    tools.set(kGroupsToolPath, "sim/groups/sim-groups");
    w.set("Tools", tools);
    testsupport::TempRoot root(w);
    testsupport::FixtureResourceLoader strings(alertStrings());
    mac::Journal::clear();
    EXPECT_FALSE(IsUserAdmin(strings));
    EXPECT_TRUE(mac::Journal::entries(kAlertPanelJournalKind).empty());
}

TEST_F(StartupChecksTest, AManagedClientHasADictionaryOfSettings) {
    // The quotes are escaped twice, because the text is placed inside echo "..." in a shell
    // script. The C++ literal leaves a backslash and a quote in the script, and the shell then
    // prints the bare quote. The array row sits in single quotes and needs no second escape.
    const char* const plist = "<?xml version=\\\"1.0\\\"?><plist version=\\\"1.0\\\"><dict><key>mcx</key>"
                              "<string>x</string></dict></plist>";
    // The system version picks the tool: dscl for 10.4.11, mcxquery for 10.6.8. The last row puts
    // a good dictionary behind dscl alone on 10.6.8 and still expects false. The markup may have
    // other text around it, such as "junk" and "trailing", but its top element must be a
    // dictionary; an array, plain text or broken markup means not managed.
    const struct {
        const char* name;
        const char* system;
        const char* tool;
        std::string script;
        bool managed;
    } cases[] = {
        {"mcxquery answers a dictionary", "10.6.8", kMcxQueryToolPath,
         std::string("echo \"junk ") + plist + " trailing\"", true},
        {"dscl before 10.5", "10.4.11", kDsclToolPath, std::string("echo \"MCXSettings: ") + plist + "\"", true},
        {"an array is no dictionary", "10.6.8", kMcxQueryToolPath, "echo '<plist version=\"1.0\"><array/></plist>'",
         false},
        {"no markup", "10.6.8", kMcxQueryToolPath, "echo 'No such key: MCXSettings'", false},
        {"broken markup", "10.6.8", kMcxQueryToolPath, "echo '<plist><dict><key>a</plist>'", false},
        {"the other tool is not asked", "10.6.8", kDsclToolPath, std::string("echo \"") + plist + "\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tools are removed first, so that only the one named by the case exists and an
        // answer can't come from a script of an earlier case.
        fs::remove(root_.host(kMcxQueryToolPath));
        fs::remove(root_.host(kDsclToolPath));
        root_.writeExecutable(c.tool, c.script);
        setVersion(c.system);
        mac::Journal::clear();
        EXPECT_EQ(IsManagedClientUser(strings_), c.managed);
        // Here true is the refusal, unlike in the version check: a managed client gets one alert,
        // and everybody else gets none.
        EXPECT_EQ(alerts().size(), c.managed ? 1u : 0u);
    }
}

TEST(StartupChecksAirPort, OnlyIntelTenFourElevenWithoutTheSecondReceiptIsRefused) {
    // The first four rows run through both receipts on Intel 10.4.11: the result follows the
    // second one, and the first changes nothing. The other rows lack both receipts and pass, since
    // each differs in architecture or version: ppc, "other", 10.4.10 or 10.6.8.
    const struct {
        const char* architecture;
        const char* version;
        bool receipt1, receipt2, updated;
    } cases[] = {
        {"intel", "10.4.11", true, false, false}, {"intel", "10.4.11", false, false, false},
        {"intel", "10.4.11", true, true, true},   {"intel", "10.4.11", false, true, true},
        {"ppc", "10.4.11", false, false, true},   {"intel", "10.4.10", false, false, true},
        {"intel", "10.6.8", false, false, true},  {"other", "10.4.11", false, false, true},
    };
    for (const auto& c : cases) {
        // Names the case by its facts, for example "intel 10.4.11 r1 r2" when both receipts are
        // present.
        SCOPED_TRACE(std::string(c.architecture) + " " + c.version + (c.receipt1 ? " r1" : "") +
                     (c.receipt2 ? " r2" : ""));
        mac::Value w = testsupport::TempRoot::smallWorld();
        mac::Value host = w["Host"];
        host.set("Architecture", c.architecture);
        // The version is given twice, in the world's host facts and in the version file below, and
        // the two must agree whichever one the check reads.
        host.set("OSVersion", c.version);
        w.set("Host", host);
        testsupport::TempRoot root(w);
        const fs::path versionFile = root.host(kSystemVersionFile);
        fs::create_directories(versionFile.parent_path());
        ASSERT_TRUE(mac::writePlistFile(versionFile, mac::Value::dictionary({{"ProductVersion", c.version}})));
        // Software Update is present in every case, so a missing launch entry comes from the
        // check's decision and not from a missing application.
        root.writeFile(std::string(kSoftwareUpdatePath) + "/Contents/Info.plist", "<plist><dict/></plist>");
        if (c.receipt1)
            root.writeFile(std::string(kAirPortReceipt1) + "/Contents/Info.plist", "receipt");
        if (c.receipt2)
            root.writeFile(std::string(kAirPortReceipt2) + "/Contents/Info.plist", "receipt");
        // The host is reloaded after the new root and its files are complete, so that facts from
        // the previous case's root aren't used.
        mac::Host::reload();
        testsupport::FixtureResourceLoader strings(alertStrings());
        mac::Journal::clear();
        EXPECT_EQ(IsAirportHardwareUpdated(strings), c.updated);
        const auto alerts = mac::Journal::entries(kAlertPanelJournalKind);
        const auto launches = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
        if (c.updated) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_TRUE(launches.empty());
        } else {
            // A refusal does two things, shows the alert and opens Software Update. The sizes are
            // asserted before the entries are read, because an index into an empty list would be
            // out of range.
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]["Title"].asString(), "AirPort");
            EXPECT_EQ(alerts[0]["Message"].asString(), "Install the AirPort update");
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_EQ(launches[0]["Path"].asString(), kSoftwareUpdatePath);
        }
    }
}

TEST_F(StartupChecksTest, AnArabicSystemLanguageIsRefusedWithTheAccessoryAlert) {
    // The refusal goes by language and not by writing direction: "he" passes here, although
    // LocaleIsRightToLeft() is true for "he_IL".
    const struct {
        const char* language;
        bool arabic;
    } cases[] = {{"ar", true}, {"en", false}, {"fr-CA", false}, {"he", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        mac::UserDefaults::standard().setObject("AppleLanguages", mac::Value::array({c.language}));
        mac::Journal::clear();
        EXPECT_EQ(IsArabicSystemLanguage(strings_), c.arabic);
        const auto entries = mac::Journal::entries(kAlertPanelJournalKind);
        ASSERT_EQ(entries.size(), c.arabic ? 1u : 0u);
        if (c.arabic) {
            // The message is in the accessory text of the panel, and it is unescaped like the
            // others: "&lt;Arabic&gt;" becomes "<Arabic>".
            EXPECT_EQ(entries[0]["AccessoryText"].asString(), "<Arabic> is not supported");
            EXPECT_EQ(entries[0]["Button"].asString(), "OK");
            EXPECT_EQ(entries[0]["AccessoryWidth"].asReal(), 270.0);
        }
    }
    // The defaults come from a static accessor and aren't held by the fixture, so the language is
    // taken out again here; otherwise it could reach later tests in the same process.
    mac::UserDefaults::standard().removeObject("AppleLanguages");
    mac::UserDefaults::standard().reset();
}

} // namespace
