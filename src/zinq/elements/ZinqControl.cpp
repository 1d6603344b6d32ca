/*
 * Keeps an element and the control in its content view in step, in both directions. Property
 * changes and view updates push the enabled state to the control; a user's action comes back
 * through controlAction, which tells the host. The drop-down adds to this by filling its pop-up
 * from its visible children and tying the selection to SelectedIndex. An index counts the items
 * now in the pop-up, so they must be filled in before a selection is shown.
 */
#include "zinq/elements/ZinqControl.h"

#include <limits>

#include "mac/appkit/Control.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/views/JovPopUpButton.h"

// ZinqControl.

std::shared_ptr<mac::Control> ZinqControl::control() const {
    return std::dynamic_pointer_cast<mac::Control>(contentView());
}

void ZinqControl::wireControl(mac::Control& control) {
    std::weak_ptr<ZinqElement> weakSelf = weak_from_this();
    control.setAction([weakSelf](mac::Control& sender) {
        // An action that fires after the element is gone locks to null and does nothing.
        if (const auto element = std::dynamic_pointer_cast<ZinqControl>(weakSelf.lock()))
            element->controlAction(sender);
    });
}

void ZinqControl::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    if (const auto control = std::dynamic_pointer_cast<mac::Control>(view))
        wireControl(*control);
}

void ZinqControl::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    const auto control = std::dynamic_pointer_cast<mac::Control>(view);
    // A view that is no control is reported here and left alone; initializeView passes over the
    // same case silently.
    if (!control) {
        ZINQ_ASSERTION_FAILURE("ZinqControl", "updateView:", "[control isKindOfClass:[NSControl class]]");
        return;
    }
    control->setEnabled(!isTrueDisabled());
}

// The base step runs first for every name. For Disabled its answer is dropped and the change
// counts as handled, even when there is no control to update.
bool ZinqControl::handlePropertyChanged(std::string_view name) {
    const bool answer = ZinqBaseElement::handlePropertyChanged(name);
    if (name == ZinqPropertyName::Disabled) {
        if (const std::shared_ptr<mac::Control> control = this->control())
            control->setEnabled(!isTrueDisabled());
        return true;
    }
    return answer;
}

// Each side is cut on its own: a cell of 120 by 22 with a maximum of 100 by 50 gives 100 by 22.
// Without a control the size is zero.
mac::Size ZinqControl::desiredContentSizeWithMax(mac::Size maxSize) {
    const std::shared_ptr<mac::Control> control = this->control();
    if (!control)
        return {};
    const mac::Size size = control->cellSize();
    return {std::min(size.width, maxSize.width), std::min(size.height, maxSize.height)};
}

void ZinqControl::controlAction(mac::Control&) {
    if (const std::shared_ptr<ZinqHost> host = this->host())
        host->controlHit(shared_from_this());
}

// ZinqDropDown.

unsigned ZinqDropDown::maxChildren() const {
    return std::numeric_limits<unsigned>::max();
}

std::optional<ZinqViewClass> ZinqDropDown::viewClass() const {
    return ZinqViewClass{"JovPopUpButton", [](mac::Rect frame) { return std::make_shared<JovPopUpButton>(frame); }};
}

std::shared_ptr<mac::View> ZinqDropDown::focusProxy() {
    return popupButton();
}

void ZinqDropDown::initializeView(const std::shared_ptr<mac::View>& view) {
    // The control base's step is not run: the pop-up button is wired here.
    ZinqBaseElement::initializeView(view);
    const auto popUp = std::dynamic_pointer_cast<JovPopUpButton>(view);
    popupButton_ = popUp;
    setValueForProperty("clear", ZinqPropertyName::BorderColor);
    setValueForProperty("clear", ZinqPropertyName::BackgroundColor);
    if (popUp)
        wireControl(*popUp);
}

// Counts by the same test that updateView uses to fill the pop-up. Three children with the second
// hidden give 2, so SelectedIndex 0 and 1 name items and selectedIndex answers -1 for 2.
int ZinqDropDown::visibleItemCount() {
    int items = 0;
    for (const Pointer& child : children()) {
        const auto item = asBaseElement(child);
        items += item && item->isVisible() ? 1 : 0;
    }
    return items;
}

int ZinqDropDown::selectedIndex() {
    const int index = intValueForProperty(ZinqPropertyName::SelectedIndex);
    return index >= 0 && index < visibleItemCount() ? index : -1;
}

void ZinqDropDown::showSelectedIndex() {
    const int index = selectedIndex();
    if (const std::shared_ptr<JovPopUpButton> popUp = popupButton())
        popUp->selectItemAtIndex(index);
    // An index that names no item reads as none; a bound index keeps its binding.
    const std::optional<ZinqPropertyValue> own = explicitValueForProperty(ZinqPropertyName::SelectedIndex);
    // The write can't loop: if it comes back as a property change, the value is -1 already and
    // this test fails.
    if (index == -1 && intValueForProperty(ZinqPropertyName::SelectedIndex) != -1 && !(own && own->isBinding()))
        setValueForProperty("-1", ZinqPropertyName::SelectedIndex);
}

void ZinqDropDown::updateView(const std::shared_ptr<mac::View>& view) {
    if (const auto popUp = std::dynamic_pointer_cast<JovPopUpButton>(view))
        popupButton_ = popUp;
    ZinqControl::updateView(view);
    if (const std::shared_ptr<JovPopUpButton> popUp = popupButton()) {
        // The list is emptied and filled again, so hidden or retitled children need no tracking.
        // The selection follows once the items are there.
        popUp->removeAllItems();
        for (const Pointer& child : children()) {
            const auto item = asBaseElement(child);
            if (item && item->isVisible())
                popUp->addItemWithTitle(item->text());
        }
        showSelectedIndex();
    }
    // Written only when the border is not clear already, so an ordinary update makes no needless
    // property change.
    const std::optional<ZinqPropertyValue> border = valueForProperty(ZinqPropertyName::BorderColor);
    if (!border || !border->isColor() || !(border->color() == mac::Color::clearColor()))
        setValueForProperty("clear", ZinqPropertyName::BorderColor);
}

bool ZinqDropDown::handlePropertyChanged(std::string_view name) {
    if (name == ZinqPropertyName::SelectedIndex) {
        showSelectedIndex();
        return true;
    }
    return ZinqControl::handlePropertyChanged(name);
}

void ZinqDropDown::controlAction(mac::Control& sender) {
    const auto* popUp = dynamic_cast<mac::PopUpButton*>(&sender);
    if (!popUp)
        return;
    const int chosen = popUp->indexOfSelectedItem();
    // The raw property is compared, not selectedIndex(). With 1 stored, choosing item 1 again ends
    // here; choosing item 2 writes "2" first, so a host that reads SelectedIndex during the hit
    // finds the new choice.
    if (chosen == intValueForProperty(ZinqPropertyName::SelectedIndex))
        return;
    setValueForProperty(std::to_string(chosen), ZinqPropertyName::SelectedIndex);
    ZinqControl::controlAction(sender);
}
