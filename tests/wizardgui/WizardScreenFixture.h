/*
 * Shared fixture for tests that run a wizard on a real X display and look at the painted result.
 * SetUp writes the markup files, installs the backend and main loop, and creates the controller,
 * but shows nothing; start() then queues the loading of the wizard and waits for its first frame.
 * ScreenDelegate supplies the controller with resources, button values and three linked pages.
 * Each window the controller shows gets a peer, whose canvas and frame count the helpers use to
 * wait, to convert coordinates and to read pixels, so those helpers need a successful start()
 * first.
 */
#pragma once
// A test wizard on the private display: a platform root with the wizard's markup among the bundle's resources
// (an English and a French content file), the GTK backend, the toolkit started, the main loop driven by GLib,
// and a controller whose every new window is put on screen through a GTK peer. Screenshots go to
// gui-screenshots/ in the build tree.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "guirobot/XvfbDisplay.h"
#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/View.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "support/PanePage.h"
#include "support/TempRoot.h"
#include "wizard/WizardHostTestSupport.h"
#include "wizard/controller/WizardController.h"
#include "wizard/state/WizardState.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/element/ZinqElement.h"

namespace wizardscreen {

using macgtk::test::iterateUntil;
using macgtk::test::XvfbDisplay;
using ScreenRgb = std::array<int, 3>;

// The French content: the same panes and buttons, the first pane in another colour.
inline std::string frenchContent() {
    // Both markers must occur in the shared markup: find() gives npos for a missing one, and
    // replace() then throws std::out_of_range. The lengths 7 and 10 are those of "#d0e0ff" and
    // "First page".
    std::string content = wizardtest::kWizardContentMarkup;
    content.replace(content.find("#d0e0ff"), 7, "#ffd0f0");
    content.replace(content.find("First page"), 10, "Premiere page");
    return content;
}

inline std::string contentWithLanguages(std::string content) {
    // A replaced length of 0 makes this an insertion, so the row becomes the last child of the
    // wizard and the closing tag stays.
    content.replace(content.find("</TeskWizard>"), 0, R"(<Button Id="LanguageRow"><DropDown Id="Language"/></Button>)");
    return content;
}

// The loader and the bindings are single shared objects handed out on every call, so a test that
// changes them through delegate_ changes what the controller holds.
class ScreenDelegate : public wizard::WizardDelegate {
public:
    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override { return loader; }
    // Both buttons shown and enabled, as pages would set them.
    std::shared_ptr<wizard::Bindings> bindings() override { return buttonBindings; }
    std::optional<std::string> zinqFrameFile() override { return loader->urlForResource("TeskWizardFrame", "zinq"); }
    // The content files lie only under lcid/<n>, so SetUp sets the loader's LCID before it creates
    // the controller.
    std::optional<std::string> zinqContentFile() override { return loader->urlForResource("Content", "zinq"); }
    // The Id of the DropDown that contentWithLanguages() inserts; the two must stay equal.
    std::optional<std::string> languageDropdownIdentifier() override { return std::string("Language"); }
    std::optional<mac::ObjectModel> reversibleObjectModel() override { return wizardtest::sessionModel(); }
    std::optional<mac::ObjectModel> persistentObjectModel() override { return wizardtest::sessionModel(); }
    std::optional<std::string> reversibleObjectEntityName() override { return std::string("Reversible"); }
    std::optional<std::string> persistentObjectEntityName() override { return std::string("Persistent"); }
    std::optional<StateMap> registeredStates() override {
        using testsupport::PanePage;
        // Each page gives its identifier, its pane's Id and the identifier of the page after it;
        // the third has none. Every call builds new pages.
        return StateMap{{"First", std::make_shared<PanePage>("First", "PaneOne", "Second")},
                        {"Second", std::make_shared<PanePage>("Second", "PaneTwo", "Third")},
                        {"Third", std::make_shared<PanePage>("Third", "PaneThree", std::nullopt)}};
    }
    std::optional<std::string> initialStateIdentifier() override { return std::string("First"); }

