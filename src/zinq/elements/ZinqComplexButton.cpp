/*
 * Implements buttons made of a small mark and a label beside it, with a check box and a radio
 * button built on top. The mark is a one-cell matrix whose picture is one frame of a strip, picked
 * from the element's properties, so a property change or a click ends in updateStateImage. Layout
 * measures the mark first, offers the label the rest of the width, then places both, mirrored for
 * right-to-left text. The subclasses set Checked or Selected before the shared controlAction tells
 * the host, so the host finds the new value. Radio buttons share their groups through a map kept
 * on the root element.
 */
#include "zinq/elements/ZinqComplexButton.h"

#include <algorithm>

#include "zinq/elements/ZinqImage.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/host/ZinqView.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/util/ZinqFiles.h"
#include "zinq/views/JovView.h"
#include "zinq/views/ZinqViewHelper.h"

// ZinqComplexButton.

mac::ButtonCell* ZinqComplexButton::button() const {
    return m_matrix ? m_matrix->cellAtRow(0, 0) : nullptr;
}

std::optional<ZinqViewClass> ZinqComplexButton::viewClass() const {
    return ZinqViewClass{"JovClickTargetView",
                         [](mac::Rect frame) { return std::make_shared<JovClickTargetView>(frame); }};
}

// Meant to run once per element, as the assertion on m_matrix checks.
void ZinqComplexButton::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    if (m_matrix)
        ZINQ_ASSERTION_FAILURE("ZinqComplexButton", "initializeView:", "Recreating m_button");
    // The 25 x 25 frame is provisional: loadStateImages sets it to the size of one frame, and
    // arrangeChildrenInRect sets the final place.
    m_matrix = std::make_shared<mac::Matrix>(mac::Rect::make(0, 0, 25, 25), mac::MatrixMode::Highlight, 1, 1);
    m_matrix->setAutosizesCells(true);
    mac::ButtonCell& cell = *button();
    cell.setButtonType(buttonType());
    // Held weakly, so the cell's action does not keep its own element alive; a click after the
    // element is gone does nothing.
    std::weak_ptr<ZinqElement> weakSelf = weak_from_this();
    cell.setAction([weakSelf](mac::Control& sender) {
        if (const auto element = std::dynamic_pointer_cast<ZinqComplexButton>(weakSelf.lock()))
            element->controlAction(sender);
    });
    if (view) {
        view->addSubview(m_matrix);
        // A click on the label is a click on the mark: the content view routes presses to the matrix, and the
        // matrix takes the whole content view as its own for the release.
        if (const auto clickView = std::dynamic_pointer_cast<JovClickTargetView>(view))
            clickView->setClickTarget(m_matrix);
        m_matrix->setPressArea(view);
        // The element's view shows the focus ring while the mark has the focus.
        if (const auto zinqView = std::dynamic_pointer_cast<ZinqView>(view); zinqView && zinqView->viewHelper())
            zinqView->viewHelper()->setInterceptFocusOfView(m_matrix.get());
    }
    loadStateImages();
    if (childCount() > 0) {
        // Centres the label against the mark, overriding what the markup says; the comparison
        // avoids a needless property change.
        if (const auto label = asBaseElement(childAtIndex(0));
            label && label->stringValueForEnumProperty(ZinqPropertyName::VerticalAlignment) != "Center")
            label->setValueForProperty("Center", ZinqPropertyName::VerticalAlignment);
    }
}

// Fills m_images with all the frames or leaves it empty, never partly filled, so an index from
// stateImageIndex always has its frame. With no frames the mark simply gets no picture.
void ZinqComplexButton::loadStateImages() {
    m_images.clear();
    std::string imageId = stringValueForProperty(ZinqPropertyName::BackgroundImageId);
    if (imageId.empty())
        return;
    const bool isFile = imageId.starts_with("file:");
    // Drops the five characters of the prefix, so "file:a.png" asks the host for "a.png" and the
    // flag tells it that this is a file.
    if (isFile)
        imageId = imageId.substr(5);
    const std::shared_ptr<ZinqHost> owner = host();
    const std::optional<std::string> url = owner ? owner->imageByName(imageId, isFile) : std::nullopt;
    if (!url) {
        ZINQ_ASSERTION_FAILURE("ZinqComplexButton", "initializeView:", "imageURL is nil");
        return;
    }
    const std::optional<std::filesystem::path> path = zinq::hostPathOf(*url);
    const std::optional<mac::Image> strip = path ? mac::Image::imageWithContentsOfFile(*path) : std::nullopt;
    const std::optional<mac::Image> pixels = strip ? strip->bitmapCopy() : std::nullopt;
    if (!pixels) {
        ZINQ_ASSERTION_FAILURE("ZinqComplexButton", "initializeView:", "image is nil");
        return;
    }
    const float w = pixels->size().width, h = pixels->size().height;
    const float frameWidth = w / kStateImageCount;
    m_matrix->setFrame(mac::Rect::make(0, 0, frameWidth, h));
    for (int i = 0; i < kStateImageCount; ++i) {
        std::optional<mac::Image> frame =
            pixels->subImage(mac::Rect::make(static_cast<float>(i) * frameWidth, 0, frameWidth, h));
        // One failed cut discards the frames already made; a shorter list would let the disabled
        // or switched-on index run past its end.
        if (!frame) {
            m_images.clear();
            return;
        }
        // A one-point empty margin on every side: the cell draws the frame in the middle of this size.
        frame->setSize({frameWidth + 2, h + 2});
        m_images.push_back(std::move(*frame));
    }
}

