// The error-details sheet headless: its bindings when it opens and when the loader has answered, the
// copied text (one line per visible row, final once loaded), Cancel (at once, even while the loader sits
// in a router call), and a loader that cannot reach any router.

#include "app/SetupPageTestSupport.h"

#include "app/details/DetailsSheet.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "mac/Bundle.h"
#include "mac/Pasteboard.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/Versioning.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <fstream>
#include <sstream>

namespace {

using apptest::SetupPageTest;

// A loader that answers what the test gives it, once the test lets it (until then it sits as in a
// router call that holds the call lock); it stops when told to.
class HeldDetailsLoader : public LoadDetailsThread {
public:
    // The flag is shared with the fixture, so it stays valid whichever of the two is destroyed
    // first. It is not reset by the loader: once true, later loaders holding the same flag pass
    // straight through.
    explicit HeldDetailsLoader(std::shared_ptr<std::atomic<bool>> release) : release_(std::move(release)) {}
    // Set on the loader's thread and read on the test's, hence atomic.
    std::atomic<bool> stoppedByTerm{false};
    std::atomic<bool> finished{false};

protected:
    // Looks every 5 ms whether it has been released or told to stop. Nothing notifies wake_, so
    // the timeout is what ends a wait, and a release or stop is noticed up to about 5 ms late.
    void run() override {
        while (!release_->load() && !isTERM()) {
            std::unique_lock<std::mutex> hold(waitLock_);
            wake_.wait_for(hold, std::chrono::milliseconds(5));
        }
        // Asked again after the loop, so a stop wins even when the release came at the same time.
        // Returning here means that no value is kept for a sheet that is closing.
        if (isTERM()) {
            stoppedByTerm = true;
            return;
        }
        // Only three of the details are kept. The others stay unset on purpose, so the tests can
        // see how the sheet shows what a loader did not find.
        keep(&Details::modelDescription, "Rq230 wireless router");
        keep(&Details::firmwareVersion, "2.1.7");
        keep(&Details::lanIPAddress, "192.168.0.1");
        finished = true;
    }

private:
    std::shared_ptr<std::atomic<bool>> release_;
    std::mutex waitLock_;
    std::condition_variable wake_;
};

class DetailsSheetTest : public SetupPageTest {
protected:
    DetailsSheetTest() {
        ZinqInitialize();
        // The built English copy of the sheet in the set-up bundle's resources.
        std::ifstream in(std::filesystem::path(RS_BINARY_DIR) / "resources/lcid/1033/ErrorDetails.zinq");
        // A file that cannot be opened leaves this text empty, and an empty sheet is then written.
        // If every test here fails to open its sheet, look first at whether the resources were
        // built.
        std::stringstream markup;
        markup << in.rdbuf();
        root_.writeFile(mac::Bundle::main()->bundlePath() + "/Contents/Resources/lcid/1033/ErrorDetails.zinq",
                        markup.str());
        // And its string table, which says what the sheet does not know.
        std::ifstream table(std::filesystem::path(RS_BINARY_DIR) / "resources/lcid/1033/resource_strings.dyv");
        std::stringstream strings;
        strings << table.rdbuf();
        root_.writeFile(mac::Bundle::main()->bundlePath() + "/Contents/Resources/lcid/1033/resource_strings.dyv",
                        strings.str());
        root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<Settings ModelName=\"Rq230\" SerialNumber=\"TVK10A1234AB12C\"></Settings>\n");
        // Drops settings read earlier, so that the next reader sees the model and serial number
        // just written.
        HSSettings::resetSharedSettings();
        page = addPage(kFailurePageStateIdentifier, "FailurePage");
        // Called when a sheet opens, in place of the sheet's own loader. It keeps the newest
        // loader in the fixture so that a test can watch it, and all loaders share one release
        // flag.
        DetailsSheet::setLoaderFactory([this] {
            loader = std::make_shared<HeldDetailsLoader>(releaseLoader);
            return loader;
        });
    }
    ~DetailsSheetTest() override {
        // A loader still waiting is let go first. The factory has to be cleared too, because it
        // captures this fixture and would otherwise be called after its end.
        releaseLoader->store(true);
        DetailsSheet::setLoaderFactory({});
        HSSettings::resetSharedSettings();
    }

