/*
 * Runs a scrolling list whose rows are child elements, and the item element that shows either a
 * text or one child. The element's content view is a scroll view, and the list view inside it
 * reports clicks back through callbacks. SelectedIndex is the shared state: a click writes it, and
 * its change handler updates the list view and the rows' highlights. Indexes count only the rows
 * that are not collapsed. Measuring sets the common row height that arranging then reads, so it
 * has to come first.
 */
#include "zinq/elements/ZinqListBox.h"

#include <algorithm>
#include <climits>

#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/views/JovTextView.h"
#include "zinq/views/ZinqListBoxView.h"
#include "zinq/views/ZinqViewHelper.h"

namespace {

// The element's own or inherited colour (no global default), or with the global default when asked.
std::optional<mac::Color> listBoxColor(ZinqBaseElement& element, std::string_view name, bool useGlobalDefault) {
    // A property that holds something other than a colour counts as no colour.
    const std::optional<ZinqPropertyValue> value = element.propertyWithName(name, useGlobalDefault);
    if (!value || !value->isColor())
        return std::nullopt;
    return value->color();
}

// The views of a subtree take the element's new state (a row's highlight changes its text colour).
void refreshListBoxRowViews(ZinqBaseElement& element) {
    // An element without a view is passed over, but its children are still visited.
    if (const std::shared_ptr<mac::View> content = element.contentView())
        element.updateView(content);
    for (const ZinqElement::Pointer& child : element.children()) {
        if (const auto base = std::dynamic_pointer_cast<ZinqBaseElement>(child))
            refreshListBoxRowViews(*base);
    }
}

} // namespace

unsigned ZinqListBox::maxChildren() const {
    return UINT_MAX;
}

std::optional<ZinqViewClass> ZinqListBox::viewClass() const {
    return ZinqViewClass{"ZinqScrollView", [](mac::Rect frame) { return std::make_shared<ZinqScrollView>(frame); }};
}

std::shared_ptr<ZinqScrollView> ZinqListBox::scrollView() const {
    return std::dynamic_pointer_cast<ZinqScrollView>(contentView());
}

// Null until initializeView has put the list into the scroll view, so callers check the result.
std::shared_ptr<ZinqListBoxView> ZinqListBox::listBoxView() const {
    const std::shared_ptr<ZinqScrollView> scroll = scrollView();
    return scroll ? std::dynamic_pointer_cast<ZinqListBoxView>(scroll->documentView()) : nullptr;
}

std::shared_ptr<mac::View> ZinqListBox::innerContentView() const {
    return listBoxView();
}

std::shared_ptr<mac::View> ZinqListBox::focusProxy() {
    return listBoxView();
}

bool ZinqListBox::becomeFirstResponder() {
    if (const std::shared_ptr<mac::View> view = this->view())
        view->setNeedsDisplay(true);
    return ZinqBaseElement::becomeFirstResponder();
}

bool ZinqListBox::resignFirstResponder() {
    // The superview is marked rather than the view itself, so the area around the list is redrawn
    // too.
    if (const std::shared_ptr<mac::View> view = this->view(); view && view->superview())
        view->superview()->setNeedsDisplay(true);
    return ZinqBaseElement::resignFirstResponder();
}

// A position in this vector is the row index used for highlighting and for itemFrame. With the
// second of three children collapsed, the third child is row 1.
std::vector<std::shared_ptr<ZinqBaseElement>> ZinqListBox::rows() const {
    std::vector<std::shared_ptr<ZinqBaseElement>> rows;
    for (const Pointer& child : children()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (element && !element->isCollapsed())
            rows.push_back(element);
    }
    return rows;
}

void ZinqListBox::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    auto scroll = std::dynamic_pointer_cast<ZinqScrollView>(view);
    if (!scroll)
        return;
    scroll->setAutoresizesSubviews(true);
    scroll->setHasVerticalScroller(true);
    scroll->setBorderType(mac::BorderType::BezelBorder);
    auto list = std::make_shared<ZinqListBoxView>(mac::Rect{{}, scroll->contentSize()});
    // The list follows the scroll view's width only; its height is set in arrangeChildrenInRect
    // from the number of rows.
    list->setAutoresizingMask(mac::kViewWidthSizable | mac::kViewMaxYMargin);
    list->setTarget(weak_from_this());
    // The callbacks hold the element weakly: a strong pointer would keep it alive for as long as
    // the list view holds them. A callback that outlives the element does nothing.
    std::weak_ptr<ZinqBaseElement> weakSelf = self();
    list->setAction([weakSelf](ZinqListBoxView& sender) {
        if (const auto element = std::dynamic_pointer_cast<ZinqListBox>(weakSelf.lock()))
            element->listBoxHit(sender);
    });
    list->setDoubleAction([weakSelf](ZinqListBoxView& sender) {
        if (const auto element = std::dynamic_pointer_cast<ZinqListBox>(weakSelf.lock()))
            element->listBoxDoubleHit(sender);
    });
    scroll->setDocumentView(list);
    scroll->viewHelper()->setInterceptFocusOfView(list.get());
}

