// The updater's build values: its own log file, the installed product's model, the generic product
// name, the language choice kept under the management tool's metrics, and the log level of config.xml.

#include "updater/UpdaterBuild.h"

#include "UpdaterWorld.h"
#include "engine/UsageMetrics.h"
#include "services/HSMetrics.h"
#include "services/ProductIdentity.h"

namespace updatertest {
namespace {

// The tests start with an updater bundle and an empty product folder, and write the settings they
// need themselves. A test that writes none therefore sees the state of a machine without an
// installed product.
class UpdaterBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // State left by an earlier test is dropped before the new bundle becomes the main one.
        resetProcessState();
        UpdaterLayout(root_).writeInfo(kUpdateBundle, "2.0");
        mac::Bundle::setMainBundlePath(kUpdateBundle);
        fs::create_directories(root_.host(kProductFolderPath));
    }
    // Members are destroyed after TearDown, so the temporary root still exists while the process
    // state is reset.
    void TearDown() override { resetProcessState(); }

    testsupport::TempRoot root_;
};

TEST_F(UpdaterBuildTest, TheLogIsTheUpdatersOwnBesideTheSetUpApplications) {
    UpdaterLog log;
    // The message goes through the general logging call and not through the log object, which
    // shows that the process's log output now reaches the updater's file.
    TeskLog(kTeskLogInfo, "from the updater");
    EXPECT_TRUE(log.contains("from the updater"));
    EXPECT_EQ(UpdaterLog::path(),
              TeskLogDirectory("Tarvolk", "Tarvolk Rurarud") + "/tarvolk.tarvolkrurarud.updater.log");
    // The set-up log would lie in the same folder; it must not appear as a side effect of logging
    // from the updater.
    EXPECT_FALSE(
        fs::exists(root_.host(TeskLogDirectory("Tarvolk", "Tarvolk Rurarud") + "/tarvolk.tarvolkrurarud.setup.log")));
}

TEST_F(UpdaterBuildTest, TheModelIsTheInstalledProductsAndEmptyWithoutOne) {
    const struct {
        const char* name;
        std::optional<std::string> settings;
        std::string model;
    } cases[] = {
        {"installed settings", kInstalledSettingsText, "Vd52"},
        {"settings without a model", "<Settings AdminPassword=\"x\"/>", ""},
        {"no installed product", std::nullopt, ""},
    };
    // A set-up key beside the bundle never counts for the updater.
    root_.writeFile(kUpdateRoot + "/Settings/Settings.xml", "<Settings ModelName=\"Vd51\"/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error for this call, so the first row passes
        // through as well. For the last row it is what makes the product missing.
        fs::remove(root_.host(kInstalledSettings));
        if (c.settings)
            root_.writeFile(kInstalledSettings, *c.settings);
        // The shared settings object would otherwise still answer with the file of the row before.
        HSSettings::resetSharedSettings();
        // From the second row on, this call runs under the set-up build chosen at the end of the
        // row before, so its answer does not hang on the applied build.
        EXPECT_EQ(GetUpdaterModelName(), c.model);
        // The shared code of the updater's build asks the same.
        ApplyUpdaterBuild();
        EXPECT_EQ(GetSiblingModelName(), c.model);
        // The set-up application's build reads the settings beside the bundle instead.
        SetApplicationBuild(ApplicationBuild::Setup);
        // With no product installed the two builds differ most plainly: the updater answers with
        // an empty model, the set-up application with "Vd51" from beside the bundle.
        EXPECT_EQ(GetSiblingModelName(), "Vd51");
    }
}

