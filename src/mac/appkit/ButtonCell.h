#pragma once
// Button cells (NSButtonCell stand-in) and a matrix of them (NSMatrix), drawn by the toolkit: a cell has a
// button type (switch and radio keep an on/off state), an image with its position beside the title, an
// attributed title, an enabled flag and its own action. The matrix is the control that shows its cells, tracks
// presses and keys, and sends the pressed cell's action (or its own) with itself as the sender; its integer value
// is the selected cell's state. A matrix may be given a press area around it (a label laid beside the mark):
// presses there count as its own.

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Control.h"
#include "mac/appkit/Image.h"

namespace mac {

// NSButtonType.
enum class ButtonType : int {
    MomentaryLight = 0,
    PushOnPushOff = 1,
    Toggle = 2,
    Switch = 3,
    Radio = 4,
    MomentaryChange = 5,
    OnOff = 6,
    MomentaryPushIn = 7,
};

// NSCellImagePosition.
enum class CellImagePosition : int {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
};

inline constexpr int kOffState = 0;
inline constexpr int kOnState = 1;

class ButtonCell {
public:
    // The size of the mark drawn when a switch or radio cell has no image, and the space between image and title.
    static constexpr float kMarkSize = 16.0f;
    static constexpr float kImageTitleSpacing = 2.0f;

    ButtonType buttonType() const { return type_; }
    void setButtonType(ButtonType type) { type_ = type; }
    int state() const { return state_; }
    void setState(int state) { state_ = state == kOffState ? kOffState : kOnState; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    // The image is drawn at the size it declares, its picture centred in it.
    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image) { image_ = std::move(image); }
    CellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(CellImagePosition position) { imagePosition_ = position; }
    const AttributedString& attributedTitle() const { return title_; }
    void setAttributedTitle(AttributedString title) { title_ = std::move(title); }

    // The cell's own action, sent with the matrix as the sender; none leaves it to the matrix's.
    const Control::Action& action() const { return action_; }
    void setAction(Control::Action action) { action_ = std::move(action); }

    // What a click does to the state: a switch (and the push-on-push-off kinds) toggles, a radio turns on, the
    // momentary kinds keep it.
    void performClickState();
    // The size the image and title need; the bounds' width limits the title.
    Size cellSizeForBounds(Rect bounds) const;
    // The image (or the platform's mark for a switch or radio without one) and the title into the current context.
    void drawWithFrame(Rect frame) const;

private:
    Size imageSize() const;
    void drawMark(Rect rect) const;

    ButtonType type_ = ButtonType::MomentaryLight;
    int state_ = kOffState;
    bool enabled_ = true;
    bool highlighted_ = false;
    std::optional<Image> image_;
    CellImagePosition imagePosition_ = CellImagePosition::ImageLeft;
    AttributedString title_;
    Control::Action action_;
};

// NSMatrixMode.
enum class MatrixMode : int { Radio = 0, Highlight = 1, List = 2, Track = 3 };

class Matrix : public Control {
public:
    // A matrix of rows x columns new cells.
    Matrix(Rect frame, MatrixMode mode, int rows, int columns);

    MatrixMode mode() const { return mode_; }
    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    // Null outside the matrix.
    ButtonCell* cellAtRow(int row, int column);
    ButtonCell* selectedCell() { return cellAtRow(selectedRow_, selectedColumn_); }
    bool autosizesCells() const { return autosizesCells_; }
    void setAutosizesCells(bool autosizes) { autosizesCells_ = autosizes; }
    // A view around the matrix whose whole bounds count as the matrix's own for press tracking: a press routed
    // to the matrix from there highlights the cell, and a release anywhere inside it clicks. Held weakly; none
    // leaves the matrix's bounds alone.
    void setPressArea(const std::shared_ptr<View>& area) { pressArea_ = area; }

    // The selected cell's state.
    int intValue() const;

    // A click on the first cell: its state changes as its type says and the action goes out (when enabled).
    void performClick() override;
    // Press tracking: highlighted while the mouse is held inside (the matrix or its press area); released
    // inside, the click.
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    bool acceptsFirstResponder() override { return isEnabled(); }
    // Space clicks the focused matrix.
    void keyDown(const Event& event) override;

    Size cellSize() const override;
    void drawRect(Rect dirtyRect) override;

private:
    bool containsWindowPoint(Point point) const;
    Rect cellFrame(int row, int column) const;

    MatrixMode mode_;
    int rows_;
    int columns_;
    std::vector<ButtonCell> cells_;
    int selectedRow_ = 0;
    int selectedColumn_ = 0;
    bool autosizesCells_ = false;
    bool tracking_ = false;
    std::weak_ptr<View> pressArea_;
};

} // namespace mac
