#pragma once
// Elements whose content view is a control. ZinqControl wires the control's action to the element (a click is a
// control hit for the host), keeps the control enabled exactly while the element is not truly disabled, and
// measures the element by the control's cell.
//
// "DropDown" (ZinqDropDown): a pop-up button whose items are the titles of its visible "DropDownItem" children
// (an item's index counts visible children only) and whose choice is SelectedIndex, the single source of the
// choice: the pop-up follows it, and a user's choice writes it before the host hears of it (a choice of the item
// already chosen is not a hit). A SelectedIndex outside the items shows no selection, at a change and at a view
// update alike, and the drop-down then answers -1 for it.

#include <memory>

#include "zinq/element/ZinqBaseElement.h"

namespace mac {
class Control;
} // namespace mac

class JovPopUpButton;

class ZinqControl : public ZinqBaseElement {
public:
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    // The host hears of the click.
    virtual void controlAction(mac::Control& sender);

protected:
    // The element's content view as a control; none when it is not one.
    std::shared_ptr<mac::Control> control() const;
    // The control's action calls controlAction on the element, which it holds weakly.
    void wireControl(mac::Control& control);
};

class ZinqDropDown : public ZinqControl {
public:
    std::string elementName() const override { return "DropDown"; }
    unsigned maxChildren() const override;
    std::optional<ZinqViewClass> viewClass() const override;
    std::shared_ptr<mac::View> focusProxy() override;
    bool isFocusable() override { return !isTrueDisabled(); }

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    void controlAction(mac::Control& sender) override;
    // The chosen item among the visible children: SelectedIndex when it names one, else -1.
    int selectedIndex();

    std::shared_ptr<JovPopUpButton> popupButton() const { return popupButton_.lock(); }

private:
    // Selects SelectedIndex's item, or nothing when it names none (and the index then becomes -1).
    void showSelectedIndex();
    int visibleItemCount();

    std::weak_ptr<JovPopUpButton> popupButton_;
};

class ZinqDropDownItem : public ZinqBaseElement {
public:
    std::string elementName() const override { return "DropDownItem"; }
};
