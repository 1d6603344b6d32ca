/*
 * Installs a GtkApplicationPeer on the shared mac::Application under Xvfb and checks the GTK
 * widgets that result. Each test sets up the mac-side model (an alert's contents, a main menu, the
 * hidden state) and then reads the widgets, answering alerts and choosing menu items with
 * simulated clicks or responses. Results that arrive through GTK's main loop are awaited with
 * iterateUntil. The application is one shared object, so the fixture resets it before and after
 * each test.
 */
#include "macgtk/GtkApplicationPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "macgtk/AlertWatch.h"

namespace macgtk {
namespace {

using test::iterateUntil;

class GtkApplicationPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_FAIL returns from SetUp, so the test body is skipped and peer_ stays null;
        // TearDown still runs and copes with that.
        if (!test::XvfbDisplay::ensure())
            GTEST_FAIL() << test::XvfbDisplay::why();
        mac::Application::shared().reset();
        peer_ = std::make_unique<GtkApplicationPeer>();
        mac::Application::shared().setPeer(peer_.get());
    }
    void TearDown() override {
        // The application was given a raw pointer, so it is reset while the peer is still alive;
        // the other order would leave it pointing at a destroyed peer.
        mac::Application::shared().reset();
        peer_.reset();
    }
    // Runs the alert; while it is up, `onScreen` sees its dialog.
    int runAlert(const mac::AlertContent& alert, std::function<void(GtkWidget*)> onScreen) {
        // The answer has to be arranged first, because runModalAlert does not return until the
        // alert has been answered.
        test::answerNextAlert(*peer_, std::move(onScreen));
        return mac::Application::shared().runModalAlert(alert);
    }

    std::unique_ptr<GtkApplicationPeer> peer_;
};

TEST_F(GtkApplicationPeerTest, AnAlertShowsItsTextsAndAnswersTheButtonClicked) {
    const struct {
        const char* name;
        mac::AlertContent alert;
        // Zero-based index into the alert's buttons: 1 in the first case clicks "More", and the
        // expected answer is kAlertFirstButton + 1.
        int click;
        GtkTextDirection direction;
    } cases[] = {
        {"alert-english",
         {"Tarvolk Setup", "This system is not supported.", "Setup needs a newer system.", "", {"Quit", "More"}, false},
         1,
         GTK_TEXT_DIR_LTR},
        {"alert-hebrew-rtl",
         {"Tarvolk", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "", "", {"\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"}, true},
         0,
         GTK_TEXT_DIR_RTL},
        {"alert-accessory-text",
         {"", "", "", "An AirPort update is needed first.", {"OK"}, false},
         0,
         GTK_TEXT_DIR_LTR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string texts;
        std::string title;
        GtkTextDirection direction = GTK_TEXT_DIR_NONE;
        const int answer = runAlert(c.alert, [&](GtkWidget* dialog) {
            test::collectLabelTexts(dialog, texts);
            title = gtk_window_get_title(GTK_WINDOW(dialog));
            direction = gtk_widget_get_direction(dialog);
            test::keepWindowScreenshot(dialog, c.name);
            // The dialog's response ids are the mac answer codes themselves, so the button can be
            // looked up by the answer it should give.
            GtkWidget* button =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), mac::kAlertFirstButton + c.click);
            test::clickAt(button, gtk_widget_get_allocated_width(button) / 2,
                          gtk_widget_get_allocated_height(button) / 2);
        });
        EXPECT_EQ(answer, mac::kAlertFirstButton + c.click);
        EXPECT_EQ(title, c.alert.windowTitle);
        EXPECT_EQ(direction, c.direction);
        // Empty strings pass trivially, since find("") returns 0; each case therefore checks just
        // the texts it fills in.
        for (const std::string& text : {c.alert.title, c.alert.message, c.alert.accessoryText})
            EXPECT_NE(texts.find(text), std::string::npos) << text;
        for (const std::string& button : c.alert.buttons)
            EXPECT_NE(texts.find(button), std::string::npos) << button;
        EXPECT_EQ(peer_->alertDialog(), nullptr);
    }
}

TEST_F(GtkApplicationPeerTest, AnAlertClosedWithoutAButtonAnswersItsLastButton) {
    mac::AlertContent alert{"Tarvolk", "Quit?", "", "", {"Quit", "Cancel"}, false};
    // GTK sends this response when a dialog's window is closed. With two buttons the last has
    // index 1, so the answer matches that of "Cancel".
    const int answer =
        runAlert(alert, [](GtkWidget* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT); });
    EXPECT_EQ(answer, mac::kAlertFirstButton + 1);
}

