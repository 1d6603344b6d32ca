#pragma once
// Grids: GridPanel flows its children into `Columns` columns; RowGridPanel takes one Row per row and
// ColumnGridPanel one Column per column (the groups are virtual elements: their cells' views go into the
// grid's view). Each column is as wide as its widest cell and each row as high as its tallest, clamped by the
// column's and row's limits; cells are placed with per-column and per-row padding, alignment and fill; border
// lines go to the grid's view.
//
// Per-column and per-row settings are properties of the grid with indexed names ("Column0.MinWidth",
// "Row2.PaddingTop"), converted as the base property; without one the grid-wide default ("DefaultColumnMinWidth")
// applies. The settings (the metrics) are read once at the start of every measurement, and arranging uses those
// of the last measurement, so a bound Columns value that changes meanwhile cannot make cells and metrics
// disagree; a cell that still falls outside them is reported and skipped.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/Color.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqGridCell.h"

class GridBorder;

class ZinqGridPanel : public ZinqBaseElement {
public:
    static constexpr unsigned kUnlimitedChildren = 2147483647;

    std::string elementName() const override { return "GridPanel"; }
    unsigned maxChildren() const override { return kUnlimitedChildren; }
    std::optional<ZinqViewClass> viewClass() const override;

    // The `Columns` property (0 or less counts as 1), at most one column per child (at least one).
    virtual int columns();
    // Rows for the column count: as many as the children fill, computed without overflow.
    virtual int rowsForColumns(int columns);
    int rows() { return rowsForColumns(columns()); }
    // The cells over the metrics' column count.
    virtual std::unique_ptr<GridCellEnumeration> cellEnumerator();

    // The value of a per-column ("Column") or per-row ("Row") setting: the indexed property converted as the
    // base property, else the grid-wide default property (with the global defaults when asked).
    std::optional<ZinqPropertyValue> groupPropertyOfType(std::string_view type, int index, std::string_view baseName,
                                                         bool useGlobalDefault);
    std::optional<ZinqPropertyValue> columnPropertyWithBaseName(int column, std::string_view baseName) {
        return groupPropertyOfType("Column", column, baseName, true);
    }
    std::optional<ZinqPropertyValue> rowPropertyWithBaseName(int row, std::string_view baseName) {
        return groupPropertyOfType("Row", row, baseName, true);
    }

    // Measured metrics (valid after a measurement).
    int metricsColumns() const { return metrics_.columns; }
    int metricsRows() const { return metrics_.rows; }
    const std::vector<float>& columnWidths() const { return metrics_.columnWidths; }
    const std::vector<float>& rowHeights() const { return metrics_.rowHeights; }
    // Top = the row's top padding, right and left the column's, bottom the row's; never swapped right-to-left.
    ZinqInsets paddingForRowColumn(int row, int column) const;
    // The widths of the columns before n; the heights of the rows below r.
    float leftEdgeOfColumn(int column) const;
    float bottomEdgeOfRow(int row) const;
    mac::Rect cellRectForRowColumn(int row, int column);
    std::vector<std::shared_ptr<GridBorder>> borderColorsInRect(mac::Rect rect);

    // Layout hooks.
    std::vector<Pointer> childEnumeratorForMeasurement() const override;
    void beginUpdatingChildSizesWithMax(mac::Size size) override;
    mac::Size maxLayoutSizeForNextChild() override;
    void lastChildHasElementSize(mac::Size size) override;
    void doneUpdatingChildSizes() override;
    mac::Size desiredContentSizeWithMax(mac::Size) override;
    void arrangeChildrenInRect(mac::Rect layoutRect) override;

protected:
    // The children as elements, collapsed ones included.
    std::vector<std::shared_ptr<ZinqBaseElement>> childElements() const;

private:
    struct Metrics {
        int columns = 0;
        int rows = 0;
        std::vector<int> columnMinWidths, columnMaxWidths, columnPadLeft, columnPadRight, columnAlignment;
        std::vector<bool> columnFillHorizontal;
        std::vector<int> rowMinHeights, rowMaxHeights, rowPadTop, rowPadBottom, rowAlignment;
        std::vector<bool> rowFillVertical;
        std::vector<float> columnWidths;
        std::vector<float> rowHeights;
    };
    void initGridMetrics();
    void releaseGridMetrics() { metrics_ = Metrics(); }
    int columnInt(int column, std::string_view baseName);
    int rowInt(int row, std::string_view baseName);
    bool inRange(const GridCell& cell) const;
    // The current cell of the running measurement, reported when there is none or it lies outside the metrics.
    const GridCell* measuredCell(const char* method);

    Metrics metrics_;
    // Kept between the measuring hooks of one measurement (the base hooks are const where they make it).
    mutable std::unique_ptr<GridCellMeasurementEnumerator> measurementEnumerator_;
    mac::Size layoutMax_;
};

// A grid of rows: each child is a Row whose elements fill one row left to right.
class ZinqRowGridPanel : public ZinqGridPanel {
public:
    std::string elementName() const override { return "RowGridPanel"; }
    int columns() override;
    int rowsForColumns(int) override { return childCount(); }
    std::unique_ptr<GridCellEnumeration> cellEnumerator() override;
};

// A grid of columns: each child is a Column whose elements fill one column top to bottom.
class ZinqColumnGridPanel : public ZinqGridPanel {
public:
    std::string elementName() const override { return "ColumnGridPanel"; }
    int columns() override { return childCount(); }
    int rowsForColumns(int) override;
    std::unique_ptr<GridCellEnumeration> cellEnumerator() override;
};

// A group of cells in a grouped grid; it has no view of its own.
class ZinqGridGroup : public ZinqBaseElement {
public:
    unsigned maxChildren() const override { return ZinqGridPanel::kUnlimitedChildren; }
    std::optional<ZinqViewClass> viewClass() const override { return std::nullopt; }
};

class ZinqRow : public ZinqGridGroup {
public:
    std::string elementName() const override { return "Row"; }
};

class ZinqColumn : public ZinqGridGroup {
public:
    std::string elementName() const override { return "Column"; }
};
