/*
 * Implements a cell that knows its state, measures itself and draws an image or mark beside a
 * title, and a grid control that owns such cells. The grid stores its cells row by row in one
 * vector. Mouse and keyboard input act on the selected cell: a press highlights it, and a release
 * inside clicks it, which updates its state and then sends an action. Layout divides the grid's
 * frame evenly and leaves the painting to the cells.
 */
#include "mac/appkit/ButtonCell.h"

#include <algorithm>

#include "mac/appkit/BezierPath.h"
#include "mac/appkit/GraphicsContext.h"

namespace mac {

namespace {

bool keepsState(ButtonType type) {
    return type == ButtonType::Switch || type == ButtonType::Radio || type == ButtonType::PushOnPushOff ||
           type == ButtonType::Toggle || type == ButtonType::OnOff;
}

// Half-open on both axes, so a point on an edge shared by two rects belongs to one of them only.
bool rectContains(Rect rect, Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

} // namespace

// A radio cell only turns on, so clicking it again leaves it on. The other state-keeping kinds
// flip, and momentary kinds are left as they are.
void ButtonCell::performClickState() {
    if (type_ == ButtonType::Radio)
        state_ = kOnState;
    else if (keepsState(type_))
        state_ = state_ == kOnState ? kOffState : kOnState;
}

// A custom image takes the place of the built-in mark, and NoImage suppresses both. A zero width
// tells the layout code that nothing is drawn beside the title and no spacing is due.
Size ButtonCell::imageSize() const {
    if (imagePosition_ == CellImagePosition::NoImage)
        return {};
    if (image_)
        return image_->size();
    if (type_ == ButtonType::Switch || type_ == ButtonType::Radio)
        return {kMarkSize, kMarkSize};
    return {};
}

Size ButtonCell::cellSizeForBounds(Rect bounds) const {
    const Size image = imageSize();
    if (title_.isEmpty() || title_.string().empty())
        return image;
    // The title is measured against the width left beside the image, not the full width of the
    // bounds.
    const float room = bounds.size.width > image.width ? bounds.size.width - image.width - kImageTitleSpacing : 0.0f;
    const Size title = title_.sizeWithMaxWidth(room);
    return {image.width + (image.width > 0 ? kImageTitleSpacing : 0.0f) + title.width,
            std::max(image.height, title.height)};
}

// Uses the current context without checking it, so it must be called only after drawWithFrame has
// found one.
void ButtonCell::drawMark(Rect rect) const {
    GraphicsContext* context = GraphicsContext::currentContext();
    const Rect box = rect.insetBy(1.5f, 1.5f);
    BezierPath outline;
    if (type_ == ButtonType::Radio) {
        outline.appendArcWithCenter({box.minX() + box.size.width / 2, box.minY() + box.size.height / 2},
                                    box.size.width / 2, 0, 360, false);
        outline.closePath();
    } else {
        outline = BezierPath::bezierPathWithRect(box);
    }
    context->setFillColor(highlighted_ ? Color::selectedControlColor() : Color::whiteColor());
    context->fillPath(outline);
    context->setStrokeColor(enabled_ ? Color::shadowColor() : Color::disabledControlTextColor());
    context->strokePath(outline);
    if (state_ != kOnState)
        return;
    context->setFillColor(enabled_ ? Color::textColor() : Color::disabledControlTextColor());
    // A quarter is taken off each side, so the mark fills the middle half of the box: a 16-point
    // rect gives a 13-point box and a 6.5-point mark.
    const Rect mark = box.insetBy(box.size.width / 4, box.size.height / 4);
    if (type_ == ButtonType::Radio) {
        BezierPath dot;
        dot.appendArcWithCenter({mark.minX() + mark.size.width / 2, mark.minY() + mark.size.height / 2},
                                mark.size.width / 2, 0, 360, false);
        dot.closePath();
        context->fillPath(dot);
    } else {
        context->fillRect(mark);
    }
}

void ButtonCell::drawWithFrame(Rect frame) const {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    const Size image = imageSize();
    // The image is centred vertically and starts at the left edge; ImageRight then moves it to the
    // right edge.
    Rect imageRect{{frame.minX(), frame.minY() + (frame.size.height - image.height) / 2}, image};
    Rect titleRect = frame;
    if (imagePosition_ == CellImagePosition::ImageRight) {
        imageRect.origin.x = frame.maxX() - image.width;
        // The lower limit of 0 keeps the title's width from going negative in a frame narrower
        // than the image.
        titleRect.size.width = std::max(0.0f, frame.size.width - image.width - kImageTitleSpacing);
    } else if (image.width > 0) {
        titleRect.origin.x += image.width + kImageTitleSpacing;
        titleRect.size.width = std::max(0.0f, frame.size.width - image.width - kImageTitleSpacing);
    }
    if (image_ && imagePosition_ != CellImagePosition::NoImage) {
        // The picture at its own size in the middle of the space the image declares.
        const Size picture = image_->sourceRect().size;
        // The declared size can differ from the picture's: a 16-point picture in a declared 20
        // gets 2 points on each side.
        const Rect pictureRect{{imageRect.minX() + (image.width - picture.width) / 2,
                                imageRect.minY() + (image.height - picture.height) / 2},
                               picture};
        context->drawImage(*image_, pictureRect, 1.0f);
    } else if (image.width > 0) {
        drawMark(imageRect);
    }
    if (!title_.isEmpty())
        context->drawAttributedString(title_, titleRect);
}

// Negative counts become 0 before they are multiplied. Members initialise in declaration order, so
// rows_ and columns_ must be declared ahead of cells_.
Matrix::Matrix(Rect frame, MatrixMode mode, int rows, int columns)
    : Control(frame), mode_(mode), rows_(std::max(0, rows)), columns_(std::max(0, columns)),
      cells_(static_cast<std::size_t>(rows_ * columns_)) {}

// The pointer refers into the matrix's own storage and must not outlive it. With 3 columns, row 1
// column 2 is index 5.
ButtonCell* Matrix::cellAtRow(int row, int column) {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return nullptr;
    return &cells_[static_cast<std::size_t>(row * columns_ + column)];
}

// The matrix's value is the selected cell's state. An empty matrix has no cell to index and
// reports 0.
int Matrix::intValue() const {
    if (rows_ == 0 || columns_ == 0)
        return 0;
    return cells_[static_cast<std::size_t>(selectedRow_ * columns_ + selectedColumn_)].state();
}

void Matrix::performClick() {
    ButtonCell* cell = selectedCell();
    if (!cell || !isEnabled() || !cell->isEnabled())
        return;
    // The state moves before the action goes out, so a receiver that calls intValue() reads the
    // new value. A cell's own action takes precedence over the matrix's.
    cell->performClickState();
    setNeedsDisplay(true);
    // The action may release the matrix's owner: keep a copy of the cell's.
    if (const Action action = cell->action())
        action(*this);
    else
        sendAction();
}

// A press also counts as inside when it falls on the linked press area. That view is held weakly,
// so once it is gone only the matrix's own bounds count. Each view converts the window point into
// its own coordinates.
bool Matrix::containsWindowPoint(Point point) const {
    if (rectContains(bounds(), convertPointFromWindow(point)))
        return true;
    const std::shared_ptr<View> area = pressArea_.lock();
    return area && rectContains(area->bounds(), area->convertPointFromWindow(point));
}

// The event's position decides only the highlight; the cell being tracked is the selected one.
void Matrix::mouseDown(const Event& event) {
    ButtonCell* cell = selectedCell();
    if (!cell || !isEnabled() || !cell->isEnabled())
        return;
    tracking_ = true;
    cell->setHighlighted(containsWindowPoint(event.location));
    setNeedsDisplay(true);
}

void Matrix::mouseDragged(const Event& event) {
    if (!tracking_)
        return;
    if (ButtonCell* cell = selectedCell())
        cell->setHighlighted(containsWindowPoint(event.location));
    setNeedsDisplay(true);
}

void Matrix::mouseUp(const Event& event) {
    if (!tracking_)
        return;
    tracking_ = false;
    // The cell is looked up again instead of being remembered from mouseDown, so no pointer is
    // held between events.
    if (ButtonCell* cell = selectedCell())
        cell->setHighlighted(false);
    setNeedsDisplay(true);
    // performClick() checks the enabled flags again, so a cell disabled during the press sends
    // nothing.
    if (containsWindowPoint(event.location))
        performClick();
}

void Matrix::keyDown(const Event& event) {
    if (event.characters == " ")
        performClick();
}

Rect Matrix::cellFrame(int row, int column) const {
    if (rows_ == 0 || columns_ == 0)
        return {};
    const float width = frame().size.width / static_cast<float>(columns_);
    const float height = frame().size.height / static_cast<float>(rows_);
    // Row 0 at the top of the unflipped bounds.
    return Rect::make(static_cast<float>(column) * width, frame().size.height - static_cast<float>(row + 1) * height,
                      width, height);
}

// All cells share one size, so the widest and the tallest cell set it, even when they differ. Two
// rows holding cells of 30 by 10 and 20 by 14 need 30 by 28.
Size Matrix::cellSize() const {
    Size size;
    for (const ButtonCell& cell : cells_) {
        const Size one = cell.cellSizeForBounds(bounds());
        size.width = std::max(size.width, one.width);
        size.height = std::max(size.height, one.height);
    }
    return {size.width * static_cast<float>(columns_), size.height * static_cast<float>(rows_)};
}

// Every cell is repainted whatever the dirty rect is. No context check is needed here because
// drawWithFrame makes its own.
void Matrix::drawRect(Rect) {
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column)
            cells_[static_cast<std::size_t>(row * columns_ + column)].drawWithFrame(cellFrame(row, column));
    }
}

} // namespace mac
