// The wizard and dialog windows: how content is shared out, panes shown one at a time, layout requests merged, progress
// ticks that look into the bar alone, placement on the screen windows are shown on, the note of a wizard let go, and a
// dialog's "Ok".

#include "wizard/hosts/TeskDialog.h"
#include "wizard/hosts/TeskWizard.h"

#include "mac/SystemLog.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Window.h"
#include "wizard/WizardHostTestSupport.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqProgressBar.h"
#include "zinq/views/JovTextView.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using wizard::TeskWizard;

class TeskWizardTest : public wizardtest::WizardHostTest {
protected:
    std::shared_ptr<TeskWizard> makeWizard(std::vector<std::string> additional = {}) {
        const std::string frame = resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
        const std::string content = resource("Content.zinq", wizardtest::kWizardContentMarkup);
        return TeskWizard::teskWizardWithFrame(frame, content, additional, host);
    }
    static std::vector<std::string> childIds(const std::shared_ptr<ZinqElement>& element) {
        std::vector<std::string> ids;
        for (const auto& child : element->children())
            ids.push_back(child->elementId());
        return ids;
    }
    static std::vector<std::string> uncollapsed(const std::shared_ptr<ZinqElement>& panel) {
        std::vector<std::string> ids;
        for (const auto& child : panel->children())
            if (!child->boolPropertyWithName("Collapsed"))
                ids.push_back(child->elementId());
        return ids;
    }
};

