#pragma once
// Pop-up buttons (NSPopUpButton stand-in), headless: a list of item titles and the selected item. The program's
// selection (selectItemAtIndex) sends nothing; a user's choice (userSelectedItemAtIndex, from the on-screen
// peer or a test) selects the item and sends the action once.

#include <string>
#include <vector>

#include "mac/appkit/Control.h"

namespace mac {

class PopUpButton : public Control {
public:
    explicit PopUpButton(Rect frame = kZeroRect) : Control(frame) {}

    int numberOfItems() const { return static_cast<int>(items_.size()); }
    const std::vector<std::string>& itemTitles() const { return items_; }
    void addItemWithTitle(std::string title);
    // Removes every item; nothing is selected afterwards.
    void removeAllItems();

    // -1 when nothing is selected.
    int indexOfSelectedItem() const { return selected_; }
    // The title of the selected item; empty when nothing is.
    std::string titleOfSelectedItem() const;
    // An index outside the items (such as -1) clears the selection.
    void selectItemAtIndex(int index);

    // The user chose an item: it is selected and the action goes out, even when it was already selected
    // (the element decides what a repeated choice means). An index outside the items changes nothing.
    void userSelectedItemAtIndex(int index);

    bool acceptsFirstResponder() override { return isEnabled(); }
    // The widest title's size plus room for the arrows.
    Size cellSize() const override;
    void drawRect(Rect dirtyRect) override;

private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

} // namespace mac