    // Needs an open sheet: after Cancel sheet() is null, so neither this nor element() may be used
    // then.
    std::optional<std::string> sheetBinding(const std::string& name) {
        return sheet->sheet()->rootElement()->valueForBinding(name);
    }
    std::shared_ptr<ZinqElement> element(const std::string& id) {
        return sheet->sheet()->rootElement()->findElementWithId(id);
    }
    // A pasteboard without text reads as an empty string.
    static std::string pasteboard() {
        return mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString).value_or(std::string());
    }

    std::shared_ptr<SetupWizardState> page;
    std::shared_ptr<DetailsSheet> sheet;
    std::shared_ptr<HeldDetailsLoader> loader;
    // Starts as false, so every test begins with a loader that is held.
    std::shared_ptr<std::atomic<bool>> releaseLoader = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(DetailsSheetTest, opensWithWhatIsKnownAndFillsInTheRoutersAnswers) {
    sheet = DetailsSheet::showDetailsSheetForState(page, {}, std::string("2010"), std::string("The router failed."));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(loader);
    EXPECT_TRUE(sheet->loading());
    // The arguments, the settings, the system and the bundle supply their values at once. The
    // router's rows are empty while loading and not yet unknown, since the answer may still come.
    const std::pair<const char*, std::string> opened[] = {
        {"LoadingErrorDetails", "true"},
        {"ErrorCode", "2010"},
        {"ErrorDescription", "The router failed."},
        {"ModelName", "Rq230"},
        {"SerialNumber", "TVK10A1234AB12C"},
        {"OperatingSystem", "Mac OS X " + Versioning::macOSVersion()},
        {"Version", Versioning::versionForCurrentBundle()},
        {"ModelDescription", ""},
        {"FirmwareVersion", ""},
        {"EncapsulationType", ""},
        {"WANIPAddress", ""},
        {"LANIPAddress", ""},
        {"ComputerIPAddress", ""},
    };
    for (const auto& [name, value] : opened)
        EXPECT_EQ(sheetBinding(name), value) << name;

    releaseLoader->store(true);
    // The loader notices the release only at its next look, so the end of loading has to be waited
    // for, with the main loop pumped meanwhile.
    ASSERT_TRUE(pumpUntil([this] { return !sheet->loading(); }));
    const std::pair<const char*, const char*> loaded[] = {
        {"LoadingErrorDetails", "false"},
        {"ModelDescription", "Rq230 wireless router"},
        {"FirmwareVersion", "2.1.7"},
        {"LANIPAddress", "192.168.0.1"},
        // What the loader did not find is unknown, not an empty row.
        {"EncapsulationType", "unknown"},
        {"WANIPAddress", "unknown"},
        {"ComputerIPAddress", "unknown"},
    };
    for (const auto& [name, value] : loaded)
        EXPECT_EQ(sheetBinding(name), value) << name;
}

TEST_F(DetailsSheetTest, theCopiedTextIsFinalOnceLoaded) {
    sheet = DetailsSheet::showDetailsSheetForState(page, {}, std::string("2010"), std::string("The router failed."));
    ASSERT_TRUE(sheet);
    // Copying while the loader is held is allowed, but that text is provisional: the copy after
    // loading contains the firmware version that this one lacks.
    sheet->controlHit(element("CopyDetails"));
    const std::string early = pasteboard();
    EXPECT_NE(early.find("2010"), std::string::npos);
    // The model line ends in a blank here, because the description that follows the name is still
    // empty.
    EXPECT_NE(early.find("Rq230 \n"), std::string::npos) << early;
    EXPECT_EQ(early.find("2.1.7"), std::string::npos);
    // Rows whose value is still empty count as well: a visible row gives its line whether or not
    // it has a value.
    EXPECT_EQ(std::count(early.begin(), early.end(), '\n'), 12);

    releaseLoader->store(true);
    ASSERT_TRUE(pumpUntil([this] { return !sheet->loading(); }));
    // The first copy after loading fixes the text for this sheet.
    sheet->controlHit(element("CopyDetails"));
    const std::string loaded = pasteboard();
    EXPECT_NE(loaded.find("2.1.7"), std::string::npos) << loaded;
    // Later copies put the same text on the pasteboard, whatever the sheet shows by then.
    sheet->sheet()->rootElement()->setValueForBinding(std::string("changed"), "FirmwareVersion");
    // Overwrites the pasteboard, so that the comparison below proves a new copy was made and not
    // that the old one was left lying there.
    mac::Pasteboard::general().setString("something else", mac::kPasteboardTypeString);
    sheet->controlHit(element("CopyDetails"));
    EXPECT_EQ(pasteboard(), loaded);
}