TEST_F(TeskWizardTest, ButtonsGoToTheButtonRowAndPanesToTheContentAreaCollapsedUntilShown) {
    auto wizard = makeWizard();
    ASSERT_TRUE(wizard->rootElement());
    EXPECT_EQ(childIds(wizard->buttonsPanel()), (std::vector<std::string>{"BackButton", "NextButton"}));
    EXPECT_EQ(childIds(wizard->contentPanel()), (std::vector<std::string>{"PaneOne", "PaneTwo", "PaneThree"}));
    EXPECT_EQ(wizard->rootElement()->stringPropertyWithName("Title"), "Test wizard");
    EXPECT_EQ(wizard->actionButton()->elementId(), "NextButton");
    EXPECT_EQ(wizard->backButton()->elementId(), "BackButton");

    wizard->hideAllPanes();
    EXPECT_TRUE(uncollapsed(wizard->contentPanel()).empty());

    struct Case {
        std::optional<std::string> pane;
        std::vector<std::string> shown;
    };
    const Case cases[] = {{"PaneTwo", {"PaneTwo"}},
                          {"PaneOne", {"PaneOne"}},
                          {"NoSuchPane", {}},
                          {std::nullopt, {}},
                          {"PaneThree", {"PaneThree"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane.value_or("(none)"));
        wizard->showPaneWithId(c.pane);
        EXPECT_EQ(uncollapsed(wizard->contentPanel()), c.shown);
    }
}

TEST_F(TeskWizardTest, TenLayoutRequestsInOneEventMakeOnePassAndNoneWhileDeferred) {
    auto wizard = makeWizard();
    // The first pass makes the views, and a control that builds its own parts then may ask for one more.
    event([&] { wizard->scheduleUpdate(); });
    const int settled = wizard->layoutPasses();
    ASSERT_GE(settled, 1);

    event([&] {
        for (int i = 0; i < 10; ++i)
            wizard->scheduleUpdate();
    });
    EXPECT_EQ(wizard->layoutPasses(), settled + 1);

    event([&] {
        wizard->setDeferUpdate(true);
        for (int i = 0; i < 10; ++i)
            wizard->scheduleUpdate();
    });
    EXPECT_EQ(wizard->layoutPasses(), settled + 1);

    // Showing the next page's pane ends the deferral and asks for the pass.
    event([&] { wizard->showPaneWithId(std::string("PaneTwo")); });
    EXPECT_EQ(wizard->layoutPasses(), settled + 2);
}

// Binding values that change no size (a progress, a text that keeps its element's size) are handled without a
// layout pass; any other binding, or any other request, still lays the window out.
TEST_F(TeskWizardTest, BindingChangesLayOutOnlyWhenASizeMayChange) {
    const std::string frame = resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
    const std::string content = resource("Bound.zinq", R"(<TeskWizard Title="Bound">)"
                                                       R"(<VerticalPanel Id="PaneOne">)"
                                                       R"(<Text Id="Title" Text="~Title"/>)"
                                                       R"(<Text Id="Status" Text="~Status" MinWidth="200" )"
                                                       R"(MaxWidth="200"/>)"
                                                       R"(<VerticalPanel Id="Meter" Progress="~Done"/>)"
                                                       R"(</VerticalPanel></TeskWizard>)");
    host->bindings = {{"Title", "Checking"}, {"Done", "1"}, {"Status", "Ready"}};
    auto wizard = TeskWizard::teskWizardWithFrame(frame, content, {}, host);
    ASSERT_TRUE(wizard->rootElement());
    event([&] { wizard->showPaneWithId(std::string("PaneOne")); });
    const auto meter = wizard->findElementWithId("Meter");
    const auto title = wizard->findElementWithId("Title");
    const auto status = wizard->findElementWithId("Status");
    ASSERT_TRUE(meter && title && status);
    EXPECT_EQ(meter->intPropertyWithName("Progress"), 1);
    EXPECT_EQ(title->stringPropertyWithName("Text"), "Checking");
    const struct {
        const char* binding;
        const char* value;
        bool bindingsOnly;
        int morePasses;
    } changes[] = {
        {"Done", "2", true, 0},            // a progress keeps every size
        {"Done", "3", false, 1},           // any request but the bindings' lays out
        {"Title", "Saving", true, 1},      // a text may change its size
        {"Title", "Saving", true, 0},      // nothing changed
        {"Done", "4", true, 0},            //
        {"Status", "Steady", true, 0},     // a text in a fixed width keeps its size
        {"Status", "Two\nlines", true, 1}, // unless it takes another line
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(std::string(change.binding) + " " + change.value);
        const int passes = wizard->layoutPasses();
        const auto element =
            wizard->findElementWithId(std::string(change.binding) == "Done" ? "Meter" : change.binding);
        const auto shown = std::dynamic_pointer_cast<ZinqBaseElement>(element);
        const mac::Rect frameBefore = shown && shown->contentView() ? shown->contentView()->frame() : mac::Rect{};
        event([&] {
            host->setBinding(change.binding, change.value);
            if (change.bindingsOnly)
                wizard->scheduleBindingsUpdate();
            else
                wizard->scheduleUpdate();
        });
        EXPECT_EQ(wizard->layoutPasses(), passes + change.morePasses);
        if (std::string(change.binding) == "Done") {
            EXPECT_EQ(meter->stringPropertyWithName("Progress"), change.value);
            continue;
        }
        EXPECT_EQ(element->stringPropertyWithName("Text"), change.value);
        // The view shows the new text, in place when no layout ran.
        const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(element);
        ASSERT_TRUE(base);
        const auto view = std::dynamic_pointer_cast<JovTextView>(base->contentView());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->attributedString().string(), change.value);
        if (change.morePasses == 0)
            EXPECT_EQ(view->frame(), frameBefore);
    }
}

