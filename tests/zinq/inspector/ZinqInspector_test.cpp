// The element inspector, headless: natural order, ancestors and children listed and selected, every property
// with Display All and an edit that reaches the element, the element under the mouse (also in a sheet's
// registered root), docking that follows the main window, the Inspect button and the Display All check box
// clicked in the inspector's window, and the box around the inspected element following layouts.

#include "zinq/inspector/ZinqInspector.h"

#include <gtest/gtest.h>

#include "mac/appkit/Box.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/TableView.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/views/TeskView.h"

namespace {

using Section = ZinqInspector::Section;
using Column = ZinqInspector::Column;

// The result is exactly -1, 0 or 1. Row2 comes before row10 because 2 is less than 10, though the
// character 2 sorts after 1. Leading zeros do not count, so x01 equals x1. The last case has the
// form of the inspector's row names, where a plain text order would put 10 before 9.
TEST(ZinqInspectorOrder, CompareNaturalOrdersNumbersByValueAndIgnoresCase) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"Row2", "row10", -1}, {"item 10", "item 2", 1}, {"ABC", "abc", 0},
        {"a", "B", -1},        {"x01", "x1", 0},         {"10 - Panel", "9 - Panel", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ZinqInspector::compareNatural(c.a, c.b), c.expected);
    }
}

// Nothing is added to the image page fixture. Its show() puts a page up, and the tests take the
// page's view and its window from it.
class ZinqInspectorTest : public imagetest::ImagePageTest {};

TEST_F(ZinqInspectorTest, TenLevelsOfAncestorsAreListedInNumericOrderAndSelectable) {
    std::string markup, closing;
    // Counting down puts level10 outermost and level1 directly around the leaf, so a level's
    // number is its distance from the leaf. The closing tags are alike, so their order does not
    // matter.
    for (int level = 10; level >= 1; --level) {
        markup += "<VerticalPanel Id=\"level" + std::to_string(level) + "\">";
        closing += "</VerticalPanel>";
    }
    show(markup + R"(<ColoredBlock Id="leaf" MinWidth="20" MinHeight="20"/>)" + closing);
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    inspector->setInspectedElement(view->rootElement()->findElementWithId("leaf"));
    const std::vector<std::string> rows = inspector->rowNames(Section::Identifiers);
    // The leaf itself is not among the rows; it appears in the section's header. The nearest
    // ancestor comes first and the outermost last.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "1 - VerticalPanel");
    EXPECT_EQ(rows.back(), "10 - VerticalPanel");
    // Rows are counted from 0 while their names count from 1, so index 9 is the row named 10, and
    // its value is the ancestor's Id.
    EXPECT_EQ(inspector->objectValue(Section::Identifiers, Column::Value, 9), "level10");
    EXPECT_EQ(inspector->headerText(Section::Identifiers), "(ColoredBlock) leaf");
    // Selecting a row makes that element the inspected one, and both lists are filled anew from
    // it. For level10 the children are then just level9, which the next selection steps down to.
    inspector->selectRow(Section::Identifiers, 9);
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "level10");
    EXPECT_EQ(inspector->rowNames(Section::Children), (std::vector<std::string>{"1 - VerticalPanel"}));
    inspector->selectRow(Section::Children, 0);
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "level9");
}