// The loader stays held for the whole test. Once loaded, the first copy would fix the text, and
// hiding rows afterwards could no longer change the number of lines.
TEST_F(DetailsSheetTest, hiddenOrCollapsedRowsAddNoLine) {
    sheet = DetailsSheet::showDetailsSheetForState(page, {});
    ASSERT_TRUE(sheet);
    struct Case {
        const char* row;
        const char* property;
    };
    // The two ways a row can drop out work in opposite directions: Collapsed has to become true,
    // Visible has to become false.
    const Case cases[] = {{"WANIPAddressRow", "Collapsed"}, {"SerialNumberRow", "Visible"}};
    const std::string before = [&] {
        sheet->copyDetailsToClipBoard();
        return pasteboard();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto row = element(c.row);
        ASSERT_TRUE(row);
        // Checked before the change too, so that the missing string afterwards can only come from
        // the property.
        ASSERT_TRUE(DetailsSheet::pullStringFromElement(row));
        row->setProperty(std::string(c.property) == "Collapsed" ? "true" : "false", c.property);
        EXPECT_FALSE(DetailsSheet::pullStringFromElement(row));
    }
    sheet->copyDetailsToClipBoard();
    const std::string after = pasteboard();
    // One line fewer for each of the two rows, since both are still out of sight at this second
    // copy.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n') - 2);
}

TEST_F(DetailsSheetTest, cancelClosesAtOnceWhileTheLoaderIsStillAskingTheRouter) {
    struct Case {
        const char* name;
        bool withCallback;
    };
    const Case cases[] = {{"no callback", false}, {"callback", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int called = 0;
        DetailsSheet::Callback callback;
        if (c.withCallback)
            callback = [&called](const std::shared_ptr<ZinqElement>& button) {
                ++called;
                EXPECT_EQ(button->elementId(), "Cancel");
            };
        sheet = DetailsSheet::showDetailsSheetForState(page, callback);
        ASSERT_TRUE(sheet);
        // The loader is reset at the end of each pass, so this waits for the new sheet's loader
        // and cannot be satisfied by the previous one.
        ASSERT_TRUE(pumpUntil([this] { return loader != nullptr; }));
        // A second owner keeps the loader alive after the sheet is closed, so its flag can still
        // be read.
        auto heldLoader = loader;
        std::weak_ptr<DetailsSheet> weak = sheet;
        auto cancel = element("Cancel");
        ASSERT_TRUE(cancel);
        sheet->controlHit(cancel);
        // Checked without pumping the main loop: the callback has run by the time controlHit
        // returns, although the loader is still held.
        EXPECT_EQ(called, c.withCallback ? 1 : 0);
        EXPECT_FALSE(sheet->sheet());
        EXPECT_FALSE(DetailsSheet::openSheet());
        // The loader is told to stop; nothing of it reaches the closed sheet.
        ASSERT_TRUE(pumpUntil([&heldLoader] { return heldLoader->stoppedByTerm.load(); }));
        sheet.reset();
        // Work already queued on the main loop may still hold the sheet, so it is run before
        // asking whether the sheet is gone. If the weak pointer were still alive, something would
        // be keeping a closed sheet.
        mac::MainLoop::main().drain();
        EXPECT_TRUE(weak.expired());
        loader.reset();
    }
}

TEST_F(DetailsSheetTest, aRouterOutOfReachLeavesItsFieldsUnknown) {
    // An empty factory brings back the sheet's own loader, and this test sets up no router for it
    // to reach.
    DetailsSheet::setLoaderFactory({});
    sheet = DetailsSheet::showDetailsSheetForState(page, {});
    ASSERT_TRUE(sheet);
    // Failing to reach a router must end the loading as well, or the sheet would stay in its
    // loading state.
    ASSERT_TRUE(pumpUntil([this] { return !sheet->loading(); }));
    EXPECT_EQ(sheetBinding("LoadingErrorDetails"), "false");
    for (const char* name : {"ModelDescription", "FirmwareVersion", "EncapsulationType", "WANIPAddress"})
        EXPECT_EQ(sheetBinding(name), "unknown") << name;
}

// A set-up key whose settings name no serial number (or an empty one) and no model: those rows say so.
TEST_F(DetailsSheetTest, aKeyWithoutSerialNumberOrModelShowsThemUnknown) {
    // A missing attribute and an empty one have to look the same to the user.
    for (const char* settings : {"<Settings></Settings>", "<Settings ModelName=\"\" SerialNumber=\"\"></Settings>"}) {
        SCOPED_TRACE(settings);
        root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + settings + "\n");
        // The settings are shared and kept once read, so without this the second pass would still
        // see the first pass's file.
        HSSettings::resetSharedSettings();
        sheet = DetailsSheet::showDetailsSheetForState(page, {});
        ASSERT_TRUE(sheet);
        // The loader is still held here, so unknown is shown from the moment the sheet opens and
        // not only after loading.
        EXPECT_EQ(sheetBinding("SerialNumber"), "unknown");
        EXPECT_EQ(sheetBinding("ModelName"), "unknown");
        sheet->controlHit(element("Cancel"));
        sheet.reset();
        loader.reset();
        mac::MainLoop::main().drain();
    }
}

