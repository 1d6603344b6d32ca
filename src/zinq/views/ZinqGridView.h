#pragma once
// The view of the grid panels: its helper's background and border, then the grid's border lines over them.
// GridBorder is one such line: a straight segment stroked one unit wide in its colour.

#include <memory>
#include <vector>

#include "mac/appkit/BezierPath.h"
#include "mac/appkit/Color.h"
#include "mac/appkit/View.h"
#include "zinq/host/ZinqView.h"

class GridBorder {
public:
    static std::shared_ptr<GridBorder> gridBorderFrom(mac::Point from, mac::Point to, mac::Color color) {
        return std::make_shared<GridBorder>(from, to, color);
    }
    GridBorder(mac::Point from, mac::Point to, mac::Color color);

    // Strokes the segment in the colour into the current graphics context.
    void draw() const;
    const mac::BezierPath& path() const { return path_; }
    mac::Color color() const { return color_; }

private:
    mac::BezierPath path_;
    mac::Color color_;
};

class ZinqGridView : public mac::View, public ZinqView {
public:
    explicit ZinqGridView(mac::Rect frame = mac::kZeroRect);
    ~ZinqGridView() override;

    void setBorders(std::vector<std::shared_ptr<GridBorder>> borders) { borders_ = std::move(borders); }
    const std::vector<std::shared_ptr<GridBorder>>& borders() const { return borders_; }

    // The helper's drawing, then the borders in list order.
    void drawRect(mac::Rect rect) override;
    void drawBordersInRect(mac::Rect rect);
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
    std::vector<std::shared_ptr<GridBorder>> borders_;
};