TEST_F(ZinqInspectorTest, DisplayAllListsEveryPropertyAndAnEditReachesTheElement) {
    // Both height limits are 30, which fixes the height, so a later height of 50 needs both of
    // them raised.
    show(
        R"(<VerticalPanel Id="page"><ColoredBlock Id="block" MinWidth="20" MinHeight="30" MaxHeight="30"/></VerticalPanel>)");
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    const auto block = view->rootElement()->findElementWithId("block");
    inspector->setInspectedElement(block);
    // The number of rows without Display All; it serves below as the upper bound for the rows that
    // have a value.
    const std::size_t loaded = inspector->numberOfRows(Section::Properties);
    EXPECT_GT(loaded, 0u);
    inspector->setDisplaysAll(true);
    const std::vector<std::string> all = inspector->rowNames(Section::Properties);
    // The length is checked against the inspector's own list and then against a fixed number, so a
    // property added to or taken from that list makes the number below change as well.
    EXPECT_EQ(all.size(), ZinqInspector::allProperties().size());
    // Every name constant but CaretPosition; the four side border colours are typed but have no constant.
    EXPECT_EQ(all.size(), 188u);
    // The type check leaves out CaretPosition. The four side colours are known to the property
    // parser as colours even though the list does not offer them.
    for (const char* unlisted :
         {"CaretPosition", "BottomBorderColor", "LeftBorderColor", "RightBorderColor", "TopBorderColor"}) {
        EXPECT_EQ(std::count(all.begin(), all.end(), unlisted), 0) << unlisted;
        if (std::string_view(unlisted) != "CaretPosition")
            EXPECT_EQ(ZinqPropertyParser::typeOfProperty(unlisted), ZinqPropertyType::Color) << unlisted;
    }
    // With Display All on, a property the element has no value for is still listed, with an empty
    // value. The filled values can therefore be no more than the rows listed before.
    std::size_t withValues = 0;
    for (std::size_t row = 0; row < all.size(); ++row)
        withValues += inspector->objectValue(Section::Properties, Column::Value, row).empty() ? 0 : 1;
    EXPECT_LE(withValues, loaded);
    // The rows named MinHeight and MaxHeight are edited; the element and the page follow.
    const auto rowOf = [&](const char* name) {
        // A name that is not found gives all.size(), one past the last row, which the assertion on
        // the MinHeight row catches before the index is used.
        return static_cast<std::size_t>(std::find(all.begin(), all.end(), name) - all.begin());
    };
    const std::size_t row = rowOf("MinHeight");
    ASSERT_LT(row, all.size());
    // Through the window's Properties table: its value cell edited, Return commits.
    const auto table = inspector->table(Section::Properties);
    // The table has as many rows as the list of names, so an index found in the names also serves
    // as the table's row.
    EXPECT_EQ(table->numberOfRows(), all.size());
    EXPECT_FALSE(table->editCell(0, row)); // names are not editable
    // Column 1 holds the values. editCell opens an editor on the cell, sendAction commits its text
    // as Return does, and the editor is gone afterwards.
    ASSERT_TRUE(table->editCell(1, row));
    table->editor()->setStringValue("50");
    table->editor()->sendAction();
    EXPECT_FALSE(table->editor());
    // MaxHeight goes through the inspector's own setter instead of the table, so both ways to edit
    // are covered.
    inspector->setObjectValue(Section::Properties, rowOf("MaxHeight"), "50");
    // The element and the inspector's row have the new value before a layout; the view's height is
    // checked after one.
    EXPECT_EQ(block->intValueForProperty(ZinqPropertyName::MinHeight), 50);
    EXPECT_EQ(inspector->objectValue(Section::Properties, Column::Value, row), "50");
    view->rootElement()->updateLayoutAll();
    EXPECT_EQ(block->view()->frame().size.height, 50);

    // Made this late so that it records just the calls below. The two failures are for the edit in
    // the Children section and for the edit with no element inspected. The second must not reach
    // the block inspected before, so MinHeight stays 50.
    ZinqAssertionRecorder recorder;
    inspector->setObjectValue(Section::Children, 0, "x");
    inspector->setInspectedElement(nullptr);
    inspector->setObjectValue(Section::Properties, row, "60");
    EXPECT_EQ(recorder.failures.size(), 2u);
    EXPECT_EQ(block->intValueForProperty(ZinqPropertyName::MinHeight), 50);
}