void ZinqComplexButton::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    mac::ButtonCell* cell = button();
    if (!cell)
        return;
    // The cell draws its image on the side where arrangeChildrenInRect puts the mark: left for
    // left-to-right text, right otherwise.
    cell->setImagePosition(isRightToLeft() ? mac::CellImagePosition::ImageRight : mac::CellImagePosition::ImageLeft);
    cell->setAttributedTitle(attributedText());
    const bool enabled = !isTrueDisabled();
    cell->setEnabled(enabled);
    m_matrix->setEnabled(enabled);
    updateStateImage();
}

// The frames come in pairs, off then on, with the disabled pair starting at kDisabledStateImage:
// enabled and on gives 1, disabled and off gives kDisabledStateImage itself. Check boxes use
// Checked and radio buttons Selected, so either one counts as on. Returns -1 when there are no
// frames.
int ZinqComplexButton::stateImageIndex() {
    if (m_images.empty())
        return -1;
    const bool on = boolValueForProperty(ZinqPropertyName::Selected) || boolValueForProperty(ZinqPropertyName::Checked);
    return (isTrueDisabled() ? kDisabledStateImage : 0) + (on ? 1 : 0);
}

void ZinqComplexButton::updateStateImage() {
    const int index = stateImageIndex();
    mac::ButtonCell* cell = button();
    if (index < 0 || !cell)
        return;
    cell->setImage(m_images[static_cast<std::size_t>(index)]);
    m_matrix->setNeedsDisplay(true);
}

bool ZinqComplexButton::handlePropertyChanged(std::string_view name) {
    if (name == ZinqPropertyName::Checked || name == ZinqPropertyName::Visible || name == ZinqPropertyName::Selected ||
        name == ZinqPropertyName::Disabled)
        updateStateImage();
    return ZinqBaseElement::handlePropertyChanged(name);
}

// The picture is refreshed after the host has heard, since the host may have changed this
// element's properties while handling the hit.
void ZinqComplexButton::controlAction(mac::Control&) {
    if (const std::shared_ptr<ZinqHost> owner = host())
        owner->controlHit(shared_from_this());
    updateStateImage();
}

// First step of the measuring pass: it stores the room and the mark's size, which
// maxLayoutSizeForNextChild and desiredContentSizeWithMax both read, so it must run before them.
void ZinqComplexButton::beginUpdatingChildSizesWithMax(mac::Size size) {
    m_layoutMax = size;
    const mac::ButtonCell* cell = button();
    m_buttonSize = cell ? cell->cellSizeForBounds(mac::Rect{{}, size}) : mac::Size{};
}

mac::Size ZinqComplexButton::maxLayoutSizeForNextChild() {
    // With 200 points of room and a mark 20 wide the label is offered 180; a mark wider than the
    // room leaves 0, not a negative width.
    return {std::max(0.0f, m_layoutMax.width - m_buttonSize.width), m_layoutMax.height};
}

// Relies on children already measured: widths add up and the tallest sets the height. A mark of 20
// x 18 and a label of 60 x 16 want 80 x 18. Collapsed children take no room.
mac::Size ZinqComplexButton::desiredContentSizeWithMax(mac::Size) {
    mac::Size size = m_buttonSize;
    for (const Pointer& child : children()) {
        const auto element = asBaseElement(child);
        if (!element || element->isCollapsed())
            continue;
        size.width += element->elementSize().width;
        size.height = std::max(size.height, element->elementSize().height);
    }
    return size;
}

