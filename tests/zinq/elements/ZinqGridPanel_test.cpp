// The grid panels: cells of the three kinds (collapsed children and groups), the measuring order and the room
// each cell is offered, column and row sizes with limits, paddings and rounding, placement by column and row
// alignment and fill, border lines, and the guards: a huge Columns value, a Columns value that changes while a
// grid is measured, cells outside the metrics, and hooks run without a current cell.

#include "zinq/elements/ZinqGridPanel.h"

#include "zinq/ZinqPanelTestSupport.h"
#include "zinq/views/ZinqGridView.h"

#include <gtest/gtest.h>

namespace {

using paneltest::Leaf;
using paneltest::LeafSpec;
using paneltest::PanelTest;
using paneltest::Properties;

// Lays out grid panels and checks cell positions, measured sizes, element rectangles and border
// lines against worked numbers. Placed is a cell's row and column; cellsOf pairs it with the
// element's place among the leaves, and group fills a row or column for the grouped panels. Most
// checks go through the fixture's layOut, while a few call the measuring steps directly to see
// their intermediate results. Reports raised on the way are gathered in assertions, so normal
// cases expect it empty and guard cases expect exact texts. Rectangles have y growing upward,
// which puts row 0 at the highest y.
struct Placed {
    int row;
    int column;
    bool operator==(const Placed&) const = default;
};

// GoogleTest picks this operator up when a comparison fails, so the message shows positions and
// not raw bytes.
std::ostream& operator<<(std::ostream& os, const Placed& placed) {
    return os << "(" << placed.row << ", " << placed.column << ")";
}

class ZinqGridPanelTest : public PanelTest {
protected:
    // The cell of each element (by its place among the leaves), in enumeration order.
    static std::vector<std::pair<int, Placed>> cellsOf(ZinqGridPanel& grid,
                                                       const std::vector<std::shared_ptr<Leaf>>& leaves) {
        // A vector and not a map, because the order in which the enumerator hands out cells is
        // part of what is compared.
        std::vector<std::pair<int, Placed>> cells;
        for (const GridCell& cell : grid.cellEnumerator()->allObjects()) {
            // An element that is not among the leaves gives the index leaves.size(), which matches
            // no expected pair and so fails the comparison.
            const auto found = std::find(leaves.begin(), leaves.end(), cell.element);
            cells.emplace_back(static_cast<int>(found - leaves.begin()), Placed{cell.row, cell.column});
        }
        return cells;
    }
    // Leaves are appended to the caller's list, so indices run on across groups: after a first
    // group of two, the next group's first leaf is number 2. Collapsed is set before the group
    // joins the grid.
    std::shared_ptr<ZinqBaseElement> group(const std::shared_ptr<ZinqBaseElement>& grid, bool row,
                                           const std::vector<LeafSpec>& specs, std::vector<std::shared_ptr<Leaf>>& all,
                                           bool collapsed = false) {
        // Both branches are converted to the base pointer, since the conditional operator finds no
        // common type for pointers to ZinqRow and ZinqColumn.
        std::shared_ptr<ZinqBaseElement> g = row ? std::shared_ptr<ZinqBaseElement>(make<ZinqRow>())
                                                 : std::shared_ptr<ZinqBaseElement>(make<ZinqColumn>());
        if (collapsed)
            g->setValueForProperty("true", "Collapsed");
        EXPECT_EQ(grid->addChild(g), kZinqChildAdded);
        for (const auto& leaf : addLeaves(g, specs))
            all.push_back(leaf);
        return g;
    }
};

TEST_F(ZinqGridPanelTest, GridPanelCellsFlowRowByRow) {
    // Collapsed children take no cell but still count towards the rows: five children in two
    // columns give 3 rows even when one is collapsed and the four cells fill just two. The metrics
    // hold no more columns than children, so 7 columns for two children become 2, and an empty
    // grid still has 1. That bound also keeps the largest int from sizing the width list.
    struct Case {
        const char* what;
        std::string columns;
        std::vector<bool> collapsed;
        int rows;
        int metricsColumns;
        std::vector<std::pair<int, Placed>> cells;
    } cases[] = {
        {"two columns, five children: three rows",
         "2",
         {false, false, false, false, false},
         3,
         2,
         {{0, {0, 0}}, {1, {0, 1}}, {2, {1, 0}}, {3, {1, 1}}, {4, {2, 0}}}},
        {"a collapsed child takes no cell",
         "2",
         {false, true, false, false, false},
         3,
         2,
         {{0, {0, 0}}, {2, {0, 1}}, {3, {1, 0}}, {4, {1, 1}}}},
        {"0 columns counts as 1", "0", {false, false, false}, 3, 1, {{0, {0, 0}}, {1, {1, 0}}, {2, {2, 0}}}},
        {"negative columns count as 1", "-4", {false, false}, 2, 1, {{0, {0, 0}}, {1, {1, 0}}}},
        {"more columns than children: one per child", "7", {false, false}, 1, 2, {{0, {0, 0}}, {1, {0, 1}}}},
        {"the largest column count: no overflow, no huge metrics",
         "2147483647",
         {false, false, false},
         1,
         3,
         {{0, {0, 0}}, {1, {0, 1}}, {2, {0, 2}}}},
        {"no children", "3", {}, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = make<ZinqGridPanel>();
        grid->setValueForProperty(c.columns, "Columns");
        std::vector<LeafSpec> specs;
        for (const bool collapsed : c.collapsed)
            specs.push_back({{10, 10}, collapsed ? Properties{{"Collapsed", "true"}} : Properties{}});
        const auto leaves = addLeaves(grid, specs);
        layOut(grid);
        EXPECT_EQ(grid->metricsRows(), c.rows);
        EXPECT_EQ(grid->metricsColumns(), c.metricsColumns);
        // The width list must match the bounded column count, not the Columns value, which may be
        // huge.
        EXPECT_EQ(grid->columnWidths().size(), static_cast<std::size_t>(c.metricsColumns));
        EXPECT_EQ(cellsOf(*grid, leaves), c.cells);
        EXPECT_TRUE(assertions.failures.empty());
    }
}

TEST_F(ZinqGridPanelTest, GroupedGridsTakeTheirCellsFromRowsAndColumns) {
    {
        SCOPED_TRACE("rows of 2, 3 and 1 elements");
        auto grid = make<ZinqRowGridPanel>();
        std::vector<std::shared_ptr<Leaf>> leaves;
        group(grid, true, {{{10, 10}}, {{10, 10}}}, leaves);
        group(grid, true, {{{10, 10}}, {{10, 10}, {{"Collapsed", "true"}}}, {{10, 10}}}, leaves);
        group(grid, true, {{{10, 10}}}, leaves);
        // Counts the collapsed element of the second row, though that row yields just two cells.
        EXPECT_EQ(grid->columns(), 3);
        EXPECT_EQ(grid->rows(), 3);
        // Leaf 3 is the collapsed one and is missing; leaf 4 closes the gap and moves to column 1.
        EXPECT_EQ(cellsOf(*grid, leaves), (std::vector<std::pair<int, Placed>>{
                                              {0, {0, 0}}, {1, {0, 1}}, {2, {1, 0}}, {4, {1, 1}}, {5, {2, 0}}}));
    }
    {
        SCOPED_TRACE("a collapsed first row and an empty row");
        auto grid = make<ZinqRowGridPanel>();
        std::vector<std::shared_ptr<Leaf>> leaves;
        group(grid, true, {{{10, 10}}}, leaves, true);
        group(grid, true, {}, leaves);
        // These are leaves 1 and 2, as leaf 0 sits in the collapsed first row. The empty row takes
        // row 0, so they land in row 1.
        group(grid, true, {{{10, 10}}, {{10, 10}}}, leaves);
        group(grid, true, {{{10, 10}}}, leaves, true);
        EXPECT_EQ(grid->rows(), 4) << "collapsed rows still count";
        EXPECT_EQ(cellsOf(*grid, leaves), (std::vector<std::pair<int, Placed>>{{1, {1, 0}}, {2, {1, 1}}}))
            << "the collapsed row is skipped, the empty one keeps its row, the rows after move up";
    }
    {
        SCOPED_TRACE("columns of 2 and 1 elements");
        auto grid = make<ZinqColumnGridPanel>();
        std::vector<std::shared_ptr<Leaf>> leaves;
        group(grid, false, {{{10, 10}}, {{10, 10}}}, leaves);
        group(grid, false, {{{10, 10}}}, leaves);
        EXPECT_EQ(grid->columns(), 2);
        EXPECT_EQ(grid->rows(), 2);
        // Enumeration runs down a column before moving on, so leaf 1, at row 1 of column 0, comes
        // before leaf 2 at the top of column 1.
        EXPECT_EQ(cellsOf(*grid, leaves), (std::vector<std::pair<int, Placed>>{{0, {0, 0}}, {1, {1, 0}}, {2, {0, 1}}}));
        layOut(grid);
        // Two rows of 10 make the grid 20 high, so row 0 starts at y 10 and row 1 at y 0.
        EXPECT_EQ(leaves[2]->elementRect(), mac::Rect::make(10, 10, 10, 10));
        EXPECT_EQ(leaves[1]->elementRect(), mac::Rect::make(0, 0, 10, 10));
    }
    {
        SCOPED_TRACE("the base grouped enumerator");
        auto grid = make<ZinqRowGridPanel>();
        std::vector<std::shared_ptr<Leaf>> leaves;
        group(grid, true, {{{10, 10}}}, leaves);
        // The base enumerator cannot find cells by itself; asking it for all of them ends with two
        // reports instead of running on without end.
        GroupedGridCellEnumerator::cellEnumeratorWithGridPanel(*grid)->allObjects();
        EXPECT_EQ(assertions.take(),
                  (std::vector<std::string>{"Subclasses must override this.", "Subclasses must override this."}));
    }
}

TEST_F(ZinqGridPanelTest, CellsAreMeasuredColumnByColumnWithTheRoomLeft) {
    auto grid = make<ZinqGridPanel>();
    set(grid, {{"Columns", "2"}, {"DefaultColumnPaddingLeft", "2"}, {"DefaultRowPaddingTop", "1"}});
    const auto leaves = addLeaves(grid, {{{30, 10}}, {{20, 10}}, {{40, 20}}, {{20, 10}}, {{10, 10}}});
    // Measures without arranging, so the sizes the leaves were offered come from this one pass.
    grid->updateElementSizeWithMax({100, 100});
    std::vector<mac::Size> offered;
    // Takes the first offer made to a leaf; at() throws if a leaf was never measured, instead of
    // reading past the end.
    for (std::size_t i = 0; i < leaves.size(); ++i)
        offered.push_back(leaves[i]->offered.at(0));
    // Column 0 (rows 0, 1, 2) first, then column 1: each cell gets the room less the columns to its left, the
    // rows above it and its own padding.
    EXPECT_EQ(offered, (std::vector<mac::Size>{{98, 99}, {56, 99}, {98, 88}, {56, 88}, {98, 67}}));
    // Column 0 is its widest leaf, 40, plus the left padding of 2. This is why leaf 1 was offered
    // 100 - 42 - 2 = 56, and leaf 4, below rows of 11 and 21, a height of 100 - 32 - 1 = 67.
    EXPECT_EQ(grid->columnWidths(), (std::vector<float>{42, 22}));
    EXPECT_EQ(grid->rowHeights(), (std::vector<float>{11, 21, 11}));
}

// Sizes come from the largest cell of a column or row plus padding, then the minimum, then the
// maximum. A cell keeps its own size unless something fills it, so it can overhang: with a maximum
// row height of 6, a 10 high cell aligned to the top starts at 6 - 10 = -4.
TEST_F(ZinqGridPanelTest, ColumnsAndRowsSizeAndPlaceTheirCells) {
    struct Case {
        const char* what;
        // A setting for one column or row beats the grid-wide default: with Column0 set to Center
        // and the default Right, column 0 is centred and column 1 goes right.
        Properties grid;
        std::vector<LeafSpec> children;
        // Widths are rounded up per column and heights are summed as they are: 10.7 becomes 11,
        // while 10.5 and 10.5 give 21. A column whose children are all collapsed adds 0 even with
        // a minimum of 100, so that grid is 50 wide from column 0's default minimum.
        mac::Size measured;
        // Holds shown leaves only, so it is shorter than children where some are collapsed. In the
        // row padding case the rows are 3 + 10 = 13 and 3 + 10 + 2 = 15 high; the first cell lies
        // at 28 - 3 - 10 = 15 and the second at 2, above its bottom padding.
        std::vector<mac::Rect> rects;
    } cases[] = {
        {"five cells in two columns",
         {{"Columns", "2"}},
         {{{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}},
         {20, 30},
         {mac::Rect::make(0, 20, 10, 10), mac::Rect::make(10, 20, 10, 10), mac::Rect::make(0, 10, 10, 10),
          mac::Rect::make(10, 10, 10, 10), mac::Rect::make(0, 0, 10, 10)}},
        {"a column minimum widens a narrower column",
         {{"Columns", "2"}, {"Column1.MinWidth", "100"}},
         {{{10, 10}}, {{10, 10}}},
         {110, 10},
         {mac::Rect::make(0, 0, 10, 10), mac::Rect::make(10, 0, 10, 10)}},
        {"a column without any cell stays 0 wide whatever its minimum",
         {{"Columns", "3"}, {"Column1.MinWidth", "100"}, {"DefaultColumnMinWidth", "50"}},
         {{{10, 10}}, {{10, 10}, {{"Collapsed", "true"}}}, {{10, 10}, {{"Collapsed", "true"}}}},
         {50, 10},
         {mac::Rect::make(0, 0, 10, 10)}},
        {"the maximum wins over the minimum",
         {{"Columns", "1"}, {"Column0.MinWidth", "8"}, {"Column0.MaxWidth", "5"}, {"DefaultRowMaxHeight", "6"}},
         {{{10, 10}}},
         {5, 6},
         {mac::Rect::make(0, -4, 10, 10)}},
        {"a grid-wide left padding goes before every cell and widens its column",
         {{"Columns", "2"}, {"DefaultColumnPaddingLeft", "4"}},
         {{{10, 10}}, {{10, 10}}},
         {28, 10},
         {mac::Rect::make(4, 0, 10, 10), mac::Rect::make(18, 0, 10, 10)}},
        {"widths are rounded up column by column, heights are not rounded",
         {{"Columns", "1"}},
         {{{10.2f, 10.5f}}, {{10.7f, 10.5f}}},
         {11, 21},
         {mac::Rect::make(0, 10, 10.2f, 10.5f), mac::Rect::make(0, 0, 10.7f, 10.5f)}},
        {"a cell that fills horizontally spans its cell, the others keep their width",
         {{"Columns", "2"}},
         {{{10, 10}}, {{30, 10}}, {{20, 10}, {{"FillHorizontal", "true"}}}, {{5, 10}}},
         {50, 20},
         {mac::Rect::make(0, 10, 10, 10), mac::Rect::make(20, 10, 30, 10), mac::Rect::make(0, 0, 20, 10),
          mac::Rect::make(20, 0, 5, 10)}},
        {"column and row alignment, not the cell's own",
         {{"Columns", "2"},
          {"Column0.HorizontalAlignment", "Center"},
          {"DefaultColumnHorizontalAlignment", "Right"},
          {"DefaultRowVerticalAlignment", "Center"}},
         {{{10, 10}, {{"HorizontalAlignment", "Right"}}}, {{10, 30}}, {{30, 10}}, {{20, 10}}},
         {50, 40},
         {mac::Rect::make(10, 20, 10, 10), mac::Rect::make(40, 10, 10, 30), mac::Rect::make(0, 0, 30, 10),
          mac::Rect::make(30, 0, 20, 10)}},
        {"a row that fills vertically stretches its cells",
         {{"Columns", "2"}, {"Row0.FillVertical", "true"}},
         {{{10, 10}}, {{10, 30}}},
         {20, 30},
         {mac::Rect::make(0, 0, 10, 30), mac::Rect::make(10, 0, 10, 30)}},
        {"row paddings: top and bottom around each cell",
         {{"Columns", "1"}, {"DefaultRowPaddingTop", "3"}, {"Row1.PaddingBottom", "2"}},
         {{{10, 10}}, {{10, 10}}},
         {10, 28},
         {mac::Rect::make(0, 15, 10, 10), mac::Rect::make(0, 2, 10, 10)}},
        {"right to left: cells are mirrored within the grid",
         {{"Columns", "2"}, {"LayoutDirection", "RightToLeft"}},
         {{{10, 10}}, {{30, 10}}},
         {40, 10},
         {mac::Rect::make(30, 0, 10, 10), mac::Rect::make(0, 0, 30, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = make<ZinqGridPanel>();
        set(grid, c.grid);
        const auto leaves = addLeaves(grid, c.children);
        EXPECT_EQ(layOut(grid), c.measured);
        EXPECT_EQ(rectsOfShown(leaves), c.rects);
        EXPECT_TRUE(assertions.failures.empty());
    }
}

TEST_F(ZinqGridPanelTest, TheCellBlockIsAlignedInALargerGrid) {
    auto grid = make<ZinqGridPanel>();
    set(grid, {{"Columns", "2"}, {"HorizontalAlignment", "Right"}, {"VerticalAlignment", "Center"}});
    const auto leaves = addLeaves(grid, {{{10, 10}}, {{20, 10}}});
    // The cells need 30 by 10 in a grid of 100 by 50. Right alignment starts the block at 100 - 30
    // = 70 and centring puts it at (50 - 10) / 2 = 20; the columns stay side by side within it.
    layOut(grid, mac::Rect::make(0, 0, 100, 50));
    EXPECT_EQ(leaves[0]->elementRect(), mac::Rect::make(70, 20, 10, 10));
    EXPECT_EQ(leaves[1]->elementRect(), mac::Rect::make(80, 20, 20, 10));
}

// The cells below give columns of 10 and 20 and rows of 20 and 10, so the grid is 30 by 30. The
// edge between the columns is x 10: the right border of column 0 is drawn at 9.5, the left border
// of column 1 at 10.5. Mirrored, 9.5 becomes 30 - 9.5 = 20.5.
TEST_F(ZinqGridPanelTest, BorderLinesLieHalfAPointInsideTheCellEdges) {
    struct Line {
        mac::Point from;
        mac::Point to;
        mac::Color color;
        bool operator==(const Line&) const = default;
    };
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    const mac::Color blue = mac::Color::colorWithCalibratedRed(0, 0, 1);
    struct Case {
        const char* what;
        Properties grid;
        // Compared in drawing order, which follows the sides and not the order in which the
        // properties were set.
        std::vector<Line> lines;
    } cases[] = {
        {"none without a colour", {}, {}},
        {"the right edge of column 0 across the whole height",
         {{"Column0.RightBorderColor", "#FF0000"}},
         {{{9.5f, 0}, {9.5f, 30}, red}}},
        {"sides in the order left, right, top, bottom",
         {{"Row1.BottomBorderColor", "#0000FF"},
          {"DefaultRowTopBorderColor", "#FF0000"},
          {"Column1.LeftBorderColor", "#0000FF"}},
         {{{10.5f, 0}, {10.5f, 30}, blue},
          {{0, 29.5f}, {30, 29.5f}, red},
          {{0, 9.5f}, {30, 9.5f}, red},
          {{0, 0.5f}, {30, 0.5f}, blue}}},
        {"right to left: mirrored",
         {{"Column0.RightBorderColor", "#FF0000"}, {"LayoutDirection", "RightToLeft"}},
         {{{20.5f, 0}, {20.5f, 30}, red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = make<ZinqGridPanel>();
        set(grid, {{"Columns", "2"}});
        set(grid, c.grid);
        addLeaves(grid, {{{10, 20}}, {{20, 20}}, {{10, 10}}});
        // Borders are read from the content view, so a full layout pass has to run before the view
        // is looked at.
        grid->updateLayoutAll();
        const auto view = std::dynamic_pointer_cast<ZinqGridView>(grid->contentView());
        ASSERT_TRUE(view);
        std::vector<Line> lines;
        for (const auto& border : view->borders()) {
            const auto& elements = border->path().elements();
            // A border is a single segment; stopping here on another count keeps the two element
            // reads below within range.
            ASSERT_EQ(elements.size(), 2u);
            lines.push_back({elements[0].point, elements[1].point, border->color()});
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// A grid whose rows fall one short: its last cells lie outside the metrics.
class ShortGrid : public ZinqGridPanel {
public:
    // Three children in two columns need 2 rows, so this answers 1. The third child's cell, at row
    // 1, then has no row height to go with it.
    int rowsForColumns(int columns) override { return ZinqGridPanel::rowsForColumns(columns) - 1; }
};

// Answers a larger number every time it is asked.
class CountingHost : public testsupport::RecordingZinqHost {
public:
    // Increments before answering, so the first reading is 1 and the second is 2; asked is
    // therefore also the last answer given.
    std::optional<std::string> resolveBinding(const std::string&) override { return std::to_string(++asked); }
    int asked = 0;
};

TEST_F(ZinqGridPanelTest, CellsOutsideTheMetricsAreReportedAndSkipped) {
    auto grid = make<ShortGrid>();
    grid->setValueForProperty("2", "Columns");
    const auto leaves = addLeaves(grid, {{{10, 10}}, {{10, 10}}, {{10, 10}}});
    // Taken before layout, so that a skipped element can be shown to keep the rectangle it had.
    const mac::Rect untouched = leaves[2]->elementRect();
    // The cell outside adds nothing: two columns of 10 and the one known row of 10.
    EXPECT_EQ(layOut(grid), (mac::Size{20, 10}));
    EXPECT_EQ(assertions.take(), (std::vector<std::string>{"row or column out of range", "row or column out of range"}))
        << "once when measuring, once when arranging";
    EXPECT_EQ(leaves[0]->elementRect(), mac::Rect::make(0, 0, 10, 10));
    EXPECT_EQ(leaves[2]->elementRect(), untouched);
}

TEST_F(ZinqGridPanelTest, HooksWithoutACurrentCellAreReported) {
    auto grid = make<ZinqGridPanel>();
    addLeaves(grid, {{{10, 10}}});
    // Starts a measurement without moving to a first cell, which leaves the two hooks called next
    // with no current cell.
    grid->beginUpdatingChildSizesWithMax({50, 40});
    // Without a cell there is no padding or position to subtract, so the full maximum is offered.
    EXPECT_EQ(grid->maxLayoutSizeForNextChild(), (mac::Size{50, 40}));
    grid->lastChildHasElementSize({500, 500});
    EXPECT_EQ(assertions.take(), (std::vector<std::string>{"nil gridCell", "nil gridCell"}));
    // The 500 wide size was dropped: the one column is set up but still has width 0.
    EXPECT_EQ(grid->columnWidths(), (std::vector<float>{0}));
}

TEST_F(ZinqGridPanelTest, ABoundColumnCountIsReadOncePerMeasurement) {
    const auto counting = std::make_shared<CountingHost>();
    // Replaces the fixture's host before the grid is made, so the binding in Columns is answered
    // by the counter.
    host = counting;
    auto grid = make<ZinqGridPanel>();
    grid->setValueForProperty("~Cols", "Columns");
    const auto leaves = addLeaves(grid, {{{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}});
    layOut(grid);
    // Each reading would give a larger number, so a second one during the same pass could place
    // cells in columns the metrics do not have.
    EXPECT_EQ(counting->asked, 1);
    EXPECT_EQ(grid->metricsColumns(), 1);
    // With one column the fourth leaf is in the last of four rows, at the bottom left.
    EXPECT_EQ(leaves[3]->elementRect(), mac::Rect::make(0, 0, 10, 10));
    layOut(grid);
    // The new pass reads the binding again and gets 2. The fourth leaf moves to row 1, column 1,
    // hence x 10 and y 0, so the count is held for one pass and not for the life of the grid.
    EXPECT_EQ(grid->metricsColumns(), 2);
    EXPECT_EQ(leaves[3]->elementRect(), mac::Rect::make(10, 0, 10, 10));
    EXPECT_TRUE(assertions.failures.empty());
}

} // namespace