TEST_F(ZinqInspectorTest, TheElementUnderTheMouseIsInspectedHiddenOnesNever) {
    show(R"(<HorizontalPanel Id="page">
              <VerticalPanel Id="left"><ColoredBlock Id="inner" MinWidth="40" MinHeight="40"/></VerticalPanel>
              <ColoredBlock Id="hidden" MinWidth="40" MinHeight="40" Visible="false"/>
            </HorizontalPanel>)");
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    inspector->toggleInspecting();
    EXPECT_EQ(inspector->window()->title(), "Inspecting Under Cursor");
    // The inspector takes the point in its own window's coordinates even when the pointer is over
    // another window: add the main window's origin, subtract the inspector's. For a view at x 10,
    // a main window at 50 and an inspector at 350 that is 10 + 5 + 50 - 350 = -285, so a negative
    // value is normal. The 5 keeps the point off the view's edge.
    const auto pointOver = [&](const std::string& id) {
        const mac::Rect frame = view->rootElement()->findElementWithId(id)->view()->frameInWindow();
        // In the inspector window's coordinates.
        return mac::Point{frame.minX() + 5 + window->frame().minX() - inspector->window()->frame().minX(),
                          frame.minY() + 5 + window->frame().minY() - inspector->window()->frame().minY()};
    };
    // The point lies in both the block and the panel around it; the innermost element wins.
    inspector->mouseMoved(pointOver("inner"));
    ASSERT_TRUE(inspector->inspectedElement());
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "inner");
    inspector->mouseMoved(pointOver("hidden"));
    // What is inspected instead, if anything, is left open; the test rules out the hidden block
    // alone.
    EXPECT_NE(inspector->inspectedElement() ? inspector->inspectedElement()->elementId() : "", "hidden");
    inspector->toggleInspecting();
    EXPECT_EQ(inspector->window()->title(), "Observing element");
}

TEST_F(ZinqInspectorTest, TheInspectorDocksAndFollowsItsWindowAndClosesWithIt) {
    show(R"(<VerticalPanel Id="page"><ColoredBlock MinWidth="80" MinHeight="60"/></VerticalPanel>)");
    // The frame is set before the inspector exists, so the first comparison checks where it docks
    // when it is made.
    window->setFrame(mac::Rect{{50, 70}, {200, 120}});
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    // Reads the main window's frame anew at each call. The inspector starts at its right edge,
    // with the same origin in y and the same height, and is 300 wide: for a main window at 50, 70
    // of 200 by 120 that is 250, 70 and 300 by 120. After the move it is 210, 20, and after the
    // resize 270, 20 with a height of 300.
    const auto docked = [&] {
        const mac::Rect main = window->frame();
        return mac::Rect{{main.maxX(), main.minY()}, {300, main.size.height}};
    };
    EXPECT_EQ(inspector->window()->frame(), docked());
    window->setFrame(mac::Rect{{10, 20}, {200, 120}}); // moved
    EXPECT_EQ(inspector->window()->frame(), docked());
    window->setFrame(mac::Rect{{10, 20}, {260, 300}}); // resized
    EXPECT_EQ(inspector->window()->frame(), docked());
    // Checked before the close, so that the invisible window afterwards is known to come from
    // closing the main one.
    EXPECT_TRUE(inspector->window()->isVisible());
    window->close();
    EXPECT_FALSE(inspector->window()->isVisible());
}

