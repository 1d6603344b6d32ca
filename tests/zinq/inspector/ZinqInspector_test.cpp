// The element inspector, headless: natural order, ancestors and children listed and selected, every property
// with Display All and an edit that reaches the element, the element under the mouse, and docking that follows
// the main window.

#include "zinq/inspector/ZinqInspector.h"

#include <gtest/gtest.h>

#include "mac/appkit/TableView.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"

namespace {

using Section = ZinqInspector::Section;
using Column = ZinqInspector::Column;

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

class ZinqInspectorTest : public imagetest::ImagePageTest {};

TEST_F(ZinqInspectorTest, TenLevelsOfAncestorsAreListedInNumericOrderAndSelectable) {
    std::string markup, closing;
    for (int level = 10; level >= 1; --level) {
        markup += "<VerticalPanel Id=\"level" + std::to_string(level) + "\">";
        closing += "</VerticalPanel>";
    }
    show(markup + R"(<ColoredBlock Id="leaf" MinWidth="20" MinHeight="20"/>)" + closing);
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    inspector->setInspectedElement(view->rootElement()->findElementWithId("leaf"));
    const std::vector<std::string> rows = inspector->rowNames(Section::Identifiers);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), "1 - VerticalPanel");
    EXPECT_EQ(rows.back(), "10 - VerticalPanel");
    EXPECT_EQ(inspector->objectValue(Section::Identifiers, Column::Value, 9), "level10");
    EXPECT_EQ(inspector->headerText(Section::Identifiers), "(ColoredBlock) leaf");
    inspector->selectRow(Section::Identifiers, 9);
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "level10");
    EXPECT_EQ(inspector->rowNames(Section::Children), (std::vector<std::string>{"1 - VerticalPanel"}));
    inspector->selectRow(Section::Children, 0);
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "level9");
}

TEST_F(ZinqInspectorTest, DisplayAllListsEveryPropertyAndAnEditReachesTheElement) {
    show(
        R"(<VerticalPanel Id="page"><ColoredBlock Id="block" MinWidth="20" MinHeight="30" MaxHeight="30"/></VerticalPanel>)");
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    const auto block = view->rootElement()->findElementWithId("block");
    inspector->setInspectedElement(block);
    const std::size_t loaded = inspector->numberOfRows(Section::Properties);
    EXPECT_GT(loaded, 0u);
    inspector->setDisplaysAll(true);
    const std::vector<std::string> all = inspector->rowNames(Section::Properties);
    EXPECT_EQ(all.size(), ZinqInspector::allProperties().size());
    EXPECT_EQ(std::count(all.begin(), all.end(), "CaretPosition"), 0);
    std::size_t withValues = 0;
    for (std::size_t row = 0; row < all.size(); ++row)
        withValues += inspector->objectValue(Section::Properties, Column::Value, row).empty() ? 0 : 1;
    EXPECT_LE(withValues, loaded);
    // The rows named MinHeight and MaxHeight are edited; the element and the page follow.
    const auto rowOf = [&](const char* name) {
        return static_cast<std::size_t>(std::find(all.begin(), all.end(), name) - all.begin());
    };
    const std::size_t row = rowOf("MinHeight");
    ASSERT_LT(row, all.size());
    // Through the window's Properties table: its value cell edited, Return commits.
    const auto table = inspector->table(Section::Properties);
    EXPECT_EQ(table->numberOfRows(), all.size());
    EXPECT_FALSE(table->editCell(0, row)); // names are not editable
    ASSERT_TRUE(table->editCell(1, row));
    table->editor()->setStringValue("50");
    table->editor()->sendAction();
    EXPECT_FALSE(table->editor());
    inspector->setObjectValue(Section::Properties, rowOf("MaxHeight"), "50");
    EXPECT_EQ(block->intValueForProperty(ZinqPropertyName::MinHeight), 50);
    EXPECT_EQ(inspector->objectValue(Section::Properties, Column::Value, row), "50");
    view->rootElement()->updateLayoutAll();
    EXPECT_EQ(block->view()->frame().size.height, 50);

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
    const auto pointOver = [&](const std::string& id) {
        const mac::Rect frame = view->rootElement()->findElementWithId(id)->view()->frameInWindow();
        // In the inspector window's coordinates.
        return mac::Point{frame.minX() + 5 + window->frame().minX() - inspector->window()->frame().minX(),
                          frame.minY() + 5 + window->frame().minY() - inspector->window()->frame().minY()};
    };
    inspector->mouseMoved(pointOver("inner"));
    ASSERT_TRUE(inspector->inspectedElement());
    EXPECT_EQ(inspector->inspectedElement()->elementId(), "inner");
    inspector->mouseMoved(pointOver("hidden"));
    EXPECT_NE(inspector->inspectedElement() ? inspector->inspectedElement()->elementId() : "", "hidden");
    inspector->toggleInspecting();
    EXPECT_EQ(inspector->window()->title(), "Observing element");
}

TEST_F(ZinqInspectorTest, TheInspectorDocksAndFollowsItsWindowAndClosesWithIt) {
    show(R"(<VerticalPanel Id="page"><ColoredBlock MinWidth="80" MinHeight="60"/></VerticalPanel>)");
    window->setFrame(mac::Rect{{50, 70}, {200, 120}});
    const auto inspector = ZinqInspector::inspectorWithZinq(view->rootElement(), window);
    const auto docked = [&] {
        const mac::Rect main = window->frame();
        return mac::Rect{{main.maxX(), main.minY()}, {300, main.size.height}};
    };
    EXPECT_EQ(inspector->window()->frame(), docked());
    window->setFrame(mac::Rect{{10, 20}, {200, 120}}); // moved
    EXPECT_EQ(inspector->window()->frame(), docked());
    window->setFrame(mac::Rect{{10, 20}, {260, 300}}); // resized
    EXPECT_EQ(inspector->window()->frame(), docked());
    EXPECT_TRUE(inspector->window()->isVisible());
    window->close();
    EXPECT_FALSE(inspector->window()->isVisible());
}

} // namespace