// Measures the mark again, since the final rect may differ from the room offered earlier. In a
// rect from x 10 to 210 with a mark 20 wide, left-to-right text puts the mark at 10 and the label
// at 30; right-to-left puts the mark at 190 and the label at 10. The label is 180 wide both ways.
// Only the first child is placed.
void ZinqComplexButton::arrangeChildrenInRect(mac::Rect rect) {
    const mac::ButtonCell* cell = button();
    const mac::Size size = cell ? cell->cellSizeForBounds(rect) : mac::Size{};
    const bool leftToRight = !isRightToLeft();
    if (m_matrix) {
        m_matrix->setFrame(mac::Rect::make(leftToRight ? rect.minX() : rect.maxX() - size.width,
                                           rect.maxY() - size.height, size.width, size.height));
    }
    if (childCount() > 0) {
        if (const auto label = asBaseElement(childAtIndex(0)))
            label->setElementFrame(mac::Rect::make(leftToRight ? rect.minX() + size.width : rect.minX(), rect.minY(),
                                                   std::max(0.0f, rect.size.width - size.width), rect.size.height));
    }
}

// ZinqCheckBox.

std::shared_ptr<ZinqDefaults> ZinqCheckBox::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"checkbox.png", ZinqPropertyName::BackgroundImageId}});
    defaults->addBaseDefaults(ZinqComplexButton::elementDefaults());
    return defaults;
}

void ZinqCheckBox::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqComplexButton::updateView(view);
    updateButtonState();
}

// The cell keeps its own on/off value apart from the picture. It has to follow Checked, because
// controlAction reads the value back from the matrix on a click.
void ZinqCheckBox::updateButtonState() {
    if (mac::ButtonCell* cell = button())
        cell->setState(boolValueForProperty(ZinqPropertyName::Checked) ? mac::kOnState : mac::kOffState);
}

bool ZinqCheckBox::handlePropertyChanged(std::string_view name) {
    const bool answer = ZinqComplexButton::handlePropertyChanged(name);
    if (name == ZinqPropertyName::Checked) {
        updateButtonState();
        return true;
    }
    return answer;
}

// Takes the new state from the matrix, where 1 means on. A sender that is not a matrix counts as
// off.
void ZinqCheckBox::controlAction(mac::Control& sender) {
    const auto* matrix = dynamic_cast<mac::Matrix*>(&sender);
    const bool on = matrix && matrix->intValue() == 1;
    setValueForProperty(on ? "true" : "false", ZinqPropertyName::Checked);
    ZinqComplexButton::controlAction(sender);
}

// ZinqRadioButton.

std::shared_ptr<ZinqDefaults> ZinqRadioButton::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"radiobutton.png", ZinqPropertyName::BackgroundImageId}});
    defaults->addBaseDefaults(ZinqComplexButton::elementDefaults());
    return defaults;
}

// Joins the group before the view is built, so the button can be deselected by the others even
// while it has no cell.
void ZinqRadioButton::initializeView(const std::shared_ptr<mac::View>& view) {
    addToRadioGroup();
    ZinqComplexButton::initializeView(view);
}

void ZinqRadioButton::addToRadioGroup() {
    const Pointer top = root();
    if (!top)
        return;
    // Creates the group on first use. The members form a set, so joining again adds no duplicate.
    top->radioGroups()[stringValueForProperty(ZinqPropertyName::RadioGroupId)].insert(shared_from_this());
}

void ZinqRadioButton::deselectOthersInGroup() {
    const Pointer top = root();
    if (!top)
        return;
    const auto group = top->radioGroups().find(stringValueForProperty(ZinqPropertyName::RadioGroupId));
    if (group == top->radioGroups().end())
        return;
    // A copy: clearing a member may change the sets.
    const std::set<std::shared_ptr<ZinqElement>> members = group->second;
    for (const std::shared_ptr<ZinqElement>& member : members) {
        if (member.get() == this)
            continue;
        member->setValueForProperty("false", ZinqPropertyName::Selected);
        // A member without a view has no cell yet; its updateView sets the cell from Selected
        // later.
        if (const auto radio = std::dynamic_pointer_cast<ZinqRadioButton>(member); radio && radio->button())
            radio->button()->setState(mac::kOffState);
    }
}

void ZinqRadioButton::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqComplexButton::updateView(view);
    if (mac::ButtonCell* cell = button())
        cell->setState(boolValueForProperty(ZinqPropertyName::Selected) ? mac::kOnState : mac::kOffState);
}

bool ZinqRadioButton::handlePropertyChanged(std::string_view name) {
    const bool answer = ZinqComplexButton::handlePropertyChanged(name);
    // Reacts only to turning on. Clearing the others calls their handlers with false, which ends
    // here, so members of a group do not keep deselecting each other in turn.
    if (name == ZinqPropertyName::Selected && boolValueForProperty(ZinqPropertyName::Selected)) {
        deselectOthersInGroup();
        if (mac::ButtonCell* cell = button())
            cell->setState(mac::kOnState);
    }
    return answer;
}

void ZinqRadioButton::controlAction(mac::Control& sender) {
    // A click never turns a radio button off.
    setValueForProperty("true", ZinqPropertyName::Selected);
    // Runs last, so the host is told only after Selected has been set.
    ZinqComplexButton::controlAction(sender);
}