// The connecting page's progress ticks: a value the window does not show opens no element; a progress that leaves the
// bar's fill as it was (most ticks) opens only the bar's branch, lays nothing out and draws nothing; one that moves
// the fill lays out the bar's own halves and draws the fill again, and a text that may change its size still lays the
// window out. No other page, text or button is looked into.
TEST_F(TeskWizardTest, AProgressTickThatMovesNoPixelLooksIntoNothingButTheBar) {
    // Two 10 x 12 halves: the track and the fill.
    const std::string picture = "/private/tmp/wizard/bar.png";
    std::filesystem::create_directories(root_.host(picture).parent_path());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 12);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 10, 0, 10, 12);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, root_.host(picture).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    host->images["bar.png"] = picture;

    // Pages with bound texts, as the set-up's, the connecting page and a bound button.
    std::string content = R"(<TeskWizard Title="Ticks">)";
    for (int page = 0; page < 6; ++page) {
        const std::string n = std::to_string(page);
        content += R"(<VerticalPanel Id="Page)" + n + R"("><Text Text="~Title)" + n + R"("/>)" +
                   R"(<Text Text="Words" Collapsed="~!Note)" + n + R"("/></VerticalPanel>)";
        host->bindings["Title" + n] = "Page " + n;
        host->bindings["Note" + n] = "false";
    }
    content += R"(<VerticalPanel Id="Connecting"><Text Id="Status" Text="~Status"/>)"
               R"(<ProgressBar Id="Bar" ProgressImageId="bar.png" Progress="~Done" ProgressRange="1000" )"
               R"(MinWidth="400" MaxWidth="400"/></VerticalPanel>)"
               R"(<Button Id="NextButton" KnownButton="Next" MinWidth="80" MinHeight="24" Disabled="~!NextEnabled"/>)"
               R"(</TeskWizard>)";
    host->bindings["Status"] = "Looking";
    host->bindings["Done"] = "300";
    host->bindings["NextEnabled"] = "false";
    auto wizard = TeskWizard::teskWizardWithFrame(resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup),
                                                  resource("Ticks.zinq", content), {}, host);
    ASSERT_TRUE(wizard->rootElement());
    event([&] { wizard->showPaneWithId(std::string("Connecting")); });
    const auto bar = std::dynamic_pointer_cast<ZinqProgressBar>(wizard->findElementWithId("Bar"));
    const auto window = wizard->window();
    ASSERT_TRUE(bar && bar->progressImage() && window);
    ASSERT_TRUE(bar->progressImage()->view());
    const auto fillWidth = [&] { return bar->progressImage()->view()->frame().size.width; };
    EXPECT_EQ(fillWidth(), 120);

    struct Tick {
        const char* name;
        const char* value;
        std::uint64_t elementsLookedInto; // at most
        float fill;
        double redrawnWidth; // 0: nothing drawn again
        int passes;
    };
    // The bar's branch: the window, its layers, the main layer, the content area, the page and the bar.
    constexpr std::uint64_t kBarBranch = 6;
    const Tick ticks[] = {
        {"Done", "300", 100, 120, 0, 0},                                  // the walk learns where the names are read
        {"Percent", "30", 0, 120, 0, 0},                                  // no element reads it
        {"Done", "301", kBarBranch, 120, 0, 0},                           // 120.4 pixels: the fill as it was
        {"Done", "302", kBarBranch, 120, 0, 0},                           // 120.8: still 120
        {"Done", "305", kBarBranch, 122, 122, 0},                         // the fill two pixels wider, drawn again
        {"Status", "Found the router and its settings", 100, 122, -1, 1}, // a text: the window is laid out
        {"Done", "306", kBarBranch, 122, 0, 0},                           // and after that, as before
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(std::string(tick.name) + " " + tick.value);
        window->takeDirtyRect();
        const int passes = wizard->layoutPasses();
        const std::uint64_t before = ZinqBaseElement::bindingWalkVisits();
        // As the progress timer's page updater asks: binding values changed, a bindings update.
        event([&] {
            host->setBinding(tick.name, tick.value);
            wizard->scheduleBindingsUpdate();
        });
        EXPECT_LE(ZinqBaseElement::bindingWalkVisits() - before, tick.elementsLookedInto);
        EXPECT_EQ(wizard->layoutPasses(), passes + tick.passes);
        EXPECT_EQ(fillWidth(), tick.fill);
        if (tick.redrawnWidth < 0)
            continue;
        EXPECT_FALSE(window->changedAsAWhole());
        const std::optional<mac::Rect> dirty = window->takeDirtyRect();
        EXPECT_EQ(!dirty || dirty->isEmpty() ? 0.0 : dirty->size.width, tick.redrawnWidth);
    }
}

