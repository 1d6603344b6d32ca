// The entry on a display: a refused system's alert is journalled and shown in a window until the user
// answers it.

#include "appshell/AppTestSupport.h"

#include "app/delegate/HSApplicationMain.h"
#include "guirobot/XTestInput.h"
#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "macgtk/AlertWatch.h"
#include "macgtk/GtkDisplaySession.h"
#include "setup/worker/StartupChecks.h"

namespace {

// One refused start: `name` becomes both the test's suffix and part of its screenshot's name, so
// it must be unique and keep to letters, digits and underscores.
struct ScreenRefusalCase {
    const char* name;
    const char* osVersion;
    const char* language;
};

class HSApplicationMainScreenTest : public apptest::AppTest, public ::testing::WithParamInterface<ScreenRefusalCase> {
protected:
    HSApplicationMainScreenTest() : AppTest(refusingWorld()) {}

    // Static because the constructor passes its result to the base class, before this object's own
    // members exist; GetParam() is static too, so it already works there.
    static mac::Value refusingWorld() {
        mac::Value w = apptest::worldWith([](mac::Value& host) {
            host.set("OSVersion", GetParam().osVersion);
            host.set("Languages", mac::Value::array({GetParam().language}));
        });
        // Tools already in the world are kept and the groups tool is added to them; an empty
        // dictionary is the start only when there are none.
        mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
        tools.set(kGroupsToolPath, "sim/groups/sim-groups");
        w.set("Tools", tools);
        return w;
    }
    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        display_ = std::make_unique<macgtk::GtkDisplaySession>();
        ASSERT_TRUE(display_->attached());
    }
    void TearDown() override { display_.reset(); }

    std::unique_ptr<macgtk::GtkDisplaySession> display_;
};

TEST_P(HSApplicationMainScreenTest, theRefusalsAlertIsShownUntilItsButtonIsClicked) {
    std::string texts;
    std::string windowTitle;
    GtkTextDirection direction = GTK_TEXT_DIR_NONE;
    bool shown = false;
    // Set up before HSApplicationMain, because the alert comes and goes inside that call. The
    // title, texts and direction are copied out here, while the dialog still exists.
    macgtk::test::answerNextAlert(*display_->applicationPeer(), [&](GtkWidget* dialog) {
        shown = true;
        macgtk::test::collectLabelTexts(dialog, texts);
        windowTitle = gtk_window_get_title(GTK_WINDOW(dialog));
        direction = gtk_widget_get_direction(dialog);
        macgtk::test::keepWindowScreenshot(dialog, std::string("setup-refusal-") + GetParam().name);
        // Found by its response, not its label, so the same lookup serves all three languages.
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), mac::kAlertFirstButton);
        macgtk::test::clickAt(button, gtk_widget_get_allocated_width(button) / 2,
                              gtk_widget_get_allocated_height(button) / 2);
    });
    EXPECT_EQ(HSApplicationMain({"/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup"}, nullptr, nullptr), 0);
    EXPECT_TRUE(shown);
    // The log is searched for the same English words in the German and Hebrew cases too.
    EXPECT_NE(root_.readFile(mac::SystemLog::logFileMacPath()).find("OS Not Supported!"), std::string::npos);
    const auto alerts = mac::Journal::entries("AlertPanel");
    // An assertion, since front() on an empty list would be undefined.
    ASSERT_EQ(alerts.size(), 1u);
    const mac::Value& alert = alerts.front();
    EXPECT_EQ(windowTitle, alert["WindowTitle"].asString());
    for (const char* key : {"Title", "Message", "Button"}) {
        SCOPED_TRACE(key);
        // An empty text must stop the test here: find("") succeeds at position 0, so the next
        // check would pass without showing anything.
        ASSERT_FALSE(alert[key].asString().empty());
        EXPECT_NE(texts.find(alert[key].asString()), std::string::npos) << texts;
    }
    // The starting value GTK_TEXT_DIR_NONE matches neither side, so a dialog that never appeared
    // fails here as well.
    EXPECT_EQ(direction, alert["RightToLeft"].asBool() ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    EXPECT_EQ(display_->applicationPeer()->alertDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Refusals, HSApplicationMainScreenTest,
                         ::testing::Values(ScreenRefusalCase{"leopard_english", "10.5.8", "en"},
                                           ScreenRefusalCase{"leopard_german", "10.5.8", "de"},
                                           ScreenRefusalCase{"leopard_hebrew", "10.5.8", "he"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