    std::shared_ptr<wizard::ResourceLoader> loader = std::make_shared<wizard::ResourceLoader>();
    std::shared_ptr<wizard::Bindings> buttonBindings = [] {
        auto made = std::make_shared<wizard::Bindings>();
        made->setValuesForBindings({{"nextbutton_visible", "true"},
                                    {"backbutton_visible", "true"},
                                    {"nextbutton_disabled", "false"},
                                    {"backbutton_disabled", "false"}});
        return made;
    }();
};

class WizardScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_FAIL leaves SetUp here, with root_ still null, and GoogleTest still calls
        // TearDown. A derived fixture that wants another display size asks for it before calling
        // this SetUp.
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        root_ = std::make_unique<testsupport::TempRoot>();
        const std::string resources = mac::Bundle::main()->resourcePath();
        // Clears the language folders first, so that only 1033 and 1036, written below, are there.
        std::filesystem::remove_all(root_->host(resources + "/lcid"));
        root_->writeFile(resources + "/TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
        root_->writeFile(resources + "/lcid/1033/Content.zinq", contentWithLanguages(wizardtest::kWizardContentMarkup));
        root_->writeFile(resources + "/lcid/1036/Content.zinq", contentWithLanguages(frenchContent()));
        root_->writeFile(
            resources + "/Sheet.zinq",
            R"(<TeskDialog><Text Id="Message" Text="Leave the set-up?" FontSize="16"/>)"
            R"(<Button Id="No" KnownButton="Cancel" MinWidth="80" MinHeight="24" BackgroundColor="#404040"/>)"
            R"(</TeskDialog>)");
        mac::MainLoop::setMainThread();
        // The loop and the current backend are reached through static calls and outlive one test,
        // so they are reset both here and in TearDown.
        mac::MainLoop::main().reset();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        ZinqInitialize();
        driver_ = std::make_unique<macgtk::GLibLoopDriver>(mac::MainLoop::main());
        delegate_ = std::make_shared<ScreenDelegate>();
        delegate_->loader->setLcid(1033);
        controller_ = wizard::WizardController::createWithDelegate(delegate_);
        // Runs for every window shown, not only the first, so peer_ is always the latest window's.
        controller_->setWindowShownObserver([this](wizard::TeskWizard& shown) {
            // The previous window's peer goes after the current event: its canvas may be drawing.
            if (peer_)
                retired_.push_back(std::move(peer_));
            peer_ = std::make_unique<macgtk::GtkWindowPeer>(shown.window());
            peer_->show();
            ++windowsShown_;
        });
    }
    void TearDown() override {
        // Peers go first, as they were made on the controller's windows, and the markup's root
        // goes last.
        peer_.reset();
        retired_.clear();
        controller_.reset();
        driver_.reset();
        // A null root_ means SetUp stopped at the display, before ZinqInitialize(), so there is
        // nothing to terminate.
        if (root_)
            ZinqTerminate();
        mac::Backend::setCurrent(nullptr);
        mac::MainLoop::main().reset();
        root_.reset();
    }

    // Runs fn as an event of the main loop and waits for the window to be painted after it.
    bool eventThenPaint(const std::function<void()>& fn) {
        const int before = peer_ ? peer_->frames() : 0;
        // Kept only to compare addresses. The observer moves a replaced peer to retired_ instead
        // of destroying it, so a new peer cannot reuse the address and be taken for the old one.
        macgtk::GtkWindowPeer* peer = peer_.get();
        mac::MainLoop::main().perform(fn, false);
        // Either a new peer or a higher frame count ends the wait: with 5 frames before, the sixth
        // does.
        return iterateUntil([&] { return peer_ && (peer_.get() != peer || peer_->frames() > before); });
    }
    bool start() {
        mac::MainLoop::main().perform([this] { controller_->loadMainWizardUI(); }, false);
        return iterateUntil([&] { return peer_ && peer_->frames() > 0; });
    }
    std::shared_ptr<ZinqElement> element(const std::string& elementId) const {
        return controller_->teskWizard()->findElementWithId(elementId);
    }
    GtkWidget* canvas() const { return peer_->canvas(); }
    // The middle of an element's view in GTK coordinates of the canvas (rows grow downwards).
    std::pair<int, int> middleOf(const std::shared_ptr<ZinqElement>& shown) const {
        const mac::Rect frame = shown->view()->frameInWindow();
        const int height = gtk_widget_get_allocated_height(canvas());
        // View coordinates have their rows growing upwards, so y is flipped: on a canvas 500 high,
        // a view with minY 20 and height 24 has its middle at 500 - 32 = 468.
        return {static_cast<int>(frame.minX() + frame.size.width / 2),
                height - static_cast<int>(frame.minY() + frame.size.height / 2)};
    }
    // Reads from the root window, so it gets what the display really shows at that place, and adds
    // the canvas's origin to the area's. The caller owns the returned picture and must unref it;
    // it may be null.
    GdkPixbuf* grab(const GdkRectangle& area) const {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(canvas()), &originX, &originY);
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + area.x, originY + area.y, area.width,
                                          area.height);
    }
    ScreenRgb pixel(std::pair<int, int> at) const {
        GdkPixbuf* shot = grab(GdkRectangle{at.first, at.second, 1, 1});
        // No channel of a real pixel is -1, so a failed grab cannot match an expected colour.
        if (!shot)
            return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        // Copied before the unref, which frees the pixels p points to.
        const ScreenRgb rgb{p[0], p[1], p[2]};
        g_object_unref(shot);
        return rgb;
    }
    void screenshot(const char* name) const {
        GdkPixbuf* shot = grab(
            GdkRectangle{0, 0, gtk_widget_get_allocated_width(canvas()), gtk_widget_get_allocated_height(canvas())});
        // A fatal assertion returns from the function without a value, so this method has to stay
        // void.
        ASSERT_NE(shot, nullptr);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / name).c_str(), "png", nullptr, nullptr));
        g_object_unref(shot);
    }

    ZinqAssertionRecorder assertions;
    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<macgtk::GLibLoopDriver> driver_;
    std::shared_ptr<ScreenDelegate> delegate_;
    std::shared_ptr<wizard::WizardController> controller_;
    std::unique_ptr<macgtk::GtkWindowPeer> peer_;
    std::vector<std::unique_ptr<macgtk::GtkWindowPeer>> retired_;
    int windowsShown_ = 0;
};

} // namespace wizardscreen