// A pane shown for the first time gets its views, sizes and places in one pass: what its elements set up when their
// views are made is taken in by the pass that made them.
TEST_F(TeskWizardTest, APaneShownForTheFirstTimeIsLaidOutOnce) {
    const std::string frame = resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
    const std::string content =
        resource("Panes.zinq", R"(<TeskWizard Title="Panes">)"
                               R"(<VerticalPanel Id="Words"><Text Text="Words"/></VerticalPanel>)"
                               R"(<VerticalPanel Id="Link"><Text Text="See"/>)"
                               R"(<HyperLink Id="Help">Help</HyperLink></VerticalPanel>)"
                               R"(</TeskWizard>)");
    auto wizard = TeskWizard::teskWizardWithFrame(frame, content, {}, host);
    ASSERT_TRUE(wizard->rootElement());
    // As the wizard starts: every pane collapsed, so none has views yet.
    wizard->hideAllPanes();
    event([&] { wizard->scheduleUpdate(); });
    for (const char* pane : {"Words", "Link"}) {
        SCOPED_TRACE(pane);
        const int passes = wizard->layoutPasses();
        event([&] { wizard->showPaneWithId(std::string(pane)); });
        event([] {});
        EXPECT_EQ(wizard->layoutPasses(), passes + 1);
    }
    const auto link = wizard->findElementWithId("Help");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->stringPropertyWithName("VerticalAlignment"), "1") << "centred";
}

TEST_F(TeskWizardTest, AdditionalContentAddsPanesOnlyFromAnOverlapPanel) {
    const std::string more = resource("More.zinq", R"(<OverlapPanel><VerticalPanel Id="PaneFour"/>)"
                                                   R"(<VerticalPanel Id="PaneFive"/></OverlapPanel>)");
    const std::string wrong = resource("Wrong.zinq", R"(<VerticalPanel><VerticalPanel Id="PaneSix"/></VerticalPanel>)");
    auto wizard = makeWizard({wrong, more, resources + "/Missing.zinq"});
    EXPECT_EQ(childIds(wizard->contentPanel()),
              (std::vector<std::string>{"PaneOne", "PaneTwo", "PaneThree", "PaneFour", "PaneFive"}));
}