// A click (press and release) at the middle of a view of the inspector's window.
void clickInspectorView(const std::shared_ptr<mac::Window>& window, const mac::View& view) {
    // Mouse events carry window coordinates, so the view's frame is converted to the window's
    // before the middle is taken.
    const mac::Rect frame = view.frameInWindow();
    const mac::Point middle{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
    // The release has to follow the press at the same point for the pair to make a click on a
    // button.
    for (const auto type : {mac::Event::Type::LeftMouseDown, mac::Event::Type::LeftMouseUp})
        window->sendEvent(mac::Event::mouseEventWithType(type, middle, window->windowNumber()));
}

TEST_F(ZinqInspectorTest, TheInspectButtonAndTheDisplayAllCheckBoxWorkByClicks) {
    show(R"(<VerticalPanel Id="page"><ColoredBlock Id="block" MinWidth="20" MinHeight="30"/></VerticalPanel>)");
    window->setFrame(mac::Rect{{50, 50}, {300, 700}}); // tall enough to show every section
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    // An element is inspected first so that the Properties section has rows to count before and
    // after Display All.
    inspector->setInspectedElement(view->rootElement()->findElementWithId("block"));
    const std::shared_ptr<mac::Window> own = inspector->window();
    const auto& inspect = inspector->inspectButton();
    const auto& showAll = inspector->showAllButton();
    EXPECT_EQ(inspect->title(), "Inspect");
    EXPECT_EQ(showAll->title(), "Display All");
    // The button spans the top of the window; the check box sits at the right end of the Properties header.
    EXPECT_EQ(inspect->frameInWindow().maxY(), own->contentView()->frame().maxY());
    // As wide as the table of a section.
    EXPECT_EQ(inspect->frame().size.width, inspector->table(Section::Identifiers)->frame().size.width);
    const mac::Rect box = showAll->frameInWindow();
    // The box is 100 wide and ends at the table's right edge. Since y grows upward, a maxY 15
    // greater than the table's puts its top 15 above the table's top.
    EXPECT_EQ(box.size.width, 100);
    EXPECT_EQ(box.maxX(), inspector->table(Section::Properties)->frameInWindow().maxX());
    EXPECT_EQ(box.maxY(), inspector->table(Section::Properties)->frameInWindow().maxY() + 15);

    // The order counts: the mode starts off, so the first click turns it on and the second off.
    // The mode, the window's title and the button's state must agree after each click.
    const struct {
        const char* title;
        bool inspecting;
    } toggles[] = {{"Inspecting Under Cursor", true}, {"Observing element", false}};
    for (const auto& step : toggles) {
        SCOPED_TRACE(step.title);
        clickInspectorView(own, *inspect);
        EXPECT_EQ(inspector->isInspecting(), step.inspecting);
        EXPECT_EQ(own->title(), step.title);
        EXPECT_EQ(inspect->state(), step.inspecting ? mac::kOnState : mac::kOffState);
    }
    // The mode turned on in code shows on the button too.
    inspector->toggleInspecting();
    // The two clicks left the mode off, so a single toggle turns it on. The button has to take its
    // state from the mode and not just from its own clicks.
    EXPECT_EQ(inspect->state(), mac::kOnState);

    // Taken before Display All is clicked on; the second click has to bring back this same number
    // of rows.
    const std::size_t loaded = inspector->numberOfRows(Section::Properties);
    clickInspectorView(own, *showAll);
    EXPECT_TRUE(inspector->displaysAll());
    EXPECT_EQ(inspector->table(Section::Properties)->numberOfRows(), ZinqInspector::allProperties().size());
    clickInspectorView(own, *inspector->showAllButton());
    EXPECT_FALSE(inspector->displaysAll());
    EXPECT_EQ(inspector->numberOfRows(Section::Properties), loaded);
}

TEST_F(ZinqInspectorTest, TheInspectedElementIsOutlinedAndItsCoordinatesFollowLayouts) {
    show(R"(<HorizontalPanel Id="page" InnerPaddingTop="10" InnerPaddingLeft="10">
              <ColoredBlock Id="first" MinWidth="40" MaxWidth="40" MinHeight="20" MaxHeight="20"/>
              <ColoredBlock Id="block" MinWidth="30" MaxWidth="30" MinHeight="25" MaxHeight="25"/>
            </HorizontalPanel>)");
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    // Before an element is inspected the box may either not exist yet or exist hidden; both count
    // as no outline.
    EXPECT_FALSE(inspector->fakeBorder() && !inspector->fakeBorder()->isHidden());
    // Cast to the base element class because outermostView is called on it below.
    const auto block = std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement()->findElementWithId("block"));
    inspector->setInspectedElement(block);
    // The box starts 3 to the left of and 3 below the element and is 7 wider and 17 higher, which
    // leaves 4 on the right and 14 above. A block of 30 by 25 gets a box of 37 by 42.
    const auto outline = [&] {
        const mac::Rect frame = block->outermostView()->frameInWindow();
        return mac::Rect{{frame.minX() - 3, frame.minY() - 3}, {frame.size.width + 7, frame.size.height + 17}};
    };
    const auto& box = inspector->fakeBorder();
    ASSERT_TRUE(box);
    // The box is in the main window's content view, not the inspector's, so its frame can be
    // compared with a frame in window coordinates.
    EXPECT_EQ(box->superview(), window->contentView());
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->title(), "ColoredBlock");
    EXPECT_EQ(box->frame(), outline());
    // The box only outlines: a press inside it reaches the element's view below.
    const mac::Rect blockFrame = block->outermostView()->frameInWindow();
    // The point is 2 inside the block and so inside the box around it too. A box that took part in
    // hit testing would be found here in place of the block.
    const std::shared_ptr<mac::View> hit =
        window->contentView()->hitTest({blockFrame.minX() + 2, blockFrame.minY() + 2});
    EXPECT_TRUE(hit && hit != box && hit->isDescendantOf(*block->outermostView()));

    // The first block grows; after the layout the second one's rows and box are where it went.
    const auto rowValue = [&](const char* name) {
        // The row is looked up by name, so the test does not depend on the order of the
        // coordinates. A missing row gives an empty string, which cannot equal the formatted point
        // expected later.
        const std::vector<std::string> rows = inspector->rowNames(Section::Coordinates);
        const auto found = std::find(rows.begin(), rows.end(), name);
        return found == rows.end() ? std::string()
                                   : inspector->objectValue(Section::Coordinates, Column::Value,
                                                            static_cast<std::size_t>(found - rows.begin()));
    };
    // Kept from before the layout, to prove that the row really changed and does not just match.
    const std::string before = rowValue("Content Window");
    const auto first = view->rootElement()->findElementWithId("first");
    // The first block's two width limits go from 40 to 60 before the one layout pass, so no layout
    // sees a minimum above the maximum. The second block then moves 20 to the right.
    first->setValueForProperty(std::string("60"), ZinqPropertyName::MinWidth);
    first->setValueForProperty(std::string("60"), ZinqPropertyName::MaxWidth);
    view->rootElement()->updateLayoutAll();
    const mac::Rect moved = block->outermostView()->frameInWindow();
    char expected[64];
    // The row shows x and y with two decimals, so an x of 70 reads 70.00. The same format is used
    // here to compare the text exactly.
    std::snprintf(expected, sizeof expected, "%0.2f, %0.2f", moved.origin.x, moved.origin.y);
    EXPECT_EQ(rowValue("Content Window"), expected);
    EXPECT_NE(rowValue("Content Window"), before);
    // The outline is computed again from the block's new place. The test does not tell the
    // inspector to refresh; the layout alone has to move the box.
    EXPECT_EQ(box->frame(), outline());

    inspector->setInspectedElement(nullptr);
    // With nothing inspected the box is hidden and not dropped, so the same one can be used for
    // the next element.
    EXPECT_TRUE(box->isHidden());
}

