/*
 * Converts between column and row numbers and rectangles in an unflipped view whose rows count
 * down from the top, and builds drawing, clicks and in-place editing on that. Row counts and cell
 * texts are asked of the weakly held data source whenever they are needed and are not cached. Rows
 * hang from the frame's top edge, so sizeToFit has to be called again after the rows, columns or
 * row height change. A double click goes through mouseUp to editCell, which lays a text field over
 * the cell; the field's action comes back to endEditing, which hands the text to the source.
 */
#include "mac/appkit/TableView.h"

#include <cmath>

#include "mac/appkit/BezierPath.h"
#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/Window.h"

namespace mac {

std::size_t TableView::numberOfRows() {
    const std::shared_ptr<TableViewDataSource> source = dataSource_.lock();
    return source ? source->numberOfRowsInTableView(*this) : 0;
}

void TableView::sizeToFit() {
    float width = 0;
    for (const TableColumn& column : columns_)
        width += column.width;
    // Without a data source the row count, and so the height, is 0. Three rows at the default 12
    // points give 36.
    setFrameSize(Size{width, static_cast<float>(numberOfRows()) * rowHeight_});
}

// The row is not checked against the row count, and a column past the last gives a zero-width
// rectangle at the right end. In a frame 36 high with 12-point rows, row 1 has its top at 24 and
// so spans y 12 to 24.
Rect TableView::frameOfCell(std::size_t column, std::size_t row) const {
    float x = 0;
    for (std::size_t i = 0; i < column && i < columns_.size(); ++i)
        x += columns_[i].width;
    const float width = column < columns_.size() ? columns_[column].width : 0.0f;
    const float top = frame().size.height - static_cast<float>(row) * rowHeight_;
    return Rect{{x, top - rowHeight_}, {width, rowHeight_}};
}

// Column and row may be written even when the result is false, so use them only after true.
bool TableView::cellAtPoint(Point point, std::size_t& column, std::size_t& row) {
    if (rowHeight_ <= 0 || point.x < 0)
        return false;
    const float fromTop = frame().size.height - point.y;
    if (fromTop < 0)
        return false;
    // The checks above keep the quotient from being negative, which the unsigned conversion needs.
    // At height 36 with 12-point rows, y 20 is 16 from the top and gives row 1.
    row = static_cast<std::size_t>(std::floor(fromTop / rowHeight_));
    if (row >= numberOfRows())
        return false;
    float x = 0;
    for (column = 0; column < columns_.size(); ++column) {
        x += columns_[column].width;
        // A right edge belongs to the next column: with widths 100 and 50, x 100 is in column 1
        // and x 150 is in none.
        if (point.x < x)
            return true;
    }
    return false;
}

bool TableView::editCell(std::size_t column, std::size_t row) {
    const std::shared_ptr<TableViewDataSource> source = dataSource_.lock();
    if (!source || column >= columns_.size() || !columns_[column].editable || row >= numberOfRows())
        return false;
    // An edit still open elsewhere in the table is dropped, and its text does not reach the
    // source.
    endEditing(false);
    editor_ = std::make_shared<TextField>(frameOfCell(column, row));
    editor_->setStringValue(source->objectValue(*this, columns_[column].identifier, row));
    editedColumn_ = column;
    editedRow_ = row;
    // The table owns the field and the field owns its action, so a strong pointer here would make
    // a cycle that keeps both alive. The table itself must be held by a shared_ptr for
    // shared_from_this to work.
    std::weak_ptr<TableView> weakSelf = std::static_pointer_cast<TableView>(shared_from_this());
    editor_->setAction([weakSelf](Control&) {
        if (const std::shared_ptr<TableView> table = weakSelf.lock())
            table->endEditing(true);
    });
    addSubview(editor_);
    if (const std::shared_ptr<Window> window = this->window())
        window->makeFirstResponder(editor_);
    return true;
}

void TableView::endEditing(bool commit) {
    if (!editor_)
        return;
    // The member is emptied first, so a nested call made while the focus or the superview changes
    // finds no editor and returns. The local pointer keeps the field alive, as this may be running
    // inside the field's own action.
    const std::shared_ptr<TextField> editor = std::move(editor_);
    editor_.reset();
    const std::shared_ptr<View> keepAlive = shared_from_this();
    if (const std::shared_ptr<Window> window = this->window(); window && window->firstResponder() == editor)
        window->makeFirstResponder(nullptr);
    editor->removeFromSuperview();
    const std::shared_ptr<TableViewDataSource> source = dataSource_.lock();
    // The source is called last, when editor() is already null, so it may query the table or start
    // another edit from here.
    if (commit && source)
        source->setObjectValue(*this, columns_[editedColumn_].identifier, editedRow_, editor->stringValue());
    setNeedsDisplay(true);
}

void TableView::mouseDown(const Event& event) {
    std::size_t column = 0, row = 0;
    if (!cellAtPoint(convertPointFromWindow(event.location), column, row))
        return;
    if (const std::shared_ptr<TableViewDataSource> source = dataSource_.lock())
        source->selectionDidChange(*this, row);
}

// The second click's release starts the edit; editCell itself turns down columns that are not
// editable.
void TableView::mouseUp(const Event& event) {
    std::size_t column = 0, row = 0;
    if (event.clickCount == 2 && cellAtPoint(convertPointFromWindow(event.location), column, row))
        editCell(column, row);
}

void TableView::drawRect(Rect dirtyRect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    const std::shared_ptr<TableViewDataSource> source = dataSource_.lock();
    if (!context || !source)
        return;
    const std::size_t rows = numberOfRows();
    TextAttributes attributes;
    attributes.font = Font::systemFontOfSize(10);
    for (std::size_t row = 0; row < rows; ++row) {
        const Rect line{{0, frame().size.height - static_cast<float>(row + 1) * rowHeight_},
                        {frame().size.width, rowHeight_}};
        // Rows outside the dirty rectangle are skipped before the source is asked for their texts.
        if (line.intersection(dirtyRect).isEmpty())
            continue;
        // Alternating backgrounds and a solid line under each row.
        context->setFillColor(row % 2 ? Color::colorWithCalibratedRed(0.93, 0.95, 0.98) : Color::whiteColor());
        context->fillRect(line);
        BezierPath grid;
        grid.moveToPoint(Point{line.minX(), line.minY()});
        grid.lineToPoint(Point{line.maxX(), line.minY()});
        context->setStrokeColor(Color::colorWithCalibratedWhite(0.8));
        context->strokePath(grid);
        for (std::size_t column = 0; column < columns_.size(); ++column) {
            const Rect cell = frameOfCell(column, row);
            context->drawAttributedString(
                AttributedString(source->objectValue(*this, columns_[column].identifier, row), attributes),
                Rect{{cell.minX() + 2, cell.minY()}, {std::max(0.0f, cell.size.width - 4), cell.size.height}});
        }
    }
}

} // namespace mac
