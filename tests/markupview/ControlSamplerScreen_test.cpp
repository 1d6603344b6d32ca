// The control sampler (resources/zinq/ControlSampler.zinq: one of each control) under Xvfb, driven by XTest alone:
// Tab reaches every control and Shift-Tab goes back, the focused one showing a clear ring round it; Space clicks the
// focused control; Return and keypad Enter click the default button once each, a held key once, or follow a focused
// link; a press dragged out and released outside clicks nothing;
// radio buttons of a group exclude each other, other groups and other roots keep theirs; a drop-down choice made
// by the user is one hit, one made in code none. The five button faces are kept as screenshots.

#include "markupview/MarkupScreenFixture.h"

#include <map>
#include <set>
#include <unistd.h>

#include "guirobot/XTestInput.h"
#include "markupview/MarkupFileHost.h"
#include "zinq/elements/ZinqButton.h"
#include "zinq/elements/ZinqComplexButton.h"
#include "zinq/elements/ZinqControl.h"
#include "zinq/elements/ZinqHyperLink.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovButtonViews.h"
#include "zinq/views/JovPopUpButton.h"
#include "zinq/views/TeskView.h"

namespace {

using markupscreen::iterateUntil;
namespace xtest = macgtk::test;

// Generous for a loaded machine; each wait ends as soon as the screen has done what it waits for.
constexpr int kSamplerDeadlineMs = 20000;

// The viewer's host that also counts the control hits by element Id, and finds the pictures an image id names
// beside the page, as the application's resource loader finds them in its resources.
class SamplerHost : public MarkupFileHost {
public:
    using MarkupFileHost::MarkupFileHost;
    std::optional<std::string> imageByName(const std::string& imageId, bool) override {
        return MarkupFileHost::imageByName(imageId, true);
    }
    void controlHit(const std::shared_ptr<ZinqElement>& element) override { ++hits[element->elementId()]; }
    std::map<std::string, int> hits;
};

class ControlSamplerScreenTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override {
        // The page with its pictures beside it.
        samplerFolder_ = std::filesystem::temp_directory_path() / ("control-sampler-" + std::to_string(getpid()));
        std::filesystem::remove_all(samplerFolder_);
        std::filesystem::create_directories(samplerFolder_);
        const std::filesystem::path source = std::filesystem::path(RS_SOURCE_DIR) / "resources" / "zinq";
        std::filesystem::copy_file(source / "ControlSampler.zinq", samplerFolder_ / "ControlSampler.zinq");
        const char* pictures[] = {"button.png", "checkbox.png", "radiobutton.png", "link-help.png"};
        for (const char* picture : pictures)
            std::filesystem::copy_file(std::filesystem::path(RS_PICTURES_DIR) / picture, samplerFolder_ / picture);
        SetUpPageFile(samplerFolder_ / "ControlSampler.zinq");
        // The scratch root copies only what the page names; the pictures the control kinds take by default
        // (named by no page) are put beside it, where the host finds them as the application's resource loader
        // finds them in its resources.
        for (const char* picture : pictures)
            std::filesystem::copy_file(samplerFolder_ / picture, root_->folder() / "page" / picture,
                                       std::filesystem::copy_options::skip_existing);
        samplerHost_ = std::make_shared<SamplerHost>(MarkupScratchRoot::kPageFolder);
        ASSERT_TRUE(open(samplerHost_));
    }
    void TearDown() override {
        markupscreen::MarkupScreenTest::TearDown();
        std::filesystem::remove_all(samplerFolder_);
    }

    template <typename Kind> std::shared_ptr<Kind> sampler(const std::string& elementId) const {
        return std::dynamic_pointer_cast<Kind>(element(elementId));
    }
    std::shared_ptr<mac::View> samplerFirstResponder() const { return page_->window()->firstResponder(); }
    int samplerHits(const std::string& elementId) const {
        const auto found = samplerHost_->hits.find(elementId);
        return found == samplerHost_->hits.end() ? 0 : found->second;
    }
    void samplerKey(xtest::KeySym key, bool shift = false) { xtest::typeKey(page_->peer().gtkWindow(), key, shift); }
    // Lets GTK deliver what XTest sent and paint it.
    void samplerSettle() {
        const int frames = page_->peer().frames();
        iterateUntil([&] { return page_->peer().frames() > frames; }, 2000);
    }
    // The middle of a view in canvas coordinates.
    std::pair<int, int> samplerMiddle(const mac::View& view) const {
        const GdkRectangle area = onCanvas(view);
        return {area.x + area.width / 2, area.y + area.height / 2};
    }
    int samplerFace(const ZinqButton& button) const {
        for (int i = 0; i < 5; ++i)
            if (button.shownFace() && button.shownFace() == button.face(i))
                return i;
        return -1;
    }

