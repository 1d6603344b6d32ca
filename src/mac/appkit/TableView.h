#pragma once
// A table of text cells in columns (NSTableView stand-in), drawn by the toolkit: rows of one height counted
// from the top, alternating row backgrounds, solid horizontal grid lines, and the cells' texts from a data
// source asked row by row. A double click on a cell of an editable column puts a text field over it; Return
// gives the field's text to the data source and ends the editing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mac/appkit/TextField.h"
#include "mac/appkit/View.h"

namespace mac {

class TableView;

// What a table asks of its data source (NSTableViewDataSource).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual std::size_t numberOfRowsInTableView(TableView& table) = 0;
    virtual std::string objectValue(TableView& table, const std::string& column, std::size_t row) = 0;
    // An edited cell's new text.
    virtual void setObjectValue(TableView&, const std::string&, std::size_t, const std::string&) {}
    // A click selected a row.
    virtual void selectionDidChange(TableView&, std::size_t) {}
};

struct TableColumn {
    std::string identifier;
    float width = 100.0f;
    bool editable = false;
};

class TableView : public View {
public:
    explicit TableView(Rect frame = kZeroRect) : View(frame) {}

    std::vector<TableColumn>& columns() { return columns_; }
    void addColumn(TableColumn column) { columns_.push_back(std::move(column)); }
    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float height) { rowHeight_ = height; }
    // Held weakly.
    void setDataSource(const std::shared_ptr<TableViewDataSource>& source) { dataSource_ = source; }
    std::size_t numberOfRows();
    // As tall as the rows, as wide as the columns.
    void sizeToFit();
    // The cell of a column and row in the view's (unflipped) coordinates.
    Rect frameOfCell(std::size_t column, std::size_t row) const;
    // The row and column under a point of the view; false outside the cells.
    bool cellAtPoint(Point point, std::size_t& column, std::size_t& row);

    // Editing: a text field over an editable cell, holding its text; Return commits.
    bool editCell(std::size_t column, std::size_t row);
    const std::shared_ptr<TextField>& editor() const { return editor_; }
    void endEditing(bool commit);

    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    std::vector<TableColumn> columns_;
    float rowHeight_ = 12.0f;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::shared_ptr<TextField> editor_;
    std::size_t editedColumn_ = 0;
    std::size_t editedRow_ = 0;
};

} // namespace mac
