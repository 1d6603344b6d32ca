// The list box: clicks, drags, Command-clicks and the arrows change the selection and report control hits; a
// double click reports after its release hits; only rows that exist are selected; collapsed rows are no rows;
// the desired height follows MinItemsVisible and MaxItemsVisible; SelectedIndex past the rows resets to -1.

#include "zinq/elements/ZinqListBox.h"

#include <gtest/gtest.h>

#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqListBoxView.h"

namespace {

class ZinqListBoxTest : public imagetest::ImagePageTest {
protected:
    // A list box of rows 20 high (16 and the rows' padding of 2 above and below), texts "row 0" ..., with the
    // attributes given.
    std::shared_ptr<ZinqListBox> showList(int rows, const std::string& attributes = {},
                                          const std::string& extraRows = {}) {
        std::string markup = "<VerticalPanel><ListBox Id=\"list\" " + attributes + ">";
        for (int i = 0; i < rows; ++i)
            markup += "<ListBoxItem MinHeight=\"16\" MaxHeight=\"16\">row " + std::to_string(i) + "</ListBoxItem>";
        markup += extraRows + "</ListBox></VerticalPanel>";
        show(markup);
        list_ = element<ZinqListBox>("list");
        EXPECT_TRUE(list_ && list_->listBoxView());
        return list_;
    }
    // A mouse event at a distance from the list view's top (window coordinates, unflipped).
    mac::Event listMouse(mac::Event::Type type, float fromTop, unsigned modifiers = 0, int clicks = 1) const {
        const mac::Rect frame = list_->listBoxView()->frameInWindow();
        mac::Event event = mac::Event::mouseEventWithType(type, {frame.minX() + 10, frame.maxY() - fromTop}, 0);
        event.modifierFlags = modifiers;
        event.clickCount = clicks;
        return event;
    }
    void click(float fromTop, unsigned modifiers = 0, int clicks = 1) {
        window->sendEvent(listMouse(mac::Event::Type::LeftMouseDown, fromTop, modifiers, clicks));
        window->sendEvent(listMouse(mac::Event::Type::LeftMouseUp, fromTop, modifiers, clicks));
    }
    void key(const char* characters) {
        window->keyDown(
            mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, 0, characters, characters, false, 0));
    }
    int selected() const { return list_->intValueForProperty(ZinqPropertyName::SelectedIndex); }

    std::shared_ptr<ZinqListBox> list_;
};

TEST_F(ZinqListBoxTest, ClicksSelectAndReportHits) {
    ASSERT_TRUE(showList(3));
    host->clear();
    click(45);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(list_->listBoxView()->selectedIndex(), 2);
    EXPECT_EQ(host->count("controlHit"), 3u); // one on the press, two on the release
    EXPECT_EQ(window->firstResponder(), list_->listBoxView());

    host->clear();
    click(5, 0, 2); // the second click of a double click
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(host->operations(),
              (std::vector<std::string>{"controlHit", "controlHit", "controlHit", "controlDoubleClicked"}));
}

TEST_F(ZinqListBoxTest, CommandClicksClearOnlyTheSelectedRow) {
    const struct {
        const char* name;
        float fromTop;
        int expected;
        std::size_t hits;
    } cases[] = {
        {"on the selected row", 25, -1, 2},
        {"on another row", 5, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showList(3, R"(SelectedIndex="1")"));
        host->clear();
        click(c.fromTop, mac::kCommandKeyMask);
        EXPECT_EQ(selected(), c.expected);
        EXPECT_EQ(host->count("controlHit"), c.hits);
    }
}

TEST_F(ZinqListBoxTest, ArrowsMoveTheSelectionAndAlwaysReport) {
    const struct {
        const char* name;
        int from;
        const char* key;
        int expected;
    } cases[] = {
        {"down from none", -1, mac::kDownArrowFunctionKey, 0},
        {"up from none", -1, mac::kUpArrowFunctionKey, 3},
        {"up on the first", 0, mac::kUpArrowFunctionKey, 0},
        {"down on the last", 3, mac::kDownArrowFunctionKey, 3},
        {"down", 1, mac::kDownArrowFunctionKey, 2},
        {"up", 2, mac::kUpArrowFunctionKey, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showList(4, "SelectedIndex=\"" + std::to_string(c.from) + "\""));
        ASSERT_TRUE(window->makeFirstResponder(list_->listBoxView()));
        host->clear();
        key(c.key);
        EXPECT_EQ(selected(), c.expected);
        EXPECT_EQ(host->count("controlHit"), 1u);
    }
}