TEST_F(GtkApplicationPeerTest, TheMainMenuShowsItsLocalizedTitlesAndRunsTheItemClicked) {
    int quits = 0;
    auto appMenu = std::make_shared<mac::Menu>("Tarvolk Einrichtung");
    // The literal is split because a hex escape takes in every hex digit after it: the "b" would
    // otherwise become part of \x9C.
    appMenu->addItem(std::make_shared<mac::MenuItem>("\xC3\x9C"
                                                     "ber Tarvolk Einrichtung"));
    appMenu->addItem(mac::MenuItem::separatorItem());
    appMenu->addItem(std::make_shared<mac::MenuItem>("Tarvolk Einrichtung beenden", [&](mac::MenuItem&) { ++quits; }));
    // The item's own title is empty, so the label expected in the bar below can come only from its
    // submenu's title.
    auto appItem = std::make_shared<mac::MenuItem>("");
    appItem->setSubmenu(appMenu);
    auto editItem = std::make_shared<mac::MenuItem>("Bearbeiten");
    editItem->setSubmenu(std::make_shared<mac::Menu>("Bearbeiten"));
    auto mainMenu = std::make_shared<mac::Menu>();
    mainMenu->addItem(appItem);
    mainMenu->addItem(editItem);
    mac::Application::shared().setMainMenu(mainMenu);

    GList* bar = gtk_container_get_children(GTK_CONTAINER(peer_->menuBar()));
    ASSERT_EQ(g_list_length(bar), 2u);
    auto* appWidget = GTK_MENU_ITEM(g_list_nth_data(bar, 0));
    EXPECT_STREQ(gtk_menu_item_get_label(appWidget), "Tarvolk Einrichtung");
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_nth_data(bar, 1))), "Bearbeiten");
    g_list_free(bar);

    // A title changed by the shell (its language) shows at once.
    appMenu->setTitle("Tarvolk Setup");
    mac::Application::shared().mainMenuChanged();
    // The children are fetched again because the update may replace the bar's widgets, which would
    // leave the earlier pointer stale. Freeing the list frees its nodes, not the widgets.
    bar = gtk_container_get_children(GTK_CONTAINER(peer_->menuBar()));
    appWidget = GTK_MENU_ITEM(g_list_nth_data(bar, 0));
    g_list_free(bar);
    EXPECT_STREQ(gtk_menu_item_get_label(appWidget), "Tarvolk Setup");

    ASSERT_TRUE(iterateUntil([&] { return test::isShownWithSize(GTK_WIDGET(appWidget)); }));
    GtkWidget* top = GTK_WIDGET(appWidget);
    test::clickAt(top, 10, gtk_widget_get_allocated_height(top) / 2);
    GtkWidget* submenu = gtk_menu_item_get_submenu(appWidget);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(submenu); }));
    GList* items = gtk_container_get_children(GTK_CONTAINER(submenu));
    ASSERT_EQ(g_list_length(items), 3u);
    // Index 2 is the quit item: the separator counts as a child too, after the first item at 0.
    GtkWidget* quit = GTK_WIDGET(g_list_nth_data(items, 2));
    g_list_free(items);
    ASSERT_TRUE(iterateUntil([&] { return test::isShownWithSize(quit); }));
    test::keepWindowScreenshot(gtk_widget_get_toplevel(submenu), "main-menu-open");
    test::clickAt(quit, 10, gtk_widget_get_allocated_height(quit) / 2);
    ASSERT_TRUE(iterateUntil([&] { return quits > 0; }));
    EXPECT_EQ(quits, 1);
}

TEST_F(GtkApplicationPeerTest, HidingTakesEveryWindowOffTheScreenAndUnhidingBringsThemBack) {
    mac::Application::shared().setMainMenu(std::make_shared<mac::Menu>());
    // Created directly with GTK, without the mac classes, so hiding has to reach windows the
    // application did not make itself.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(other);
    mac::Application::shared().hide();
    // Checked without running the main loop: hide() and unhide() must have taken effect by the
    // time they return.
    EXPECT_FALSE(gtk_widget_get_visible(other));
    EXPECT_FALSE(gtk_widget_get_visible(peer_->menuWindow()));
    mac::Application::shared().unhide();
    EXPECT_TRUE(gtk_widget_get_visible(other));
    EXPECT_TRUE(gtk_widget_get_visible(peer_->menuWindow()));
    gtk_widget_destroy(other);
}

} // namespace
} // namespace macgtk