TEST_F(ZinqInspectorTest, ARegisteredRootShownInASheetIsSearchedWhileTheSheetIsUp) {
    show(R"(<VerticalPanel Id="page"><ColoredBlock Id="main" MinWidth="200" MinHeight="150"/></VerticalPanel>)");
    // An origin other than 0, 0 makes the conversion between windows count: code that forgot to
    // add it would look at the wrong place.
    window->setFrame(mac::Rect{{100, 100}, window->frame().size});
    // The sheet's page has a root of its own that is no part of the main page's tree, so a search
    // from the main root cannot reach it.
    const auto sheetView = TeskView::teskViewFromZinqFile(
        file(
            "sheet.zinq",
            R"(<VerticalPanel Id="sheetPage"><ColoredBlock Id="inSheet" MinWidth="80" MinHeight="40"/></VerticalPanel>)"),
        host);
    ASSERT_TRUE(sheetView && sheetView->rootElement());
    // Laid out before the sheet is made, as the sheet takes its size from this view's frame.
    sheetView->rootElement()->updateLayoutAll();
    const auto sheet = mac::Window::create(sheetView->frame(), 0);
    sheet->contentView()->addSubview(sheetView);
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    inspector->toggleInspecting();
    // A point of the element's window in the inspector window's coordinates.
    const auto pointOver = [&](const std::shared_ptr<mac::Window>& in, const std::shared_ptr<ZinqElement>& root,
                               const char* id) {
        // The element's root and window are passed in, because the sheet has its own origin and
        // its elements are found from its own root.
        const mac::Rect frame = root->findElementWithId(id)->view()->frameInWindow();
        return mac::Point{frame.minX() + 5 + in->frame().minX() - inspector->window()->frame().minX(),
                          frame.minY() + 5 + in->frame().minY() - inspector->window()->frame().minY()};
    };
    // An empty string stands for no inspected element, so the comparisons need no null check.
    const auto inspectedId = [&] {
        return inspector->inspectedElement() ? inspector->inspectedElement()->elementId() : std::string();
    };

    ZinqInspector::addZinq(sheetView->rootElement());
    // Adding the same root again must not make a second entry, and a single removal below is then
    // enough to empty the list.
    ZinqInspector::addZinq(sheetView->rootElement());
    EXPECT_EQ(ZinqInspector::zinqEnumerator().size(), 1u);
    ASSERT_TRUE(window->beginSheet(sheet));
    inspector->mouseMoved(pointOver(sheet, sheetView->rootElement(), "inSheet"));
    EXPECT_EQ(inspectedId(), "inSheet");
    // The attached root changes to the root of the page the found element belongs to, which is
    // here the sheet's.
    EXPECT_EQ(inspector->attachedRoot(), sheetView->rootElement());
    // The sheet gone, the main root is searched again.
    window->endSheet(*sheet);
    // The sheet's root is still registered at this point. Being registered is not enough; its
    // window has to be up for its elements to be found.
    inspector->mouseMoved(pointOver(window, view->rootElement(), "main"));
    EXPECT_EQ(inspectedId(), "main");
    EXPECT_EQ(inspector->attachedRoot(), view->rootElement());

    // The list is reached through static calls and not through this inspector, so a root left in
    // it could turn up in other tests.
    ZinqInspector::removeZinq(sheetView->rootElement());
    EXPECT_TRUE(ZinqInspector::zinqEnumerator().empty());
    // Without a registered root a sheet's elements are never found.
    ASSERT_TRUE(window->beginSheet(sheet));
    inspector->mouseMoved(pointOver(sheet, sheetView->rootElement(), "inSheet"));
    // The main block was inspected last, so a result of inSheet could come only from a new search
    // that found the sheet's element.
    EXPECT_NE(inspectedId(), "inSheet");
    window->endSheet(*sheet);
}

