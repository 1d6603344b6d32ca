// The updater's pages without their screens: the licence prompt passed over or answered, the
// installation, the launch of the installed tool and the end; and a whole update, from the package
// the pre-set-up download unpacked to the launched management tool.

#include "updater/UpdaterFlow.h"

#include "UpdaterWorld.h"
#include "services/LicenceAgreement.h"
#include "setup/update/PreemptiveUpdateThreads.h"
#include "setup/update/UpdateWorld.h"

namespace updatertest {
namespace {

using Bindings = std::vector<std::pair<std::string, std::string>>; // (binding, value) in order

// The flow has no screen to talk to and reports through two callbacks. The fixture keeps the
// binding changes in the order they arrive and counts the ends, so a test can compare the whole
// sequence and notice an end reported twice.
class UpdaterFlowTest : public UpdaterFixture {
protected:
    std::shared_ptr<UpdaterFlow> makeFlow() {
        // The flow passes the value before the binding's name; the pair is stored the other way
        // round to match the tables below. Both callbacks refer to the fixture, so a flow must not
        // report after its test is over.
        return UpdaterFlow::create(
            [this](const std::string& value, const std::string& binding) { bindings_.emplace_back(binding, value); },
            [this] { ++ends_; });
    }
    void storeHash(const std::optional<std::string>& hash) {
        HSStoredPreferences::storedPreferences()->setLastEULAHash(hash);
    }

    Bindings bindings_;
    int ends_ = 0;
};

// The order of the entries counts, because whole vectors are compared. The model is the one in the
// installed settings.
const Bindings kPromptBindings = {{"NextButtonEnabled", "false"}, {"Working", "false"}, {"ModelName", "Vd52"}};
// Entering the progress page takes both buttons away before it shows work in progress; the closing
// "Working" of false is added by each test.
const Bindings kProgressBindings = {
    {"CancelButtonCollapsed", "true"}, {"NextButtonCollapsed", "true"}, {"Working", "true"}};

// Appends the parts in the order given, so an expected sequence reads like the flow's course:
// prompt, clicks, progress, end.
Bindings joined(std::initializer_list<Bindings> parts) {
    Bindings out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_F(UpdaterFlowTest, ACurrentLicenceIsPassedOverAndStoredAgainThenTheToolIsLaunchedAndTheFlowEnds) {
    storeHash(kEulaHash);
    // Stored again when passed over: a preferences file without it gets it back.
    fs::remove(root_.host(HSStoredPreferences::preferencesFilePath()));
    auto flow = makeFlow();
    flow->start();
    // The page is already the second one when start returns: passing over happens inside that call
    // and needs no next().
    EXPECT_EQ(flow->page(), UpdaterFlow::Page::Progress);
    ASSERT_TRUE(serveUntil([&] { return flow->ended(); }));

    // The prompt's bindings are sent even though the prompt is not waited on, so a passed-over
    // page still leaves its three entries ahead of the progress page's.
    EXPECT_EQ(bindings_, joined({kPromptBindings, kProgressBindings, {{"Working", "false"}}}));
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(flow->worker(), nullptr);
    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    // The preferences are read again from storage, so this shows the hash was written back to the
    // file removed above and not just kept in memory.
    HSStoredPreferences::resetSharedPreferences();
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->lastEULAHash(), std::optional<std::string>(kEulaHash));
}

TEST_F(UpdaterFlowTest, WithoutTheCurrentLicenceNextWaitsForTheTickedBoxThenStoresItAndInstalls) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
    } cases[] = {{"first start", std::nullopt}, {"an earlier agreement", std::string("eula-2012-01")}};
    // The product is not put back between the rows, so the second one installs over an already
    // updated tool. That is why the rows check the launch and the bindings but not the tool's
    // content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeHash(c.stored);
        // Both records are emptied so that each row compares its own run alone.
        bindings_.clear();
        mac::Journal::clear();
        auto flow = makeFlow();
        flow->start();
        EXPECT_EQ(flow->page(), UpdaterFlow::Page::Prompt);
        EXPECT_FALSE(flow->next());
        // Ticking and unticking again must leave Next refused: the flow goes by the present state
        // of the box.
        flow->setLicenceAccepted(true);
        flow->setLicenceAccepted(false);
        EXPECT_FALSE(flow->next());
        // The refused calls have left the stored hash as it was, be that nothing or the earlier
        // agreement.
        EXPECT_EQ(HSStoredPreferences::storedPreferences()->lastEULAHash(), c.stored);
        flow->setLicenceAccepted(true);
        EXPECT_TRUE(flow->next());
        // The hash is stored by next() itself, before the installation has been waited for, so it
        // does not depend on how the installation ends.
        EXPECT_EQ(HSStoredPreferences::storedPreferences()->lastEULAHash(), std::optional<std::string>(kEulaHash));
        ASSERT_TRUE(serveUntil([&] { return flow->ended(); }));
        // The three middle entries are the tick, the untick and the second tick. The two refused
        // calls of next() add no entry.
        EXPECT_EQ(
            bindings_,
            joined({kPromptBindings,
                    {{"NextButtonEnabled", "true"}, {"NextButtonEnabled", "false"}, {"NextButtonEnabled", "true"}},
                    kProgressBindings,
                    {{"Working", "false"}}}));
        EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    }
}

