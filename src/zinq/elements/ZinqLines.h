#pragma once
// One-point lines in the element's text colour ("darkgrey" unless styled) that stretch along their parent in
// their own direction: a "VerticalLine" always fills vertically and never horizontally, a "HorizontalLine" the
// other way round, whatever markup or code says. A new text colour reaches the line's view at once.

#include "zinq/elements/ZinqColoredBlock.h"

class ZinqLine : public ZinqColoredBlock {
public:
    static constexpr mac::Size kDesiredSize{1, 1};

    mac::Size desiredContentSizeWithMax(mac::Size) override { return kDesiredSize; }
    // The two fill properties keep the values of the line's direction.
    void setValueForProperty(const std::optional<std::string>& value, std::string_view name) override;
    // Markup attributes are forced the same way.
    void finishCreateElement() override;
    void initializeView(const std::shared_ptr<mac::View>& view) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;

protected:
    explicit ZinqLine(bool vertical) : vertical_(vertical) {}

private:
    void applyColor(const std::shared_ptr<mac::View>& view);

    bool vertical_;
};

class ZinqVerticalLine : public ZinqLine {
public:
    ZinqVerticalLine() : ZinqLine(true) {}
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "VerticalLine"; }
};

class ZinqHorizontalLine : public ZinqLine {
public:
    ZinqHorizontalLine() : ZinqLine(false) {}
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "HorizontalLine"; }
};
