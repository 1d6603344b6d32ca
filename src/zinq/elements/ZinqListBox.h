#pragma once
// The markup elements "ListBox" and "ListBoxItem": a vertical, single-selection list of equal-height rows in a
// bezelled scroll view. The selection is SelectedIndex (-1 for none); a click, a drag, Command-click and the up
// and down arrows change it in the list view, which tells the element: it writes SelectedIndex, highlights the
// selected row (its text takes the highlighted colour) and reports a control hit to the host; a double click
// reports controlDoubleClicked as well.
//
// Rows are the children that are not collapsed, everywhere: counting, measuring, placing, highlighting and the
// row under the pointer. A row shows its own text, or its one child element.

#include <memory>
#include <vector>

#include "zinq/element/ZinqBaseElement.h"

class JovTextView;
class ZinqListBoxView;
class ZinqScrollView;

class ZinqListBox : public ZinqBaseElement {
public:
    std::string elementName() const override { return "ListBox"; }
    unsigned maxChildren() const override;
    std::optional<ZinqViewClass> viewClass() const override;

    std::shared_ptr<ZinqScrollView> scrollView() const;
    std::shared_ptr<ZinqListBoxView> listBoxView() const;
    std::shared_ptr<mac::View> innerContentView() const override;
    std::shared_ptr<mac::View> focusProxy() override;
    bool isFocusable() override { return !isTrueDisabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The rows: the children that are not collapsed.
    std::vector<std::shared_ptr<ZinqBaseElement>> rows() const;
    int itemCount() const { return static_cast<int>(rows().size()); }
    mac::Size itemSize() const { return itemSize_; }

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    // SelectedIndex into the list view; one at or past the rows is reset to -1.
    void updateSelectedIndex();
    bool handlePropertyChanged(std::string_view name) override;
    void listBoxHit(ZinqListBoxView& sender);
    void listBoxDoubleHit(ZinqListBoxView& sender);
    ZinqInsets layoutPadding() override;
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    void arrangeChildrenInRect(mac::Rect rect) override;

private:
    mac::Size itemSize_;
};

class ZinqListBoxItem : public ZinqBaseElement {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "ListBoxItem"; }
    unsigned maxChildren() const override { return 1; }
    std::optional<ZinqViewClass> viewClass() const override;

    void setIsSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }
    const std::shared_ptr<JovTextView>& textView() const { return textView_; }

    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    void arrangeChildrenInRect(mac::Rect rect) override;

private:
    // The only child; with more than one a failure is reported and the first is used.
    std::shared_ptr<ZinqBaseElement> onlyChild();

    std::shared_ptr<JovTextView> textView_;
    bool selected_ = false;
};
