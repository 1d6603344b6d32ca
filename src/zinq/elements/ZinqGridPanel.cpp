/*
 * Lays out elements in a table: measuring finds the column widths and row heights, arranging puts
 * the elements into their cells. A measurement needs its hooks in this order:
 * beginUpdatingChildSizesWithMax reads the settings, childEnumeratorForMeasurement lists the
 * cells, then for each element maxLayoutSizeForNextChild steps to its cell and
 * lastChildHasElementSize updates that cell's column and row. doneUpdatingChildSizes ends it, but
 * the metrics stay, since desiredContentSizeWithMax, the borders and arrangeChildrenInRect work
 * from them. The row and column grids supply their own counts and cell enumerators. Vertical
 * positions count up from the bottom, so row 0 lies highest.
 */
#include "zinq/elements/ZinqGridPanel.h"

#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/views/ZinqGridView.h"

#include <algorithm>
#include <cmath>

namespace {

// These words become part of property names such as "Column0.LeftBorderColor", so they must match
// the spelling used for the settings.
constexpr std::string_view kColumn = "Column";
constexpr std::string_view kRow = "Row";

} // namespace

std::optional<ZinqViewClass> ZinqGridPanel::viewClass() const {
    return ZinqViewClass{"ZinqGridView", [](mac::Rect frame) { return std::make_shared<ZinqGridView>(frame); }};
}