    std::filesystem::path samplerFolder_;
    std::shared_ptr<SamplerHost> samplerHost_;
};

TEST_F(ControlSamplerScreenTest, TabReachesEveryControlAndShiftTabGoesBack) {
    const std::vector<std::shared_ptr<mac::View>> expected = {
        sampler<ZinqButton>("ok")->focusButton(),       sampler<ZinqButton>("cancel")->focusButton(),
        sampler<ZinqHyperLink>("help")->button(),       sampler<ZinqDropDown>("language")->popupButton(),
        sampler<ZinqCheckBox>("remember")->matrix(),    sampler<ZinqRadioButton>("wired")->matrix(),
        sampler<ZinqRadioButton>("wireless")->matrix(), sampler<ZinqRadioButton>("automatic")->matrix(),
        sampler<ZinqRadioButton>("static")->matrix(),
    };
    for (const auto& view : expected)
        ASSERT_TRUE(view);
    const auto focusedIndex = [&] {
        const auto found = std::find(expected.begin(), expected.end(), samplerFirstResponder());
        return found == expected.end() ? -1 : static_cast<int>(found - expected.begin());
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        samplerKey(XK_Tab);
        ASSERT_TRUE(iterateUntil([&] { return samplerFirstResponder() == expected[i]; }, kSamplerDeadlineMs))
            << focusedIndex();
    }
    for (std::size_t i = expected.size() - 1; i-- > 0;) {
        SCOPED_TRACE(i);
        samplerKey(XK_Tab, true);
        ASSERT_TRUE(iterateUntil([&] { return samplerFirstResponder() == expected[i]; }, kSamplerDeadlineMs))
            << focusedIndex();
    }
    EXPECT_FALSE(sampler<ZinqButton>("off")->isFocusable()) << "the disabled button is left out";
}

TEST_F(ControlSamplerScreenTest, SpaceClicksTheFocusedControl) {
    const auto remember = sampler<ZinqCheckBox>("remember");
    const struct {
        const char* id;
        std::shared_ptr<mac::View> focus;
    } controls[] = {
        {"cancel", sampler<ZinqButton>("cancel")->focusButton()},
        {"help", sampler<ZinqHyperLink>("help")->button()},
        {"remember", remember->matrix()},
        {"wireless", sampler<ZinqRadioButton>("wireless")->matrix()},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.id);
        ASSERT_TRUE(page_->window()->makeFirstResponder(control.focus));
        samplerKey(XK_space);
        EXPECT_TRUE(iterateUntil([&] { return samplerHits(control.id) == 1; }, kSamplerDeadlineMs))
            << samplerHits(control.id);
    }
    EXPECT_TRUE(remember->boolValueForProperty(ZinqPropertyName::Checked));
    EXPECT_TRUE(sampler<ZinqRadioButton>("wireless")->boolValueForProperty(ZinqPropertyName::Selected));
    EXPECT_EQ(samplerHits("ok"), 0);
}

TEST_F(ControlSamplerScreenTest, ReturnAndEnterClickTheDefaultButtonOnceAndAHeldKeyDoesNotRepeat) {
    samplerKey(XK_Return);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("ok") == 1; }, kSamplerDeadlineMs));
    samplerKey(XK_KP_Enter);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("ok") == 2; }, kSamplerDeadlineMs));
    // Held: X sends further presses without a release; only the first clicks.
    GtkWidget* window = page_->peer().gtkWindow();
    xtest::keyDown(window, XK_Return);
    xtest::keyDown(window, XK_Return);
    xtest::keyDown(window, XK_Return);
    xtest::keyUp(window, XK_Return);
    samplerKey(XK_Tab); // a key after the release shows the presses were all handled
    EXPECT_TRUE(iterateUntil([&] { return samplerFirstResponder() != nullptr; }, kSamplerDeadlineMs));
    EXPECT_EQ(samplerHits("ok"), 3);
    EXPECT_EQ(samplerHits("cancel"), 0);
}

