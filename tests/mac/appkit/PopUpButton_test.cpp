/*
 * Checks which calls change a pop-up button's selection and which also send its action. A
 * selection made by the program through selectItemAtIndex is silent, while a choice passed to
 * userSelectedItemAtIndex runs the handler given to setAction. Indexes count from 0, and -1 with
 * an empty title stands for no selection.
 */
#include "mac/appkit/PopUpButton.h"

#include <gtest/gtest.h>

namespace mac {
namespace {

struct SelectCase {
    const char* name;
    int index;
    int selected;
    std::string title;
};

class PopUpButtonSelectTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(PopUpButtonSelectTest, TheProgramsSelectionSendsNothing) {
    const SelectCase& c = GetParam();
    PopUpButton popUp;
    int actions = 0;
    popUp.setAction([&](Control&) { ++actions; });
    // The literal is split after \xA7 because a hexadecimal escape takes in every hexadecimal
    // digit that follows, and the "a" of "ais" is one.
    for (const char* title : {"English", "Deutsch",
                              "Fran\xC3\xA7"
                              "ais"})
        popUp.addItemWithTitle(title);
    // Item 1 is no case's expected result, so a second call that did nothing would be noticed.
    popUp.selectItemAtIndex(1);
    popUp.selectItemAtIndex(c.index);
    EXPECT_EQ(popUp.indexOfSelectedItem(), c.selected);
    EXPECT_EQ(popUp.titleOfSelectedItem(), c.title);
    EXPECT_EQ(actions, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopUpButtonSelectTest,
                         ::testing::Values(SelectCase{"First", 0, 0, "English"},
                                           SelectCase{"Last", 2, 2,
                                                      "Fran\xC3\xA7"
                                                      "ais"},
                                           SelectCase{"MinusOneClears", -1, -1, ""},
                                           SelectCase{"PastTheEndClears", 5, -1, ""}),
                         [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

TEST(PopUpButtonTest, EachUserChoiceSendsTheActionOnceWithTheNewSelection) {
    PopUpButton popUp;
    std::vector<int> seen;
    // The handler reads the index while it runs, so the button has to update its selection before
    // it sends the action.
    popUp.setAction([&](Control& sender) { seen.push_back(static_cast<PopUpButton&>(sender).indexOfSelectedItem()); });
    popUp.addItemWithTitle("a");
    popUp.addItemWithTitle("b");
    popUp.userSelectedItemAtIndex(1);
    popUp.userSelectedItemAtIndex(0);
    popUp.userSelectedItemAtIndex(7); // no such item
    popUp.setEnabled(false);
    popUp.userSelectedItemAtIndex(1);
    // Index 7 leaves the selection alone here, whereas selectItemAtIndex clears it for an index
    // past the end. The choice made while disabled changes neither the list nor the selection.
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
}

TEST(PopUpButtonTest, RemovingTheItemsClearsTheSelection) {
    PopUpButton popUp;
    popUp.addItemWithTitle("a");
    popUp.selectItemAtIndex(0);
    popUp.removeAllItems();
    EXPECT_EQ(popUp.numberOfItems(), 0);
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
}

TEST(PopUpButtonTest, FitsTheWidestTitle) {
    PopUpButton popUp;
    popUp.addItemWithTitle("ab");
    // The longer title comes second, so measuring the first item alone would give 13 + 30 = 43 and
    // fail.
    popUp.addItemWithTitle("abcd");
    // Headless metrics: four 13-point characters are 26 wide; 8 of inset and 22 for the arrows.
    EXPECT_EQ(popUp.cellSize(), (Size{26.0f + 30.0f, 16.25f + 6.0f}));
}

} // namespace
} // namespace mac
