/*
 * Turns the children of a grid panel into cells with a row and a column, handed out one at a time.
 * The list of children is copied when an enumerator is made, but whether one is collapsed is asked
 * as the walk reaches it. A plain grid fills its rows by a fixed column count; a grouped one walks
 * the elements of each group and leaves the movement of row and column to subclasses. The
 * measuring enumerator drains the grid's own enumerator first, then hands out the same cells in
 * column order.
 */
#include "zinq/elements/ZinqGridCell.h"

#include "zinq/elements/ZinqGridPanel.h"
#include "zinq/util/ZinqAssertion.h"

#include <algorithm>

namespace {

std::vector<std::shared_ptr<ZinqBaseElement>> elementsOf(const ZinqBaseElement& parent) {
    std::vector<std::shared_ptr<ZinqBaseElement>> elements;
    for (const ZinqElement::Pointer& child : parent.childEnumerator()) {
        if (auto element = std::dynamic_pointer_cast<ZinqBaseElement>(child))
            elements.push_back(std::move(element));
    }
    return elements;
}

} // namespace

std::vector<GridCell> GridCellEnumeration::allObjects() {
    std::vector<GridCell> cells;
    while (std::optional<GridCell> cell = nextObject())
        cells.push_back(std::move(*cell));
    return cells;
}

// GridPanel: row by row.

std::unique_ptr<GridCellEnumerator> GridCellEnumerator::cellEnumeratorWithGridPanel(ZinqGridPanel& grid, int columns) {
    return std::make_unique<GridCellEnumerator>(grid, columns);
}

GridCellEnumerator::GridCellEnumerator(ZinqGridPanel& grid, int columns)
    : columns_(std::max(columns, 1)), children_(elementsOf(grid)) {}

std::optional<GridCell> GridCellEnumerator::nextObject() {
    // Collapsed children take no cell: the next child moves up into the free one.
    while (next_ < children_.size() && children_[next_]->isCollapsed())
        ++next_;
    if (next_ >= children_.size()) {
        // The elements are let go at the end, and further calls answer nothing again.
        children_.clear();
        next_ = 0;
        return std::nullopt;
    }
    // With 2 columns and children A, B, C, D where B is collapsed, A gets row 0 column 0, C row 0
    // column 1 and D row 1 column 0.
    GridCell cell = GridCell::gridCellWithElement(children_[next_++], row_, column_);
    if (++column_ >= columns_) {
        column_ = 0;
        ++row_;
    }
    return cell;
}

// Grouped grids.

std::unique_ptr<GroupedGridCellEnumerator> GroupedGridCellEnumerator::cellEnumeratorWithGridPanel(ZinqGridPanel& grid) {
    return std::make_unique<GroupedGridCellEnumerator>(grid);
}

GroupedGridCellEnumerator::GroupedGridCellEnumerator(ZinqGridPanel& grid) : groups_(elementsOf(grid)) {}

std::optional<GridCell> GroupedGridCellEnumerator::nextObject() {
    for (;;) {
        // No list here means that the next group has to be opened. A collapsed group is passed
        // over without a wrap, so it takes no row or column.
        if (!elements_) {
            while (nextGroup_ < groups_.size() && groups_[nextGroup_]->isCollapsed())
                ++nextGroup_;
            if (nextGroup_ >= groups_.size())
                return std::nullopt;
            elements_ = elementsOf(*groups_[nextGroup_++]);
            nextElement_ = 0;
        }
        while (nextElement_ < elements_->size() && (*elements_)[nextElement_]->isCollapsed())
            ++nextElement_;
        if (nextElement_ < elements_->size()) {
            GridCell cell = GridCell::gridCellWithElement((*elements_)[nextElement_++], row_, col_);
            incrementCellCoordinate();
            return cell;
        }
        // The group is used up (an empty group still takes its row or column).
        elements_.reset();
        wrapCellCoordinate();
    }
}

void GroupedGridCellEnumerator::incrementCellCoordinate() {
    ZINQ_ASSERTION_FAILURE("GroupedGridCellEnumerator", "incrementCellCoordinate", "Subclasses must override this.");
}

void GroupedGridCellEnumerator::wrapCellCoordinate() {
    ZINQ_ASSERTION_FAILURE("GroupedGridCellEnumerator", "wrapCellCoordinate", "Subclasses must override this.");
}

// Measuring order.

std::unique_ptr<GridCellMeasurementEnumerator>
GridCellMeasurementEnumerator::enumeratorWithGridPanel(ZinqGridPanel& grid, int rows, int columns) {
    return std::make_unique<GridCellMeasurementEnumerator>(grid, rows, columns);
}

GridCellMeasurementEnumerator::GridCellMeasurementEnumerator(ZinqGridPanel& grid, int rows, int columns) {
    // A grid without rows or columns gives an empty walk.
    if (rows < 1 || columns < 1)
        return;
    for (GridCell& cell : grid.cellEnumerator()->allObjects()) {
        if (cell.row < 0 || cell.row >= rows || cell.column < 0 || cell.column >= columns) {
            ZINQ_ASSERTION_FAILURE("GridCellMeasurementEnumerator", "initWithGridPanel:", "row or column out of range");
            // A cell outside the given size is reported and left out, so the row and column of
            // those kept can serve as indexes.
            continue;
        }
        cells_.push_back(std::move(cell));
    }
    // Slot order: column by column from the left, each column from the top row down.
    std::stable_sort(cells_.begin(), cells_.end(), [](const GridCell& a, const GridCell& b) {
        // Written as row and column, the cells (0,0), (0,1), (1,0), (1,1) come out as (0,0),
        // (1,0), (0,1), (1,1).
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
}

std::shared_ptr<ZinqBaseElement> GridCellMeasurementEnumerator::nextObject() {
    // Steps first and reads after, so currentCell() then describes the element just returned. The
    // index stops at the number of cells, so calls past the end keep answering null.
    if (currentCell_ < static_cast<int>(cells_.size()))
        ++currentCell_;
    const GridCell* cell = currentCell();
    return cell ? cell->element : nullptr;
}

const GridCell* GridCellMeasurementEnumerator::currentCell() const {
    if (currentCell_ < 0 || currentCell_ >= static_cast<int>(cells_.size()))
        return nullptr;
    // Points into cells_, so it must not be used after the enumerator is gone.
    return &cells_[static_cast<std::size_t>(currentCell_)];
}