// Tabbed to, as a user without a mouse does, a link follows itself on Return and keypad Enter as on the space bar,
// once for a held key, and the default button stays unpressed; from another control Return presses the default.
TEST_F(ControlSamplerScreenTest, ReturnFollowsAFocusedLinkAndElsewherePressesTheDefaultButton) {
    const auto link = sampler<ZinqHyperLink>("help")->button();
    for (int i = 0; i < 3; ++i)
        samplerKey(XK_Tab);
    ASSERT_TRUE(iterateUntil([&] { return samplerFirstResponder() == link; }, kSamplerDeadlineMs));
    samplerKey(XK_Return);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("help") == 1; }, kSamplerDeadlineMs)) << samplerHits("help");
    samplerKey(XK_KP_Enter);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("help") == 2; }, kSamplerDeadlineMs)) << samplerHits("help");
    GtkWidget* window = page_->peer().gtkWindow();
    xtest::keyDown(window, XK_Return);
    xtest::keyDown(window, XK_Return);
    xtest::keyUp(window, XK_Return);
    // Back to Cancel, a button that is not the default: Return there is the default button's.
    samplerKey(XK_Tab, true);
    const auto cancel = sampler<ZinqButton>("cancel")->focusButton();
    ASSERT_TRUE(iterateUntil([&] { return samplerFirstResponder() == cancel; }, kSamplerDeadlineMs));
    EXPECT_EQ(samplerHits("help"), 3);
    EXPECT_EQ(samplerHits("ok"), 0);
    samplerKey(XK_Return);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("ok") == 1; }, kSamplerDeadlineMs));
    EXPECT_EQ(samplerHits("cancel"), 0);
    EXPECT_EQ(samplerHits("help"), 3);
}

// Each control Tab reaches shows the focus as a ring of the focus colour round it (round mark and label for a check
// box or radio button), outside its frame, where neither its own content nor its neighbours cover it. Each is
// photographed.
TEST_F(ControlSamplerScreenTest, TheFocusedControlShowsAClearRingRoundIt) {
    const std::vector<std::string> controls = {"ok", "cancel", "help", "remember", "wired"};
    std::set<std::string> ringed;
    for (int tab = 0; tab < 8 && ringed.size() < controls.size(); ++tab) {
        samplerKey(XK_Tab);
        ASSERT_TRUE(iterateUntil([&] { return samplerFirstResponder() != nullptr; }, kSamplerDeadlineMs));
        samplerSettle();
        const std::shared_ptr<mac::View> focused = samplerFirstResponder();
        for (const std::string& id : controls) {
            const auto control = sampler<ZinqBaseElement>(id);
            ASSERT_TRUE(control);
            if (!control->isFocused())
                continue;
            SCOPED_TRACE(id);
            const std::shared_ptr<mac::View> shows = focused->focusRingHost() ? focused->focusRingHost() : focused;
            const GdkRectangle frame = onCanvas(*shows);
            // Two pixels out of the frame, beside its left edge and below its bottom edge (the drop-down's native
            // widget above the check box reaches over the gap).
            const auto ringShows = [&] {
                for (const auto& [x, y] : {std::pair{frame.x - 2, frame.y + frame.height / 2},
                                           std::pair{frame.x + frame.width / 2, frame.y + frame.height + 1}}) {
                    const markupscreen::ScreenRgb rgb = pixel(x, y);
                    if (!(rgb[2] > 180 && rgb[2] - rgb[0] > 100))
                        return false;
                }
                return true;
            };
            EXPECT_TRUE(iterateUntil(ringShows, kSamplerDeadlineMs))
                << "red and blue beside the left edge: " << pixel(frame.x - 2, frame.y + frame.height / 2)[0] << " "
                << pixel(frame.x - 2, frame.y + frame.height / 2)[2];
            screenshot(("control-sampler-" + id + "-focused.png").c_str());
            if (id == "help")
                screenshot("control-sampler-link-focused.png");
            ringed.insert(id);
        }
    }
    EXPECT_EQ(ringed.size(), controls.size());
}

TEST_F(ControlSamplerScreenTest, APressDraggedOutAndReleasedOutsideClicksNothing) {
    const auto cancel = sampler<ZinqButton>("cancel");
    const auto [x, y] = samplerMiddle(*cancel->controlView());
    xtest::movePointer(canvas(), x, y);
    xtest::leftButton(canvas(), true);
    EXPECT_TRUE(iterateUntil([&] { return (cancel->state() & ZinqButton::kPushedFlag) != 0; }, kSamplerDeadlineMs));
    xtest::movePointer(canvas(), x, y + 120);
    xtest::leftButton(canvas(), false);
    EXPECT_TRUE(iterateUntil([&] { return !page_->window()->isTrackingEvents(); }, kSamplerDeadlineMs));
    samplerSettle();
    EXPECT_EQ(samplerHits("cancel"), 0);
    // The same press released inside clicks once.
    xtest::clickAt(canvas(), x, y);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("cancel") == 1; }, kSamplerDeadlineMs));
    samplerSettle();
    EXPECT_EQ(samplerHits("cancel"), 1);
}

