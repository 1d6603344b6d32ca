#pragma once
// Two-state controls: "CheckBox" (state in Checked) and "RadioButton" (state in Selected; the radio buttons
// under one root that share a RadioGroupId exclude each other, no RadioGroupId being one shared group). Both are
// a ZinqComplexButton: a one-cell matrix (a button cell: switch or radio) in the content view, drawn from an
// eight-frame strip (frames 0 off, 1 on, 6 off and disabled, 7 on and disabled; each state image one point
// wider on every side than its frame), with the element's single child, its label, laid beside it (the mark left
// of it, or right in a right-to-left layout). Every click is a control hit for the host; state set in code is not.
// The label is part of the control: a press anywhere on the element's content (the label included) is tracked by
// the mark, and released anywhere on it clicks the mark.
//
// The matrix and the state images are made once, with the view; a radio button joins its group (on the root it
// has then) when its view is built and stays in it as long as that root lives.

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/ButtonCell.h"
#include "mac/appkit/Image.h"
#include "zinq/element/ZinqBaseElement.h"

class ZinqComplexButton : public ZinqBaseElement {
public:
    static constexpr int kStateImageCount = 8;
    static constexpr int kDisabledStateImage = 6;

    unsigned maxChildren() const override { return 1; }
    std::optional<std::string> embeddedTextEquivalent() const override { return "Text"; }
    virtual mac::ButtonType buttonType() const { return mac::ButtonType::MomentaryLight; }

    mac::ButtonCell* button() const;
    std::shared_ptr<mac::Matrix> matrix() const { return m_matrix; }
    std::shared_ptr<mac::View> focusProxy() override { return m_matrix; }
    bool isFocusable() override { return !isTrueDisabled(); }
    // A JovView whose clicks all go to the mark.
    std::optional<ZinqViewClass> viewClass() const override;

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    // The cell shows the state image for the state (disabled, on).
    void updateStateImage();
    // The index of the state image shown for the element's state now; -1 without state images.
    int stateImageIndex();
    const std::vector<mac::Image>& stateImages() const { return m_images; }
    bool handlePropertyChanged(std::string_view name) override;
    // The click: the host hears of it, then the mark follows.
    virtual void controlAction(mac::Control& sender);

    void beginUpdatingChildSizesWithMax(mac::Size size) override;
    mac::Size maxLayoutSizeForNextChild() override;
    void lastChildHasElementSize(mac::Size) override {}
    void doneUpdatingChildSizes() override {}
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    void arrangeChildrenInRect(mac::Rect rect) override;

private:
    void loadStateImages();

    std::shared_ptr<mac::Matrix> m_matrix;
    mac::Size m_layoutMax;
    mac::Size m_buttonSize;
    std::vector<mac::Image> m_images;
};

class ZinqCheckBox : public ZinqComplexButton {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "CheckBox"; }
    mac::ButtonType buttonType() const override { return mac::ButtonType::Switch; }
    void updateView(const std::shared_ptr<mac::View>& view) override;
    void updateButtonState();
    bool handlePropertyChanged(std::string_view name) override;
    void controlAction(mac::Control& sender) override;
};

class ZinqRadioButton : public ZinqComplexButton {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "RadioButton"; }
    mac::ButtonType buttonType() const override { return mac::ButtonType::Radio; }
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    void addToRadioGroup();
    void deselectOthersInGroup();
    bool handlePropertyChanged(std::string_view name) override;
    void controlAction(mac::Control& sender) override;
};