TEST_F(UpdaterBuildTest, TheDisplayNameIsTheGenericProductName) {
    // Without string files: the bundle's name, whatever the model.
    root_.writeFile(kInstalledSettings, kInstalledSettingsText);
    // False asks for the English name and true for the localised one, as the two comparisons below
    // show.
    EXPECT_EQ(GetUpdaterProductDisplayName(false), "Tarvolk Rurarud");
    EXPECT_EQ(GetUpdaterProductDisplayName(true), GetProductDisplayNameLocalized(2));
    EXPECT_EQ(GetUpdaterProductDisplayName(false), GetProductDisplayNameEnglish(2));
    // From here the shared function is asked instead of the updater's own; after the build is
    // applied both must agree.
    ApplyUpdaterBuild();
    EXPECT_EQ(GetProductDisplayName(false), GetProductDisplayNameEnglish(2));
    SetApplicationBuild(ApplicationBuild::Setup);
}

TEST_F(UpdaterBuildTest, TheAdditionalLicenceIsTheInstalledModelsFromTheUpdatesLegalFolder) {
    // The update's own settings name another model: only the installed product's counts.
    root_.writeFile(kUpdateRoot + "/Settings/Settings.xml", "<Settings ModelName=\"Vd51\"/>");
    // Both notices exist, so a wrong choice of model would open the other file instead of failing
    // quietly.
    root_.writeFile(kUpdateRoot + "/Legal/vd51.license.notice.pdf", "other model");
    root_.writeFile(kUpdateRoot + "/Legal/vd52.license.notice.pdf", "installed model");
    root_.writeFile(kInstalledSettings, kInstalledSettingsText);
    // The journal may hold earlier entries; clearing it makes the count of one below mean this
    // launch.
    mac::Journal::clear();
    LaunchUpdaterAdditionalLicense();
    const auto opened = mac::Journal::entries(mac::kWorkspaceOpenFileJournalKind);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["Path"].asString(), kUpdateRoot + "/Legal/vd52.license.notice.pdf");
}

TEST_F(UpdaterBuildTest, TheLanguageChoiceIsKeptAndCountedForTheManagementTool) {
    PersistUpdaterLanguage(1031);
    // Dropping the shared object forces a fresh read, so the check covers what was persisted and
    // not what was held in memory.
    HSStoredPreferences::resetSharedPreferences();
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->getLanguagePreference(), 1031);
    std::wstring value;
    // The number comes back as the text "1031". The same name under the set-up application's
    // metrics has no value, so the choice is counted once.
    EXPECT_TRUE(GetMetricStringValue(kMetricsAppLantrove, L"swlcid", &value));
    EXPECT_EQ(value, L"1031");
    EXPECT_FALSE(GetMetricStringValue(kMetricsAppRouterSetup, L"swlcid", &value));
}

TEST_F(UpdaterBuildTest, TheLogLevelComesFromTheGlobalTraceSwitch) {
    const struct {
        const char* name;
        std::optional<std::string> level;
        TeskLogLevel expected;
    } cases[] = {
        {"off", "off", kTeskLogGlobal},
        {"error", "error", kTeskLogError},
        {"warning", "warning", kTeskLogWarning},
        {"info", "info", kTeskLogInfo},
        {"verbose", "verbose", kTeskLogVerbose},
        {"unknown", "loud", kTeskLogError},
        {"no switch", std::nullopt, kTeskLogError},
    };
    // The file does not exist yet at this point, which gives the first check its case.
    const std::string config = kUpdateBundle + "/Contents/Resources/config.xml";
    EXPECT_EQ(UpdaterLogLevel(), kTeskLogError); // no file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string switches;
        if (c.level)
            switches = "<trace_switch name=\"GlobalTrace\" level=\"" + *c.level + "\"/>";
        // The second switch is present in each row with level "verbose". A reader that ignored the
        // name would return verbose for the row without a GlobalTrace switch, where error is
        // expected. The file is rewritten with no reset in between, so the level has to be read
        // anew on each call.
        root_.writeFile(config, "<configuration><diagnostics><switches>" + switches +
                                    "<trace_switch name=\"Other\" level=\"verbose\"/></switches></diagnostics>"
                                    "</configuration>");
        EXPECT_EQ(UpdaterLogLevel(), c.expected);
    }
}

} // namespace
} // namespace updatertest
