// The licence agreement's hash and notice against a temporary root with the helper stand-in (the stored
// preferences are saved through it).

#include "services/LicenceAgreement.h"

#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "platform/setup/HSSettings.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lets a test set the two sides of the comparison, the bundle's hash and the stored one, and the
// sibling model that names the notice. The preferences and settings are shared objects that
// outlive a test, so they are reset on both ends.
class LicenceAgreementTest : public simhelper::SharedHelperFixture {
protected:
    void SetUp() override {
        simhelper::HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Reset after the base has set up its root, so that the next access loads from there and
        // not from values kept by an earlier test.
        HSStoredPreferences::resetSharedPreferences();
        HSSettings::resetSharedSettings();
        connectedController();
    }
    // The shared objects are dropped before the base fixture is torn down, the reverse of SetUp().
    void TearDown() override {
        HSStoredPreferences::resetSharedPreferences();
        HSSettings::resetSharedSettings();
        simhelper::HelperFixture::TearDown();
    }

    // The running bundle's Info.plist, with or without the agreement hash.
    void setBundleHash(const std::optional<std::string>& hash) {
        const fs::path info = root_.host(mac::Bundle::main()->contentsPath() + "/Info.plist");
        // An unreadable or missing plist starts as an empty dictionary; an existing one keeps its
        // other keys, since only the hash is set or erased.
        mac::Value dictionary = mac::readPlistFile(info).value_or(mac::Value(mac::Dictionary{}));
        if (hash)
            dictionary.set(kEulaHashInfoKey, *hash);
        else
            dictionary.erase(kEulaHashInfoKey);
        ASSERT_TRUE(mac::writePlistFile(info, dictionary));
    }
    void setStoredHash(const std::optional<std::string>& hash) {
        HSStoredPreferences::storedPreferences()->setLastEULAHash(hash);
    }
    void setSiblingModel(const std::string& model) {
        root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                        "<Settings ModelName=\"" + model + "\"></Settings>");
        // Settings already loaded would still carry the previous model, so they are dropped and
        // read again from the new file.
        HSSettings::resetSharedSettings();
    }
    // Reads the plist from disk instead of asking the shared object, which shows that a value was
    // saved and not just held in memory. A missing file and a value that is no string both give
    // nullopt.
    std::optional<std::string> storedFileHash() const {
        const auto file = mac::readPlistFile(root_.host(HSStoredPreferences::preferencesFilePath()));
        if (!file || !(*file)["LastEULAHash"].isString())
            return std::nullopt;
        return (*file)["LastEULAHash"].asString();
    }
};

TEST_F(LicenceAgreementTest, TheHashIsCurrentOnlyWhenTheBundleHasOneEqualToTheStoredOne) {
    // The comparison is exact: a different case or a shorter prefix fails. Two missing hashes do
    // not count as equal, because the bundle must have the key.
    const struct {
        std::optional<std::string> bundle, stored;
        bool current;
    } cases[] = {
        {"abc123", std::nullopt, false}, // first start
        {"abc123", "abc123", true},
        {"abc123", "ABC123", false},
        {"abc123", "abc12", false},
        {std::nullopt, std::nullopt, false},
        {std::nullopt, "abc123", false}, // a bundle without the key shows the agreement every time
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.value_or("(none)") + " / " + c.stored.value_or("(none)"));
        setBundleHash(c.bundle);
        // Both sides are set in every pass, as the stored hash and the plist keep their values
        // from one case to the next.
        setStoredHash(c.stored);
        EXPECT_EQ(IsEulaHashCurrent(), c.current);
    }
}

TEST_F(LicenceAgreementTest, StoringKeepsTheBundlesHashAndNothingWithoutOne) {
    setBundleHash(std::nullopt);
    setStoredHash("old");
    StoreEulaHash();
    // Without a hash in the bundle, StoreEulaHash() leaves the earlier value alone instead of
    // clearing it.
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->lastEULAHash(), std::optional<std::string>("old"));

    setBundleHash("new-hash");
    EXPECT_FALSE(IsEulaHashCurrent());
    StoreEulaHash();
    EXPECT_TRUE(IsEulaHashCurrent());
    EXPECT_EQ(storedFileHash(), std::optional<std::string>("new-hash"));
    // Drops the object in memory, so the last check passes only if the hash can be loaded again
    // from the saved preferences.
    HSStoredPreferences::resetSharedPreferences();
    EXPECT_TRUE(IsEulaHashCurrent());
}