TEST_F(ControlSamplerScreenTest, RadioButtonsOfOneGroupExcludeEachOtherAndOtherGroupsAndRootsDoNot) {
    // The same page loaded again as another root (not on screen): its groups are its own.
    const std::shared_ptr<TeskView> other = TeskView::teskViewFromZinqFile(
        root_->location(), std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder));
    ASSERT_TRUE(other && other->rootElement());
    const auto otherWired = other->rootElement()->findElementWithId("wired");
    ASSERT_TRUE(otherWired);

    const auto wireless = sampler<ZinqRadioButton>("wireless");
    const auto [x, y] = samplerMiddle(*wireless->matrix());
    xtest::clickAt(canvas(), x, y);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("wireless") == 1; }, kSamplerDeadlineMs));
    EXPECT_TRUE(wireless->boolValueForProperty(ZinqPropertyName::Selected));
    EXPECT_FALSE(sampler<ZinqRadioButton>("wired")->boolValueForProperty(ZinqPropertyName::Selected));
    EXPECT_TRUE(sampler<ZinqRadioButton>("automatic")->boolValueForProperty(ZinqPropertyName::Selected));
    EXPECT_TRUE(otherWired->boolValueForProperty(ZinqPropertyName::Selected));
    samplerSettle();
    screenshot("control-sampler-radio.png");
}

TEST_F(ControlSamplerScreenTest, ADropDownChoiceByTheUserFiresOnceAndOneInCodeNever) {
    const auto language = sampler<ZinqDropDown>("language");
    language->setValueForProperty("2", ZinqPropertyName::SelectedIndex);
    samplerSettle();
    EXPECT_EQ(language->popupButton()->indexOfSelectedItem(), 2);
    EXPECT_EQ(samplerHits("language"), 0);
    // The user: the focused drop-down steps to the item above with the arrow key.
    ASSERT_TRUE(page_->window()->makeFirstResponder(language->popupButton()));
    samplerSettle();
    samplerKey(XK_Up);
    EXPECT_TRUE(iterateUntil([&] { return samplerHits("language") == 1; }, kSamplerDeadlineMs))
        << samplerHits("language");
    EXPECT_EQ(language->intValueForProperty(ZinqPropertyName::SelectedIndex), 1);
    samplerSettle();
    EXPECT_EQ(samplerHits("language"), 1);
}

TEST_F(ControlSamplerScreenTest, TheFiveButtonFacesShow) {
    const auto ok = sampler<ZinqButton>("ok");
    const auto cancel = sampler<ZinqButton>("cancel");
    const auto off = sampler<ZinqButton>("off");
    // Normal, disabled and the default button's face at rest.
    EXPECT_EQ(samplerFace(*cancel), 0);
    EXPECT_EQ(samplerFace(*off), 3);
    EXPECT_EQ(samplerFace(*ok), 4);
    screenshot("control-sampler-normal.png");
    screenshot("control-sampler-disabled.png");

    const auto [x, y] = samplerMiddle(*cancel->controlView());
    xtest::movePointer(canvas(), x - 2, y);
    samplerSettle();
    xtest::movePointer(canvas(), x, y);
    EXPECT_TRUE(iterateUntil([&] { return samplerFace(*cancel) == 1; }, kSamplerDeadlineMs)) << samplerFace(*cancel);
    samplerSettle();
    screenshot("control-sampler-hover.png");

    xtest::leftButton(canvas(), true);
    EXPECT_TRUE(iterateUntil([&] { return samplerFace(*cancel) == 2; }, kSamplerDeadlineMs)) << samplerFace(*cancel);
    samplerSettle();
    screenshot("control-sampler-pressed.png");
    // Let go outside: no click.
    xtest::movePointer(canvas(), x, y + 120);
    xtest::leftButton(canvas(), false);
    EXPECT_TRUE(iterateUntil([&] { return !page_->window()->isTrackingEvents(); }, kSamplerDeadlineMs));
    samplerSettle();
    xtest::movePointer(canvas(), x, y + 130);
    EXPECT_TRUE(iterateUntil([&] { return samplerFace(*cancel) == 0; }, kSamplerDeadlineMs)) << samplerFace(*cancel);

    samplerKey(XK_Tab);
    samplerKey(XK_Tab);
    EXPECT_TRUE(iterateUntil([&] { return cancel->isFocused(); }, kSamplerDeadlineMs));
    samplerSettle();
    screenshot("control-sampler-focused.png");
    EXPECT_EQ(samplerHits("cancel"), 0);
    EXPECT_TRUE(assertions.failures.empty()) << assertions.failures.front();
}

} // namespace
