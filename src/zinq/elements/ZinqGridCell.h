#pragma once
// The cells of a grid and the orders they are visited in. A GridPanel flows its children row by row into its
// columns; the grouped grids take their cells from groups (RowGridPanel: one Row per row, ColumnGridPanel: one
// Column per column). Collapsed children take no cell; an empty group still takes its row (or column).
// Measuring visits the cells column by column from the left, each column from the top row down, so every
// column to the left of a cell is measured completely before the cell is offered its room.

#include <memory>
#include <optional>
#include <vector>

class ZinqBaseElement;
class ZinqGridPanel;

struct GridCell {
    std::shared_ptr<ZinqBaseElement> element;
    int row = 0;    // from 0 at the top
    int column = 0; // from 0 at the left

    static GridCell gridCellWithElement(std::shared_ptr<ZinqBaseElement> element, int row, int column) {
        return GridCell{std::move(element), row, column};
    }
};

class GridCellEnumeration {
public:
    virtual ~GridCellEnumeration() = default;
    // The next cell; none when the cells are used up.
    virtual std::optional<GridCell> nextObject() = 0;
    std::vector<GridCell> allObjects();
};

// A GridPanel's cells, row by row over a fixed number of columns.
class GridCellEnumerator : public GridCellEnumeration {
public:
    static std::unique_ptr<GridCellEnumerator> cellEnumeratorWithGridPanel(ZinqGridPanel& grid, int columns);
    GridCellEnumerator(ZinqGridPanel& grid, int columns);
    std::optional<GridCell> nextObject() override;

private:
    int columns_;
    int row_ = 0;
    int column_ = 0;
    std::vector<std::shared_ptr<ZinqBaseElement>> children_;
    std::size_t next_ = 0;
};

// Cells taken from groups (the grid's children): each group's elements in turn, the coordinate moved on after
// each and wrapped after each group by the subclass. The base's coordinate operations report that they must be
// overridden.
class GroupedGridCellEnumerator : public GridCellEnumeration {
public:
    static std::unique_ptr<GroupedGridCellEnumerator> cellEnumeratorWithGridPanel(ZinqGridPanel& grid);
    explicit GroupedGridCellEnumerator(ZinqGridPanel& grid);
    std::optional<GridCell> nextObject() override;

protected:
    virtual void incrementCellCoordinate();
    virtual void wrapCellCoordinate();
    int row_ = 0;
    int col_ = 0;

private:
    std::vector<std::shared_ptr<ZinqBaseElement>> groups_;
    std::size_t nextGroup_ = 0;
    std::optional<std::vector<std::shared_ptr<ZinqBaseElement>>> elements_; // of the current group
    std::size_t nextElement_ = 0;
};

// A group is a row: its elements run left to right.
class RowGridCellEnumerator : public GroupedGridCellEnumerator {
public:
    using GroupedGridCellEnumerator::GroupedGridCellEnumerator;

protected:
    void incrementCellCoordinate() override { ++col_; }
    void wrapCellCoordinate() override {
        col_ = 0;
        ++row_;
    }
};

// A group is a column: its elements run top to bottom.
class ColumnGridCellEnumerator : public GroupedGridCellEnumerator {
public:
    using GroupedGridCellEnumerator::GroupedGridCellEnumerator;

protected:
    void incrementCellCoordinate() override { ++row_; }
    void wrapCellCoordinate() override {
        row_ = 0;
        ++col_;
    }
};

// The cells of a grid in measuring order (column by column, each from the top down). A cell outside the grid's
// rows and columns is reported and left out.
class GridCellMeasurementEnumerator {
public:
    static std::unique_ptr<GridCellMeasurementEnumerator> enumeratorWithGridPanel(ZinqGridPanel& grid, int rows,
                                                                                  int columns);
    GridCellMeasurementEnumerator(ZinqGridPanel& grid, int rows, int columns);

    // Moves on and answers the element of the new current cell; none past the end.
    std::shared_ptr<ZinqBaseElement> nextObject();
    // The current cell; none before the first and past the last.
    const GridCell* currentCell() const;
    const std::vector<GridCell>& cells() const { return cells_; }

private:
    std::vector<GridCell> cells_;
    int currentCell_ = -1;
};