TEST_F(LicenceAgreementTest, TheNoticeIsThePdfFromLegalOrDocumentationBeforeAnyHtml) {
    // Legal and Documentation are looked for beside the bundle, in its parent folder, not inside
    // it.
    const std::string base = fs::path(mac::Bundle::main()->bundlePath()).parent_path().string();
    // The order of preference is the PDF in Legal, the PDF in Documentation, the HTML in Legal,
    // the HTML in Documentation. The file name starts with the model in lower case: Vd52 finds
    // vd52.license.notice.pdf, but neither a file spelled Vd52 nor one for another model.
    const struct {
        const char* model;
        std::vector<std::string> files;
        std::string opened; // a Mac path, "url:" and a path, or empty
    } cases[] = {
        {"Vd52",
         {"Legal/vd52.license.notice.pdf", "Documentation/vd52.license.notice.pdf"},
         "Legal/vd52.license.notice.pdf"},
        {"Vd52",
         {"Documentation/vd52.license.notice.pdf", "Legal/vd52.license.notice.html"},
         "Documentation/vd52.license.notice.pdf"},
        {"Vd52",
         {"Documentation/vd52.license.notice.html", "Legal/vd52.license.notice.html"},
         "url:Legal/vd52.license.notice.html"},
        {"Vd52", {"Documentation/vd52.license.notice.html"}, "url:Documentation/vd52.license.notice.html"},
        {"Vd52", {"Legal/Vd52.license.notice.pdf", "Legal/rq260.license.notice.pdf"}, ""},
        {"", {"Legal/.license.notice.pdf"}, "Legal/.license.notice.pdf"},
        {"Vd52", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " -> " + c.opened);
        fs::remove_all(root_.host(base + "/Legal"));
        fs::remove_all(root_.host(base + "/Documentation"));
        for (const auto& file : c.files)
            root_.writeFile(base + "/" + file, "notice");
        if (*c.model)
            setSiblingModel(c.model);
        else {
            fs::remove(root_.host(HSSettings::settingsFilePathForSiblingSettings()));
            // This branch has to reset the settings itself; in the other one setSiblingModel()
            // does it.
            HSSettings::resetSharedSettings();
        }
        mac::Journal::clear();
        testsupport::AppLog log;
        // The existence check and the launch must agree, so that a notice reported as present can
        // also be opened.
        EXPECT_EQ(AdditionalLicenseExists(), !c.opened.empty());
        LaunchAdditionalLicense();
        const auto files = mac::Journal::entries(mac::kWorkspaceOpenFileJournalKind);
        const auto urls = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
        if (c.opened.empty()) {
            EXPECT_TRUE(files.empty());
            // rfind() with position 0 can match only at the start, so this tests for a prefix;
            // substr(4) then drops "url:" and leaves, for instance,
            // Legal/vd52.license.notice.html. HTML is opened as a file URL and a PDF by its path,
            // so each branch expects one journal kind to hold a single entry and the other to be
            // empty.
            EXPECT_TRUE(urls.empty());
        } else if (c.opened.rfind("url:", 0) == 0) {
            const std::string path = base + "/" + c.opened.substr(4);
            // Stops here if nothing was opened, because the next checks read element 0.
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(urls[0]["URL"].asString(), "file://" + path);
            EXPECT_TRUE(log.contains("LaunchAdditionalLicense: Launching License HTML path:" + path));
        } else {
            const std::string path = base + "/" + c.opened;
            ASSERT_EQ(files.size(), 1u);
            EXPECT_TRUE(urls.empty());
            EXPECT_EQ(files[0]["Path"].asString(), path);
            EXPECT_TRUE(log.contains("LaunchAdditionalLicense: Launching License PDF path:" + path));
        }
    }
}

} // namespace