TEST_F(UpdaterFlowTest, CancelOnThePromptEndsAtOnceAndABundleWithoutAHashIsNeverCurrent) {
    // A bundle without "HSEulaHash" asks every time, even with a stored hash.
    layout_.writeInfo(kUpdateBundle, "2.0");
    storeHash(kEulaHash);
    auto flow = makeFlow();
    flow->start();
    EXPECT_EQ(flow->page(), UpdaterFlow::Page::Prompt);
    flow->cancel();
    // No waiting is needed: cancel on the prompt ends the flow within the call, as no thread has
    // been started.
    EXPECT_TRUE(flow->ended());
    EXPECT_EQ(ends_, 1);
    // Nothing more happens after the end.
    flow->setLicenceAccepted(true);
    EXPECT_FALSE(flow->next());
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_TRUE(launchedApplications().empty());
    // The tick after the end sent no binding, so the list stops at the prompt's three entries.
    EXPECT_EQ(bindings_, kPromptBindings);
}

TEST_F(UpdaterFlowTest, AFailedInstallationStillLaunchesTheInstalledToolAndEnds) {
    storeHash(kEulaHash);
    // Without installed settings there is nothing to merge into, and the installation fails while
    // the old tool is still in place.
    fs::remove(root_.host(kInstalledSettings));
    auto flow = makeFlow();
    flow->start();
    // The progress page offers no way out.
    flow->cancel();
    // The cancel was ignored and the flow is still waiting for its thread, so the end comes from
    // the installation's report.
    EXPECT_EQ(flow->page(), UpdaterFlow::Page::Progress);
    ASSERT_TRUE(serveUntil([&] { return flow->ended(); }));
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    // The launched tool is the old one. This differs from the wizard's progress page, which
    // launches nothing after a failure and shows it instead.
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    EXPECT_EQ(ends_, 1);
}

// A whole update: the pre-set-up download unpacks the maker's package into the Update folder, whose
// application then runs as the updater and installs itself.
class WholeUpdateTest : public updatetest::UpdateFixture {};

// The same path as with the wizard's pages, but here a single start() covers the prompt, the
// stored agreement and the installation, and the end callback is the signal to wait for.
TEST_F(WholeUpdateTest, AnUnpackedUpdateInstallsItselfAndLaunchesTheInstalledTool) {
    UpdaterLayout layout(root_);
    layout.installedProduct();
    const mac::Value info = mac::Value::dictionary(
        {{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "2.0"}, {"HSEulaHash", kEulaHash}});
    updatetest::Items application = {{"Rurarud.app/Contents/Info.plist", mac::serializePlist(info)},
                                     {"Rurarud.app/Contents/MacOS/Lantrove", "new tool"}};
    const updatetest::Items besideIt = {{"Rurarud.exe", "windows program"},
                                        {"Settings/Settings.xml", kUpdateSettingsText},
                                        {"Legal/vd52.license.notice.pdf", "notice"}};
    publishPackage(application, updatetest::kIdentity, besideIt);
    auto download = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(
        "http://download.tarvolk.lan/" + std::string(updatetest::kPackageName),
        sim::files::crc32(*sim::files::read(updatetest::kPackageName)));
    ASSERT_TRUE(updatetest::runToCompletion(download));
    ASSERT_TRUE(download->succeeded());
    // The unpacked bundle is checked before it becomes the main bundle, so a failed download is
    // not mistaken for a failed installation.
    ASSERT_EQ(root_.readFile(kUpdateBundle + "/Contents/MacOS/Lantrove"), "new tool");

    // The updater starts from the unpacked bundle, its agreement accepted before.
    mac::Bundle::setMainBundlePath(kUpdateBundle);
    resetProcessState();
    // Stored after the reset and before start(), which compares it with the bundle's hash to pass
    // over the prompt.
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
    UpdaterLog log;
    mac::Journal::clear();
    // Declared before the flow and so destroyed after it, because the end callback writes to it by
    // reference.
    bool ended = false;
    // The binding callback is left empty; the flow runs without a listener for its bindings.
    auto flow = UpdaterFlow::create({}, [&] { ended = true; });
    flow->start();
    ASSERT_TRUE(updatetest::serveUntil([&] { return ended; }));

    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(root_.readFile(kCachedWindowsProgram), "windows program");
    // The installed password is still there although the package carried settings of its own,
    // which shows a merge.
    EXPECT_NE(root_.readFile(kInstalledSettings).find("AdminPassword=\"installed-admin\""), std::string::npos);
    EXPECT_EQ(root_.readFile(kLegalNotices + "/vd52.license.notice.pdf"), "notice");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    // The log line ties the new tool to a copy of the whole unpacked bundle over the product's
    // bundle.
    EXPECT_TRUE(log.contains("Copied file from " + kUpdateBundle + " to " + kProductBundle));
}

} // namespace
} // namespace updatertest
