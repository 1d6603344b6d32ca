#pragma once
// The list box's views: a scroll view with a view helper (the element's content view), the list view inside it
// (rows of one height, the selection, mouse and arrow keys) and the plain view of each row.
//
// The list view counts its rows from its top edge, as a flipped view does; its frame is the platform's
// unflipped one, so a row's frame and the row under a point are turned over here. Only rows that exist are ever
// selected by the mouse: a press or drag above the first row or below the last one changes nothing.

#include <functional>
#include <memory>
#include <optional>

#include "mac/NotificationCenter.h"
#include "mac/appkit/Color.h"
#include "mac/appkit/ScrollView.h"
#include "zinq/host/ZinqView.h"
#include "zinq/views/JovView.h"

class ZinqElement;

// Lays its clip view out again whenever its frame changes, keeping the same part of the document at the top.
class ZinqScrollView : public mac::ScrollView, public ZinqView {
public:
    explicit ZinqScrollView(mac::Rect frame = mac::kZeroRect);
    ~ZinqScrollView() override;
    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    void frameDidChange();

    std::shared_ptr<ZinqViewHelper> helper_;
    mac::ObserverToken frameObserver_ = 0;
};

class ZinqListBoxView : public mac::View, public ZinqView {
public:
    using Action = std::function<void(ZinqListBoxView&)>;

    explicit ZinqListBoxView(mac::Rect frame = mac::kZeroRect);
    ~ZinqListBoxView() override;

    void setDisabled(bool disabled) { disabled_ = disabled; }
    bool isDisabled() const { return disabled_; }
    void setItemCount(int count) { itemCount_ = count; }
    int itemCount() const { return itemCount_; }
    void setItemHeight(float height) { itemHeight_ = height; }
    float itemHeight() const { return itemHeight_; }
    void setAction(Action action) { action_ = std::move(action); }
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }
    // The element asked about the focus; held weakly.
    void setTarget(std::weak_ptr<ZinqElement> target) { target_ = std::move(target); }
    void setBackgroundColor(std::optional<mac::Color> color) { backgroundColor_ = color; }
    void setHighlightedBackgroundColor(std::optional<mac::Color> color) { highlightedBackgroundColor_ = color; }
    void setSeparatorColor(std::optional<mac::Color> color) { separatorColor_ = color; }

    int selectedIndex() const { return selectedIndex_; }
    // A new selection scrolls its row into view.
    void setSelectedIndex(int index);
    // Row i: the bounds' width, i row heights below the top (in the view's unflipped coordinates).
    mac::Rect itemFrame(int index) const;
    void scrollItemToVisible(int index);
    void scrollSelectedItemToVisible();
    // The row under a point of the view (counted from the top; may be outside the rows).
    int itemUnderPoint(mac::Point point) const;

    void sendAction();
    void sendDoubleAction();

    // The rows' views only show the rows: the list view takes every press over it.
    std::shared_ptr<mac::View> hitTest(mac::Point point) override;
    void mouseDown(const mac::Event& event) override;
    void mouseDragged(const mac::Event& event) override;
    void mouseUp(const mac::Event& event) override;
    // The up and down arrows move the selection.
    void keyDown(const mac::Event& event) override;
    void moveUp();
    void moveDown();

    void drawRect(mac::Rect rect) override;
    void drawBackgroundInRect(mac::Rect rect);
    void resetCursorRects() override;
    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    void trackAt(mac::Point point);

    std::shared_ptr<ZinqViewHelper> helper_;
    bool disabled_ = false;
    std::optional<mac::Color> backgroundColor_;
    std::optional<mac::Color> highlightedBackgroundColor_;
    std::optional<mac::Color> separatorColor_;
    int itemCount_ = 0;
    float itemHeight_ = 20.0f;
    int selectedIndex_ = -1;
    bool deselecting_ = false;
    Action action_;
    Action doubleAction_;
    std::weak_ptr<ZinqElement> target_;
};

// A row's content view.
class ZinqListBoxItemView : public JovView {
public:
    using JovView::JovView;
};