// Children that are not base elements are dropped, so the result can be shorter than the child
// list.
std::vector<std::shared_ptr<ZinqBaseElement>> ZinqGridPanel::childElements() const {
    std::vector<std::shared_ptr<ZinqBaseElement>> elements;
    for (const Pointer& child : childEnumerator()) {
        if (std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            elements.push_back(std::move(element));
    }
    return elements;
}

// Shape.

int ZinqGridPanel::columns() {
    // With 3 children, a Columns value of 5 gives 3 columns and a value of 0 gives 1; a grid
    // without children still has 1.
    const int wanted = std::max(intPropertyWithName(ZinqPropertyName::Columns), 1);
    // Columns beyond the children would stay empty; a huge Columns value must not size the metrics.
    return std::min(wanted, std::max(childCount(), 1));
}

int ZinqGridPanel::rowsForColumns(int columns) {
    // Rounds the division up: 7 children in 3 columns give (3 + 7 - 1) / 3 = 3 rows, and no
    // children give 0. The sum is made in 64 bits because a column count near the int limit plus
    // the children would not fit an int.
    const std::int64_t perRow = std::max(columns, 1);
    return static_cast<int>((perRow + childCount() - 1) / perRow);
}

std::unique_ptr<GridCellEnumeration> ZinqGridPanel::cellEnumerator() {
    return GridCellEnumerator::cellEnumeratorWithGridPanel(*this, metrics_.columns);
}

// The longest row decides: rows of 2, 4 and 1 elements make 4 columns, and shorter rows leave
// their last cells empty. Without rows there are 0 columns.
int ZinqRowGridPanel::columns() {
    int widest = 0;
    for (const std::shared_ptr<ZinqBaseElement>& row : childElements())
        widest = std::max(widest, row->childCount());
    return widest;
}

std::unique_ptr<GridCellEnumeration> ZinqRowGridPanel::cellEnumerator() {
    return std::make_unique<RowGridCellEnumerator>(*this);
}

// The column count plays no part here: the tallest group decides, and a grid without groups has 0
// rows.
int ZinqColumnGridPanel::rowsForColumns(int) {
    int tallest = 0;
    for (const std::shared_ptr<ZinqBaseElement>& column : childElements())
        tallest = std::max(tallest, column->childCount());
    return tallest;
}

std::unique_ptr<GridCellEnumeration> ZinqColumnGridPanel::cellEnumerator() {
    return std::make_unique<ColumnGridCellEnumerator>(*this);
}

// Per-column and per-row settings.

std::optional<ZinqPropertyValue> ZinqGridPanel::groupPropertyOfType(std::string_view type, int index,
                                                                    std::string_view baseName, bool useGlobalDefault) {
    // For type "Column", index 0 and base name "MinWidth" this looks up "Column0.MinWidth" first
    // and "DefaultColumnMinWidth" second. The first lookup asks for no global default, so that one
    // cannot hide the grid-wide setting.
    const std::string indexed = std::string(type) + std::to_string(index) + "." + std::string(baseName);
    if (std::optional<ZinqPropertyValue> value = valueForProperty(indexed, false)) {
        // The indexed name has no type of its own: its text is converted as the base property.
        if (value->isString())
            return propertyParser()->parseValue(value->string(), baseName);
        // Any value found under the indexed name ends the search, even one of the wrong kind; the
        // grid-wide default is then not consulted.
        return value;
    }
    return valueForProperty("Default" + std::string(type) + std::string(baseName), useGlobalDefault);
}

int ZinqGridPanel::columnInt(int column, std::string_view baseName) {
    const std::optional<ZinqPropertyValue> value = columnPropertyWithBaseName(column, baseName);
    // A missing or non-numeric setting reads as 0. For the maximum width that is a real limit and
    // not "unlimited": lastChildHasElementSize would cap the column at 0.
    return value && value->isNumber() ? static_cast<int>(value->intValue()) : 0;
}

int ZinqGridPanel::rowInt(int row, std::string_view baseName) {
    const std::optional<ZinqPropertyValue> value = rowPropertyWithBaseName(row, baseName);
    return value && value->isNumber() ? static_cast<int>(value->intValue()) : 0;
}

void ZinqGridPanel::initGridMetrics() {
    // The settings below are appended, so the lists must start empty; otherwise a second
    // measurement would add its values behind the old ones and the indexes would still find the
    // old settings.
    releaseGridMetrics();
    Metrics& m = metrics_;
    // Columns is read once: the rows, the cells and the metrics all follow this one value.
    m.columns = std::max(columns(), 0);
    // Comes after the column count because the flowing grid derives its rows from it. Both counts
    // are kept at 0 or more, since a negative one would turn into a huge size in the casts below.
    m.rows = std::max(rowsForColumns(m.columns), 0);
    const auto columnCount = static_cast<std::size_t>(m.columns);
    const auto rowCount = static_cast<std::size_t>(m.rows);
    // Sizes restart at 0 in every measurement, so a column or row can also shrink when its
    // contents do.
    m.columnWidths.assign(columnCount, 0);
    m.rowHeights.assign(rowCount, 0);
    for (int n = 0; n < m.columns; ++n) {
        m.columnMinWidths.push_back(columnInt(n, ZinqPropertyName::MinWidth));
        m.columnMaxWidths.push_back(columnInt(n, ZinqPropertyName::MaxWidth));
        m.columnPadLeft.push_back(columnInt(n, ZinqPropertyName::PaddingLeft));
        m.columnPadRight.push_back(columnInt(n, ZinqPropertyName::PaddingRight));
        m.columnFillHorizontal.push_back(columnInt(n, ZinqPropertyName::FillHorizontal) != 0);
        m.columnAlignment.push_back(columnInt(n, ZinqPropertyName::HorizontalAlignment));
    }
    for (int r = 0; r < m.rows; ++r) {
        m.rowMinHeights.push_back(rowInt(r, ZinqPropertyName::MinHeight));
        m.rowMaxHeights.push_back(rowInt(r, ZinqPropertyName::MaxHeight));
        m.rowPadTop.push_back(rowInt(r, ZinqPropertyName::PaddingTop));
        m.rowPadBottom.push_back(rowInt(r, ZinqPropertyName::PaddingBottom));
        m.rowFillVertical.push_back(rowInt(r, ZinqPropertyName::FillVertical) != 0);
        m.rowAlignment.push_back(rowInt(r, ZinqPropertyName::VerticalAlignment));
    }
}

// Geometry of the measured grid.

ZinqInsets ZinqGridPanel::paddingForRowColumn(int row, int column) const {
    // The checked access throws for a row or column outside the metrics, so callers test the cell
    // with inRange first. The insets are passed in the order top, right, bottom, left.
    const auto r = static_cast<std::size_t>(row);
    const auto n = static_cast<std::size_t>(column);
    return ZinqMakeInsets(
        static_cast<float>(metrics_.rowPadTop.at(r)), static_cast<float>(metrics_.columnPadRight.at(n)),
        static_cast<float>(metrics_.rowPadBottom.at(r)), static_cast<float>(metrics_.columnPadLeft.at(n)));
}

// Passing the column count gives the width of all columns: for widths 10, 20 and 30, column 2
// starts at 30 and column 3 answers the total, 60.
float ZinqGridPanel::leftEdgeOfColumn(int column) const {
    float edge = 0;
    for (int n = 0; n < column && n < metrics_.columns; ++n)
        edge += metrics_.columnWidths[static_cast<std::size_t>(n)];
    return edge;
}

// Adds up the rows below this one, as y grows upwards. For heights 10, 20 and 30, row 0 has its
// bottom at 50, row 2 at 0, and row -1 answers the total height, 60.
float ZinqGridPanel::bottomEdgeOfRow(int row) const {
    float edge = 0;
    for (int r = std::max(row + 1, 0); r < metrics_.rows; ++r)
        edge += metrics_.rowHeights[static_cast<std::size_t>(r)];
    return edge;
}

mac::Rect ZinqGridPanel::cellRectForRowColumn(int row, int column) {
    // All cells together form one block, which is aligned as a whole in the layout rectangle; the
    // single cell is then found by its offset inside that block. Spare room therefore ends up
    // around the block and not between the cells.
    const mac::Rect cells{{}, {leftEdgeOfColumn(metrics_.columns), bottomEdgeOfRow(-1)}};
    const mac::Rect block = alignChildRectInLayoutRect(cells, layoutRect());
    return mac::Rect::make(block.origin.x + leftEdgeOfColumn(column), block.origin.y + bottomEdgeOfRow(row),
                           metrics_.columnWidths.at(static_cast<std::size_t>(column)),
                           metrics_.rowHeights.at(static_cast<std::size_t>(row)));
}

std::vector<std::shared_ptr<GridBorder>> ZinqGridPanel::borderColorsInRect(mac::Rect rect) {
    std::vector<std::shared_ptr<GridBorder>> borders;
    const bool rightToLeft = isRightToLeft();
    const auto add = [&](mac::Point from, mac::Point to, const ZinqPropertyValue& color) {
        // Lines are worked out left to right first; in a right-to-left layout both end points then
        // go through the layout transform.
        if (rightToLeft) {
            const mac::AffineTransform transform = rtlLayoutTransform();
            from = transform.transformPoint(from);
            to = transform.transformPoint(to);
        }
        borders.push_back(GridBorder::gridBorderFrom(from, to, color.color()));
    };
    const auto colorOf = [&](std::string_view type, int index, std::string_view side) {
        // Asks without global defaults, so a line appears only where the grid itself has a colour,
        // either for this index ("Column0.LeftBorderColor") or grid-wide
        // ("DefaultColumnLeftBorderColor"). A value that is not a colour gives no line.
        std::optional<ZinqPropertyValue> color =
            groupPropertyOfType(type, index, std::string(side) + "BorderColor", false);
        return color && color->isColor() ? color : std::nullopt;
    };
    for (const std::string_view side : {"Left", "Right"}) {
        for (int n = 0; n < metrics_.columns; ++n) {
            if (const std::optional<ZinqPropertyValue> color = colorOf(kColumn, n, side)) {
                // Lines run half a unit inside the column's edges: a column from 30 to 50 gets its
                // left line at 30.5 and its right line at 49.5. Rows below do the same, with the
                // top line under the upper edge.
                const float x = side == "Left"
                                    ? leftEdgeOfColumn(n) + 0.5f
                                    : leftEdgeOfColumn(n) + metrics_.columnWidths[static_cast<std::size_t>(n)] - 0.5f;
                add({x, rect.origin.y}, {x, rect.origin.y + rect.size.height}, *color);
            }
        }
    }
    for (const std::string_view side : {"Top", "Bottom"}) {
        for (int r = 0; r < metrics_.rows; ++r) {
            if (const std::optional<ZinqPropertyValue> color = colorOf(kRow, r, side)) {
                const float y = side == "Top"
                                    ? bottomEdgeOfRow(r) + metrics_.rowHeights[static_cast<std::size_t>(r)] - 0.5f
                                    : bottomEdgeOfRow(r) + 0.5f;
                add({rect.origin.x, y}, {rect.origin.x + rect.size.width, y}, *color);
            }
        }
    }
    return borders;
}

// Measuring.

bool ZinqGridPanel::inRange(const GridCell& cell) const {
    return cell.row >= 0 && cell.row < metrics_.rows && cell.column >= 0 && cell.column < metrics_.columns;
}

std::vector<ZinqElement::Pointer> ZinqGridPanel::childEnumeratorForMeasurement() const {
    // The hook is const but the enumerator takes a changeable grid, hence the cast.
    auto& grid = const_cast<ZinqGridPanel&>(*this);
    measurementEnumerator_ =
        GridCellMeasurementEnumerator::enumeratorWithGridPanel(grid, metrics_.rows, metrics_.columns);
    std::vector<Pointer> elements;
    // The list has the order in which the kept enumerator will step, and that enumerator still
    // stands before its first cell. This pairing lets the later hooks know which cell an element
    // belongs to without being told.
    for (const GridCell& cell : measurementEnumerator_->cells())
        elements.push_back(cell.element);
    return elements;
}

void ZinqGridPanel::beginUpdatingChildSizesWithMax(mac::Size size) {
    // Must run before the cells are listed, because the measurement enumerator gets its row and
    // column counts from these metrics.
    initGridMetrics();
    layoutMax_ = size;
}

const GridCell* ZinqGridPanel::measuredCell(const char* method) {
    const GridCell* cell = measurementEnumerator_ ? measurementEnumerator_->currentCell() : nullptr;
    if (!cell) {
        ZINQ_ASSERTION_FAILURE("ZinqGridPanel", method, "nil gridCell");
        return nullptr;
    }
    if (!inRange(*cell)) {
        // Measuring it would write outside the metrics: the cell is left out.
        ZINQ_ASSERTION_FAILURE("ZinqGridPanel", method, "row or column out of range");
        return nullptr;
    }
    return cell;
}

mac::Size ZinqGridPanel::maxLayoutSizeForNextChild() {
    // The base measures the elements in the enumerator's order, asking for room once before each.
    if (measurementEnumerator_)
        measurementEnumerator_->nextObject();
    // Without a usable cell the element is offered the whole maximum, and lastChildHasElementSize
    // then records nothing for it.
    const GridCell* cell = measuredCell("maxLayoutSizeForNextChild");
    if (!cell)
        return layoutMax_;
    const ZinqInsets padding = paddingForRowColumn(cell->row, cell->column);
    float rowsAbove = 0;
    for (int r = 0; r < cell->row; ++r)
        rowsAbove += metrics_.rowHeights[static_cast<std::size_t>(r)];
    // The room is what earlier columns and the rows above have left, less the padding: of 200
    // units, columns of 50 and 30 to the left and padding of 5 on each side leave 110.
    return {layoutMax_.width - leftEdgeOfColumn(cell->column) - padding.left - padding.right,
            layoutMax_.height - rowsAbove - padding.top - padding.bottom};
}

void ZinqGridPanel::lastChildHasElementSize(mac::Size size) {
    // Does not move the enumerator: it must still stand on the cell that maxLayoutSizeForNextChild
    // stepped to for this element.
    const GridCell* cell = measuredCell("lastChildHasElementSize:");
    if (!cell)
        return;
    const auto r = static_cast<std::size_t>(cell->row);
    const auto n = static_cast<std::size_t>(cell->column);
    const ZinqInsets padding = paddingForRowColumn(cell->row, cell->column);
    Metrics& m = metrics_;
    // The limits apply where a cell was measured; the maximum wins over the minimum.
    float& width = m.columnWidths[n];
    // A column at 40 that gets an element of 50 with padding 4 and 4 grows to 58; a minimum of 60
    // lifts it to 60, and a maximum of 55 brings it down to 55. A column in which no cell is
    // measured stays at 0, whatever its minimum.
    width = std::max(width, size.width + padding.left + padding.right);
    width =
        std::min(std::max(width, static_cast<float>(m.columnMinWidths[n])), static_cast<float>(m.columnMaxWidths[n]));
    float& height = m.rowHeights[r];
    height = std::max(height, size.height + padding.top + padding.bottom);
    height = std::min(std::max(height, static_cast<float>(m.rowMinHeights[r])), static_cast<float>(m.rowMaxHeights[r]));
}

void ZinqGridPanel::doneUpdatingChildSizes() {
    // Only the state of the running measurement goes. With the enumerator gone, a measuring hook
    // called afterwards reports a missing cell and does not touch the kept sizes.
    measurementEnumerator_.reset();
    layoutMax_ = {};
}

mac::Size ZinqGridPanel::desiredContentSizeWithMax(mac::Size) {
    // Widths are rounded up column by column; heights are not rounded.
    float width = 0;
    // Rounding each column before adding matters: 10.2 and 20.2 give 11 + 21 = 32, where rounding
    // the sum would give 31.
    for (const float each : metrics_.columnWidths)
        width += std::ceil(each);
    float height = 0;
    for (const float each : metrics_.rowHeights)
        height += each;
    return {width, height};
}

// Arranging.

void ZinqGridPanel::arrangeChildrenInRect(mac::Rect layoutRect) {
    if (const auto view = std::dynamic_pointer_cast<ZinqGridView>(outerContentView()))
        view->setBorders(borderColorsInRect(layoutRect));
    // Visits the cells in their own order, not the measuring order, which is possible because all
    // sizes are final by now.
    const std::unique_ptr<GridCellEnumeration> cells = cellEnumerator();
    while (const std::optional<GridCell> cell = cells->nextObject()) {
        if (!inRange(*cell)) {
            ZINQ_ASSERTION_FAILURE("ZinqGridPanel", "arrangeChildrenInRect:", "row or column out of range");
            continue;
        }
        const auto n = static_cast<std::size_t>(cell->column);
        const auto r = static_cast<std::size_t>(cell->row);
        const mac::Size size = cell->element->elementSize();
        const mac::Rect inner =
            ZinqInsetRect(cellRectForRowColumn(cell->row, cell->column), paddingForRowColumn(cell->row, cell->column));
        // Starts from the measured size at the origin. Each axis is then settled by itself: fill,
        // asked for by either the column or row or the element, takes the padded cell's position
        // and extent, while alignment changes only the position and keeps the measured size.
        mac::Rect frame{{}, size};
        if (metrics_.columnFillHorizontal[n] || cell->element->fillHorizontal()) {
            frame.origin.x = inner.origin.x;
            frame.size.width = inner.size.width;
        } else {
            frame.origin.x = applyHorizontalAlignment(metrics_.columnAlignment[n], frame, inner).origin.x;
        }
        if (metrics_.rowFillVertical[r] || cell->element->fillVertical()) {
            frame.origin.y = inner.origin.y;
            frame.size.height = inner.size.height;
        } else {
            frame.origin.y = applyVerticalAlignment(metrics_.rowAlignment[r], frame, inner).origin.y;
        }
        placeChildWithFrame(cell->element, frame, true);
    }
}
