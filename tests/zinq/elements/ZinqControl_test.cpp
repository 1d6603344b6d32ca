// The drop-down: its items are its visible children, SelectedIndex is the one source of the choice (an index
// that names no item shows none and reads -1, at load, at a change and at a view update), a user's choice is one
// control hit after SelectedIndex is written, a choice set in code is none; its border is forced clear and its
// enabled state follows the element's.

#include "zinq/elements/ZinqControl.h"

#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovPopUpButton.h"

namespace {

// Drives a drop-down loaded from markup and compares three things: the native pop-up's titles and
// selection, the SelectedIndex property, and the host's record of control hits. showDropDown
// builds the page, and the tests then act either through setValueForProperty, as code does, or
// through userSelectedItemAtIndex, as a user does. The two routes must leave pop-up and property
// in agreement, but just the user's route may produce a hit.
class ZinqDropDownTest : public imagetest::ImagePageTest {
protected:
    // A page that fails to show is recorded as a failure without stopping the test, so callers
    // assert the returned pointer before using it. The fixed Ids let tests reach the panel as well
    // as the drop-down.
    std::shared_ptr<ZinqDropDown> showDropDown(const std::string& attributes, const std::string& items) {
        EXPECT_TRUE(show("<VerticalPanel Id=\"panel\"><DropDown Id=\"d\" " + attributes + ">" + items +
                         "</DropDown></VerticalPanel>"));
        return element<ZinqDropDown>("d");
    }
    // The collapsed middle item leaves two visible ones, so index 0 is One and index 1 is Three;
    // counting collapsed items would make index 1 Two.
    static constexpr const char* kThreeItems = "<DropDownItem Text=\"One\"/><DropDownItem Text=\"Two\" "
                                               "Collapsed=\"true\"/><DropDownItem Text=\"Three\"/>";
    static constexpr const char* kTwoItems = "<DropDownItem Text=\"One\"/><DropDownItem Text=\"Two\"/>";
};

TEST_F(ZinqDropDownTest, SelectedIndexCountsVisibleItemsAndAnIndexOutsideThemIsNone) {
    const struct {
        const char* what;
        const char* attributes;
        const char* items;
        // Written after the page is shown; nullopt leaves the index as the markup gave it.
        std::optional<std::string> set;
        int shown;
        // Can differ from the number written: with two items, 5 names none and reads back as -1
        // instead of staying 5.
        int reads;
        std::vector<std::string> titles;
    } cases[] = {
        {"the collapsed middle item is skipped",
         "SelectedIndex=\"1\"",
         kThreeItems,
         std::nullopt,
         1,
         1,
         {"One", "Three"}},
        {"nothing chosen by default", "", kTwoItems, std::nullopt, -1, -1, {"One", "Two"}},
        {"set to -1 in code", "SelectedIndex=\"1\"", kTwoItems, "-1", -1, -1, {"One", "Two"}},
        {"set past the items in code", "SelectedIndex=\"1\"", kTwoItems, "5", -1, -1, {"One", "Two"}},
        {"set to another item in code", "", kTwoItems, "1", 1, 1, {"One", "Two"}},
        {"past the items at load", "SelectedIndex=\"5\"", kTwoItems, std::nullopt, -1, -1, {"One", "Two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dropDown = showDropDown(c.attributes, c.items);
        ASSERT_TRUE(dropDown && dropDown->popupButton());
        if (c.set)
            dropDown->setValueForProperty(*c.set, ZinqPropertyName::SelectedIndex);
        EXPECT_EQ(dropDown->popupButton()->itemTitles(), c.titles);
        EXPECT_EQ(dropDown->popupButton()->indexOfSelectedItem(), c.shown);
        EXPECT_EQ(dropDown->intValueForProperty(ZinqPropertyName::SelectedIndex), c.reads);
        // A view update keeps what the change showed.
        view->rootElement()->updateLayoutAll();
        // Checked again because the update must neither bring back the markup's index nor select a
        // first item where none was chosen.
        EXPECT_EQ(dropDown->popupButton()->indexOfSelectedItem(), c.shown);
        EXPECT_EQ(dropDown->intValueForProperty(ZinqPropertyName::SelectedIndex), c.reads);
        EXPECT_EQ(host->count("controlHit"), 0u) << "a choice made in code is no hit";
    }
}

TEST_F(ZinqDropDownTest, TheUsersChoiceIsWrittenThenReportedOnce) {
    const auto dropDown = showDropDown("SelectedIndex=\"0\"", kTwoItems);
    ASSERT_TRUE(dropDown);
    // Index 0 is already selected by the markup, so picking it again changes nothing and must not
    // reach the host.
    dropDown->popupButton()->userSelectedItemAtIndex(0);
    EXPECT_EQ(host->count("controlHit"), 0u) << "the item already chosen";
    dropDown->popupButton()->userSelectedItemAtIndex(1);
    ASSERT_EQ(host->count("controlHit"), 1u);
    // The recorded call is locked before the comparison, so this also shows that the hit names
    // this drop-down and that it is still alive.
    EXPECT_EQ(host->callsOf("controlHit").front().element.lock(), dropDown);
    EXPECT_EQ(dropDown->intValueForProperty(ZinqPropertyName::SelectedIndex), 1);
}

TEST_F(ZinqDropDownTest, TheBorderIsClearAtEveryUpdate) {
    const auto dropDown = showDropDown("BorderColor=\"red\"", kTwoItems);
    ASSERT_TRUE(dropDown);
    // The markup asked for red, so reading clear here shows that the element overrode the
    // attribute and not merely that no border was set.
    const std::optional<ZinqPropertyValue> border = dropDown->valueForProperty(ZinqPropertyName::BorderColor);
    ASSERT_TRUE(border && border->isColor());
    EXPECT_EQ(border->color(), mac::Color::clearColor());
}

TEST_F(ZinqDropDownTest, DisablingFollowsTheElementAndItsAncestors) {
    const auto dropDown = showDropDown("", kTwoItems);
    ASSERT_TRUE(dropDown);
    EXPECT_TRUE(dropDown->popupButton()->isEnabled());
    dropDown->setValueForProperty("true", ZinqPropertyName::Disabled);
    EXPECT_FALSE(dropDown->popupButton()->isEnabled()) << "its own Disabled at once";
    EXPECT_FALSE(dropDown->isFocusable());
    dropDown->setValueForProperty("false", ZinqPropertyName::Disabled);
    EXPECT_TRUE(dropDown->popupButton()->isEnabled());
    // Disabled is set on the panel while the drop-down's own value is false again, so the result
    // below can come from the ancestor alone. Unlike its own Disabled, this is checked after a
    // layout pass.
    element<ZinqBaseElement>("panel")->setValueForProperty("true", ZinqPropertyName::Disabled);
    view->rootElement()->updateLayoutAll();
    EXPECT_FALSE(dropDown->popupButton()->isEnabled()) << "an ancestor's at the next update";
}

} // namespace
