// The updater's settings merge: which attributes win and in what order, what is dropped, the header,
// the file's mode, and the failures that leave the update's file as it was.

#include "updater/UpdaterSettingsMerge.h"

#include "UpdaterWorld.h"
#include "mac/TimeZone.h"

namespace updatertest {
namespace {

// Runs MergeSettingsFiles on real files in a temporary root: a test writes the installed settings
// at kFrom and the update's at kTo, merges, and reads back kTo, which is both the second input and
// the output. The fixture fixes the wall clock and the running bundle, because the header of the
// merged file carries a date and a version. The log is read as well, since the returned bool says
// only whether the merge worked and not which file stopped it.
const std::string kFrom = "/private/tmp/merge/installed.xml";
const std::string kTo = "/private/tmp/merge/update.xml";

class UpdaterSettingsMergeTest : public ::testing::Test {
protected:
    // The cached bundle version is dropped before this root's 2.0 bundle becomes the running one,
    // so the header's version cannot come from an earlier test.
    void SetUp() override {
        mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1700000000));
        resetProcessState();
        UpdaterLayout(root_).writeInfo(kUpdateBundle, "2.0");
        mac::Bundle::setMainBundlePath(kUpdateBundle);
        log_ = std::make_unique<UpdaterLog>();
    }
    void TearDown() override { resetProcessState(); }

    static std::string document(const std::string& root) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n" + root + "\r\n";
    }
    // The merged file's root element as it is written.
    std::string mergedRoot() const {
        // Cutting at the root element leaves out the dated header; when there is no such element
        // the whole text comes back, so a failed comparison shows what was written.
        const std::string text = root_.readFile(kTo);
        const auto at = text.find("<Settings");
        return at == std::string::npos ? text : text.substr(at);
    }

    // Declared first and so destroyed last: the log and the clock mode go while the root still
    // exists.
    testsupport::TempRoot root_;
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::unique_ptr<UpdaterLog> log_;
};

TEST_F(UpdaterSettingsMergeTest, InstalledValuesWinInTheUpdatesOrderThenInstalledOnlyAttributesFollow) {
    const struct {
        const char* name;
        std::string installed, update, merged;
    } cases[] = {
        {"installed value wins, update-only kept, installed-only appended",
         "<Settings AdminPassword=\"mine\" WirelessSSID=\"Home\"/>",
         "<Settings DefaultMode=\"Rurarud\" AdminPassword=\"factory\" ModelName=\"Vd52\"/>",
         "<Settings DefaultMode=\"Rurarud\" AdminPassword=\"mine\" ModelName=\"Vd52\" WirelessSSID=\"Home\">"},
        {"installed order of the appended attributes kept", "<Settings Z=\"1\" A=\"2\" M=\"3\"/>",
         "<Settings M=\"0\"/>", "<Settings M=\"3\" Z=\"1\" A=\"2\">"},
        {"empty installed value still wins", "<Settings AdminPassword=\"\"/>", "<Settings AdminPassword=\"x\"/>",
         "<Settings AdminPassword=\"\">"},
        {"child elements of both dropped, another root name becomes Settings",
         "<Installed IsAlreadySetUp=\"true\"><Extra a=\"1\"/></Installed>",
         "<Settings ModelName=\"Vd51\"><Note>text</Note></Settings>",
         "<Settings ModelName=\"Vd51\" IsAlreadySetUp=\"true\">"},
        {"special characters written escaped", "<Settings WirelessPassword=\"a&amp;b&lt;&quot;c\"/>",
         "<Settings WirelessPassword=\"\"/>", "<Settings WirelessPassword=\"a&amp;b&lt;&quot;c\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_.writeFile(kFrom, document(c.installed));
        root_.writeFile(kTo, document(c.update));
        ASSERT_TRUE(MergeSettingsFiles(kFrom, kTo));
        // The rows give only the opening tag, and the comparison runs to the end of the file, so a
        // child element that survived would show. In the first row AdminPassword keeps the
        // update's second place but takes the installed "mine", and WirelessSSID, absent from the
        // update, comes last.
        EXPECT_EQ(mergedRoot(), c.merged + "</Settings>");
        EXPECT_EQ(root_.readFile(kFrom), document(c.installed));
    }
}

TEST_F(UpdaterSettingsMergeTest, TheFileGetsTheHeaderAndMode0600AndItsContentIsNotLogged) {
    root_.writeFile(kFrom, document("<Settings AdminPassword=\"s3cret-admin\"/>"));
    root_.writeFile(kTo, document("<Settings WirelessPassword=\"s3cret-wifi\"/>"));
    ::chmod(root_.host(kTo).c_str(), 0666);
    ASSERT_TRUE(MergeSettingsFiles(kFrom, kTo));
    const std::string text = root_.readFile(kTo);
    // Formatted after the merge and compared to the second, which relies on virtual time.
    const std::string date = mac::formatLocalTime("%m/%d/%Y at %I:%M:%S %p", mac::Clock::wallNow());
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<!-- Last modified by Rurarud.app (" +
                  Versioning::versionForCurrentBundle() + ") on " + date +
                  " -->\r\n<Settings WirelessPassword=\"s3cret-wifi\" AdminPassword=\"s3cret-admin\"></Settings>");
    // The file was set to 0666 before the merge, so 0600 has to come from the merge itself.
    EXPECT_EQ(UpdaterLayout(root_).mode(kTo), 0600u);
    EXPECT_TRUE(log_->contains("Merged settings XML file:"));
    // Both passwords begin with this text, so one search covers the installed value and the
    // update's.
    EXPECT_FALSE(log_->contains("s3cret"));
}

TEST_F(UpdaterSettingsMergeTest, AFileThatCannotBeReadOrParsedFailsAndLeavesTheUpdatesFile) {
    const std::string good = document("<Settings A=\"1\"/>");
    const struct {
        const char* name;
        std::optional<std::string> installed, update;
        std::string line;
    } cases[] = {
        {"installed file missing", std::nullopt, good, "Failed to load settings file at " + kFrom + " - "},
        {"installed file malformed", "<Settings A=\"1\">", good, "Failed initialize XML file at " + kFrom + " - "},
        {"update's file missing", good, std::nullopt, "Failed to load settings file at " + kTo + " - "},
        {"update's file malformed", good, "<Settings", "Failed initialize XML file at " + kTo + " - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files of the previous row go first, or a row with no text for a file would find the
        // old one instead of a missing file.
        std::filesystem::remove(root_.host(kFrom));
        std::filesystem::remove(root_.host(kTo));
        if (c.installed)
            root_.writeFile(kFrom, *c.installed);
        if (c.update)
            root_.writeFile(kTo, *c.update);
        // Opening the log afresh for each row keeps an earlier row's failure line from satisfying
        // this one.
        UpdaterLog log;
        EXPECT_FALSE(MergeSettingsFiles(kFrom, kTo));
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_FALSE(log.contains("Merged settings XML file:"));
        if (c.update) {
            EXPECT_EQ(root_.readFile(kTo), *c.update);
        }
    }
}

} // namespace
} // namespace updatertest
