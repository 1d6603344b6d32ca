/*
 * Keeps the item titles and one selected index, and measures and draws the selected title in a
 * box. The index is either -1 or valid for the list, which titleOfSelectedItem relies on when it
 * looks up the title. Changes made by the program end in updatePeer, while a user's choice ends in
 * sendAction.
 */
#include "mac/appkit/PopUpButton.h"

#include <algorithm>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/GraphicsContext.h"

namespace mac {

namespace {

constexpr float kArrowRoom = 22.0f;
constexpr float kTitleInset = 8.0f;
constexpr float kVerticalPadding = 3.0f;

} // namespace

void PopUpButton::addItemWithTitle(std::string title) {
    items_.push_back(std::move(title));
    updatePeer();
}

void PopUpButton::removeAllItems() {
    items_.clear();
    // Must be reset with the list, or the old index would point past its end.
    selected_ = -1;
    updatePeer();
}

std::string PopUpButton::titleOfSelectedItem() const {
    return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : std::string();
}

void PopUpButton::selectItemAtIndex(int index) {
    selected_ = index >= 0 && index < numberOfItems() ? index : -1;
    updatePeer();
}

void PopUpButton::userSelectedItemAtIndex(int index) {
    if (index < 0 || index >= numberOfItems() || !isEnabled())
        return;
    // Set before the action goes out, so that its receiver already reads the new choice.
    selected_ = index;
    sendAction();
}

Size PopUpButton::cellSize() const {
    const TextAttributes attributes = textAttributes(TextAlignment::Left);
    // Measuring a space gives the line height even when there are no items; its width is then
    // dropped so that only titles count.
    Size widest = AttributedString(" ", attributes).size();
    widest.width = 0;
    for (const std::string& title : items_)
        widest.width = std::max(widest.width, AttributedString(title, attributes).size().width);
    return Size{widest.width + kTitleInset + kArrowRoom, widest.height + 2 * kVerticalPadding};
}

void PopUpButton::drawRect(Rect) {
    if (!drawBox())
        return;
    const Rect b = bounds();
    GraphicsContext::currentContext()->drawAttributedString(
        AttributedString(titleOfSelectedItem(), textAttributes(TextAlignment::Left)),
        Rect::make(kTitleInset, kVerticalPadding, std::max(0.0f, b.size.width - kTitleInset - kArrowRoom),
                   std::max(0.0f, b.size.height - 2 * kVerticalPadding)));
}

} // namespace mac