TEST_F(TeskWizardTest, HostCallsReachTheClientHostAndNothingAfterInvalidate) {
    auto wizard = makeWizard();
    host->bindings["Greeting"] = "Hello";
    EXPECT_EQ(wizard->resolveBinding("Greeting"), "Hello");
    wizard->controlHit(wizard->actionButton());
    EXPECT_EQ(host->count("controlHit"), 1u);

    wizard->showWindowCentered();
    ASSERT_TRUE(wizard->window());
    EXPECT_TRUE(wizard->window()->isVisible());
    auto window = wizard->window();
    wizard->invalidate();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(wizard->rootElement());
    wizard->controlHit(nullptr);
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(TeskWizardTest, AWindowIsCentredOnTheMainScreensVisibleFrame) {
    // The small world's screen is 1440 by 900 points; the menu bar takes 22 of them.
    auto wizard = makeWizard();
    wizard->showWindowCentered();
    ASSERT_TRUE(wizard->window());
    const mac::Rect frame = wizard->window()->frame();
    EXPECT_FLOAT_EQ(frame.origin.x, std::floor((1440 - frame.size.width) / 2));
    EXPECT_FLOAT_EQ(frame.origin.y, std::floor((878 - frame.size.height) / 2));
    EXPECT_TRUE(wizard->window()->isKeyWindow());
}

// Every pane shows in a window of one size, the largest pane's, and a window whose size changes keeps the centre it
// was placed at, or the one it was moved to.
TEST_F(TeskWizardTest, EveryPaneShowsInAWindowOfTheLargestPanesSizeAroundOneCentre) {
    const std::string frame = resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
    const std::string content =
        resource("Sizes.zinq", R"(<TeskWizard Title="Sizes">)"
                               R"(<VerticalPanel Id="Small" MinWidth="410" MinHeight="250"/>)"
                               R"(<VerticalPanel Id="Wide" MinWidth="601" MinHeight="260"/>)"
                               R"(<VerticalPanel Id="Tall" MinWidth="450" MinHeight="503"/>)"
                               R"(<Button Id="NextButton" KnownButton="Next" MinWidth="80" MinHeight="24"/>)"
                               R"(</TeskWizard>)");
    auto wizard = TeskWizard::teskWizardWithFrame(frame, content, {}, host);
    ASSERT_TRUE(wizard->rootElement());
    wizard->showPaneWithId(std::string("Small"));
    wizard->showWindowCentered();
    const auto window = wizard->window();
    ASSERT_TRUE(window);
    const auto centre = [&] {
        const mac::Rect f = window->frame();
        return mac::Point{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    };
    const mac::Point placed = centre();
    // The frame's paddings (10 on every side) and the button row (24 and 8 apart) around the largest pane.
    event([&] { wizard->fitContentToLargestPane(); });
    const mac::Size one{10 + 601 + 10, 10 + 503 + 8 + 24 + 10};
    EXPECT_EQ(window->frame().size, one);
    EXPECT_FALSE(wizard->findElementWithId("Small")->boolPropertyWithName("Collapsed")) << "still the pane shown";
    for (const char* pane : {"Wide", "Tall", "Small"}) {
        SCOPED_TRACE(pane);
        event([&] { wizard->showPaneWithId(std::string(pane)); });
        EXPECT_EQ(window->frame().size, one);
        EXPECT_NEAR(centre().x, placed.x, 0.5);
        EXPECT_NEAR(centre().y, placed.y, 0.5);
    }
    // A pane that grows past the others still gets its room, around the centre the window was moved to.
    window->setFrame(window->frame().offsetBy(-40, 25));
    const mac::Point moved = centre();
    event([&] {
        wizard->findElementWithId("Small")->setProperty("700", "MinWidth");
        wizard->scheduleUpdate();
    });
    EXPECT_EQ(window->frame().size.width, 10 + 700 + 10);
    EXPECT_NEAR(centre().x, moved.x, 0.5);
    EXPECT_NEAR(centre().y, moved.y, 0.5);
}

// On a display smaller than the Mac's screen in the world, the wizard is centred on the display and a pane that makes
// it grow near an edge moves it in, never off the display.
TEST_F(TeskWizardTest, AWizardOnASmallerDisplayIsCentredOnItAndStaysOnIt) {
    class DisplayBackend : public mac::HeadlessBackend {
    public:
        std::optional<mac::Screen> displayScreen() const override {
            const mac::Rect whole = mac::Rect::make(0, 0, 1024, 768);
            return mac::Screen{whole, whole};
        }
    };
    mac::Backend::setCurrent(std::make_shared<DisplayBackend>());
    const struct HeadlessAgain {
        ~HeadlessAgain() { mac::Backend::setCurrent(nullptr); }
    } headlessAgain;
    const std::string frame = resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
    const std::string content =
        resource("Sizes.zinq", R"(<TeskWizard Title="Sizes">)"
                               R"(<VerticalPanel Id="Page" MinWidth="674" MinHeight="450"/>)"
                               R"(<Button Id="NextButton" KnownButton="Next" MinWidth="80" MinHeight="24"/>)"
                               R"(</TeskWizard>)");
    auto wizard = TeskWizard::teskWizardWithFrame(frame, content, {}, host);
    ASSERT_TRUE(wizard->rootElement());
    wizard->showPaneWithId(std::string("Page"));
    wizard->showWindowCentered();
    const auto window = wizard->window();
    ASSERT_TRUE(window);
    const mac::Rect display = mac::Rect::make(0, 0, 1024, 768);
    const mac::Rect placed = window->frame();
    EXPECT_EQ(placed.size, (mac::Size{694, 502}));
    EXPECT_EQ(placed.origin, (mac::Point{165, 133}));
    // Moved near the right edge, then a wider pane: it grows around its centre only as far as the display allows.
    window->setFrame(placed.offsetBy(160, 0));
    event([&] {
        wizard->findElementWithId("Page")->setProperty("900", "MinWidth");
        wizard->scheduleUpdate();
    });
    EXPECT_EQ(window->frame().size.width, 920);
    EXPECT_TRUE(display.contains(window->frame())) << window->frame().origin.x;
    EXPECT_EQ(window->frame().maxX(), 1024);
    // Larger than the display: its top-left corner, with the title bar, stays on it.
    event([&] {
        wizard->findElementWithId("Page")->setProperty("1100", "MinWidth");
        wizard->findElementWithId("Page")->setProperty("800", "MinHeight");
        wizard->scheduleUpdate();
    });
    EXPECT_EQ(window->frame().minX(), 0);
    EXPECT_EQ(window->frame().maxY(), 768);
}

// Letting a wizard go is noted in the system log, and only there: nothing reaches the terminal.
TEST_F(TeskWizardTest, AWizardLetGoIsNotedInTheSystemLogAlone) {
    auto wizard = makeWizard();
    ASSERT_TRUE(wizard->rootElement());
    testing::internal::CaptureStderr();
    wizard.reset();
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal.find("Dealloc TeskWizard"), std::string::npos) << terminal;
    const std::string logged = root_.readFile(mac::SystemLog::logFileMacPath());
    EXPECT_NE(logged.find("Dealloc TeskWizard\n"), std::string::npos) << logged;
}

TEST_F(TeskWizardTest, ADialogsOkHidesItWithoutReachingTheClientHostAndOtherButtonsReachIt) {
    const std::string frame = resource("TeskDialogFrame.zinq", wizardtest::kWizardFrameMarkup);
    const std::string content = resource("Dialog.zinq", R"(<TeskDialog Title="A dialog">)"
                                                        R"(<Text Text="Body"/>)"
                                                        R"(<Button Id="Ok" KnownButton="Ok"/>)"
                                                        R"(<Button Id="More" KnownButton="More"/></TeskDialog>)");
    auto dialog = wizard::TeskDialog::teskDialogWithFrame(frame, content, host);
    ASSERT_TRUE(dialog->rootElement());
    EXPECT_EQ(dialog->rootElement()->stringPropertyWithName("Title"), "A dialog");
    const auto buttons = dialog->rootElement()->findElementWithId("DialogButtons");
    ASSERT_EQ(buttons->childCount(), 2);
    dialog->window()->makeKeyAndOrderFront();

    dialog->controlHit(dialog->rootElement()->findElementWithId("Ok"));
    EXPECT_FALSE(dialog->window()->isVisible());
    EXPECT_EQ(host->count("controlHit"), 0u);
    dialog->controlHit(dialog->rootElement()->findElementWithId("More"));
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(TeskWizardTest, FilesThatDoNotParseLeaveEverythingEmptyAndHarmless) {
    const std::string broken = resource("Broken.zinq", "<Window><OverlapPanel>");
    auto wizard = TeskWizard::teskWizardWithFrame(broken, resources + "/Nothing.zinq", {}, host);
    EXPECT_FALSE(wizard->rootElement());
    EXPECT_FALSE(wizard->contentPanel());
    EXPECT_FALSE(wizard->actionButton());
    EXPECT_FALSE(wizard->window());
    wizard->showPaneWithId(std::string("PaneOne"));
    wizard->showWindowCentered();
    wizard->collapseZinqElementWithPath({"PaneOne"});
    event([] {});
    EXPECT_EQ(wizard->layoutPasses(), 0);
}

} // namespace

namespace {

TEST_F(TeskWizardTest, TheDialogCacheLoadsANamedDialogOnceAndKeepsItsState) {
    resource("TeskDialogFrame.zinq", wizardtest::kWizardFrameMarkup);
    resource("About.zinq", R"(<TeskDialog Title="About"><Text Id="Body" Text="Version 1"/>)"
                           R"(<Button Id="Ok" KnownButton="Ok"/></TeskDialog>)");
    auto cache = std::make_shared<wizard::TeskDialogCache>();
    cache->setResourceLoader(std::make_shared<wizard::ResourceLoader>());
    const auto about = cache->showTeskDialogNamed("About");
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->window()->isVisible());
    about->rootElement()->findElementWithId("Body")->setProperty("Version 2", "Text");
    about->controlHit(about->rootElement()->findElementWithId("Ok"));
    EXPECT_FALSE(about->window()->isVisible());

    const auto again = cache->showTeskDialogNamed("About");
    EXPECT_EQ(again, about);
    EXPECT_TRUE(again->window()->isVisible());
    EXPECT_EQ(again->rootElement()->findElementWithId("Body")->stringPropertyWithName("Text"), "Version 2");

    EXPECT_FALSE(cache->showTeskDialogNamed("Missing"));
    EXPECT_FALSE(cache->cachedDialog("Missing"));
}

} // namespace