TEST_F(ZinqListBoxTest, OnlyRowsThatExistAreSelected) {
    ASSERT_TRUE(showList(3, R"(MinItemsVisible="6")"));
    click(25);
    ASSERT_EQ(selected(), 1);
    // A drag from row 1 down past the last row: the selection stops at the last row.
    window->sendEvent(listMouse(mac::Event::Type::LeftMouseDown, 25));
    window->sendEvent(listMouse(mac::Event::Type::LeftMouseDragged, 45));
    window->sendEvent(listMouse(mac::Event::Type::LeftMouseDragged, 85));
    window->sendEvent(listMouse(mac::Event::Type::LeftMouseUp, 105));
    EXPECT_EQ(selected(), 2);
    // A click below the rows changes nothing.
    click(110);
    EXPECT_EQ(selected(), 2);
}

// The scroll view draws the list's focus ring: the window draws it again when the list takes or loses the focus.
TEST_F(ZinqListBoxTest, TheFocusOfTheListDrawsItsScrollViewAgain) {
    ASSERT_TRUE(showList(3));
    ASSERT_TRUE(list_->scrollView());
    const mac::Rect ring = list_->scrollView()->frameInWindow();
    window->takeDirtyRect();
    for (const auto& to : {std::shared_ptr<mac::View>(list_->listBoxView()), std::shared_ptr<mac::View>()}) {
        SCOPED_TRACE(to ? "focus taken" : "focus gone");
        ASSERT_TRUE(window->makeFirstResponder(to));
        const std::optional<mac::Rect> dirty = window->takeDirtyRect();
        ASSERT_TRUE(dirty);
        EXPECT_EQ(dirty->unionWith(ring), *dirty) << "the ring's whole view is drawn again";
    }
}

TEST_F(ZinqListBoxTest, CollapsedRowsAreNoRows) {
    ASSERT_TRUE(showList(2, {}, R"(<ListBoxItem Collapsed="true">hidden</ListBoxItem>
        <ListBoxItem Id="last" MinHeight="16" MaxHeight="16">last</ListBoxItem>)"));
    EXPECT_EQ(list_->itemCount(), 3);
    EXPECT_EQ(list_->listBoxView()->itemCount(), 3);
    click(45); // the third visible row
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(element<ZinqBaseElement>("last")->highlighted());
    // The third visible row sits in the third row's place.
    EXPECT_EQ(element<ZinqBaseElement>("last")->elementRect(), list_->listBoxView()->itemFrame(2));
}

TEST_F(ZinqListBoxTest, TheDesiredHeightFollowsTheVisibleItemLimits) {
    const struct {
        const char* name;
        int rows;
        const char* attributes;
        int shown;
    } cases[] = {
        {"at least four", 2, R"(MinItemsVisible="4")", 4},
        {"at most three", 10, R"(MaxItemsVisible="3")", 3},
        {"all rows", 5, "", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showList(c.rows, c.attributes));
        const auto scroll = list_->scrollView();
        EXPECT_EQ(scroll->contentSize().height, static_cast<float>(c.shown) * 20.0f);
        // A longer list scrolls: selecting the last row shows it.
        list_->setValueForProperty(std::to_string(c.rows - 1), ZinqPropertyName::SelectedIndex);
        const mac::Rect row = list_->listBoxView()->itemFrame(c.rows - 1);
        const mac::Rect visible = scroll->contentView()->documentVisibleRect();
        EXPECT_GE(row.minY(), visible.minY());
        EXPECT_LE(row.maxY(), visible.maxY());
    }
}

TEST_F(ZinqListBoxTest, ASelectionPastTheRowsResetsAtTheNextUpdate) {
    ASSERT_TRUE(showList(2, R"(SelectedIndex="5")"));
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(list_->listBoxView()->selectedIndex(), -1);
}

TEST_F(ZinqListBoxTest, TheSelectedRowIsFilledAndSeparatorsDrawn) {
    ASSERT_TRUE(showList(3, R"(SelectedIndex="1" HighlightedBackgroundColor="#ff0000" ItemSeparatorColor="#00ff00")"));
    mac::RecordingGraphicsContext recording;
    mac::ScopedGraphicsContext current(recording);
    const auto view = list_->listBoxView();
    view->drawBackgroundInRect(view->bounds());
    using Kind = mac::RecordingGraphicsContext::Operation::Kind;
    const auto fills = recording.operationsOfKind(Kind::Fill);
    std::size_t redFills = 0;
    for (const auto& fill : fills) {
        if (fill.color && *fill.color == mac::Color::colorWithCalibratedRed(1, 0, 0)) {
            ++redFills;
            EXPECT_EQ(fill.rect, view->itemFrame(1));
        }
    }
    EXPECT_EQ(redFills, 1u);
    EXPECT_EQ(recording.operationsOfKind(Kind::Stroke).size(), 2u); // above rows 1 and 2
    // Disabled: no selection drawn.
    view->setDisabled(true);
    mac::RecordingGraphicsContext disabled;
    mac::ScopedGraphicsContext again(disabled);
    view->drawBackgroundInRect(view->bounds());
    for (const auto& fill : disabled.operationsOfKind(Kind::Fill))
        EXPECT_FALSE(fill.color && *fill.color == mac::Color::colorWithCalibratedRed(1, 0, 0));
}

} // namespace
