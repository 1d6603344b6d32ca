// Check boxes and radio buttons: the eight state images of a strip and the one shown, states set in code (no hit)
// and by clicks (one hit each), clicks on the label (the mark's, in both layouts; none when disabled or released
// outside), radio groups by RadioGroupId under one root, the mark's side in a right-to-left layout and the label's
// vertical centring.

#include "zinq/elements/ZinqComplexButton.h"

#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"

namespace {

// Shows check boxes and radio buttons on a page and checks that the property, the cell's state,
// the picture shown and the host's hit count agree after a change. SetUp() draws the strip
// marks.png that the markup names. A test changes a button by setting its property, by
// clickMark(), which clicks the matrix directly, or by mouse(), which goes through the window and
// so also tests where the press lands.
class ZinqComplexButtonTest : public imagetest::ImagePageTest {
protected:
    void SetUp() override {
        // The base set-up runs first, since picture() belongs to that fixture.
        imagetest::ImagePageTest::SetUp();
        // Eight frames of 20 x 20 told apart by their red component.
        picture("marks.png", 160, 20, [](int x, int) { return imagetest::Pixel{30 * (x / 20), 0, 0, 255}; });
    }
    // The strip frame the cell shows: its x in the strip divided by the frame width.
    static int shownFrame(ZinqComplexButton& button) {
        // An image cut from the strip at x = 140 gives 140 / 20 = 7. Without an image the result
        // is -1, which matches no frame.
        const auto& image = button.button()->image();
        return image ? static_cast<int>(image->sourceRect().origin.x / 20) : -1;
    }
    void clickMark(ZinqComplexButton& button) { button.matrix()->performClick(); }
    void mouse(mac::Event::Type type, mac::Point at) {
        window->sendEvent(mac::Event::mouseEventWithType(type, at, window->windowNumber()));
    }
};

TEST_F(ZinqComplexButtonTest, TheStripGivesEightPaddedImagesAndTheStateChoosesOne) {
    // Within each pair the checked frame follows the unchecked one: 0 and 1 when enabled, 6 and 7
    // when disabled.
    const struct {
        const char* attributes;
        int frame;
    } cases[] = {
        {"Checked=\"true\"", 1},
        {"Checked=\"false\"", 0},
        {"Checked=\"false\" Disabled=\"true\"", 6},
        {"Checked=\"true\" Disabled=\"true\"", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(show(std::string("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"marks.png\" ") +
                         c.attributes + " Text=\"Remember\"/></VerticalPanel>"));
        const auto box = element<ZinqCheckBox>("c");
        ASSERT_TRUE(box);
        ASSERT_EQ(box->stateImages().size(), 8u);
        // The frames are 20 x 20 in the strip and the images 2 larger each way, which is the
        // padding.
        for (const mac::Image& image : box->stateImages())
            EXPECT_EQ(image.size(), (mac::Size{22, 22}));
        EXPECT_EQ(shownFrame(*box), c.frame);
    }
}

TEST_F(ZinqComplexButtonTest, CodeSetsTheStateWithoutAHitAndAClickSendsOne) {
    ASSERT_TRUE(show("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"marks.png\" Text=\"Remember\"/>"
                     "</VerticalPanel>"));
    const auto box = element<ZinqCheckBox>("c");
    ASSERT_TRUE(box);
    box->setValueForProperty("true", ZinqPropertyName::Checked);
    EXPECT_EQ(box->button()->state(), mac::kOnState);
    EXPECT_EQ(shownFrame(*box), 1);
    EXPECT_EQ(host->count("controlHit"), 0u);
    // The property was set to true above, so this click clears it. The host was not cleared in
    // between, so the total of 1 below also shows that setting it in code sent nothing.
    clickMark(*box);
    EXPECT_FALSE(box->boolValueForProperty(ZinqPropertyName::Checked));
    EXPECT_EQ(shownFrame(*box), 0);
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(ZinqComplexButtonTest, APressOnTheLabelIsAPressOnTheMark) {
    // The column "on" is the state after the release. A press released outside leaves the state as
    // it was, and a button is disabled by its own attribute or by its panel's.
    const struct {
        const char* what;
        const char* kind;
        const char* attributes;
        const char* panelAttributes;
        bool releasedOutside;
        bool on;
        std::size_t hits;
    } cases[] = {
        {"check box ticked", "CheckBox", "", "", false, true, 1},
        {"check box cleared", "CheckBox", "Checked=\"true\"", "", false, false, 1},
        {"check box right to left", "CheckBox", "LayoutDirection=\"RightToLeft\"", "", false, true, 1},
        {"radio button selected", "RadioButton", "", "", false, true, 1},
        {"radio button right to left", "RadioButton", "LayoutDirection=\"RightToLeft\"", "", false, true, 1},
        {"check box released outside", "CheckBox", "", "", true, false, 0},
        {"radio button released outside", "RadioButton", "", "", true, false, 0},
        {"disabled check box", "CheckBox", "Disabled=\"true\"", "", false, false, 0},
        {"disabled radio button", "RadioButton", "Disabled=\"true\"", "", false, false, 0},
        {"check box in a disabled panel", "CheckBox", "", " Disabled=\"true\"", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kind = c.kind;
        // The other radio button starts selected and has no group Id, like the tested one, so the
        // two form a group. It loses its selection only when the tested button is a radio button
        // and is really clicked.
        ASSERT_TRUE(show(std::string("<VerticalPanel><RadioButton Id=\"other\" Selected=\"true\" Text=\"Other\"/>") +
                         "<VerticalPanel" + c.panelAttributes + "><" + kind +
                         " Id=\"c\" BackgroundImageId=\"marks.png\" " + c.attributes +
                         "><Text Id=\"label\" Text=\"A label to click\"/></" + kind +
                         "></VerticalPanel></VerticalPanel>"));
        const auto button = element<ZinqComplexButton>("c");
        ASSERT_TRUE(button);
        host->clear();
        const mac::Rect label = element<ZinqBaseElement>("label")->view()->frameInWindow();
        const mac::Point onLabel{label.minX() + label.size.width / 2, label.minY() + label.size.height / 2};
        const mac::Rect mark = button->matrix()->frameInWindow();
        // Makes sure the point is to the left or right of the mark; otherwise the press would hit
        // the mark itself and say nothing about the label.
        ASSERT_TRUE(onLabel.x < mark.minX() || onLabel.x >= mark.maxX()) << "the press is beside the mark";
        // Same x, but 10 above the top of the whole element, so that neither the mark nor the
        // label is under the release.
        const mac::Point outside{onLabel.x, button->view()->frameInWindow().maxY() + 10};

        mouse(mac::Event::Type::LeftMouseDown, onLabel);
        // An enabled button lights its mark at the press, even if the release will come outside.
        // The disabled rows have neither hits nor a release outside, so no highlight is expected
        // for them.
        EXPECT_EQ(button->button()->isHighlighted(), c.hits > 0 || c.releasedOutside);
        const mac::Point release = c.releasedOutside ? outside : onLabel;
        mouse(mac::Event::Type::LeftMouseDragged, release);
        mouse(mac::Event::Type::LeftMouseUp, release);

        // The two kinds keep their state under different property names.
        const std::string_view stateName = kind == "CheckBox" ? ZinqPropertyName::Checked : ZinqPropertyName::Selected;
        EXPECT_EQ(button->boolValueForProperty(stateName), c.on);
        EXPECT_EQ(button->button()->state(), c.on ? mac::kOnState : mac::kOffState);
        EXPECT_FALSE(button->button()->isHighlighted());
        EXPECT_EQ(host->count("controlHit"), c.hits);
        // A radio button selected by its label clears the rest of its group.
        EXPECT_EQ(element<ZinqRadioButton>("other")->boolValueForProperty(ZinqPropertyName::Selected),
                  !(kind == "RadioButton" && c.hits > 0));
    }
}

TEST_F(ZinqComplexButtonTest, RadioButtonsOfOneGroupUnderOneRootExcludeEachOther) {
    // The markup selects both a1 and a3 in group "a", so the change below has to leave both of
    // them cleared, whichever was selected before. Group "b" has a single member that no change to
    // the others may touch.
    ASSERT_TRUE(show("<VerticalPanel>"
                     "<RadioButton Id=\"a1\" RadioGroupId=\"a\" Selected=\"true\" Text=\"A1\"/>"
                     "<RadioButton Id=\"a2\" RadioGroupId=\"a\" Text=\"A2\"/>"
                     "<RadioButton Id=\"a3\" RadioGroupId=\"a\" Selected=\"true\" Text=\"A3\"/>"
                     "<RadioButton Id=\"b1\" RadioGroupId=\"b\" Selected=\"true\" Text=\"B1\"/>"
                     "<RadioButton Id=\"n1\" Selected=\"true\" Text=\"N1\"/>"
                     "<RadioButton Id=\"n2\" Text=\"N2\"/>"
                     "</VerticalPanel>"));
    const auto selected = [&](const char* id) {
        return element<ZinqRadioButton>(id)->boolValueForProperty(ZinqPropertyName::Selected);
    };
    // Selecting in code clears the rest of the group just as a click does, but sends no hit.
    element<ZinqRadioButton>("a2")->setValueForProperty("true", ZinqPropertyName::Selected);
    EXPECT_FALSE(selected("a1"));
    EXPECT_TRUE(selected("a2"));
    EXPECT_FALSE(selected("a3"));
    EXPECT_TRUE(selected("b1")) << "another group";
    EXPECT_EQ(host->count("controlHit"), 0u);

    // Without RadioGroupId: one group of their own.
    clickMark(*element<ZinqRadioButton>("n2"));
    EXPECT_FALSE(selected("n1"));
    EXPECT_TRUE(selected("n2"));
    EXPECT_TRUE(selected("b1"));
    // The cell of the deselected button has to follow as well, or it would go on showing the
    // selected mark.
    EXPECT_EQ(element<ZinqRadioButton>("n1")->button()->state(), mac::kOffState);
    // Clicking the selected one keeps it selected and is still a hit.
    clickMark(*element<ZinqRadioButton>("n2"));
    EXPECT_TRUE(selected("n2"));
    EXPECT_EQ(host->count("controlHit"), 2u);
}

TEST_F(ZinqComplexButtonTest, GroupsOfOtherRootsAreTheirOwn) {
    // Uses the same group Id as the page shown below but under a root of its own. If groups were
    // matched by Id alone, selecting y would clear x.
    std::shared_ptr<ZinqElement> other =
        load(file("other.zinq", "<VerticalPanel><RadioButton Id=\"x\" RadioGroupId=\"a\" Selected=\"true\" "
                                "Text=\"X\"/></VerticalPanel>"));
    ASSERT_TRUE(other);
    other->view(); // builds its views, so it joins its group
    ASSERT_TRUE(show("<VerticalPanel><RadioButton Id=\"y\" RadioGroupId=\"a\" Text=\"Y\"/></VerticalPanel>"));
    element<ZinqRadioButton>("y")->setValueForProperty("true", ZinqPropertyName::Selected);
    EXPECT_TRUE(other->findElementWithId("x")->boolValueForProperty(ZinqPropertyName::Selected));
}

TEST_F(ZinqComplexButtonTest, TheMarkSitsAtTheLeadingEdgeAndTheLabelIsCentred) {
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        // The label asks for "Top" so that the "Center" read at the end can only come from the
        // button, which sets the alignment of its label.
        ASSERT_TRUE(show(std::string("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"marks.png\" ") +
                         (rightToLeft ? "LayoutDirection=\"RightToLeft\"" : "") +
                         "><Text Id=\"label\" Text=\"A longer label\" VerticalAlignment=\"Top\"/></CheckBox>"
                         "</VerticalPanel>"));
        const auto box = element<ZinqCheckBox>("c");
        ASSERT_TRUE(box);
        const mac::Rect mark = box->matrix()->frame();
        const mac::Rect label = element<ZinqBaseElement>("label")->elementRect();
        EXPECT_EQ(mark.size, (mac::Size{22, 22}));
        // Right to left, the mark touches the right edge and the label ends at or before it; left
        // to right is the mirror image.
        if (rightToLeft) {
            EXPECT_EQ(mark.maxX(), box->layoutRect().maxX());
            EXPECT_LE(label.maxX(), mark.minX());
        } else {
            EXPECT_EQ(mark.minX(), box->layoutRect().minX());
            EXPECT_GE(label.minX(), mark.maxX());
        }
        EXPECT_EQ(element<ZinqBaseElement>("label")->stringValueForEnumProperty(ZinqPropertyName::VerticalAlignment),
                  "Center");
    }
}

// The mark takes the focus and the element's view draws the ring round mark and label: the window draws that view
// and the ring's band round it again when the focus comes and goes, and nothing else of the page around it.
TEST_F(ZinqComplexButtonTest, TheFocusOfTheMarkDrawsTheWholeElementAgain) {
    // The second check box gives the page something that must not be drawn again.
    ASSERT_TRUE(show("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"marks.png\" Text=\"Remember\"/>"
                     "<CheckBox Id=\"d\" BackgroundImageId=\"marks.png\" Text=\"Forget\"/></VerticalPanel>"));
    const auto box = element<ZinqCheckBox>("c");
    ASSERT_TRUE(box && box->view());
    const mac::Rect ring = box->view()->frameInWindow();
    ASSERT_LT(box->matrix()->frameInWindow().size.width, ring.size.width) << "the mark is only part of the element";
    // Taking the rect also empties it, so this throws away what showing the page left to draw.
    // Each round below then sees only its own focus change.
    window->takeDirtyRect();
    // The null responder takes the focus away again, so it has to come after the round that gives
    // it.
    for (const auto& to : {std::shared_ptr<mac::View>(box->matrix()), std::shared_ptr<mac::View>()}) {
        SCOPED_TRACE(to ? "focus taken" : "focus gone");
        ASSERT_TRUE(window->makeFirstResponder(to));
        // A negative inset makes the rect larger by the ring's width on each side. The rects must
        // be equal, so drawing more of the page fails as well as drawing too little.
        EXPECT_EQ(window->takeDirtyRect(), ring.insetBy(-mac::kFocusRingWidth, -mac::kFocusRingWidth));
    }
}

TEST_F(ZinqComplexButtonTest, WithoutAStripTheCellKeepsThePlatformMark) {
    ASSERT_TRUE(show("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"\"/></VerticalPanel>"));
    const auto box = element<ZinqCheckBox>("c");
    ASSERT_TRUE(box);
    // No frames are cut, so the cell has no image and the matrix takes the platform's mark size
    // for its cell instead of the 22 x 22 of a padded frame.
    EXPECT_TRUE(box->stateImages().empty());
    EXPECT_FALSE(box->button()->image());
    EXPECT_EQ(box->matrix()->cellSize(), (mac::Size{mac::ButtonCell::kMarkSize, mac::ButtonCell::kMarkSize}));
}

} // namespace