TEST_F(DetailsSheetTest, theShowErrorDetailsControlOpensTheSheetWithTheRecordedError) {
    enter(page);
    page->setVazavevAduroroErrorCode(2001);
    // Made without a host, since the page looks at the control's id and needs no sheet around it.
    auto control = ZinqParser::parserWithHost(nullptr)->createElement("HyperLink");
    control->setProperty("ShowErrorDetails", "Id");
    EXPECT_TRUE(page->handleControlHit(control));
    // The page opens the sheet itself, so the test has to fetch it from the class.
    sheet = DetailsSheet::openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheetBinding("ErrorCode"), "2001");
    EXPECT_EQ(sheetBinding("ErrorDescription"), "The router did not accept the administrator password.");
    // Closes the sheet so that openSheet does not hand it to a later test.
    sheet->controlHit(element("Cancel"));
}

// Whatever code a run ends with, the sheet describes it: every code of the set-up's error table but 0 has a
// text, in English as in every language the tables hold (their ids are English's).
TEST_F(DetailsSheetTest, everyCodeARunCanEndWithIsDescribed) {
    // The table is expanded to its code column alone, so a code added there is tested here without
    // any change.
    const int codes[] = {
#define SETUP_ERROR(name, code, text, stringID, resultCode) code,
#include "services/VazavevAduroroErrorCodes.def"
#undef SETUP_ERROR
    };
    enter(page);
    // Released before the first sheet opens, so no loader in the loop waits.
    releaseLoader->store(true);
    auto control = ZinqParser::parserWithHost(nullptr)->createElement("HyperLink");
    control->setProperty("ShowErrorDetails", "Id");
    for (const int code : codes) {
        // Code 0 means no error and has no text to show.
        if (code == kVAErrorNone)
            continue;
        SCOPED_TRACE(code);
        page->setVazavevAduroroErrorCode(code);
        EXPECT_TRUE(page->handleControlHit(control));
        sheet = DetailsSheet::openSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheetBinding("ErrorCode"), std::to_string(code));
        // A missing binding is turned into an empty text, so both fail in the same way.
        EXPECT_NE(sheetBinding("ErrorDescription").value_or(""), "");
        sheet->controlHit(element("Cancel"));
        // The next pass fetches its sheet through openSheet, so the closed one must be gone first
        // or its texts could be read in place of the new ones.
        ASSERT_TRUE(pumpUntil([] { return DetailsSheet::openSheet() == nullptr; }));
    }
}

} // namespace