void ZinqListBox::updateView(const std::shared_ptr<mac::View>& view) {
    if (const std::shared_ptr<ZinqListBoxView> list = listBoxView()) {
        // The count is given to the list before updateSelectedIndex checks the selection against
        // it.
        list->setItemCount(itemCount());
        list->setDisabled(isTrueDisabled());
        list->setSeparatorColor(listBoxColor(*this, ZinqPropertyName::ItemSeparatorColor, false));
        list->setBackgroundColor(listBoxColor(*this, ZinqPropertyName::BackgroundColor, false));
        // Unlike the two colours above, the highlight may fall back on the global default.
        list->setHighlightedBackgroundColor(listBoxColor(*this, ZinqPropertyName::HighlightedBackgroundColor, true));
        updateSelectedIndex();
    }
    ZinqBaseElement::updateView(view);
}

// Brings the selection back into range after rows have gone: with 3 items an index of 2 stays,
// while 3 becomes -1, no selection, in the property as well.
void ZinqListBox::updateSelectedIndex() {
    const std::optional<ZinqPropertyValue> value = propertyWithName(ZinqPropertyName::SelectedIndex, false);
    long long index = value ? value->intValue() : -1;
    if (index >= itemCount()) {
        setValueForProperty(std::string("-1"), ZinqPropertyName::SelectedIndex);
        index = -1;
    }
    // Other negative values reach the list as -1, but the property keeps them.
    if (const std::shared_ptr<ZinqListBoxView> list = listBoxView())
        list->setSelectedIndex(static_cast<int>(std::max<long long>(index, -1)));
}

// A new SelectedIndex goes first to the list view and then to the rows. An index of -1 matches no
// row, so it clears the highlight everywhere.
bool ZinqListBox::handlePropertyChanged(std::string_view name) {
    const bool inherited = ZinqBaseElement::handlePropertyChanged(name);
    if (name != ZinqPropertyName::SelectedIndex)
        return inherited;
    const int selected = intValueForProperty(ZinqPropertyName::SelectedIndex);
    if (const std::shared_ptr<ZinqListBoxView> list = listBoxView()) {
        list->setSelectedIndex(selected);
        list->scrollSelectedItemToVisible();
    }
    int index = 0;
    for (const std::shared_ptr<ZinqBaseElement>& row : rows()) {
        const bool selectedRow = index++ == selected;
        if (auto item = std::dynamic_pointer_cast<ZinqListBoxItem>(row))
            item->setIsSelected(selectedRow);
        // Only rows whose highlight really changes are refreshed, usually the old and the new
        // selection, which spares the other subtrees.
        if (row->highlighted() != selectedRow) {
            row->setHighlighted(selectedRow);
            refreshListBoxRowViews(*row);
        }
    }
    return true;
}

void ZinqListBox::listBoxHit(ZinqListBoxView& sender) {
    // Holds the element until the host's call returns, even if the handler removes it from its
    // parent.
    const std::shared_ptr<ZinqBaseElement> keepAlive = self();
    // The property is written before the host is told, so a handler that reads SelectedIndex sees
    // the clicked row.
    setValueForProperty(std::to_string(sender.selectedIndex()), ZinqPropertyName::SelectedIndex);
    if (const std::shared_ptr<ZinqHost> host = this->host())
        host->controlHit(keepAlive);
}

// Leaves SelectedIndex alone and only passes the double click on.
void ZinqListBox::listBoxDoubleHit(ZinqListBoxView&) {
    const std::shared_ptr<ZinqBaseElement> keepAlive = self();
    if (const std::shared_ptr<ZinqHost> host = this->host())
        host->controlDoubleClicked(keepAlive);
}

ZinqInsets ZinqListBox::layoutPadding() {
    // The rows are laid out in the visible part of the list: inside the border, left of the scroller.
    const std::shared_ptr<ZinqScrollView> scroll = scrollView();
    // Before the view exists there is no border or scroller to allow for, so the measured size
    // leaves them out.
    if (!scroll)
        return {};
    const float border = scroll->borderWidth();
    const float scroller = scroll->hasVerticalScroller() ? mac::ScrollView::kScrollerWidth : 0.0f;
    return ZinqMakeInsets(border, border + scroller, border, border);
}