// The pointer moving over the main window (or over the inspector's own, outside the page) reaches the inspector,
// as moves reach the key window, but only while it inspects.
TEST_F(ZinqInspectorTest, ThePointersMovesOverAnyWindowInspectOnlyInInspectingMode) {
    // The left padding leaves a strip 10 wide that belongs to the page and to neither block. The
    // point at x 3 used below falls into it.
    show(R"(<HorizontalPanel Id="page" InnerPaddingLeft="10">
              <ColoredBlock Id="left" MinWidth="40" MinHeight="40"/><ColoredBlock Id="right" MinWidth="40" MinHeight="40"/>
            </HorizontalPanel>)");
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    // The move is sent to the window as an event instead of calling the inspector's mouseMoved, so
    // the way from the window to the inspector is tested too.
    const auto moveOver = [&](const std::shared_ptr<mac::Window>& in, mac::Point point) {
        in->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, point, in->windowNumber()));
    };
    const auto middleOf = [&](const char* id) {
        const mac::Rect frame = view->rootElement()->findElementWithId(id)->view()->frameInWindow();
        return mac::Point{frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
    };
    const auto inspectedId = [&] {
        return inspector->inspectedElement() ? inspector->inspectedElement()->elementId() : std::string("none");
    };
    // The steps run in order on one inspector and its state carries over. Moving over the
    // inspector's own window clears the inspected element. In the last step the mode is off, so
    // the move over the left block is ignored and the right one stays inspected.
    const struct {
        bool inspecting;
        const char* over;
        const char* expected;
    } steps[] = {
        {false, "left", "none"},     {true, "left", "left"},   {true, "right", "right"}, {true, "padding", "page"},
        {true, "inspector", "none"}, {true, "right", "right"}, {false, "left", "right"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.over);
        // toggleInspecting flips the mode and cannot set it, so it is called just when the mode
        // differs from the step's.
        if (inspector->isInspecting() != step.inspecting)
            inspector->toggleInspecting();
        // The point is in the inspector window's own coordinates, half way across its width of 300
        // and so outside the page.
        if (std::string(step.over) == "inspector")
            moveOver(inspector->window(), {150, 20});
        else if (std::string(step.over) == "padding")
            moveOver(window, {3, 10});
        else
            moveOver(window, middleOf(step.over));
        EXPECT_EQ(inspectedId(), step.expected);
    }
}

} // namespace
