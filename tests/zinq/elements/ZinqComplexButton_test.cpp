// Check boxes and radio buttons: the eight state images of a strip and the one shown, states set in code (no hit)
// and by clicks (one hit each), radio groups by RadioGroupId under one root, the mark's side in a right-to-left
// layout and the label's vertical centring.

#include "zinq/elements/ZinqComplexButton.h"

#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"

namespace {

class ZinqComplexButtonTest : public imagetest::ImagePageTest {
protected:
    void SetUp() override {
        imagetest::ImagePageTest::SetUp();
        // Eight frames of 20 x 20 told apart by their red component.
        picture("marks.png", 160, 20, [](int x, int) { return imagetest::Pixel{30 * (x / 20), 0, 0, 255}; });
    }
    // The strip frame the cell shows: its x in the strip divided by the frame width.
    static int shownFrame(ZinqComplexButton& button) {
        const auto& image = button.button()->image();
        return image ? static_cast<int>(image->sourceRect().origin.x / 20) : -1;
    }
    void clickMark(ZinqComplexButton& button) { button.matrix()->performClick(); }
};

TEST_F(ZinqComplexButtonTest, TheStripGivesEightPaddedImagesAndTheStateChoosesOne) {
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
    clickMark(*box);
    EXPECT_FALSE(box->boolValueForProperty(ZinqPropertyName::Checked));
    EXPECT_EQ(shownFrame(*box), 0);
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(ZinqComplexButtonTest, RadioButtonsOfOneGroupUnderOneRootExcludeEachOther) {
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
    EXPECT_EQ(element<ZinqRadioButton>("n1")->button()->state(), mac::kOffState);
    // Clicking the selected one keeps it selected and is still a hit.
    clickMark(*element<ZinqRadioButton>("n2"));
    EXPECT_TRUE(selected("n2"));
    EXPECT_EQ(host->count("controlHit"), 2u);
}

TEST_F(ZinqComplexButtonTest, GroupsOfOtherRootsAreTheirOwn) {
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
        ASSERT_TRUE(show(std::string("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"marks.png\" ") +
                         (rightToLeft ? "LayoutDirection=\"RightToLeft\"" : "") +
                         "><Text Id=\"label\" Text=\"A longer label\" VerticalAlignment=\"Top\"/></CheckBox>"
                         "</VerticalPanel>"));
        const auto box = element<ZinqCheckBox>("c");
        ASSERT_TRUE(box);
        const mac::Rect mark = box->matrix()->frame();
        const mac::Rect label = element<ZinqBaseElement>("label")->elementRect();
        EXPECT_EQ(mark.size, (mac::Size{22, 22}));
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

TEST_F(ZinqComplexButtonTest, WithoutAStripTheCellKeepsThePlatformMark) {
    ASSERT_TRUE(show("<VerticalPanel><CheckBox Id=\"c\" BackgroundImageId=\"\"/></VerticalPanel>"));
    const auto box = element<ZinqCheckBox>("c");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->stateImages().empty());
    EXPECT_FALSE(box->button()->image());
    EXPECT_EQ(box->matrix()->cellSize(), (mac::Size{mac::ButtonCell::kMarkSize, mac::ButtonCell::kMarkSize}));
}

} // namespace