// Each row gets the size of the widest and tallest one, read from elementSize, so the rows must
// have been measured before.
mac::Size ZinqListBox::desiredContentSizeWithMax(mac::Size) {
    mac::Size item;
    const std::vector<std::shared_ptr<ZinqBaseElement>> rows = this->rows();
    for (const std::shared_ptr<ZinqBaseElement>& row : rows) {
        item.width = std::max(item.width, row->elementSize().width);
        item.height = std::max(item.height, row->elementSize().height);
    }
    if (item.width == 0)
        item.width = 80;
    if (item.height == 0)
        item.height = 20;
    itemSize_ = item;
    // The maximum is applied after the minimum and wins over it: 3 rows with a minimum of 5 and a
    // maximum of 4 give 5, then 4. At a row height of 20 that is 80 plus the insets. The last step
    // keeps a negative maximum from giving a negative height.
    long long shown = static_cast<long long>(rows.size());
    shown = std::max<long long>(shown, intValueForProperty(ZinqPropertyName::MinItemsVisible));
    shown = std::min<long long>(shown, intValueForProperty(ZinqPropertyName::MaxItemsVisible));
    shown = std::max<long long>(shown, 0);
    const ZinqInsets around = layoutPadding();
    // arrangeChildrenInRect reads this height back from the list, so rows are placed at the size
    // measured here.
    if (const std::shared_ptr<ZinqListBoxView> list = listBoxView())
        list->setItemHeight(item.height);
    return mac::Size{item.width + around.left + around.right,
                     static_cast<float>(shown) * item.height + around.top + around.bottom};
}

// The rectangle passed in is not used; the space comes from borderRect and layoutPadding.
void ZinqListBox::arrangeChildrenInRect(mac::Rect) {
    const std::shared_ptr<ZinqListBoxView> list = listBoxView();
    const std::shared_ptr<ZinqScrollView> scroll = scrollView();
    if (!list || !scroll)
        return;
    const float rowHeight = list->itemHeight();
    const std::vector<std::shared_ptr<ZinqBaseElement>> rows = this->rows();
    // The scroll view takes the border rect's size only when the layout moves the views, after this: the
    // visible part is worked out from that size.
    const ZinqInsets around = layoutPadding();
    // The lower bound of zero covers a border rect smaller than the border and scroller together.
    const mac::Size visible{std::max(0.0f, borderRect().size.width - around.left - around.right),
                            std::max(0.0f, borderRect().size.height - around.top - around.bottom)};
    // Unflipped: a list shorter than the visible part still keeps its rows at the top of it.
    const float height = std::max(static_cast<float>(rows.size()) * rowHeight, visible.height);
    // The scroll position is reset only when the list's size changes, so a repeated layout leaves
    // the user's position alone. Going to the top comes first, as the selected row may then need
    // to be scrolled into view.
    if (list->frame().size.height != height || list->frame().size.width != visible.width) {
        list->setFrameSize(mac::Size{visible.width, height});
        scroll->scrollToTop();
        list->scrollSelectedItemToVisible();
    }
    // The loop index is the row index, so itemFrame and SelectedIndex refer to the same row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const mac::Rect frame = list->itemFrame(static_cast<int>(i));
        placeChildWithFrame(rows[i], frame, false);
    }
}

std::shared_ptr<ZinqDefaults> ZinqListBoxItem::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"2", ZinqPropertyName::PaddingTop},
        {"2", ZinqPropertyName::PaddingRight},
        {"2", ZinqPropertyName::PaddingBottom},
        {"2", ZinqPropertyName::PaddingLeft},
    });
    defaults->addBaseDefaults(ZinqBaseElement::elementDefaults());
    return defaults;
}

std::optional<ZinqViewClass> ZinqListBoxItem::viewClass() const {
    return ZinqViewClass{"ZinqListBoxItemView",
                         [](mac::Rect frame) { return std::make_shared<ZinqListBoxItemView>(frame); }};
}

void ZinqListBoxItem::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    view->setAutoresizesSubviews(true);
    textView_ = std::make_shared<JovTextView>(view->bounds());
    textView_->setVerticalAlignment(1);
    // The text view fills the item and follows its size, so arranging has only the child to place.
    textView_->setAutoresizingMask(mac::kViewWidthSizable | mac::kViewHeightSizable);
    view->addSubview(textView_);
}

// Measuring and arranging both get the child here, so they agree on which one counts.
std::shared_ptr<ZinqBaseElement> ZinqListBoxItem::onlyChild() {
    if (childCount() > 1)
        ZINQ_ASSERTION_FAILURE("ZinqListBoxItem", "onlyChild", "List box item has more than one child");
    return childCount() > 0 ? asBaseElement(childAtIndex(0)) : nullptr;
}

void ZinqListBoxItem::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    if (!textView_)
        return;
    // A child takes the place of the item's own text, which is still set but not shown.
    textView_->setHidden(childCount() > 0);
    textView_->setAttributedString(attributedText());
    textView_->setNeedsDisplay(true);
}

// A child's size decides when there is one; otherwise the text is measured at the maximum width.
// Before initializeView has made the text view, an item without a child measures zero.
mac::Size ZinqListBoxItem::desiredContentSizeWithMax(mac::Size maxSize) {
    if (const std::shared_ptr<ZinqBaseElement> child = onlyChild())
        return child->elementSize();
    if (!textView_)
        return {};
    return textView_->textSizeForWidth(maxSize.width);
}

// The child gets the whole rectangle; without one there is nothing to place.
void ZinqListBoxItem::arrangeChildrenInRect(mac::Rect rect) {
    if (const std::shared_ptr<ZinqBaseElement> child = onlyChild())
        placeChildWithFrame(child, rect, true);
}
